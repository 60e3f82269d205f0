// The steps of a drag on the 10 000-graphic shape layer of ShapeLayerBench (4000 × 3000): one step of
// moving one selected graphic by the move tool's loop, and one step of resizing it by a knob, each with
// what the canvas then does for the frame: the layer image brought up to date in the old and new
// regions, those regions rendered to 8-bit screen pixels and the selection's frame and knobs drawn on
// the overlay over them. Side by side, cairo redrawing the same two regions from the same 10 000
// outlines (clipped to them) in the same run. Also the union of two 1 000-curve bezier shapes through
// the layer's union command. Goal: each step at most cairo's time for the same regions and within one
// 16 ms frame.

#include "BenchMain.h"
#include "BenchPaths.h"
#include "BenchShapeLayer.h"
#include "ci/CIContext.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/UndoManager.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <vector>

namespace {

using namespace benchshapes;

constexpr int kMoveTool = 16;

// The canvas a drag's loop talks to: the move tool, no snapping, and events from a step function that
// also notes the regions the loop asks the overlay to redraw.
class StepCanvas : public GVLayerCanvasServices {
public:
    std::function<std::optional<ns::Event>(QPointF *point)> next;
    std::vector<QRectF> overlayRegions;

    void showNotificationWithString(const QString &, int) override {}
    int selectedToolTag() const override { return kMoveTool; }
    std::optional<ns::Event> nextTrackingEventMatchingMask(quint64, QPointF *point, int) override {
        return next(point);
    }
    void setSurfaceNeedsDisplayInCanvasRect(const QRectF &rect) override { overlayRegions.push_back(rect); }
};

ns::Event mouse(ns::Event::Type type, QPointF at) {
    return ns::Event::mouseEvent(type, at, 0, 0, nullptr, 1);
}

// What the canvas does for a frame after a step: the layer image up to date, each region the step
// dirtied rendered to screen pixels, and the overlay's selection drawn over it.
class Frame {
public:
    void draw(GVShapeLayer &layer, const std::vector<QRectF> &regions) {
        const ci::CIImagePtr image = layer.CIImage();
        for (const QRectF &dirty : regions) {
            const QRect region = dirty.toAlignedRect().intersected(QRect(0, 0, kWidth, kHeight));
            if (region.isEmpty()) continue;
            pixels_.resize(size_t(region.width()) * size_t(region.height()) * 4);
            context_->render(image, pixels_.data(), region.width() * 4, QRectF(region), ci::CIFormat::RGBA8,
                             cg::ColorSpace::sRGB());
            const cg::BitmapContextRef overlay = cg::BitmapContext::create(
                nullptr, size_t(region.width()), size_t(region.height()), 8, 0, cg::ColorSpace::sRGB(),
                cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
            overlay->translateCTM(-region.x(), -region.y());
            layer.drawSelectedHandlesInSurface(*overlay);
            benchmark::DoNotOptimize(overlay->data());
        }
        benchmark::DoNotOptimize(pixels_.data());
    }

private:
    ci::CIContextPtr context_ = ci::CIContext::context();
    std::vector<uint8_t> pixels_;
};

// The shared 10 000-graphic layer, with one graphic in its middle part picked as the one dragged: the
// front-most under a point, so that a press there takes it.
struct InteractionDocument {
    ShapeDocument shapes;
    GVGraphicPtr picked;
    QPointF press;
    InteractionDocument() {
        for (double x = kWidth / 2.0; x < kWidth && !picked; x += 37) {
            const QPointF point(x, kHeight / 2.0);
            const GVGraphicPtr hit = shapes.layer->graphicUnderPoint(point, false);
            if (hit && hit->bounds().width() > 40 && hit->bounds().height() > 40) {
                picked = hit;
                press = hit->bounds().center();
                if (shapes.layer->graphicUnderPoint(press, false) != hit) picked.reset();
            }
        }
    }
};

// Runs one drag gesture whose every step is one benchmark iteration: a step is the loop's work for
// one drag event (moving or resizing, invalidating) and the frame drawn after it. `target` gives the
// pointer for a step number (step 0 is where the press was); once the iterations are done a last,
// untimed drag goes back there before the release, so that every run starts from the same layer.
// The counter "process_ms" is the processor time of every thread of the process per step (the main
// thread's alone is the benchmark's CPU column): the drawing threads' share of a step shows there.
double processCPUms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void runSteps(benchmark::State &state, StepCanvas &canvas, GVShapeLayer &layer,
              const std::function<QPointF(int)> &target, const std::function<void()> &press) {
    Frame frame;
    int step = 0;
    bool done = false;
    const QPointF start = target(0);
    QPointF last = start;
    double cpuStart = 0;
    canvas.next = [&](QPointF *point) -> std::optional<ns::Event> {
        if (step > 0) {
            frame.draw(layer, canvas.overlayRegions);
            canvas.overlayRegions.clear();
        } else if (!done) {
            cpuStart = processCPUms();
        }
        if (!done && state.KeepRunning()) {
            last = target(++step);
        } else {
            if (!done && state.iterations() > 0)
                state.counters["process_ms"] = (processCPUms() - cpuStart) / double(state.iterations());
            const bool back = !done && last != start;
            done = true;
            last = start;
            if (!back) {
                if (point) *point = last;
                return mouse(ns::Event::LeftMouseUp, last);
            }
        }
        if (point) *point = last;
        return mouse(ns::Event::LeftMouseDragged, last);
    };
    press();
    canvas.next = nullptr;
    if (ns::UndoManager *undo = layer.undoManager()) undo->removeAllActions();
}

// One step of moving the selected graphic: 30 units right, then back, and so on.
void BM_MoveOneSelectedGraphicStep(benchmark::State &state) {
    auto &doc = benchSharedFixture<InteractionDocument>();
    GVShapeLayer &layer = *doc.shapes.layer;
    if (!doc.picked) {
        state.SkipWithError("no graphic to drag");
        return;
    }
    layer.clearSelection();
    layer.selectGraphic(doc.picked);
    layer.CIImage();
    StepCanvas canvas;
    runSteps(
        state, canvas, layer, [&](int step) { return doc.press + QPointF(step % 2 ? 30 : 0, 0); },
        [&] { layer.mouseDown(mouse(ns::Event::LeftMouseDown, doc.press), canvas); });
    layer.clearSelection();
}
BENCHMARK(BM_MoveOneSelectedGraphicStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step of resizing the selected graphic by its right-middle knob: 30 units out, then back.
void BM_KnobResizeStep(benchmark::State &state) {
    auto &doc = benchSharedFixture<InteractionDocument>();
    GVShapeLayer &layer = *doc.shapes.layer;
    if (!doc.picked) {
        state.SkipWithError("no graphic to resize");
        return;
    }
    layer.clearSelection();
    layer.selectGraphic(doc.picked);
    layer.CIImage();
    const QRectF bounds = doc.picked->bounds();
    const QPointF knob(bounds.right(), bounds.center().y());
    StepCanvas canvas;
    runSteps(
        state, canvas, layer, [&](int step) { return knob + QPointF(step % 2 ? 30 : 0, 0); },
        [&] { layer.trackKnob(5, doc.picked, knob, 0, canvas); });
    layer.clearSelection();
}
BENCHMARK(BM_KnobResizeStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cairo redrawing the same two regions a move step dirties (the picked graphic's drawn area with the
// overlay's margin, before and after a 30-unit move) from the same 10 000 outlines, each region
// cleared and clipped, into a 4000 × 3000 ARGB32 surface.
void BM_CairoRedrawOfTheSameTwoRegions(benchmark::State &state) {
    auto &doc = benchSharedFixture<InteractionDocument>();
    if (!doc.picked) {
        state.SkipWithError("no graphic");
        return;
    }
    const std::vector<GVGraphicPtr> graphics = doc.shapes.layer->graphics();
    const std::vector<cg::Path> paths = outlinesOf(graphics);
    const QRectF before = doc.picked->drawingBounds().adjusted(-9, -9, 9, 9);
    const QRectF regions[2] = {before, before.translated(30, 0)};
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    for (auto _ : state) {
        cairo_t *cr = cairo_create(surface);
        cairo_translate(cr, 0, kHeight);
        cairo_scale(cr, 1, -1);
        for (const QRectF &region : regions) {
            cairo_save(cr);
            cairo_rectangle(cr, region.x(), region.y(), region.width(), region.height());
            cairo_clip(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairoDrawGraphics(cr, graphics, paths);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoRedrawOfTheSameTwoRegions)->Unit(benchmark::kMillisecond)->UseRealTime();

// The union command on two overlapping selected bezier shapes of 1 000 curves each, on a layer of
// their own (set up again, untimed, for each run).
void BM_UnionOfTwo1000CurveShapes(benchmark::State &state) {
    auto document = std::make_shared<BenchLayerDocument>(QSizeF(1200, 1200));
    GVRegisterGraphicClasses();
    document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
    document->base->setIsBaseGroup(true);
    auto layer = GVShapeLayer::layerWithSize(QSizeF(1200, 1200), document);
    document->base->addLayer(layer);
    auto shapeOf = [](const KLBezierPathRef &path) {
        auto shape = std::make_shared<GVBezierShape>();
        shape->setBezierPath(path->nspath());
        shape->setDrawsFill(true);
        shape->setFillColor(cg::Color::rgb(0.2, 0.4, 0.8));
        return shape;
    };
    const KLBezierPathRef a = benchWavyRing(1000, 500, 500, 300, 20),
                          b = benchWavyRing(1000, 650, 520, 300, 25);
    size_t results = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const GVGraphicPtr first = shapeOf(a), second = shapeOf(b);
        layer->setGraphicsIgnoringUndo({first, second});
        layer->clearSelection();
        layer->selectGraphic(first);
        layer->selectGraphic(second);
        if (ns::UndoManager *undo = layer->undoManager()) undo->removeAllActions();
        state.ResumeTiming();
        layer->unionSelectedShapesAction();
        results += layer->graphicCount();
    }
    if (results != size_t(state.iterations())) state.SkipWithError("the union did not give one shape");
    document->close();
}
BENCHMARK(BM_UnionOfTwo1000CurveShapes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
