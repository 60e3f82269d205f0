/*
 * Supplies frame drags with their two ends: a process-wide slot for the move function and a source
 * of drag events. The source pulls releases, drags and modifier changes from the canvas's event
 * loop and turns each into a plain event. It holds the canvas weakly, so a canvas destroyed during
 * a drag ends the stream.
 */
#include "canvas/GVCanvasFrameMove.h"

#include "canvas/GVCanvas.h"

#include <QPointer>

GVCanvasFrameMoveFunction &GVCanvasFrameMoveHook() {
    static GVCanvasFrameMoveFunction hook;
    return hook;
}

GVFrameMoveEventSource GVCanvasFrameMoveEventSource(GVCanvas *canvas) {
    QPointer<GVCanvas> guard(canvas);
    return [guard]() -> std::optional<GVFrameMoveEvent> {
        if (!guard) return std::nullopt;
        const quint64 mask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                             ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                             ns::Event::maskForType(ns::Event::FlagsChanged);
        QPointF p;
        const GVEventPtr next = guard->nextEventMatchingMask(mask, &p);
        if (!next) return std::nullopt;
        GVFrameMoveEvent moved;
        moved.type = next->type() == ns::Event::LeftMouseUp    ? GVFrameMoveEvent::Up
                     : next->type() == ns::Event::FlagsChanged ? GVFrameMoveEvent::FlagsChanged
                                                               : GVFrameMoveEvent::Dragged;
        // The point is the one nextEventMatchingMask filled in.
        moved.canvasPoint = p;
        moved.shiftHeld = next->modifierFlags() & ns::Event::ShiftKeyMask;
        return moved;
    };
}
