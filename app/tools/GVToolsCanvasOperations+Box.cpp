// The transform box lent to the rectangles that other folders show on the canvas (the filter
// palette's rectangle inputs): its knob locations, knob cursors and knob drag.

#include "tools/GVCanvasTransformingBox.h"
#include "tools/GVToolsCanvasOperations.h"

// Lends the transform box to callers that only have a rectangle. Every call starts from the frame
// it is handed, and nothing is kept here between calls. A knob number from the location list is
// what the cursor lookup and the drag take. The drag translates both ways, so the caller deals
// only in frame-move events and rectangles.
std::vector<std::pair<int, QPointF>>
GVToolsCanvasOperations::transformBoxHandleLocations(const QRectF &frame) const {
    std::vector<std::pair<int, QPointF>> locations;
    GVCanvasTransformingBox::transformingBoxWithFrame(frame)->enumerateHandleLocations(
        [&](int knob, QPointF location) { locations.emplace_back(knob, location); });
    return locations;
}

ns::CursorPtr GVToolsCanvasOperations::transformBoxCursorForKnob(int knob, QPointF location,
                                                                 const QRectF &frame) const {
    return GVCanvasTransformingBox::cursorForKnob(knob, location, frame);
}

QRectF GVToolsCanvasOperations::trackResizeKnobWithEvent(
    GVCanvas *, const QRectF &frame, int knob, QPointF downPoint, bool shiftHeld, bool optionHeld,
    const GVFrameMoveEventSource &nextEvent,
    const std::function<bool(const GVFrameMoveEvent &, const QRectF &)> &callback) {
    auto box = GVCanvasTransformingBox::transformingBoxWithFrame(frame);
    const GVTransformKnobEventSource source = [&](bool) -> std::optional<GVTransformKnobEvent> {
        // An empty nextEvent counts as having no more events, the same as one that returns
        // nothing.
        const std::optional<GVFrameMoveEvent> event = nextEvent ? nextEvent() : std::nullopt;
        if (!event) return std::nullopt;
        GVTransformKnobEvent knobEvent;
        knobEvent.type = event->type == GVFrameMoveEvent::Up             ? GVTransformKnobEvent::Up
                         : event->type == GVFrameMoveEvent::FlagsChanged ? GVTransformKnobEvent::FlagsChanged
                                                                         : GVTransformKnobEvent::Dragged;
        knobEvent.canvasPoint = event->canvasPoint;
        knobEvent.shiftHeld = event->shiftHeld;
        // Option keeps the value passed in for the whole drag, while Shift is read afresh from
        // each event.
        knobEvent.optionHeld = optionHeld;
        return knobEvent;
    };
    box->trackResizeKnob(knob, downPoint, shiftHeld, optionHeld, source,
                         [&](const GVTransformKnobEvent &event, QPointF point) {
                             GVFrameMoveEvent step;
                             // The callback sees every step as Dragged, with the point the box
                             // reports and not the raw event's.
                             step.type = GVFrameMoveEvent::Dragged;
                             step.canvasPoint = point;
                             step.shiftHeld = event.shiftHeld;
                             // The callback's answer goes back to the box; without a callback the
                             // answer is true.
                             return !callback || callback(step, box->transformedFrame());
                         });
    return box->transformedFrame();
}
