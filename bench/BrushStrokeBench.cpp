// The brush engine at the size of a photograph: a 4000 × 3000 layer of a document with its canvas in a
// 1920 × 1080 view at backing scale 1.
//   BM_Stroke/<format>[/selection] — one whole stroke, from the press to the committed undo step:
//       4000 input events in rows 30 px apart, one every 15 px, pressure 1, with a 300 px brush of
//       softness 100 and spacing 10 % (about 2000 dabs), on an 8-bit, half-float or float layer, and
//       the same 8-bit stroke inside an elliptical selection;
//   BM_CanvasStroke — the same 8-bit stroke on the canvas's own road: Qt mouse events posted to the
//       canvas widget at once, taken from the window's event queue by the tracking loop;
//   BM_PlotterStroke — the same 8-bit stroke through the plotter brush tool that scripts drive, from
//       the press to the committed undo step (its events queued in the canvas as a script queues
//       them);
//   BM_OneEventBatch — one event's batch (4 dabs of 300 px) flushed, plus the canvas's redraw of its
//       rectangle at 100 % zoom, to be read against the 16 ms of a frame (median and 95th
//       percentile over the repetitions);
//   BM_GimpStroke — side by side, GIMP 2.10 (Debian gimp, run without a display by gimp-console)
//       painting the same 4000 points on a white 4000 × 3000 8-bit image with a 300 px generated
//       round brush of hardness 0 and spacing 10 %, dynamics off, timed inside GIMP from the call to
//       its undoable paintbrush stroke until it returns (its start-up is not counted); skipped
//       when GIMP is not installed;
//   BM_KritaStroke — side by side, Krita 5.1 (Debian krita, installed only for the comparison)
//       painting the same points through its canvas widget under its own X display, with a 300 px
//       soft round tip, spacing 0.1, airbrush off, timed from the press until Document.waitForDone()
//       (tools/krita-stroke-bench; counters: Krita's process and GUI-thread processor time); skipped
//       when Krita is not installed.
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
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <deque>
#include <sys/resource.h>

namespace {

constexpr int Width = 4000, Height = 3000;

// The calling thread's processor time so far.
double threadSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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
    // The events come back to back, as a window system's queue holds them when the hand is faster
    // than the handling.
    bool inputIsWaiting(quint64) override { return !events_.empty(); }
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
    double mainThread = 0;
    for (auto _ : state) {
        ScriptedTarget target(*scene.layer, *scene.screen->canvas, strokeEvents(), selection);
        std::deque<ns::Event> press = strokeEvents();
        KLVelocityBrushWorker worker;
        const double start = threadSeconds();
        worker.beginVelocityBrushingWithEvent(press.front(), target);
        mainThread += threadSeconds() - start;
        state.PauseTiming();
        if (ns::UndoManager *undo = scene.document->undoManager()) undo->removeAllActions();
        state.ResumeTiming();
    }
    state.counters["main_thread_ms"] = 1000 * mainThread / double(state.iterations());
    state.SetLabel(depth == 0 ? "RGBA8" : depth == 1 ? "RGBAh" : "RGBAf");
}

