// One drag event of the selection tools on a 4000 × 3000 document shown at the fit zoom in a
// 1920 × 1080 view, each to be read against the 16 ms of a frame:
//   BM_WandDragEvent    — the magic wand on a one-megapixel region: the seed fill at the new tolerance,
//                         its image previewed as the moving selection and the canvas redrawn over the
//                         union of the previous and the new change bounds;
//   BM_MarqueeDragEvent — the rectangular marquee: the rectangle previewed on the selection mask and
//                         the canvas and its overlay redrawn where the old and new rectangle differ
//                         (BM_MarqueeDragEventOverUnion: over their union, as one dirty rectangle gave).
// The events are timed in wall time, their processor time over the whole process (the pool's threads
// render the frame's bands).
#include "BenchCanvasView.h"
#include "BenchMain.h"
#include "BenchStartup.h"
#include "canvas/GVCISWView.h"
#include "canvas/GVCanvas.h"
#include "foundation/GVGeometry.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSeedFill.h"
#include "layers/GVSelectionMask.h"
#include "tools/GVSeedFillCPU.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Width = 4000, Height = 3000;
// The wand's region: one colour over 1000 × 1000 pixels, in a picture that differs everywhere else.
const QRect Region(1500, 1000, 1000, 1000);

struct Scene {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::unique_ptr<BenchCanvasView> screen;
    GVCanvas *canvas = nullptr;
    std::shared_ptr<GVSelectionMask> mask;

    Scene() {
        document = benchStartupDocument(QSizeF(Width, Height));
        GVSeedFillCPU::install();
        layer = GVBitmapLayer::layerWithSize(QSizeF(Width, Height), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        QByteArray bytes(qsizetype(Width) * Height * 4, 0);
        auto *data = reinterpret_cast<uint8_t *>(bytes.data());
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                uint8_t *p = data + (size_t(y) * Width + x) * 4;
                const bool inside = Region.contains(x, y);
                p[0] = inside ? 200 : uint8_t(x * 7);
                p[1] = inside ? 40 : uint8_t(y * 5);
                p[2] = inside ? 40 : uint8_t((x ^ y) * 3);
                p[3] = 255;
            }
        const QRectF all(0, 0, Width, Height);
        layer->drawableAccumulator()->setImage(ci::CIImage::imageWithData(bytes, size_t(Width) * 4, Width,
                                                                          Height, ci::CIFormat::RGBA8, true,
                                                                          cg::ColorSpace::sRGB()),
                                               all);
        layer->commitFrameOfDrawableAccumulator(all);
        screen = std::make_unique<BenchCanvasView>(document, QSize(1920, 1080), true);
        canvas = screen->canvas;
        canvas->setScale(canvas->scaleToFitSize(), true);
        canvas->centerImageInScrollView();
        mask = canvas->selectionMaskLayer();
        canvas->setCanvasNeedsDisplay();
        canvas->drawFrame(screen->view(), screen->target());
    }
    ~Scene() {
        mask.reset();
        screen.reset();
        document->close();
    }
    // Redraws the canvas (and its overlay) over the canvas rectangle, as the next frame does.
    void redraw(const QRectF &canvasRect) {
        const QRectF dirty = GVExpandRect(canvasRect, 2).toAlignedRect();
        canvas->setSurfaceNeedsDisplayInCanvasRect(dirty);
        canvas->setCanvasNeedsDisplayInRect(dirty, false);
        const QRectF area = canvas->translateCanvasRectToView(dirty).adjusted(-1, -1, 1, 1);
        canvas->drawFrame(area.translated(-canvas->visibleRect().topLeft()).intersected(screen->view()),
                          screen->target());
    }
};

Scene &scene() {
    return benchSharedFixture<Scene>();
}

