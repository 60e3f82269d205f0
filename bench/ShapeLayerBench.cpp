// A 4000 × 3000 document with one shape layer of 10 000 graphics (rectangles with and without corners,
// ovals, 5-point stars, octagons, bezier shapes with curves, arrows; fill and a stroke of 1 to 8 px,
// mixed joins and caps, every fifth dashed; no shadows): the full rasterisation of the layer image,
// side by side with cairo filling and stroking the graphics' own outlines into a 4000 × 3000 ARGB32
// surface (default settings, one thread). Also the redraw after moving one graphic and the graphic
// under a point over the 10 000 graphics.

#include "BenchMain.h"
#include "BenchShapeLayer.h"
#include "ci/CIContext.h"
#include "ns/UndoManager.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace benchshapes;

// The whole layer image drawn again from its graphics.
void BM_ShapeLayerFullRasterisation(benchmark::State &state) {
    ShapeDocument shapes;
    for (auto _ : state) {
        shapes.layer->appendToClearCacheRect(QRectF(0, 0, kWidth, kHeight));
        benchmark::DoNotOptimize(shapes.layer->CIImage());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ShapeLayerFullRasterisation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same outlines (the graphics' own bezierPath), colours, widths, joins, caps and dashes drawn by
// cairo with its default settings, one thread.
void BM_SamePathsIntoCairo(benchmark::State &state) {
    const std::vector<GVGraphicPtr> graphics = makeGraphics();
    const std::vector<cg::Path> paths = outlinesOf(graphics);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    for (auto _ : state) {
        cairo_t *cr = cairo_create(surface);
        cairo_translate(cr, 0, kHeight);
        cairo_scale(cr, 1, -1);
        cairoDrawGraphics(cr, graphics, paths);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SamePathsIntoCairo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The layer image's pixels in a canvas rectangle, as 8-bit sRGB.
std::vector<uint8_t> pixelsOf(GVShapeLayer &layer, const QRect &rect) {
    std::vector<uint8_t> pixels(size_t(rect.width()) * size_t(rect.height()) * 4);
    ci::CIContext::context()->render(layer.CIImage(), pixels.data(), rect.width() * 4, QRectF(rect),
                                     ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    return pixels;
}

// One graphic moved by 30 pixels the way an arrow-key move takes it (the layer's move of graphics by an
// offset: its old and new areas invalidated, one undo step) and the layer image brought up to date in
// those areas. Before timing, a move must change the layer image's pixels where the graphic went, so
// that a move that leaves the image stale can never read as a fast redraw.
void BM_RedrawAfterMovingOneGraphic(benchmark::State &state) {
    ShapeDocument shapes;
    GVShapeLayer &layer = *shapes.layer;
    // The front-most graphic of some size (few others cover it), with room to move right.
    GVGraphicPtr moved;
    for (const GVGraphicPtr &graphic : layer.graphics())
        if (graphic->bounds().width() > 40 && graphic->bounds().height() > 40 &&
            graphic->bounds().right() + 40 < kWidth) {
            moved = graphic;
            break;
        }
    layer.selectGraphic(moved);
    const QRect area =
        moved->drawingBounds().united(moved->drawingBounds().translated(30, 0)).toAlignedRect();
    // Strokes drawn for a small area leave out their lines beyond reach of it, and the rasteriser may
    // round such a shorter outline a level or two apart: moved back, the area is the full drawing's
    // within 2 levels, while the move itself changes pixels by far more.
    const auto largestDifference = [](const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
        int largest = 0;
        for (size_t i = 0; i < a.size(); ++i)
            largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        return largest;
    };
    const std::vector<uint8_t> before = pixelsOf(layer, area);
    layer.moveGraphicsByPoint({moved}, QPointF(30, 0));
    const bool changed = largestDifference(pixelsOf(layer, area), before) > 32;
    layer.moveGraphicsByPoint({moved}, QPointF(-30, 0));
    if (!changed || largestDifference(pixelsOf(layer, area), before) > 2) {
        state.SkipWithError("moving the graphic does not bring the layer image up to date");
        return;
    }
    double step = 30;
    int steps = 0;
    for (auto _ : state) {
        layer.moveGraphicsByPoint({moved}, QPointF(step, 0));
        step = -step;
        benchmark::DoNotOptimize(layer.CIImage());
        if (++steps % 64 == 0) {
            state.PauseTiming();
            layer.undoManager()->removeAllActions();
            state.ResumeTiming();
        }
    }
    state.counters["area_px"] = double(area.width()) * area.height();
}
BENCHMARK(BM_RedrawAfterMovingOneGraphic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawAfterMovingOneGraphic)
    ->Name("BM_RedrawAfterMovingOneGraphic/process_time")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The graphic under a point, front to back over the 10 000 graphics (a point most graphics miss).
void BM_GraphicUnderPoint(benchmark::State &state) {
    ShapeDocument shapes;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(shapes.layer->graphicUnderPoint(QPointF(x(random), y(random)), false));
}
BENCHMARK(BM_GraphicUnderPoint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
