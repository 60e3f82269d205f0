// The primitives of the canvas's tracking loops: where the next event comes from (queued synthetic
// events first, then the window's queue polled at a fixed rate), what happens to each event on the
// way (autoscroll, the accessory's drag hook, the pen position) and how its canvas location is
// handed back (floored, rounded, snapped); and the delivery of synthetic events.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "canvas/GVSnapShape.h"
#include "document/GVDocument.h"
#include "ns/EventTracker.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <QDateTime>
#include <QGuiApplication>
#include <cmath>

namespace {

// Seconds between polls, shared by every canvas. Zero means not worked out yet, which makes
// eventHZ() read the preference.
double &pollingInterval() {
    static double interval = 0;
    return interval;
}

// The last autoscroll of any canvas, seconds since the epoch.
double &lastAutoscrollTime() {
    // Starting at zero lets the first autoscroll pass the rate limit.
    static double time = 0;
    return time;
}

double now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// Created on first use, even from const methods, so callers can rely on a valid reference without
// checking.
GVCanvasInteraction &GVCanvas::interaction() const {
    if (!interaction_) interaction_ = std::make_shared<GVCanvasInteraction>();
    return *interaction_;
}

// Returns the polling interval in seconds, not a frequency. The preference is read once and the
// result kept for all canvases, so a later change to it has no effect until the stored interval is
// reset.
double GVCanvas::eventHZ() {
    double &interval = pollingInterval();
    if (interval > 0) return interval;
    interval = 1.0 / 60.0;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults.objectForKey(QStringLiteral("eventHZ")).isValid()) {
        // The floor of 1 Hz keeps a zero or negative preference from giving an infinite or
        // negative interval; the longest wait is therefore one second. A value of 120 gives about
        // 0.0083 s.
        const double hz = std::max(1.0, double(float(defaults.doubleForKey(QStringLiteral("eventHZ")))));
        interval = 1.0 / hz;
        ns::log(QString::asprintf("Changing polling hz to %f", hz));
    }
    return interval;
}

// Clears both shared values, so the next poll reads the preference again and the next autoscroll
// isn't held back by an earlier one.
void GVCanvas::resetEventHZForTesting() {
    pollingInterval() = 0;
    lastAutoscrollTime() = 0;
}

// Returns the same object that was queued, so the caller can still fill in its location or flags
// before a tracking loop takes it out. Events leave the queue in the order they were added.
GVEventPtr GVCanvas::queEventOfType(quint64 type) {
    auto event = std::make_shared<GVEvent>();
    event->setGVType(type);
    interaction().eventQueue.push_back(event);
    return event;
}

// Blocks until there is an event and so doesn't return null for a timeout. A queued synthetic
// event is handed out first, without being checked against the mask; the mask limits the window's
// events alone.
GVEventPtr GVCanvas::nextGVEventMatchingMask(quint64 mask) {
    auto &queue = interaction().eventQueue;
    if (!queue.empty()) {
        GVEventPtr event = queue.front();
        queue.pop_front();
        return event;
    }
    for (;;) {
        // The interval is rounded up to whole milliseconds, since truncation could turn a very
        // short one into a wait of zero: 1/60 s becomes 17 ms.
        auto event = ns::EventTracker::shared().nextEventMatchingMask(
            window(), mask, QDeadlineTimer(qint64(std::ceil(eventHZ() * 1000))));
        if (event) return std::make_shared<GVEvent>(*event);
    }
}

// Waits for one polling interval at most and returns null when nothing came, which lets the caller
// go on with an older event. Queued events again come first and bypass the mask.
GVEventPtr GVCanvas::nextGVEventMatchingMaskOnce(quint64 mask) {
    auto &queue = interaction().eventQueue;
    if (!queue.empty()) {
        GVEventPtr event = queue.front();
        queue.pop_front();
        return event;
    }
    auto event = ns::EventTracker::shared().nextEventMatchingMask(
        window(), mask, QDeadlineTimer(qint64(std::ceil(eventHZ() * 1000))));
    return event ? std::make_shared<GVEvent>(*event) : nullptr;
}

