// The brush engine at the size of a photograph: a 4000 × 3000 layer of a document with its canvas in a
// 1920 × 1080 view at backing scale 1.
//   BM_Stroke/<format>[/selection] — one whole stroke, from the press to the committed undo step:
//       4000 input events in rows 30 px apart, one every 15 px, pressure 1, with a 300 px brush of
//       softness 100 and spacing 10 % (about 2000 dabs), on an 8-bit, half-float or float layer, and
//       the same 8-bit stroke inside an elliptical selection;
//   BM_PlotterStroke — the same 8-bit stroke through the plotter brush tool that scripts drive, from
//       the press to the committed undo step (its events queued in the canvas as a script queues
//       them);
//   BM_OneEventBatch — one event's batch (4 dabs of 300 px) flushed, plus the canvas's redraw of its
//       rectangle at 100 % zoom, to be read against the 16 ms of a frame (median and 95th
//       percentile over the repetitions).
#include "BenchCanvasView.h"
#include "BenchMain.h"
#include "BenchStartup.h"
#include "brushes/GVBitmapLayerBrushTarget.h"
#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushesRegistration.h"
#include "brushes/KLOrviaBrushTool.h"
#include "brushes/KLVelocityBrushWorker.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVEvent.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <deque>

namespace {

constexpr int Width = 4000, Height = 3000;

// The layer seen through a recorded input: the stroke's events come from a list, not the mouse.
class ScriptedTarget : public GVBitmapLayerBrushTarget {
public:
    ScriptedTarget(GVBitmapLayer &layer, GVCanvas &canvas, std::deque<ns::Event> events,
                   cg::ImageRef selection)
        : GVBitmapLayerBrushTarget(layer, canvas), events_(std::move(events)),
          selection_(std::move(selection)) {}
    QPointF canvasLocationFromEvent(const ns::Event &event) const override {
        return event.locationInWindow();
    }
    std::optional<ns::Event> nextEventMatchingMask(quint64, QPointF *canvasPoint) override {
        if (events_.empty()) return std::nullopt;
        ns::Event next = events_.front();
        events_.pop_front();
        if (canvasPoint) *canvasPoint = next.locationInWindow();
        return next;
    }
    quint64 modifierFlagsNow(const ns::Event &event) const override { return event.modifierFlags(); }
    cg::ImageRef selectionMaskForBrushing() override { return selection_; }

private:
    std::deque<ns::Event> events_;
    cg::ImageRef selection_;
};

// The press and the 3999 drags of the stroke (canvas points), then the release.
std::deque<ns::Event> strokeEvents() {
    std::deque<ns::Event> events;
    double t = 0;
    int row = 0;
    int x = 150;
    int direction = 1;
    for (int i = 0; i < 4000; ++i) {
        const QPointF p(x, 150 + 30 * row);
        events.push_back(ns::Event::mouseEvent(
            i == 0 ? ns::Event::LeftMouseDown : ns::Event::LeftMouseDragged, p, 0, t, nullptr, 1, 1.0));
        t += 0.004;
        x += 15 * direction;
        if (x > Width - 150 || x < 150) {
            direction = -direction;
            x += 15 * direction;
            ++row;
        }
    }
    events.push_back(
        ns::Event::mouseEvent(ns::Event::LeftMouseUp, events.back().locationInWindow(), 0, t, nullptr));
    return events;
}

struct Scene {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::unique_ptr<BenchCanvasView> screen;

    explicit Scene(int depth) {
        document = benchStartupDocument(QSizeF(Width, Height));
        GVBrushesRegister();
        if (depth) document->setBitDepthMode(depth);
        layer = GVBitmapLayer::layerWithSize(QSizeF(Width, Height), document);
        document->baseGroup()->addLayer(layer);
        const QRectF all(0, 0, Width, Height);
        layer->drawableAccumulator()->setImage(
            ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(all), all);
        layer->commitFrameOfDrawableAccumulator(all);
        screen = std::make_unique<BenchCanvasView>(document, QSize(1920, 1080), true);
        auto brush = GVBrushDesignerController::sharedBrushDesigner()->brush();
        brush->setBrushSize(300);
        brush->setSoftness(100);
        brush->setSpacing(10);
        brush->setVelocityCausesWidth(false);
    }
    ~Scene() {
        screen.reset();
        document->close();
    }
};

cg::ImageRef ellipseSelection() {
    QImage grey(Width, Height, QImage::Format_Grayscale8);
    grey.fill(0);
    QPainter painter(&grey);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(200, 200, Width - 400, Height - 400));
    painter.end();
    return cg::Image::createFromQImage(grey);
}

