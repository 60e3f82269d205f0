// vectorflat side by side with rsvg-convert (librsvg2-bin) on the same drawing: one process per
// rendering, process start included, as the export window runs it. The drawing is about 5 MB: 20 000
// paths with linear and radial gradients under transforms, 800 × 600, rendered at scale 2.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// Created on first call and deleted with its contents when statics are destroyed at exit. Both
// benchmarks write into it, so their output names must differ.
QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

// The lambda runs once, on the first call, and later calls return the stored path, so both
// programs render the very same file.
QString drawing() {
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("drawing.svg"));
        // The fixed seed repeats the same number sequence on each run, which keeps timings
        // comparable between runs of one build.
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0, 1);
        QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\"><defs>";
        // Odd ids become radial gradients and even ids linear ones, 32 of each, with stops at
        // offsets 0, 0.5 and 1.
        for (int g = 0; g < 64; ++g) {
            const QByteArray id = QByteArray::number(g);
            svg += (g % 2 ? "<radialGradient id=\"g" + id + "\">" : "<linearGradient id=\"g" + id + "\">");
            for (int s = 0; s < 3; ++s)
                svg += "<stop offset=\"" + QByteArray::number(s * 0.5) + "\" stop-color=\"#" +
                       QByteArray::number(int(unit(random) * 0xffffff), 16).rightJustified(6, '0') + "\"/>";
            svg += g % 2 ? "</radialGradient>" : "</linearGradient>";
        }
        svg += "</defs>";
        auto n = [&](double scale) { return QByteArray::number(unit(random) * scale, 'f', 2); };
        // Both limits must be met: size is tested first, so the costly count of paths over the
        // whole buffer starts only once 5 000 000 bytes are reached.
        while (svg.size() < 5 * 1000 * 1000 || svg.count("<path") < 20000) {
            // The fill index is int(unit × 64) with unit below 1, so it stays within 0 to 63 and
            // names a gradient defined above.
            svg += "<path transform=\"translate(" + n(800) + " " + n(600) + ") rotate(" + n(360) +
                   ") scale(" + n(1.5) + ")\" fill=\"url(#g" + QByteArray::number(int(unit(random) * 64)) +
                   ")\" fill-opacity=\"0.6\" d=\"M0 0";
            for (int c = 0; c < 6; ++c)
                svg += " C" + n(60) + " " + n(60) + " " + n(60) + " " + n(60) + " " + n(60) + " " + n(60);
            svg += "Z\"/>";
        }
        svg += "</svg>";
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(svg);
        return file;
    }();
    return path;
}

void runOnce(benchmark::State &state, const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so a failed start,
    // ten minutes without an end and a nonzero exit code all take this branch.
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        state.SkipWithError(
            qPrintable(QStringLiteral("%1 failed: %2").arg(program, process.readAllStandardError())));
}

void BM_Vectorflat(benchmark::State &state) {
    // Asking for the drawing before the loop keeps its generation out of the measured time.
    const QString input = drawing(), output = folder().filePath(QStringLiteral("ours.png"));
    for (auto _ : state)
        runOnce(state, QStringLiteral(VECTORFLAT_PROGRAM), {input, output, QStringLiteral("2x")});
}
BENCHMARK(BM_Vectorflat)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RsvgConvert(benchmark::State &state) {
    // A missing peer is reported as a skipped benchmark before the drawing is requested, and the
    // other benchmark still runs.
    const QString peer = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (peer.isEmpty()) return state.SkipWithError("rsvg-convert (librsvg2-bin) is not installed");
    const QString input = drawing(), output = folder().filePath(QStringLiteral("peer.png"));
    for (auto _ : state)
        runOnce(state, peer,
                {QStringLiteral("-z"), QStringLiteral("2"), QStringLiteral("-o"), output, input});
}
BENCHMARK(BM_RsvgConvert)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
