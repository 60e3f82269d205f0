#pragma once

#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

// The frame move that the canvas's measuring rulers and other on-canvas objects borrow from the
// tools (which the canvas library does not link): the tools install it at start-up.
//
// The drag arrives as plain events: a press was already seen; each further event is a move (with
// the canvas point and whether Shift is held) or the release. `nextEvent` answers the next one, or
// nothing when the events ran out (the drag then ends as at a release).
struct GVFrameMoveEvent {
    enum Type { Dragged, FlagsChanged, Up };
    Type type = Dragged;
    QPointF canvasPoint;
    bool shiftHeld = false;
};
using GVFrameMoveEventSource = std::function<std::optional<GVFrameMoveEvent>()>;
// Moves `frame` from the press at `downPoint` by the drag; the callback sees every move with the live
// frame and answers false to stop. Answers the frame reached.
using GVCanvasFrameMoveFunction = std::function<QRectF(
    const QRectF &frame, QPointF downPoint, bool shiftHeld, const GVFrameMoveEventSource &nextEvent,
    const std::function<bool(const GVFrameMoveEvent &, const QRectF &)> &callback)>;
// The installed frame move; empty until the tools register.
GVCanvasFrameMoveFunction &GVCanvasFrameMoveHook();

class GVCanvas;
// The drag's events as the canvas's event loop hands them over (moves, modifier changes and the
// release), with their canvas points; nothing once the canvas is gone or the events ran out.
GVFrameMoveEventSource GVCanvasFrameMoveEventSource(GVCanvas *canvas);
