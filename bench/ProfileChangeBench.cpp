// Colour-profile changes of a large document: assigning and matching Display P3 on a 4000 × 3000
// document of 3 bitmap layers at 8 and 16 bits, and the depth change from 8 to 32 bits. Each run
// starts from a fresh sRGB document (not timed); the timed part includes every layer's commit with
// its undo snapshot. BM_GIMPMatchDisplayP3 converts the same three layers, written as PNG files, with
// GIMP 2.10's gimp-image-convert-color-profile in batch mode (gimp-console-2.10), timed inside
// GIMP around the call only; skipped when GIMP is not installed.
#include "BenchImages.h"
#include "BenchMain.h"
#include "cg/ColorSpace.h"
#include "document/GVDocument.h"
#include "foundation/GVImageConversions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr size_t Width = 4000, Height = 3000, Layers = 3;

std::shared_ptr<GVDocument> makeDocument(int mode) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(Width, Height));
    document->setColorSpace(cg::ColorSpace::sRGB());
    document->makeWindowControllers();
    for (size_t i = 0; i < Layers; ++i)
        document->baseGroup()->addLayer(GVBitmapLayer::layerWithImage(
            benchPhotoLikeImage(Width, Height, unsigned(i)), QPointF(0, 0), document));
    document->setBitDepthMode(mode);
    QCoreApplication::processEvents();
    document->removeAllUndoActions();
    return document;
}

void profileChange(benchmark::State &state, bool match) {
    const int mode = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto document = makeDocument(mode);
        state.ResumeTiming();
        if (match)
            document->matchToColorSpace(cg::ColorSpace::displayP3());
        else
            document->assignToColorSpace(cg::ColorSpace::displayP3());
        state.PauseTiming();
        document->close();
        document.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_AssignDisplayP3(benchmark::State &state) {
    profileChange(state, false);
}

void BM_MatchDisplayP3(benchmark::State &state) {
    profileChange(state, true);
}

void BM_DepthChange8To32(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto document = makeDocument(0);
        state.ResumeTiming();
        document->setBitDepthMode(2);
        state.PauseTiming();
        document->close();
        document.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Milliseconds of GIMP's profile conversion of a three-layer image (the PNG files stacked), measured by
// its script interpreter; negative when GIMP failed.
// The profile goes in as a vector of its bytes: GIMP's batch mode cannot read profile files here
// ("Operation not supported"), and its script reader decodes file text, not bytes.
double gimpMatch(const QString &gimp, const QStringList &layers, const QByteArray &profile) {
    QStringList bytes;
    for (const char byte : profile)
        bytes << QString::number(uint8_t(byte));
    const QString script =
        QStringLiteral("(define (now) (let ((t (gettimeofday))) (+ (* 1000.0 (car t)) (/ (cadr t) 1000.0))))"
                       "(let* ((image (car (file-png-load RUN-NONINTERACTIVE \"%1\" \"%1\")))"
                       "       (l2 (car (gimp-file-load-layer RUN-NONINTERACTIVE image \"%2\")))"
                       "       (l3 (car (gimp-file-load-layer RUN-NONINTERACTIVE image \"%3\"))))"
                       "  (gimp-image-insert-layer image l2 0 -1)"
                       "  (gimp-image-insert-layer image l3 0 -1)"
                       "  (let ((t0 (now)))"
                       "    (gimp-image-convert-color-profile image %5 (vector %4) 0 TRUE)"
                       "    (let ((t1 (now)))"
                       "      (gimp-message (string-append \"match-ms \" (number->string (- t1 t0)))))))")
            .arg(layers.value(0), layers.value(1), layers.value(2), bytes.join(QLatin1Char(' ')))
            .arg(profile.size());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gimp,
                  {QStringLiteral("-i"), QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-b"),
                   script, QStringLiteral("-b"), QStringLiteral("(gimp-quit 0)")});
    if (!process.waitForFinished(600000)) return -1;
    const QString output = QString::fromLocal8Bit(process.readAll());
    const auto match = QRegularExpression(QStringLiteral("match-ms ([0-9.]+)")).match(output);
    if (!match.hasMatch()) qWarning("%s", qPrintable(output));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

void BM_GIMPMatchDisplayP3(benchmark::State &state) {
    const QString gimp = QStandardPaths::findExecutable(QStringLiteral("gimp-console-2.10"));
    if (gimp.isEmpty()) {
        state.SkipWithError("GIMP 2.10 is not installed (gimp-console-2.10)");
        return;
    }
    QTemporaryDir folder;
    QStringList layers;
    for (size_t i = 0; i < Layers; ++i) {
        const QString path = folder.filePath(QStringLiteral("layer%1.png").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(KLImageDataFromImageRefWithType(benchPhotoLikeImage(Width, Height, unsigned(i)),
                                                       QStringLiteral("public.png"), {})) <= 0) {
            state.SkipWithError("could not write the layers");
            return;
        }
        layers << path;
    }
    const QByteArray profile = cg::ColorSpace::displayP3()->iccData();
    double ms = 0;
    for (auto _ : state) {
        ms = gimpMatch(gimp, layers, profile);
        if (ms < 0) {
            state.SkipWithError("GIMP failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["match_ms"] = ms;
}

} // namespace

// The argument is the depth mode: 0 for 8 bits, 1 for 16-bit half float.
BENCHMARK(BM_AssignDisplayP3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchDisplayP3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GIMPMatchDisplayP3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DepthChange8To32)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