// The same stroke on the canvas's own road: the press, moves and release are Qt mouse events posted
// to the canvas widget at once (as a window system queues input that comes faster than it is handled),
// taken by the tracking loop from the window's event queue and mapped to the layer by the canvas, as
// a person's are; the canvas shows the whole layer (at 30 %, so every point lies in the view).
void BM_CanvasStroke(benchmark::State &state) {
    Scene scene(0);
    GVCanvas *canvas = scene.screen->canvas;
    canvas->setScale(0.3, true);
    canvas->scrollCanvasPointToCenterOfView(QPointF(Width / 2, Height / 2));
    QCoreApplication::processEvents();
    double mainThread = 0;
    QRectF painted;
    for (auto _ : state) {
        const std::deque<ns::Event> events = strokeEvents();
        auto widgetPoint = [canvas](const ns::Event &event) {
            return canvas->widgetPointFromViewPoint(
                canvas->translateCanvasPointToViewf(event.locationInWindow()));
        };
        auto mouse = [&](QEvent::Type type, const ns::Event &event) {
            const QPointF local = widgetPoint(event);
            return new QMouseEvent(type, local, canvas->mapToGlobal(local),
                                   type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                                   type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                   Qt::NoModifier);
        };
        std::unique_ptr<QMouseEvent> pressEvent(mouse(QEvent::MouseButtonPress, events.front()));
        const ns::Event press = ns::Event::fromQt(pressEvent.get(), canvas);
        for (size_t i = 1; i < events.size(); ++i)
            QCoreApplication::postEvent(canvas, mouse(events[i].type() == ns::Event::LeftMouseUp
                                                          ? QEvent::MouseButtonRelease
                                                          : QEvent::MouseMove,
                                                      events[i]));
        GVBitmapLayerBrushTarget target(*scene.layer, *canvas);
        KLVelocityBrushWorker worker;
        worker.willCommitVelocityBrushing = [&painted](KLVelocityBrushWorker &, const QRectF &dirty) {
            painted = dirty;
        };
        const double start = threadSeconds();
        worker.beginVelocityBrushingWithEvent(press, target);
        mainThread += threadSeconds() - start;
        state.PauseTiming();
        if (ns::UndoManager *undo = scene.document->undoManager()) undo->removeAllActions();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["main_thread_ms"] = 1000 * mainThread / double(state.iterations());
    // The committed rectangle (layer pixels, y up): the stroke reaches from y 0 to 780, its last row
    // and half the brush above it.
    state.counters["painted_bottom"] = painted.y();
    state.counters["painted_top"] = painted.y() + painted.height();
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

// The Script-Fu program that paints the stroke's points in GIMP and prints its time.
QByteArray gimpStrokeScript() {
    QByteArray points;
    int count = 0;
    for (const ns::Event &event : strokeEvents()) {
        if (event.type() == ns::Event::LeftMouseUp) continue;
        points += QByteArray::number(event.locationInWindow().x()) + ' ' +
                  QByteArray::number(Height - event.locationInWindow().y()) + ' ';
        ++count;
    }
    // GIMP's rows run top-down, our canvas points bottom-up: the points are turned into its rows, so
    // the stroke covers the same pixels.
    return QByteArray(R"(
(define (now) (let ((t (gettimeofday))) (+ (car t) (/ (cadr t) 1000000.0))))
(let* ((image (car (gimp-image-new 4000 3000 RGB)))
       (layer (car (gimp-layer-new image 4000 3000 RGB-IMAGE "paint" 100 LAYER-MODE-NORMAL)))
       (points (list->vector '()") +
           points + R"()))
       (brush (car (gimp-brush-new "orvia bench soft round"))))
  (gimp-image-insert-layer image layer 0 -1)
  (gimp-context-set-foreground '(255 255 255))
  (gimp-drawable-fill layer FILL-FOREGROUND)
  (gimp-context-set-foreground '(0 0 0))
  (gimp-brush-set-shape brush BRUSH-GENERATED-CIRCLE)
  (gimp-brush-set-radius brush 150)
  (gimp-brush-set-hardness brush 0)
  (gimp-brush-set-spacing brush 10)
  (gimp-context-set-brush brush)
  (gimp-context-set-brush-size 300)
  (gimp-context-set-brush-default-spacing)
  (gimp-context-set-brush-default-hardness)
  (gimp-context-set-dynamics "Dynamics Off")
  (gimp-context-set-opacity 100)
  (gimp-context-set-paint-mode LAYER-MODE-NORMAL)
  (let ((start (now)))
    (gimp-paintbrush layer 0 )" +
           QByteArray::number(2 * count) + R"( points PAINT-CONSTANT 0)
    (gimp-message (string-append "gimp-stroke-seconds=" (number->string (- (now) start)))))
  (gimp-image-delete image)
  (gimp-brush-delete brush))
)";
}

void BM_GimpStroke(benchmark::State &state) {
    const QString gimp = QStringLiteral("/usr/bin/gimp-console-2.10");
    if (!QFileInfo(gimp).isExecutable()) {
        state.SkipWithError("gimp-console-2.10 is not installed (Debian gimp)");
        return;
    }
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("stroke.scm"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(gimpStrokeScript()) < 0) {
        state.SkipWithError("the GIMP script could not be written");
        return;
    }
    file.close();
    const QRegularExpression timed(QStringLiteral("gimp-stroke-seconds=([0-9.]+)"));
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(gimp, {QStringLiteral("-i"), QStringLiteral("-f"), QStringLiteral("-b"),
                             QStringLiteral("(load \"%1\")").arg(script), QStringLiteral("-b"),
                             QStringLiteral("(gimp-quit 0)")});
        if (!process.waitForFinished(600000)) {
            process.kill();
            process.waitForFinished();
            state.SkipWithError("GIMP did not finish the stroke within 10 minutes");
            break;
        }
        const QRegularExpressionMatch match = timed.match(QString::fromUtf8(process.readAll()));
        if (!match.hasMatch()) {
            state.SkipWithError("GIMP printed no stroke time");
            break;
        }
        state.SetIterationTime(match.captured(1).toDouble());
    }
    state.SetLabel("GIMP 2.10 gimp-paintbrush, 300 px hardness 0, spacing 10 %");
}

// Krita 5.1 painting the stroke through its canvas widget (tools/krita-stroke-bench): one Krita
// start paints as many timed strokes as the bench has iterations; each iteration reports one of them.
void BM_KritaStroke(benchmark::State &state) {
    const QString harness = QStringLiteral(KRITA_STROKE_BENCH);
    if (!QFileInfo(QStringLiteral("/usr/bin/krita")).isExecutable()) {
        state.SkipWithError("krita is not installed (Debian krita, installed only for this comparison)");
        return;
    }
    QProcess process;
    process.start(QStringLiteral("/bin/sh"),
                  {harness, QString::number(state.max_iterations), QStringLiteral("0")});
    if (!process.waitForFinished(900000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        const std::string why = "the Krita harness failed: " + process.readAllStandardError().toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<QJsonObject> rounds;
    QJsonObject setup;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.contains(QStringLiteral("round"))) rounds.push_back(record);
        if (record.contains(QStringLiteral("setup"))) setup = record;
        if (record.contains(QStringLiteral("error"))) {
            const std::string why = record.value(QStringLiteral("error")).toString().toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
    }
    if (rounds.size() < size_t(state.max_iterations)) {
        state.SkipWithError("Krita reported fewer strokes than asked");
        return;
    }
    double cpu = 0, gui = 0;
    size_t next = 0;
    for (auto _ : state) {
        const QJsonObject &round = rounds[next++];
        state.SetIterationTime(round.value(QStringLiteral("wall_s")).toDouble());
        cpu += round.value(QStringLiteral("cpu_s")).toDouble();
        gui += round.value(QStringLiteral("gui_thread_cpu_s")).toDouble();
    }
    state.counters["process_cpu_ms"] = 1000 * cpu / double(next);
    state.counters["gui_thread_ms"] = 1000 * gui / double(next);
    state.SetLabel(QStringLiteral("Krita 5.1, %1, zoom %2")
                       .arg(setup.value(QStringLiteral("canvas")).toString())
                       .arg(setup.value(QStringLiteral("zoomLevel")).toDouble())
                       .toStdString());
}

BENCHMARK(BM_Stroke)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CanvasStroke)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlotterStroke)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GimpStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KritaStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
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
