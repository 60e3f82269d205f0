// The tone editors' work:
//   BM_AutoLevelPoints4000x3000 — automatic levels of a 4000 × 3000 photo-like layer image (reduction to
//     512 on the longer side, rendering, the row scan on all cores).
//   BM_GIMPLevelsStretch4000x3000 — the same picture, as a PNG file, stretched by GIMP 2.10's
//     gimp-drawable-levels-stretch in batch mode (gimp-console-2.10), timed inside GIMP around the call
//     only (its start-up and the file reading do not count); skipped when GIMP is not installed.
//   BM_CurvesAnchorDragStep — one step of an anchor drag in the curves editor of the filter palette with
//     a cached histogram backdrop: the anchor moves in the working paths and they are smoothed, the
//     curves are committed through the layer (an undoable change) and the view redraws (offscreen).
#include "BenchImages.h"
#include "BenchMain.h"
#include "BenchStartup.h"

#include "ci/CIImage.h"
#include "filters/GVCurvesView.h"
#include "filterstack/GVAutoLevelPoints.h"
#include "filterstack/GVZaredaCurvesViewController.h"
#include "filterstack/GVZaredaViewController.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Opaque RGBA bytes of smooth gradients with some noise, running 12 … 243 in each channel.
const QByteArray &photoBytes() {
    static const QByteArray bytes = [] {
        QByteArray b(kWidth * kHeight * 4, 0);
        std::mt19937 random(3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t *p = reinterpret_cast<uint8_t *>(b.data()) + (size_t(y) * kWidth + x) * 4;
                const unsigned noise = random() & 7;
                p[0] = uint8_t(12 + x * 224 / kWidth + noise);
                p[1] = uint8_t(12 + y * 224 / kHeight + noise);
                p[2] = uint8_t(12 + (x + y) * 224 / (kWidth + kHeight) + noise);
                p[3] = 255;
            }
        return b;
    }();
    return bytes;
}

ci::CIImagePtr photoImage() {
    return ci::CIImage::imageWithData(photoBytes(), size_t(kWidth) * 4, kWidth, kHeight, ci::CIFormat::RGBA8,
                                      true, nullptr);
}

void BM_AutoLevelPoints4000x3000(benchmark::State &state) {
    const ci::CIImagePtr image = photoImage();
    QPointF points;
    for (auto _ : state)
        benchmark::DoNotOptimize(points = GVAutoLevelPointsForCIImage(image));
    state.counters["black"] = points.x();
    state.counters["white"] = points.y();
}
BENCHMARK(BM_AutoLevelPoints4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

// Milliseconds of gimp-drawable-levels-stretch on the PNG, measured by GIMP's script interpreter;
// negative when GIMP is missing or failed.
double gimpLevelsStretch(const QString &path) {
    const QString gimp = QStandardPaths::findExecutable(QStringLiteral("gimp-console-2.10"));
    if (gimp.isEmpty()) return -1;
    const QString script =
        QStringLiteral("(define (now) (let ((t (gettimeofday))) (+ (* 1000.0 (car t)) (/ (cadr t) 1000.0))))"
                       "(let* ((image (car (file-png-load RUN-NONINTERACTIVE \"%1\" \"%1\")))"
                       "       (drawable (car (gimp-image-get-active-drawable image)))"
                       "       (t0 (now)))"
                       "  (gimp-drawable-levels-stretch drawable)"
                       "  (let ((t1 (now)))"
                       "    (gimp-message (string-append \"stretch-ms \" (number->string (- t1 t0))))))")
            .arg(path);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gimp,
                  {QStringLiteral("-i"), QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-b"),
                   script, QStringLiteral("-b"), QStringLiteral("(gimp-quit 0)")});
    if (!process.waitForFinished(600000)) return -1;
    const auto match = QRegularExpression(QStringLiteral("stretch-ms ([0-9.]+)"))
                           .match(QString::fromLocal8Bit(process.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

void BM_GIMPLevelsStretch4000x3000(benchmark::State &state) {
    if (QStandardPaths::findExecutable(QStringLiteral("gimp-console-2.10")).isEmpty()) {
        state.SkipWithError("GIMP 2.10 is not installed (gimp-console-2.10)");
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    const QImage picture(reinterpret_cast<const uchar *>(photoBytes().constData()), kWidth, kHeight,
                         kWidth * 4, QImage::Format_RGBA8888);
    if (!picture.save(path)) {
        state.SkipWithError("could not write the picture");
        return;
    }
    double ms = 0;
    for (auto _ : state) {
        ms = gimpLevelsStretch(path);
        if (ms < 0) {
            state.SkipWithError("GIMP failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["stretch_ms"] = ms;
}
BENCHMARK(BM_GIMPLevelsStretch4000x3000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

struct CurvesPalette {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::unique_ptr<GVZaredaViewController> palette;
    GVZaredaCurvesViewController *editor = nullptr;

    CurvesPalette() {
        document = benchStartupDocument(QSizeF(1000, 600));
        GVRegisterFilterPaletteClasses();
        layer = GVBitmapLayer::layerWithSize(QSizeF(1000, 600), document);
        layer->setCGImage(benchPhotoLikeImage(1000, 600, 5));
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        layer->insertStyleChainFilter(GVZaredaFilter::imageFilterWithName(QStringLiteral("GVCurvesFilter")),
                                      0);
        layer->setShowStyleChain(true);
        palette = std::make_unique<GVZaredaViewController>();
        palette->setDocument(document);
        palette->view()->resize(300, 900);
        palette->reloadStyleChain();
        palette->view()->show();
        QCoreApplication::processEvents();
        editor = dynamic_cast<GVZaredaCurvesViewController *>(palette->filterControllers().front().get());
        // The backdrop is computed once and cached, as between two renders of the layer.
        editor->outputImageDidChange(layer->CIImage(), 1);
        editor->curvesView()->grab();
        auto view = editor->curvesView();
        view->rgbPath()->insertAnchorAtPoint(QPointF(128, 128), -1, 4);
        for (const auto &path : {view->rPath(), view->gPath(), view->bPath()})
            path->insertAnchorAtPoint(QPointF(128, 128), -1, 4);
    }
};

std::unique_ptr<CurvesPalette> &curvesSlot() {
    static std::unique_ptr<CurvesPalette> slot;
    return slot;
}

void BM_CurvesAnchorDragStep(benchmark::State &state) {
    if (!curvesSlot()) curvesSlot() = std::make_unique<CurvesPalette>();
    CurvesPalette &p = *curvesSlot();
    GVCurvesView *view = p.editor->curvesView();
    int step = 0;
    for (auto _ : state) {
        const double y = 100 + (step++ % 50);
        for (const KLBezierPathRef &path : view->workingPaths()) {
            path->moveAnchorAtIndex(1, QPointF(128, y), true);
            path->smoothOutForRamp();
        }
        p.editor->curvesDidUpdate(view);
        view->repaint();
    }
    state.counters["histogram_cached"] = view->histogramCache() ? 1 : 0;
    state.counters["view_shown"] = view->isVisible() ? 1 : 0;
}
BENCHMARK(BM_CurvesAnchorDragStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv, {}, [] {
        if (auto &slot = curvesSlot()) {
            slot->palette.reset();
            QCoreApplication::processEvents();
            slot->document->close();
            slot.reset();
        }
    });
}
