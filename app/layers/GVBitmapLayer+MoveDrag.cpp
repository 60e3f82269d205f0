// The move tool's drag of a whole bitmap layer: the layer follows the pointer in whole pixels, its
// opaque part snapping to the document's snap targets, with the position in a bubble over the
// pointer; the drag is one undo step "Move". Alt without Meta drags the layer out instead.

#include "layers/GVBitmapLayer.h"

#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSnapShapeInterface.h"

#include <cmath>

namespace {

// Floor rather than truncation keeps the steps even across zero: -0.5 becomes -1, where truncation
// would give 0 and make the pixel at zero twice as wide.
QPointF floored(QPointF point) {
    return QPointF(std::floor(point.x()), std::floor(point.y()));
}

long wholePixels(double value) {
    return long(std::floor(value));
}

} // namespace

// Runs its own event loop until the mouse is released, so the caller gets control back only when
// the drag is over. moveCount, if given, receives the number of events handled before the release;
// modifier key changes count as well as drags.
void GVBitmapLayer::beginMovingImageWithMouse(const ns::Event &event, GVLayerCanvasServices &services,
                                              int *moveCount) {
    int ignoredCount = 0;
    int &count = moveCount ? *moveCount : ignoredCount;
    count = 0;

    const quint64 startFlags = event.modifierFlags();
    // Option together with Control falls through to the ordinary move, which then starts with
    // snapping off.
    if ((startFlags & ns::Event::OptionKeyMask) && !(startFlags & ns::Event::ControlKeyMask)) {
        services.startDragWithLayer(shared_from_this(), event);
        return;
    }

    const QPointF start = floored(services.canvasPointForEvent(event));
    const QPointF startDelta = drawDelta();
    // The part of the layer that has pixels is what snaps; an empty layer snaps with its bounds.
    QRectF opaque = opaqueFrame();
    // Kept in layer coordinates, so that adding any candidate delta gives the canvas frame for
    // that position. The emptiness test has to come before the translation.
    opaque = opaque.isEmpty() ? bounds() : translateCanvasRectToLayerRect(opaque);
    const bool snappingAllowed = !services.shouldDisableSnapping();
    std::shared_ptr<GVSnapShapeInterface> snapShape = snappingAllowed ? services.snapShape() : nullptr;
    // Control suspends snapping. The state is refreshed below whenever a modifier key changes, so
    // it can be switched in the middle of a drag.
    bool snapping = snapShape && !(startFlags & ns::Event::ControlKeyMask);
    const bool showsBubble = !isSelectionMask();

    if (showsBubble)
        services.bubbleWindowWithTextOverCursor(
            KLLocalizedString("Δ x: %1 px y: %2 px")
                .arg(wholePixels(startDelta.x()))
                .arg(wholePixels(services.convertYOffsetToUserCoordinates(startDelta.y()))));

    const quint64 mask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                         ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                         ns::Event::maskForType(ns::Event::FlagsChanged);
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = services.nextTrackingEventMatchingMask(mask, &point, 1);
        // Without a canvas there is nothing more to track.
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        ++count;
        const quint64 flags = next->modifierFlags();
        // Shift passes the pointer through GVSnapLine relative to the press point, not to the
        // previous event.
        if (flags & ns::Event::ShiftKeyMask) point = GVSnapLine(start, point);

        if (next->type() == ns::Event::FlagsChanged) {
            const bool control = flags & ns::Event::ControlKeyMask;
            if (control && snapShape) services.clearOrnamentsInCanvas(*snapShape);
            snapping = snapShape && !control;
            continue;
        }
        if (next->type() != ns::Event::LeftMouseDragged) continue;

        // Measured from the press each time, so rounding never accumulates. With startDelta (10,
        // 20), start (100, 100) and point (103.6, 98.2) this gives (13.6, 18.2), floored below to
        // (13, 18).
        const QPointF proposed = startDelta - (start - point);
        const QRectF proposedFrame(proposed + opaque.topLeft(), opaque.size());
        const QPointF oldDelta = drawDelta();
        // The old place must be marked before the new delta is stored; otherwise the layer's
        // former pixels could stay on screen.
        appendToNeedsDisplayInCanvasRect(opaque.translated(oldDelta));
        QPointF newDelta = proposed;
        QRectF snapped;
        if (snapping && services.snapRect(*snapShape, proposedFrame, &snapped))
            newDelta = snapped.topLeft() - opaque.topLeft();
        newDelta = floored(newDelta);
        storeDrawDelta(newDelta);
        commitNeedsDisplayInCanvasWithRect(opaque.translated(newDelta));

        const QPointF step = newDelta - oldDelta;
        // The mask and the style locations take the increment since the last event, not the total;
        // passing the total would move them again by the distance already covered.
        if (!step.isNull()) {
            nudgeMaskBy(step);
            moveStyleChainLocationsByDelta(step);
        }
        setThumbnail(nullptr);
        services.updateCanvasSizeLabel();

        if (showsBubble) {
            const QPointF total = newDelta - startDelta;
            auto text = [&services](double pixels) {
                return services.formatedStringForPixelsToUnit(wholePixels(pixels));
            };
            services.bubbleWindowWithTextOverCursor(
                QStringLiteral("Pos.\t%1, %2\nΔ\t%3, %4")
                    .arg(text(newDelta.x()), text(services.convertYOffsetToUserCoordinates(newDelta.y())),
                         text(total.x()), text(services.convertYOffsetToUserCoordinates(total.y()))));
        }
    }

    if (showsBubble) services.hideBubbleWindow();
    if (snapShape) services.cleanupInCanvas(*snapShape);

    // A drag that ends where it began leaves no undo step. Undoing goes through setDrawDelta(),
    // which registers the opposite change and so provides redo.
    if (drawDelta() != startDelta) {
        registerUndo(
            [startDelta](GVLayer &layer) { static_cast<GVBitmapLayer &>(layer).setDrawDelta(startDelta); });
        if (const auto &doc = document()) doc->setUndoActionName(KLLocalizedString("Move"));
    }
    didChangeInRect(frame());
}
