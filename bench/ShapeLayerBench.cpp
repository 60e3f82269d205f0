// A 4000 × 3000 document with one shape layer of 10 000 graphics (rectangles with and without corners,
// ovals, 5-point stars, octagons, bezier shapes with curves, arrows; fill and a stroke of 1 to 8 px,
// mixed joins and caps, every fifth dashed; no shadows): the full rasterisation of the layer image,
// side by side with cairo filling and stroking the graphics' own outlines into a 4000 × 3000 ARGB32
// surface (default settings, one thread). Also the redraw after moving one graphic and the graphic
// under a point over the 10 000 graphics.

#include "BenchMain.h"
#include "BenchShapeLayer.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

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

// One graphic moved by 30 pixels and the layer image brought up to date (its old and new areas only).
void BM_RedrawAfterMovingOneGraphic(benchmark::State &state) {
    ShapeDocument shapes;
    const GVGraphicPtr moved = shapes.layer->graphics()[kCount / 2];
    double step = 30;
    for (auto _ : state) {
        moved->moveBy(QPointF(step, 0), true);
        step = -step;
        benchmark::DoNotOptimize(shapes.layer->CIImage());
    }
}
BENCHMARK(BM_RedrawAfterMovingOneGraphic)->Unit(benchmark::kMillisecond)->UseRealTime();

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
