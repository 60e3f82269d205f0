// The replay hands its stroke to the canvas through the canvas's own queue of synthetic events, the
// one the tools' tracking loops read before the window's events: a press delivered to the canvas, then
// one drag per point and the release waiting in the queue. Every point reaches the tool, whatever the
// window system would have merged; the toolkit's merging of high-frequency input is switched off for
// the process while a replay runs, so that real input meanwhile is not merged either.
//
// The stored strokes are continuous looping scribbles made by a formula, with the row counts, units,
// ranges and steps of the strokes the harness has always replayed; they are built once, on first use.

#include "diagnostics/GVCanvasPerf.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVEvent.h"
#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "ns/Dispatch.h"
#include "ns/Event.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

std::atomic<double> lastSeconds{0};

// Seconds since the reference date (2001-01-01 UTC).
double referenceNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

// Seconds of the input events' clock (the toolkit's, a monotonic count of milliseconds).
double eventClockNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A synthetic event of the canvas as the window system would post it: at a canvas location, with its
// pressure and the time of posting (the brushes space their dabs by the events' times).
std::shared_ptr<GVEvent> stamped(GVCanvas &canvas, std::shared_ptr<GVEvent> event, ns::Event::Type type,
                                 QPointF at, float pressure) {
    event->setGVType(type);
    event->setCanvasLocation(at);
    event->setGvPressure(pressure);
    const ns::Event plain = canvas.systemEventFor(*event);
    event->setSystemEvent(ns::Event::mouseEvent(type, plain.locationInWindow(), plain.modifierFlags(),
                                                eventClockNow(), plain.window(), 1, pressure));
    return event;
}

void setMouseCoalescing(bool on) {
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, on);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, on);
}

struct Range {
    double low, high;
};

// A looping scribble of `rows` points, scaled so that it spans the two ranges exactly, every value a
// multiple of `step`. Consecutive points lie close together: the curve is smooth and sampled densely.
std::vector<ci::CIVector> scribble(size_t rows, Range xs, Range ys, double step, double loops,
                                   const std::function<double(size_t)> &pressure) {
    std::vector<QPointF> raw(rows);
    const double tau = 2 * std::numbers::pi;
    for (size_t i = 0; i < rows; ++i) {
        const double t = rows > 1 ? double(i) / double(rows - 1) : 0;
        raw[i] = QPointF(std::sin(tau * loops * t + 0.7) + 0.35 * std::sin(tau * 2.3 * loops * t + 1.9),
                         std::cos(tau * 0.8 * loops * t + 0.2) + 0.35 * std::cos(tau * 1.7 * loops * t));
    }
    const auto [minX, maxX] =
        std::minmax_element(raw.begin(), raw.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    const auto [minY, maxY] =
        std::minmax_element(raw.begin(), raw.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    const double x0 = minX->x(), xSpan = maxX->x() - x0, y0 = minY->y(), ySpan = maxY->y() - y0;
    const auto quantised = [step](double v) { return std::round(v / step) * step; };
    std::vector<ci::CIVector> points;
    points.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        const double x = xs.low + (raw[i].x() - x0) / xSpan * (xs.high - xs.low);
        const double y = ys.low + (raw[i].y() - y0) / ySpan * (ys.high - ys.low);
        points.push_back(ci::CIVector::vectorWithX(quantised(x), quantised(y), pressure(i)));
    }
    return points;
}

// The brush stroke's pressure in steps of 1/255: rising over the first 21 rows from 27/255, then
// wavering between about 0.45 and 0.75 with one firm push, falling off over the last rows.
double brushPressure(size_t i, size_t rows) {
    double level =
        153 + 36 * std::sin(double(i) / 23.0) + 24 * std::exp(-std::pow((double(i) - 400) / 6.0, 2));
    if (i < 21) level = 27 + (level - 27) * double(i) / 20.0;
    const size_t fromEnd = rows - 1 - i;
    if (fromEnd < 8) level = 59 + (level - 59) * double(fromEnd) / 8.0;
    return std::clamp(std::round(level), 27.0, 213.0) / 255.0;
}

} // namespace

std::shared_ptr<GVCanvasPerf> GVCanvasPerf::create() {
    return std::make_shared<GVCanvasPerf>();
}

std::shared_ptr<GVCanvasPerf> GVCanvasPerf::startRecordingWithEvent(const std::shared_ptr<GVEvent> &event,
                                                                    GVCanvas *canvas) {
    auto recorder = create();
    recorder->setCanvas(canvas);
    const auto document = canvas ? canvas->document() : nullptr;
    recorder->setCanvasSize(document ? document->canvasSize() : QSizeF());
    recorder->addEvent(event);
    return recorder;
}

void GVCanvasPerf::addEvent(const std::shared_ptr<GVEvent> &event) {
    GVCanvas *canvas = canvas_.data();
    if (!event || !canvas || event->type() != ns::Event::LeftMouseDragged) return;
    const QPointF location = canvas->canvasLocationFromGVEvent(*event);
    const QSizeF size = canvasSize();
    // A recording without a canvas size keeps the pixels as they are rather than dividing by zero.
    const double x = size.width() > 0 ? location.x() / size.width() : location.x();
    const double y = size.height() > 0 ? location.y() / size.height() : location.y();
    std::lock_guard guard(mutex_);
    events_.push_back(ci::CIVector::vectorWithX(x, y, event->pressure()));
}

QString GVCanvasPerf::eventsText() const {
    QString text;
    for (const ci::CIVector &point : events())
        text += QStringLiteral("[locations addObject:[CIVector vectorWithX:%1 Y:%2 Z:%3]];\n")
                    .arg(point.X(), 0, 'f', 6)
                    .arg(point.Y(), 0, 'f', 6)
                    .arg(point.Z(), 0, 'f', 6);
    return text;
}