// Reduces an event to a kind and a position. The three mouse buttons share the same kinds, so the
// button itself is lost here, and a type not listed counts as a mouse move.
GVCanvas::LocatedEvent GVCanvas::locatedEvent(const GVEvent &event) const {
    LocatedEvent located;
    switch (event.type()) {
    case ns::Event::LeftMouseDown:
    case ns::Event::RightMouseDown:
    case ns::Event::OtherMouseDown:
        located.kind = LocatedEvent::MouseDown;
        break;
    case ns::Event::LeftMouseDragged:
    case ns::Event::RightMouseDragged:
    case ns::Event::OtherMouseDragged:
        located.kind = LocatedEvent::MouseDragged;
        break;
    case ns::Event::LeftMouseUp:
    case ns::Event::RightMouseUp:
    case ns::Event::OtherMouseUp:
        located.kind = LocatedEvent::MouseUp;
        break;
    case ns::Event::KeyDown:
        located.kind = LocatedEvent::KeyDown;
        break;
    case ns::Event::KeyUp:
        located.kind = LocatedEvent::KeyUp;
        break;
    case ns::Event::FlagsChanged:
        located.kind = LocatedEvent::FlagsChanged;
        break;
    default:
        located.kind = LocatedEvent::MouseMoved;
        break;
    }
    located.canvasLocation = event.canvasLocation();
    // A system event gives the widget position. Failing that, an event with its own canvas
    // location needs none, and the live cursor stands in when it has neither.
    if (const auto &system = event.systemEvent()) {
        located.tabletPoint = system->subtype() == ns::Event::TabletPointSubtype;
        located.widgetLocation = widgetPointFromWindowPoint(system->locationInWindow());
    } else if (!located.canvasLocation) {
        located.widgetLocation = QPointF(mapFromGlobal(QCursor::pos()));
    }
    return located;
}

// Window points count y upwards from the bottom edge while Qt counts downwards from the top, hence
// the flip: y 580 in a window 600 high becomes 20. The result is then mapped from the window into
// this widget.
QPointF GVCanvas::widgetPointFromWindowPoint(QPointF windowPoint) const {
    const QWidget *top = window();
    return QPointF(mapFrom(top, QPointF(windowPoint.x(), top->height() - windowPoint.y())));
}

QPointF GVCanvas::canvasLocationFromGVEvent(const GVEvent &event) const {
    // A synthetic event's own location counts whatever its type.
    if (event.canvasLocation()) return *event.canvasLocation();
    const LocatedEvent located = locatedEvent(event);
    return canvasLocationFromEvent(&located);
}

// The options are bits: 1 floors, 8 rounds, 4 snaps; 2 is read by the callers and turns autoscroll
// off. Snapping comes last, so its result is not made whole again. With options 5, (10.7, 4.2)
// becomes (10, 4) and that point is offered for snapping. A null output pointer skips everything,
// snapping included.
void GVCanvas::applyTrackingOptions(QPointF location, QPointF *canvasPoint, int options) {
    if (!canvasPoint) return;
    *canvasPoint = location;
    if (options & 1) *canvasPoint = QPointF(std::floor(canvasPoint->x()), std::floor(canvasPoint->y()));
    if (options & 8) *canvasPoint = QPointF(std::round(canvasPoint->x()), std::round(canvasPoint->y()));
    if (options & 4) *canvasPoint = snapPoint(*canvasPoint);
}

GVEventPtr GVCanvas::nextEventMatchingMask(quint64 mask, QPointF *canvasPoint, int options) {
    GVEventPtr event = nextGVEventMatchingMask(mask);
    // Stored before anything else because snapPoint(), reached through the tracking options, reads
    // these flags to see whether Control is held.
    interaction().trackingModifierFlags = event->modifierFlags();
    if (!(options & 2)) autoscroll(*event);
    // Taken after the autoscroll, so a window position is converted against the view as it now
    // stands.
    const QPointF location = canvasLocationFromGVEvent(*event);
    // The test is on the mask, not on this event's type: a loop that asks for left drags passes
    // every event it receives to the accessory, including the mouse-up. The accessory gets the
    // location before flooring, rounding or snapping.
    if (mask & ns::Event::maskForType(ns::Event::LeftMouseDragged)) mouseDraggedInCanvas(event, location);
    const LocatedEvent located = locatedEvent(*event);
    updateCursorLocationWithEvent(&located);
    applyTrackingOptions(location, canvasPoint, options);
    return event;
}

