// The move tool's drag of a group: every child moves by the total offset since the press inside one
// change transaction, so that each child commits its final position as one undo step; the group's
// opaque frame snaps to the document's snap targets. A click without a drag selects the top-most
// visible, unlocked layer under the pointer.

#include "layers/GVGroupLayer.h"

#include "foundation/GVRotation.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSnapShapeInterface.h"

#include <cmath>

void GVGroupLayer::mouseDown(const ns::Event &event, GVLayerCanvasServices &services) {
    const QPointF pressed = services.canvasPointForEvent(event);
    const QPointF start(std::floor(pressed.x()), std::floor(pressed.y()));
    const QRectF opaque = opaqueFrame();
    const bool noSnap = services.shouldDisableSnapping();
    std::shared_ptr<GVSnapShapeInterface> snapShape = noSnap ? nullptr : services.snapShape();

    beginChangeTransaction();
    bool first = true;
    QPointF anchor = start;
    const quint64 mask =
        ns::Event::maskForType(ns::Event::LeftMouseUp) | ns::Event::maskForType(ns::Event::LeftMouseDragged);
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = services.nextTrackingEventMatchingMask(mask, &point, 1);
        if (!next || next->type() == ns::Event::LeftMouseUp) {
            if (snapShape) services.cleanupInCanvas(*snapShape);
            commitChangeTransaction();
            if (first) {
                auto doc = document();
                auto base = doc ? doc->baseGroup() : nullptr;
                if (auto layer = base ? base->firstVisibleAndUnlockedLayerUnderCanvasPoint(anchor) : nullptr)
                    services.selectLayerInPalette(layer);
            } else {
                stopBoundsManipulation();
            }
            return;
        }
        if (next->type() != ns::Event::LeftMouseDragged) continue;
        if (alertIfLocked()) {
            if (snapShape) services.cleanupInCanvas(*snapShape);
            commitChangeTransaction();
            return;
        }
        if (first) startBoundsManipulation();
        const bool shift =
            (next->modifierFlags() & ns::Event::ShiftKeyMask) || KLEventAdditions::shiftKeyDown();
        // The constraint runs from the previous (constrained) point, not from the press.
        if (shift) point = GVSnapLine(anchor, point);
        QPointF delta = point - start;
        QRectF snapped;
        // Meta (the Control key of the event flags) holds snapping off, as in the layers' own drags.
        const bool control = next->modifierFlags() & ns::Event::ControlKeyMask;
        if (control && snapShape) services.clearOrnamentsInCanvas(*snapShape);
        if (snapShape && !control && !opaque.isEmpty() &&
            services.snapRect(*snapShape, QRectF(opaque.topLeft() + delta, opaque.size()), &snapped))
            delta = snapped.topLeft() - opaque.topLeft();
        moveByDirectDelta(delta);
        didChange();
        anchor = point;
        first = false;
    }
}