void GVCanvasPerf::printEvents() const {
    for (const QString &line : eventsText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

QSizeF GVCanvasPerf::canvasSize() const {
    std::lock_guard guard(mutex_);
    return canvasSize_;
}

void GVCanvasPerf::setCanvasSize(QSizeF size) {
    std::lock_guard guard(mutex_);
    canvasSize_ = size;
}

std::vector<ci::CIVector> GVCanvasPerf::events() const {
    std::lock_guard guard(mutex_);
    return events_;
}

void GVCanvasPerf::setEvents(std::vector<ci::CIVector> events) {
    std::lock_guard guard(mutex_);
    events_ = std::move(events);
}

const std::vector<ci::CIVector> &GVCanvasPerf::brush1Stroke() {
    static const auto stroke = scribble(810, {-146.015625, 896.011719}, {124.003906, 920.003906}, 1.0 / 256,
                                        2.5, [](size_t i) { return brushPressure(i, 810); });
    return stroke;
}

const std::vector<ci::CIVector> &GVCanvasPerf::brush2Stroke() {
    static const auto stroke = scribble(1243, {-93, 1002}, {1, 1024}, 1, 3.5, [](size_t) { return 1.0; });
    return stroke;
}

const std::vector<ci::CIVector> &GVCanvasPerf::gradient1Stroke() {
    static const auto stroke =
        scribble(1361, {0.296, 0.684}, {0.408, 0.62}, 0.002, 4, [](size_t) { return 1.0; });
    return stroke;
}

QPointF GVCanvasPerf::screenPointForCanvasPoint(GVCanvas *canvas, QPointF canvasPoint) {
    if (!canvas || !canvas->window()) return QPointF();
    return canvas->widgetPointFromViewPoint(canvas->translateCanvasPointToView(canvasPoint)) +
           QPointF(canvas->mapToGlobal(QPoint(0, 0)));
}

QPointF GVCanvasPerf::canvasPointForScreenPoint(GVCanvas *canvas, QPointF screenPoint) {
    if (!canvas) return QPointF();
    return canvas->translateViewPointToCanvas(
        canvas->viewPointFromWidgetPoint(screenPoint - QPointF(canvas->mapToGlobal(QPoint(0, 0)))));
}

std::vector<ci::CIVector> GVCanvasPerf::screenLocationsForStroke(const std::vector<ci::CIVector> &stroke,
                                                                 double unit, GVCanvas *canvas) {
    std::vector<ci::CIVector> screen;
    const auto document = canvas ? canvas->document() : nullptr;
    if (!document) return screen;
    const QSizeF size = document->canvasSize();
    screen.reserve(stroke.size());
    for (const ci::CIVector &point : stroke) {
        const QPointF at = screenPointForCanvasPoint(
            canvas, QPointF(point.X() / unit * size.width(), point.Y() / unit * size.height()));
        screen.push_back(ci::CIVector::vectorWithX(at.x(), at.y(), point.Z()));
    }
    return screen;
}

void GVCanvasPerf::sendBrush1ToCanvas(GVCanvas *canvas) {
    sendScreenLocations(screenLocationsForStroke(brush1Stroke(), 1000, canvas), canvas);
}

void GVCanvasPerf::sendBrush2MouseNoCoalesceToCanvas(GVCanvas *canvas) {
    sendScreenLocations(screenLocationsForStroke(brush2Stroke(), 1000, canvas), canvas);
}

void GVCanvasPerf::sendGradient1ToCanvas(GVCanvas *canvas) {
    sendScreenLocations(screenLocationsForStroke(gradient1Stroke(), 1, canvas), canvas);
}

double GVCanvasPerf::lastReplaySeconds() {
    return lastSeconds.load();
}

void GVCanvasPerf::sendScreenLocations(const std::vector<ci::CIVector> &locations, GVCanvas *canvas) {
    if (!canvas) {
        ns::log(QStringLiteral("sendScreenLocations: no canvas to replay on"));
        return;
    }
    if (locations.empty()) {
        ns::log(QStringLiteral("sendScreenLocations: no points to replay"));
        return;
    }
    setMouseCoalescing(false);
    auto start = std::make_shared<double>(0);
    canvas->dispatchAfterMouseDown([start] {
        const double elapsed = referenceNow() - *start;
        lastSeconds = elapsed;
        GVRunAlertPanel(QStringLiteral("Done"), QStringLiteral("Took %1 seconds").arg(elapsed, 0, 'f', 6));
        setMouseCoalescing(true);
    });
    // The positions are taken once, now: scrolling or zooming during the replay does not move them.
    struct Point {
        QPointF at;
        float pressure;
    };
    std::vector<Point> points;
    points.reserve(locations.size());
    for (const ci::CIVector &location : locations)
        points.push_back(
            {canvasPointForScreenPoint(canvas, QPointF(location.X(), location.Y())), float(location.Z())});
    QPointer<GVCanvas> target(canvas);
    ns::dispatchAfterMain(250, [target, points = std::move(points), start] {
        if (!target) return;
        *start = referenceNow();
        using E = ns::Event;
        auto press = stamped(*target, std::make_shared<GVEvent>(), E::LeftMouseDown, points.front().at,
                             points.front().pressure);
        for (const Point &point : points)
            stamped(*target, target->queEventOfType(E::LeftMouseDragged), E::LeftMouseDragged, point.at,
                    point.pressure);
        stamped(*target, target->queEventOfType(E::LeftMouseUp), E::LeftMouseUp, points.back().at,
                points.back().pressure);
        target->mouseDown(press);
    });
}
