// Drawing 10 000 graphics (rectangles with and without corners, superellipses, ovals; fill and a
// stroke of 1 to 8 px, every fifth dashed) into a 4000 × 3000 8-bit context, side by side with cairo
// drawing the same paths into a 4000 × 3000 ARGB32 surface.

#include "BenchMain.h"
#include "cg/BitmapContext.h"
#include "graphics/GVBoxedShape.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

namespace {

// Both benchmarks build the same list of graphics and draw it in list order, one through each
// graphic's own drawInCanvas, the other by replaying its outline as cairo calls with the matching
// colours, width and dash. The target is created once per benchmark and not cleared between
// passes, so later passes blend over earlier ones on both sides.
constexpr int kWidth = 4000, kHeight = 3000, kCount = 10000;

std::vector<GVGraphicPtr> makeGraphics() {
    // The fixed seed gives both benchmarks identical graphics, without which their times could not
    // be compared.
    std::mt19937 random(1974);
    // Origins stop 120 short of the far edges and sides stay below 120, so bounds remain inside
    // the canvas; only strokes may reach over its edge.
    std::uniform_real_distribution<double> x(0, kWidth - 120), y(0, kHeight - 120), side(8, 120), unit(0, 1);
    std::vector<GVGraphicPtr> graphics;
    graphics.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        GVGraphicPtr g;
        // The remainder deals the four shapes out evenly, 2500 of each, and interleaves them in
        // drawing order.
        switch (i % 4) {
        case 0:
            g = std::make_shared<GVRectangle>();
            break;
        case 1: {
            auto r = std::make_shared<GVRectangle>();
            r->setCornerRadius(10);
            g = r;
            break;
        }
        case 2: {
            auto r = std::make_shared<GVRectangle>();
            r->setCornerRadius(14);
            r->setUseSuperellipseCornerRadius(true);
            g = r;
            break;
        }
        default:
            g = std::make_shared<GVCircle>();
            break;
        }
        g->setBounds(QRectF(x(random), y(random), side(random), side(random)));
        g->setFillColor(cg::Color::rgb(unit(random), unit(random), unit(random), 0.8));
        g->setStrokeColor(cg::Color::rgb(unit(random), unit(random), unit(random)));
        // Widths repeat every 8 graphics and shapes every 4, so a shape meets only two widths:
        // plain rectangles get 1 and 5, ovals 4 and 8. The dash period of 5 shares no factor with
        // 8, so dashes reach every such pairing within 40 graphics.
        g->setStrokeWidth(1 + i % 8);
        g->setDrawsStroke(true);
        if (i % 5 == 0) g->setStrokeStyle(1);
        graphics.push_back(g);
    }
    return graphics;
}

// Appends to the context's current path, so the caller must start a new one first. For a curve,
// points 0 and 1 are the control points and point 2 is the end.
void cairoPath(cairo_t *cr, const cg::Path &path) {
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            cairo_move_to(cr, e.points[0].x(), e.points[0].y());
            break;
        case cg::PathElementType::LineTo:
            cairo_line_to(cr, e.points[0].x(), e.points[0].y());
            break;
        case cg::PathElementType::CurveTo:
            cairo_curve_to(cr, e.points[0].x(), e.points[0].y(), e.points[1].x(), e.points[1].y(),
                           e.points[2].x(), e.points[2].y());
            break;
        case cg::PathElementType::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

void BM_GraphicsIntoBitmapContext(benchmark::State &state) {
    const std::vector<GVGraphicPtr> graphics = makeGraphics();
    const cg::BitmapContextRef context =
        cg::BitmapContext::create(nullptr, kWidth, kHeight, 8, 0, cg::ColorSpace::sRGB(),
                                  cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
    for (auto _ : state) {
        for (const GVGraphicPtr &g : graphics)
            g->drawInCanvas(*context);
        // Makes the compiler treat the pixels as observed, so the drawing cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GraphicsIntoBitmapContext)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same outlines, colours, widths and dashes drawn by cairo (tolerance 0.01 pixel).
void BM_SamePathsIntoCairo(benchmark::State &state) {
    const std::vector<GVGraphicPtr> graphics = makeGraphics();
    // Outlines are copied before the loop, which keeps fetching them out of cairo's time.
    std::vector<cg::Path> paths;
    for (const GVGraphicPtr &g : graphics)
        paths.push_back(*g->bezierPath());
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    for (auto _ : state) {
        cairo_t *cr = cairo_create(surface);
        cairo_set_tolerance(cr, 0.01);
        // Cairo's y axis points down, so this flips it: y = 0 lands on device row 3000 and y =
        // 3000 on row 0. The translation must come before the scale; swapped, everything would
        // land above the surface.
        cairo_translate(cr, 0, kHeight);
        cairo_scale(cr, 1, -1);
        for (size_t i = 0; i < graphics.size(); ++i) {
            const GVGraphic &g = *graphics[i];
            const QColor fill = g.fillColor().toQColor(), stroke = g.strokeColor().toQColor();
            cairo_new_path(cr);
            cairoPath(cr, paths[i]);
            cairo_set_source_rgba(cr, fill.redF(), fill.greenF(), fill.blueF(), fill.alphaF());
            // Keeps the path for the stroke below, which then consumes it.
            cairo_fill_preserve(cr);
            const double w = g.strokeWidth();
            const double dashes[2] = {w, w};
            // Dash settings persist in the context, so a count of 0 must switch them off again for
            // solid strokes. Graphic 5 has width 6 and is dashed 6 on, 6 off.
            cairo_set_dash(cr, dashes, g.strokeStyle() == 1 ? 2 : 0, 0);
            cairo_set_line_width(cr, w);
            cairo_set_miter_limit(cr, 160);
            cairo_set_source_rgb(cr, stroke.redF(), stroke.greenF(), stroke.blueF());
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        // Completes any pending drawing inside the timed loop, so its cost is counted.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SamePathsIntoCairo)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