// On a timeout the previous event is processed once more, so holding a drag still outside the view
// keeps scrolling it. The caller then gets the same pointer back and can compare it to notice that
// nothing new came. Null is returned when there is no previous event either.
GVEventPtr GVCanvas::nextEventMatchingMaskDiscardIfSlow(quint64 mask, const GVEventPtr &previous,
                                                        QPointF *canvasPoint, int options) {
    GVEventPtr event = nextGVEventMatchingMaskOnce(mask);
    if (!event) event = previous;
    if (!event) return nullptr;
    interaction().trackingModifierFlags = event->modifierFlags();
    if (!(options & 2)) autoscroll(*event);
    const LocatedEvent located = locatedEvent(*event);
    updateCursorLocationWithEvent(&located);
    const QPointF location = canvasLocationFromGVEvent(*event);
    if (mask & ns::Event::maskForType(ns::Event::LeftMouseDragged)) mouseDraggedInCanvas(event, location);
    applyTrackingOptions(location, canvasPoint, options);
    return event;
}

// Gives the snap bit to combine into the tracking options: 4, or 0 when the document has snapping
// disabled. Without a document the bit stays set.
int GVCanvas::eventSnapOption() const {
    auto document = this->document();
    return document && document->shouldDisableSnapping() ? 0 : 4;
}

// The last tracked event and the live keyboard are both asked, so a key pressed since that event
// counts too. Control is Qt's Meta modifier here, as in currentEventModifierFlags().
bool GVCanvas::controlKeyDown() const {
    return (interaction().trackingModifierFlags & ns::Event::ControlKeyMask) ||
           (QGuiApplication::queryKeyboardModifiers() & Qt::MetaModifier);
}

// Holding Control suspends snapping and removes the guides already shown. Otherwise the point is
// returned unchanged unless the snap shape reports a hit.
QPointF GVCanvas::snapPoint(QPointF point) {
    GVCanvasInteraction &state = interaction();
    if (controlKeyDown()) {
        cleanupSnapGuides();
        return point;
    }
    if (!state.eventSnapShape) {
        auto document = this->document();
        if (!document) return point;
        // The shape is fetched from the document once and kept until dropEventSnapShape(), so a
        // whole drag uses the same one. A shape of another class leaves the cast null, and the
        // point passes through unsnapped.
        state.eventSnapShape = std::dynamic_pointer_cast<GVSnapShape>(document->snapShape());
        if (!state.eventSnapShape) return point;
    }
    if (state.eventSnapShape->snapPoint(point, this)) return state.eventSnapShape->snappedCanvasLocation();
    return point;
}

void GVCanvas::cleanupSnapGuides() {
    if (auto shape = interaction().eventSnapShape) shape->cleanupInCanvas(this);
}

std::shared_ptr<GVSnapShape> GVCanvas::eventSnapShape() const {
    return interaction().eventSnapShape;
}

// Makes the next snap fetch a shape from the document again. Guides still on the canvas are not
// removed by this; cleanupSnapGuides() needs the shape and so has to run first.
void GVCanvas::dropEventSnapShape() {
    interaction().eventSnapShape.reset();
}

std::shared_ptr<GVSnapShapeInterface> GVCanvas::newSnapShape() {
    return GVSnapShape::shape();
}

double GVCanvas::snapTolerance() const {
    const double tolerance =
        float(ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("guideSnapTolerance")));
    // Dividing by the scale shrinks the reach as the user zooms in: a preference of 6 at scale 4
    // and backing factor 1 gives 1.5, rounded up to 2.
    return std::ceil(retinaScale_ * (tolerance / scale_));
}