void BM_WandDragEvent(benchmark::State &state) {
    Scene &s = scene();
    std::unique_ptr<GVSeedFill> fill = GVSeedFill::make();
    if (!fill) {
        state.SkipWithError("no seed fill installed");
        return;
    }
    fill->setStartLocationInSourceLayer(QPointF(Region.center()));
    fill->setSourceLayer(s.layer);
    fill->setSmoothEdges(false);
    fill->setNonContiguous(false);
    s.canvas->setHasSelection(true);
    int tolerance = 20;
    for (auto _ : state) {
        // Each drag event asks for another tolerance: the fill runs again.
        tolerance = tolerance == 20 ? 21 : 20;
        const QRectF before = fill->changeBounds();
        fill->setTolerance(tolerance);
        ci::CIImagePtr result = fill->outputImage();
        const QRectF after = fill->changeBounds();
        s.mask->setMovingSelectionImage(result);
        s.redraw(GVUnionRect(before, after));
        benchmark::DoNotOptimize(result);
    }
    s.mask->setMovingSelectionImage(nullptr);
    s.canvas->clearSelection();
}

// The parts of the wand's event: the fill alone, the preview alone and the redraw alone.
void BM_WandFillOnly(benchmark::State &state) {
    Scene &s = scene();
    std::unique_ptr<GVSeedFill> fill = GVSeedFill::make();
    fill->setStartLocationInSourceLayer(QPointF(Region.center()));
    fill->setSourceLayer(s.layer);
    int tolerance = 20;
    for (auto _ : state) {
        tolerance = tolerance == 20 ? 21 : 20;
        fill->setTolerance(tolerance);
        benchmark::DoNotOptimize(fill->outputImage());
    }
}

void BM_WandRedrawOnly(benchmark::State &state) {
    Scene &s = scene();
    std::unique_ptr<GVSeedFill> fill = GVSeedFill::make();
    fill->setStartLocationInSourceLayer(QPointF(Region.center()));
    fill->setSourceLayer(s.layer);
    fill->setTolerance(20);
    s.canvas->setHasSelection(true);
    s.mask->setMovingSelectionImage(fill->outputImage());
    for (auto _ : state)
        s.redraw(fill->changeBounds());
    s.mask->setMovingSelectionImage(nullptr);
    s.canvas->clearSelection();
}

// The marquee's event as the tool marks it: the overlay over both rectangles, the canvas where the
// old and new rectangles differ (an L, here a column and a row), drawn as the rendering view's next
// paint event draws its pending region.
void BM_MarqueeDragEvent(benchmark::State &state) {
    Scene &s = scene();
    s.canvas->setHasSelection(true);
    GVCISWView *view = s.canvas->swView();
    view->drawNow(view->pendingRegion());
    QRectF previous;
    int step = 0;
    for (auto _ : state) {
        // The mouse moved by a pixel: a new rectangle from the same anchor.
        const QRectF rect(800, 600, 2000 + (step % 2), 1500 + (step % 2));
        ++step;
        const cg::Path path = cg::Path::bezierPathWithRect(rect);
        s.mask->setMovingSelectionPath(&path, true);
        if (previous.isEmpty()) {
            s.redraw(rect);
        } else {
            s.canvas->appendSurfaceNeedsDisplayInCanvasRect(
                GVExpandRect(rect.united(previous), 2).toAlignedRect());
            s.canvas->setCanvasNeedsDisplayInChangeOfRect(previous, rect, 2);
            view->drawNow(view->pendingRegion());
        }
        previous = rect;
    }
    s.mask->setMovingSelectionPath(nullptr, false);
    s.canvas->clearSelection();
}

// The same event redrawn over the union of the old and new rectangles (what one dirty rectangle
// gives), for comparison.
void BM_MarqueeDragEventOverUnion(benchmark::State &state) {
    Scene &s = scene();
    s.canvas->setHasSelection(true);
    QRectF previous;
    int step = 0;
    for (auto _ : state) {
        const QRectF rect(800, 600, 2000 + (step % 2), 1500 + (step % 2));
        ++step;
        const cg::Path path = cg::Path::bezierPathWithRect(rect);
        s.mask->setMovingSelectionPath(&path, true);
        s.redraw(previous.isEmpty() ? rect : rect.united(previous));
        previous = rect;
    }
    s.mask->setMovingSelectionPath(nullptr, false);
    s.canvas->clearSelection();
}

} // namespace

BENCHMARK(BM_WandDragEvent)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_WandFillOnly)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_WandRedrawOnly)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_MarqueeDragEvent)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_MarqueeDragEventOverUnion)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