void BM_Stroke(benchmark::State &state) {
    const int depth = int(state.range(0));
    const bool selected = state.range(1) != 0;
    Scene scene(depth);
    const cg::ImageRef selection = selected ? ellipseSelection() : nullptr;
    int dabs = 0;
    for (auto _ : state) {
        ScriptedTarget target(*scene.layer, *scene.screen->canvas, strokeEvents(), selection);
        std::deque<ns::Event> press = strokeEvents();
        KLVelocityBrushWorker worker;
        worker.beginVelocityBrushingWithEvent(press.front(), target);
        state.PauseTiming();
        if (ns::UndoManager *undo = scene.document->undoManager()) undo->removeAllActions();
        state.ResumeTiming();
    }
    (void)dabs;
    state.SetLabel(depth == 0 ? "RGBA8" : depth == 1 ? "RGBAh" : "RGBAf");
}

void BM_PlotterStroke(benchmark::State &state) {
    Scene scene(0);
    GVCanvas *canvas = scene.screen->canvas;
    auto brush = GVBrushDesignerController::sharedBrushDesigner()->brush();
    uint64_t dabs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::deque<ns::Event> events = strokeEvents();
        auto located = [](const ns::Event &event) {
            auto e = std::make_shared<GVEvent>(event);
            e->setCanvasLocation(event.locationInWindow());
            return e;
        };
        GVEventPtr press = located(events.front());
        events.pop_front();
        auto &queue = canvas->interaction().eventQueue;
        queue.clear();
        for (const ns::Event &event : events)
            queue.push_back(located(event));
        auto tool = KLOrviaBrushTool::create();
        state.ResumeTiming();
        tool->mouseDown(press, canvas, scene.layer, brush, nullptr, false);
        state.PauseTiming();
        dabs = tool->previousPlotter() ? tool->previousPlotter()->dabCount() : 0;
        if (ns::UndoManager *undo = scene.document->undoManager()) undo->removeAllActions();
        state.ResumeTiming();
    }
    state.counters["dabs"] = double(dabs);
}

void BM_OneEventBatch(benchmark::State &state) {
    Scene scene(0);
    GVCanvas *canvas = scene.screen->canvas;
    canvas->setScale(1, true);
    canvas->scrollCanvasPointToCenterOfView(QPointF(Width / 2, Height / 2));
    canvas->setCanvasNeedsDisplay();
    canvas->drawFrame(scene.screen->view(), scene.screen->target());
    auto brush = GVBrushDesignerController::sharedBrushDesigner()->brush();
    const cg::ImageRef mask = brush->brushMask();
    auto dabber = KLMetalBrushDabber::create(nullptr, nullptr, scene.layer->drawableAccumulator());
    const cg::Color black = cg::Color::rgb(0, 0, 0);
    dabber->beginBatchWithMask(mask, &black);
    const QPointF centre = canvas->canvasLocationInCenterOfScrollView();
    double x = centre.x() - 60;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i)
            dabber->addDabAtPoint(QPointF(x + 30 * i, centre.y()), QSizeF(300, 300), 0, 0.05);
        const QRectF region = dabber->flush();
        // The surface rectangle is top-down; the canvas redraws it in canvas coordinates.
        const QRectF changed(region.x(), Height - region.y() - region.height(), region.width(),
                             region.height());
        scene.layer->drawableAccumulator()->discardCaches();
        canvas->setCanvasNeedsDisplayInRect(changed);
        const QRectF viewArea = canvas->translateCanvasRectToView(changed).adjusted(-1, -1, 1, 1);
        canvas->drawFrame(viewArea.translated(-canvas->visibleRect().topLeft()), scene.screen->target());
        x += 1;
        if (x > centre.x() + 60) x = centre.x() - 60;
    }
}

BENCHMARK(BM_Stroke)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PlotterStroke)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneEventBatch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(10)
    ->ComputeStatistics("p95",
                        [](const std::vector<double> &v) {
                            std::vector<double> sorted = v;
                            std::sort(sorted.begin(), sorted.end());
                            return sorted[std::min(sorted.size() - 1, size_t(0.95 * double(sorted.size())))];
                        })
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
