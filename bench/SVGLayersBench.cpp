// SVG import into one shape layer and the SVG writer, side by side with Inkscape on the same file: a
// 5 MB drawing of 20 000 paths with linear and radial gradients under group and path transforms.
// - BM_ImportIntoShapeLayer: the import window's road without the window (parse, convert, one shape
//   layer in a new document at scale 1);
// - BM_WriteSVG: that document written back as an SVG file;
// - BM_InkscapePlainSVG: `inkscape in.svg --export-plain-svg --export-filename=out.svg` (Debian
//   inkscape), one process per run with its start included, which reads and writes the same file.
#include "BenchMain.h"
#include "GVStartup.h"
#include "document/GVDocument.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVGroupLayer.h"
#include "svglayers/GVSVGReaderOptionsController.h"
#include "svglayers/GVSVGWriter.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <random>

namespace {

// Generates one random drawing and times three jobs on it: importing it into a document, writing
// that document as SVG, and having Inkscape convert the same file. The temporary folder, the
// drawing's bytes and its file are function statics, made on first use and kept until the program
// exits, so the jobs share one input. The import reads the bytes from memory, while Inkscape needs
// the file. Both outputs go into the same folder, where their sizes are read for the counters.
QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

// The fixed seed gives the same drawing in each run of the program, which keeps results
// comparable. QByteArray shares its data implicitly, so returning it by value does not copy the
// megabytes.
QByteArray drawing() {
    static const QByteArray svg = [] {
        std::mt19937 random(13);
        std::uniform_real_distribution<double> unit(0, 1);
        auto n = [&](double scale) { return QByteArray::number(unit(random) * scale, 'f', 2); };
        QByteArray out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"800\"><defs>";
        for (int g = 0; g < 64; ++g) {
            const QByteArray id = QByteArray::number(g);
            out += (g % 2 ? "<radialGradient id=\"g" + id + "\">" : "<linearGradient id=\"g" + id + "\">");
            // Stops sit at 0, 0.5 and 1. The colour is padded to six hex digits, since a small
            // value such as 0xff would otherwise give "ff" instead of "0000ff".
            for (int s = 0; s < 3; ++s)
                out += "<stop offset=\"" + QByteArray::number(s * 0.5) + "\" stop-color=\"#" +
                       QByteArray::number(int(unit(random) * 0xffffff), 16).rightJustified(6, '0') + "\"/>";
            out += g % 2 ? "</radialGradient>" : "</linearGradient>";
        }
        out += "</defs>";
        int paths = 0;
        // Both limits must be met: the loop goes on until the text has 5 000 000 bytes and there
        // are 20 000 paths.
        while (out.size() < 5 * 1000 * 1000 || paths < 20000) {
            if (paths % 100 == 0) {
                // The first group has no predecessor to close. Later ones close the group before
                // them, and the return closes the last, so the tags balance.
                if (paths) out += "</g>";
                out += "<g transform=\"translate(" + n(200) + " " + n(200) + ") rotate(" + n(20) + ")\">";
            }
            // The distribution stays below 1, so the gradient index runs from 0 to 63 and matches
            // an id defined above.
            out += "<path transform=\"translate(" + n(800) + " " + n(600) + ") rotate(" + n(360) +
                   ") scale(" + n(1.5) + ")\" fill=\"url(#g" + QByteArray::number(int(unit(random) * 64)) +
                   ")\" fill-opacity=\"0.6\" stroke=\"#202020\" stroke-width=\"0.5\" d=\"M0 0";
            for (int c = 0; c < 6; ++c)
                out += " C" + n(60) + " " + n(60) + " " + n(60) + " " + n(60) + " " + n(60) + " " + n(60);
            out += "Z\"/>";
            ++paths;
        }
        return out + "</g></svg>";
    }();
    return svg;
}

QString drawingPath() {
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("drawing.svg"));
        // Destroyed when the lambda returns, which flushes and closes the file before anyone gets
        // its path.
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(drawing());
        return file;
    }();
    return path;
}

// On failure this marks the run as skipped and returns null, so callers must test the result and
// leave.
std::shared_ptr<GVDocument> importDrawing(benchmark::State &state) {
    ns::Error error;
    auto document = GVSVGReaderOptionsController::makeDocumentFromSVGData(drawing(), drawingPath(), 1, 72,
                                                                          QColor(), &error);
    if (!document) state.SkipWithError(qPrintable(error.description()));
    return document;
}

// Looks at the first layer only, and gives 0 when there is none or it is not a shape layer.
size_t graphicCount(const std::shared_ptr<GVDocument> &document) {
    const auto &layers = document->baseGroup()->layers();
    auto layer = layers.empty() ? nullptr : std::dynamic_pointer_cast<GVShapeLayer>(layers.front());
    return layer ? layer->graphics().size() : 0;
}

void BM_ImportIntoShapeLayer(benchmark::State &state) {
    size_t graphics = 0;
    for (auto _ : state) {
        auto document = importDrawing(state);
        if (!document) return;
        graphics = graphicCount(document);
        state.PauseTiming();
        document->close();
        // Dropped while the clock is stopped; left to the end of the loop body, this reference
        // would be released in timed code.
        document.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(drawing().size()) / 1e6;
    state.counters["graphics"] = double(graphics);
}
BENCHMARK(BM_ImportIntoShapeLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteSVG(benchmark::State &state) {
    // Imported once ahead of the loop, so only the writing is timed.
    auto document = importDrawing(state);
    if (!document) return;
    const QString path = folder().filePath(QStringLiteral("ours.svg"));
    for (auto _ : state) {
        ns::Error error;
        if (!GVSVGWriter(document).writeSVGToURL(path, &error))
            return state.SkipWithError(qPrintable(error.description()));
    }
    state.counters["MB written"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["graphics"] = double(graphicCount(document));
    document->close();
}
BENCHMARK(BM_WriteSVG)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InkscapePlainSVG(benchmark::State &state) {
    const QString peer = QStandardPaths::findExecutable(QStringLiteral("inkscape"));
    if (peer.isEmpty()) return state.SkipWithError("inkscape (Debian inkscape) is not installed");
    // Asking for the path here creates the drawing and its file before the timing starts.
    const QString input = drawingPath(), output = folder().filePath(QStringLiteral("peer.svg"));
    for (auto _ : state) {
        QProcess process;
        process.start(peer, {input, QStringLiteral("--export-plain-svg"),
                             QStringLiteral("--export-filename=") + output});
        // Waits up to ten minutes. A timeout or a failed start ends the test before the exit code
        // is read.
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return state.SkipWithError(
                qPrintable(QStringLiteral("inkscape failed: %1")
                               .arg(QString::fromLocal8Bit(process.readAllStandardError()))));
    }
    state.counters["MB written"] = double(QFileInfo(output).size()) / 1e6;
}
BENCHMARK(BM_InkscapePlainSVG)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The registration is passed as a callback because no application object exists yet at this point.
int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv, [] { GVRegisterAtStartup(); });
}
