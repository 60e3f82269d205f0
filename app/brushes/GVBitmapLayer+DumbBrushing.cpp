// The direct circle brush: no plotter and no widget, one filled circle per drag into the drawable
// buffer, and a single commit of everything the drag covered.

#include "brushes/GVBitmapLayer+DumbBrushing.h"

#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushState.h"
#include "brushes/KLOrviaBrushTool.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVEvent.h"
#include "foundation/GVGeometry.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVImageAccumulator.h"
#include "ns/EventTracker.h"

#include <QDeadlineTimer>
#include <chrono>
#include <cmath>

// Runs its own event loop and returns only after the mouse-up. Drag positions are turned into
// layer coordinates, held to an axis if Shift asks for it, and painted as one circle each.
void GVBitmapLayerBeginDumbBrushingWithEvent(GVBitmapLayer &layer, GVCanvas *canvas,
                                             const GVEventPtr &event) {
    if (!canvas || !event) return;
    const double interval = KLOrviaBrushTool::sampleInterval(true);
    GVBrushStatePtr smudge = GVBrushDesignerController::sharedBrushDesigner()->smudgeBrush();
    const double r = (smudge ? smudge->brushSize() : 0) / 2;
    layer.willUseUndoAccumulator();
    GVImageAccumulator::Ptr target = layer.drawableAccumulator();
    if (!target) return;
    const QPointF start = layer.translateCanvasPointToLayerPoint(canvas->canvasLocationFromGVEvent(*event));
    // Starts with the circle around the click although nothing is painted there, so the committed
    // area covers the start too. A click without a drag still reaches the commit with this
    // rectangle.
    QRectF changed(start.x() - r, start.y() - r, 2 * r, 2 * r);
    const quint64 mask =
        ns::Event::maskForType(ns::Event::LeftMouseUp) | ns::Event::maskForType(ns::Event::LeftMouseDragged) |
        ns::Event::maskForType(ns::Event::KeyDown) | ns::Event::maskForType(ns::Event::FlagsChanged);
    // Decided once, at the first drag that leaves the start point. Pressing or releasing Shift
    // later in the drag changes nothing.
    enum class Lock { Undecided, None, Horizontal, Vertical } lock = Lock::Undecided;
    for (;;) {
        GVEventPtr next;
        auto &queue = canvas->interaction().eventQueue;
        // Events waiting in the canvas's own queue go first; the window is asked only when that
        // queue is empty.
        if (!queue.empty()) {
            next = queue.front();
            queue.pop_front();
        } else if (auto real = ns::EventTracker::shared().nextEventMatchingMask(
                       canvas->window(), mask,
                       QDeadlineTimer(std::chrono::nanoseconds(qint64(interval * 1e9))))) {
            next = std::make_shared<GVEvent>(*real);
        }
        // The wait ran out without an event, so the loop waits again.
        if (!next) continue;
        if (next->type() == ns::Event::LeftMouseUp) break;
        // The mask also lets key and modifier events through; during the drag they are dropped
        // here.
        if (next->type() != ns::Event::LeftMouseDragged) continue;
        const QPointF canvasPoint = canvas->canvasLocationFromGVEvent(*next);
        canvas->mouseDraggedInCanvas(next, canvasPoint);
        QPointF p = layer.translateCanvasPointToLayerPoint(canvasPoint);
        if (lock == Lock::Undecided && p != start) {
            // The larger movement picks the axis, and a tie goes to vertical: a move of (6, 4)
            // locks horizontally, (5, 5) vertically.
            if (next->modifierFlags() & ns::Event::ShiftKeyMask)
                lock = std::abs(float(p.x() - start.x())) > std::abs(float(p.y() - start.y()))
                           ? Lock::Horizontal
                           : Lock::Vertical;
            else
                lock = Lock::None;
        }
        if (lock == Lock::Horizontal) p.setY(start.y());
        if (lock == Lock::Vertical) p.setX(start.x());
        const QRectF circle(p.x() - r, p.y() - r, 2 * r, 2 * r);
        target->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
            context->saveGState();
            context->setFillColor(cg::Color::gray(0, 1));
            context->fillEllipseInRect(circle);
            context->restoreGState();
        });
        // Each circle is shown at once, while the union in changed is kept for the single commit
        // at the end.
        layer.appendToNeedsDisplayLayerRect(circle);
        layer.commitNeedsDisplayInCanvas();
        changed = changed.united(circle);
    }
    // A drag that stays wholly outside the layer leaves an empty rectangle here and commits
    // nothing.
    const QRectF commit = GVIntegralRect(changed).intersected(layer.bounds());
    if (!commit.isEmpty()) layer.commitFrameOfDrawableAccumulator(commit, QStringLiteral("Brushing"));
}