// Scrolls for left presses and left drags, and returns whether the visible part really moved,
// which is false when the view was already at its limit.
bool GVCanvas::autoscroll(const GVEvent &event) {
    const auto type = event.type();
    if (type != ns::Event::LeftMouseDown && type != ns::Event::LeftMouseDragged) return false;
    const double time = now();
    // Thirty scrolls a second at most, counted over all canvases, so the scrolling speed doesn't
    // grow with the rate of incoming events.
    if (time - lastAutoscrollTime() < 1.0 / 30.0) return false;
    lastAutoscrollTime() = time;
    if (!event.systemEvent()) return false;
    const QPointF widgetPoint = widgetPointFromWindowPoint(event.systemEvent()->locationInWindow());
    const QPointF before = visibleRect().topLeft();
    QWidget *scroller = scrollView_ ? static_cast<QWidget *>(scrollView_.data()) : nullptr;
    if (scroller && window_ && window_->isInFullScreen()) {
        const QPointF inScroller = QPointF(scroller->mapFrom(this, widgetPoint));
        if (scroller->height() - inScroller.y() <= 0) {
            // Keep a point 10 points above the event visible.
            const QPointF view = viewPointFromWidgetPoint(widgetPoint) + QPointF(0, 10);
            const QRectF visible = visibleRect();
            if (!visible.contains(view)) scrollViewByDelta(QPointF(0, view.y() - visible.bottom() + 1));
        }
    }
    // The view's own autoscroll: the visible part moves by as much as the point lies outside it.
    const QRectF bounds = rect();
    QPointF delta;
    if (widgetPoint.x() < bounds.left()) delta.setX(widgetPoint.x() - bounds.left());
    if (widgetPoint.x() > bounds.right()) delta.setX(widgetPoint.x() - bounds.right());
    // The vertical signs are reversed because widget y grows downwards and the scroll delta
    // upwards: 10 points above the top edge gives +10, 20 points below the bottom gives -20.
    if (widgetPoint.y() < bounds.top()) delta.setY(bounds.top() - widgetPoint.y());
    if (widgetPoint.y() > bounds.bottom()) delta.setY(bounds.bottom() - widgetPoint.y());
    if (!delta.isNull()) scrollViewByDelta(delta);
    return visibleRect().topLeft() != before;
}

void GVCanvas::mouseDraggedInCanvas(const GVEventPtr &event, QPointF canvasPoint) {
    if (auto accessory = currentAccessory()) accessory->mouseDragged(event, this, canvasPoint);
}

GVEventPtr GVCanvas::currentGVEvent() const {
    return interaction().currentGVEvent;
}

// Translates the stored flags to Qt's macOS convention, where Command is the Control modifier and
// the Control key is Meta. Without an event being delivered the result is empty.
Qt::KeyboardModifiers GVCanvas::currentEventModifierFlags() const {
    Qt::KeyboardModifiers modifiers;
    auto event = interaction().currentGVEvent;
    if (!event) return modifiers;
    const quint64 flags = event->modifierFlags();
    if (flags & ns::Event::ShiftKeyMask) modifiers |= Qt::ShiftModifier;
    if (flags & ns::Event::CommandKeyMask) modifiers |= Qt::ControlModifier;
    if (flags & ns::Event::OptionKeyMask) modifiers |= Qt::AltModifier;
    if (flags & ns::Event::ControlKeyMask) modifiers |= Qt::MetaModifier;
    return modifiers;
}

// Delivers a synthetic event straight away instead of queueing it. Key code 51 goes to
// deleteForward() even when the event has a target; other events need both a target and a selector
// string, or false is returned.
bool GVCanvas::sendGVEvent(const GVEventPtr &event) {
    if (!event) return false;
    GVCanvasInteraction &state = interaction();
    // Published for the length of the delivery, so that handlers can read the event and its
    // modifiers from the canvas.
    state.currentGVEvent = event;
    bool delivered = false;
    if (event->gvKeyCode() == 51) {
        deleteForward(event);
        delivered = true;
    } else if (event->target() && !event->selString().isEmpty()) {
        event->target()->performSelector(event->selString(), event);
        delivered = true;
    }
    state.currentGVEvent.reset();
    return delivered;
}

std::optional<ns::Event> GVCanvas::nextTrackingEventMatchingMask(quint64 mask, QPointF *canvasPoint,
                                                                 int options) {
    GVEventPtr event = nextEventMatchingMask(mask, canvasPoint, options);
    return systemEventFor(*event);
}

QPointF GVCanvas::canvasPointForEvent(const ns::Event &event) const {
    return canvasLocationFromGVEvent(GVEvent(event));
}
