// Moving what is selected: the selected pixels dragged as floating pixels, the selection outline
// dragged alone, several selected layers dragged as one, and the arrow keys nudging pixels or outline
// by 1 pixel (10 with Shift). Every move is undoable; a drag is one step.

#include "tools/GVToolsCanvasOperations.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "canvas/GVSnapShape.h"
#include "cg/Context.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/Event.h"
#include "ns/UndoManager.h"

#include <QGuiApplication>
#include <cmath>

namespace {

constexpr quint64 mask(ns::Event::Type type) {
    return ns::Event::maskForType(type);
}

// Rounds toward minus infinity on both axes, so a negative position goes to the pixel that holds
// it: −0.3 becomes −1, where truncation would give 0.
QPointF floored(QPointF point) {
    return QPointF(std::floor(point.x()), std::floor(point.y()));
}

// Asks Qt for the keyboard's state at this moment rather than the state stored with an event, so a
// key pressed after an event was queued still counts.
quint64 keyboardFlags() {
    return ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers());
}

// The keys held now, in the event and in the canvas's current synthetic event (scripting).
quint64 heldFlags(GVCanvas *canvas, const GVEvent &event) {
    // The sources are joined with OR: a modifier counts as held when at least one of them reports
    // it, and none can cancel what another says.
    quint64 flags = event.modifierFlags() | keyboardFlags();
    if (const GVEventPtr &synthetic = canvas->interaction().currentGVEvent)
        flags |= synthetic->modifierFlags();
    return flags;
}

// The arrow of a key event as a step of one pixel (y up: Down is −1); false for other keys. The
// arrows come as the function-key characters or, from the keyboard here, as their key codes.
bool arrowStep(const GVEvent &event, QPointF *step) {
    // An event without characters gives 0, which lies outside the arrow range, so the key code
    // below decides.
    const QString characters = event.charactersIgnoringModifiers();
    char16_t c = characters.isEmpty() ? 0 : characters.at(0).toLower().unicode();
    // 0xF700 to 0xF703 are AppKit's function-key characters for Up, Down, Left and Right. A key
    // code is translated into the same four values, so the second switch handles both kinds of
    // event: code 125 becomes 0xF701 and then the step (0, −1).
    if (c < 0xF700 || c > 0xF703) {
        switch (event.keyCode()) {
        case 126:
            c = 0xF700;
            break;
        case 125:
            c = 0xF701;
            break;
        case 123:
            c = 0xF702;
            break;
        case 124:
            c = 0xF703;
            break;
        default:
            return false;
        }
    }
    switch (c) {
    case 0xF700:
        *step = QPointF(0, 1);
        break;
    case 0xF701:
        *step = QPointF(0, -1);
        break;
    case 0xF702:
        *step = QPointF(-1, 0);
        break;
    // The range check above lets just four values through, so this is 0xF703, the right arrow.
    default:
        *step = QPointF(1, 0);
        break;
    }
    return true;
}

// The casts to long cut off fractions, so the bubble shows whole pixels: a width of 20.7 reads 20.
QString moveBubbleText(const QRectF &bounds) {
    return KLLocalizedString("x: %1 y: %2\nw: %3 h: %4 px")
        .arg(long(bounds.x()))
        .arg(long(bounds.y()))
        .arg(long(bounds.width()))
        .arg(long(bounds.height()));
}

} // namespace

// Moves pixels and outline together; the arrow keys and the mouse drag both end here. The layers
// are called before the outline is nudged, so they still find the selection at its old place when
// they lift or shift their pixels. Does nothing without a selection. The caller names the undo
// step.
void GVToolsCanvasOperations::nudgeSelectionByDelta(GVCanvas *canvas, QPointF delta,
                                                    bool shouldCommitCurrentSelection) {
    if (!canvas || !canvas->hasSelection()) return;
    auto document = canvas->document();
    if (!document) return;
    for (const auto &layer : document->selectedLayersForHierarchicalInvoking()) {
        // Bitmap layers take the extra commit argument; the other kinds are told the offset alone.
        if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer))
            bitmap->canvasSelectionWillNudgeByOffset(delta, shouldCommitCurrentSelection);
        else
            layer->canvasSelectionWillNudgeByOffset(delta);
    }
    canvas->nudgeMarqueByDelta(delta);
}

// The result tells the caller whether the key was used: false for a key that is no arrow, true for
// an arrow even when nessun selection exists and nothing moves.
bool GVToolsCanvasOperations::nudgeSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) {
    if (!canvas || !event) return false;
    QPointF step;
    if (!arrowStep(*event, &step)) return false;
    const quint64 flags = heldFlags(canvas, *event);
    // The one-pixel step grows to ten, so Shift with Down gives (0, −10).
    if (flags & ns::Event::ShiftKeyMask) step *= 10;
    // Alt places a copy of the floating pixels where they are and moves on with the floating ones.
    nudgeSelectionByDelta(canvas, step, flags & ns::Event::OptionKeyMask);
    if (auto document = canvas->document()) document->setUndoActionName(KLLocalizedString("Move Selection"));
    return true;
}

// Runs its own event loop until the release. Each drag computes where the selection should be from
// the press and the starting bounds, then nudges by the difference to where it is now, so rounding
// and snapping do not add up over a long drag.
void GVToolsCanvasOperations::beginMovingSelectedPixelsWithMouse(GVCanvas *canvas, const GVEventPtr &event) {
    if (!canvas || !event || !canvas->hasSelection()) return;
    auto document = canvas->document();
    if (!document) return;
    ns::UndoManager *undo = document->undoManager();
    // Opened before the loop so that the many nudges become one undo step. The loop is left by
    // break alone, which leads to the closing call at the end; a return added in between would
    // leave the group open.
    if (undo) undo->beginUndoGrouping();
    std::shared_ptr<GVSnapShapeInterface> snap =
        canvas->shouldDisableSnapping() ? nullptr : canvas->snapShape();
    // The selection is what moves here, so its own edges must not serve as snapping targets.
    if (snap) snap->setSnapToSelection(false);
    bool snapping = snap != nullptr;
    const QPointF start = floored(canvas->canvasLocationFromGVEvent(*event));
    const QRectF startBounds = canvas->selectionBounds();
    canvas->setCursor(Qt::ClosedHandCursor);
    bool dragged = false;
    const quint64 loopMask =
        mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) | mask(ns::Event::FlagsChanged);
    for (;;) {
        QPointF point;
        GVEventPtr next = canvas->nextEventMatchingMask(loopMask, &point, 1);
        // No event ends the drag in the same way as the release does.
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        const quint64 flags = heldFlags(canvas, *next);
        if (next->type() == ns::Event::FlagsChanged) {
            // Meta turns snapping off (and its marks away) while it is held.
            const bool control = flags & ns::Event::ControlKeyMask;
            // Guides already drawn would otherwise stay visible until the next snap, since a
            // modifier change moves nothing.
            if (control && snap) canvas->clearOrnamentsInCanvas(*snap);
            snapping = snap && !control;
            continue;
        }
        if (next->type() != ns::Event::LeftMouseDragged) continue;
        QPointF p = point;
        // The line runs from the press point, so Shift holds the whole drag to one line, not just
        // the latest piece of it.
        if (flags & ns::Event::ShiftKeyMask) p = GVSnapLine(start, p);
        // The current layer hears of the move at the first real drag, so a plain click does not
        // start one. The matching call after the loop depends on the same flag.
        if (!dragged) {
            dragged = true;
            if (auto current = document->currentLayer()) current->canvasSelectionWillBeginMovingWithMouse();
        }
        QRectF target = startBounds.translated(p - start);
        QRectF snapped;
        // Just the corner of the snapped rectangle is used, so snapping shifts the selection and
        // cannot resize it.
        if (snapping && canvas->snapRect(*snap, target, &snapped))
            target.moveTopLeft(target.topLeft() + (snapped.topLeft() - target.topLeft()));
        // Measured from the selection's present bounds and floored to whole pixels. With the
        // selection at x 10 and a target of 13.6 the step is 3; a later target of 13.9 is then 0.9
        // away from 13, which floors to 0 and moves nothing.
        const QPointF delta = floored(target.topLeft() - canvas->selectionBounds().topLeft());
        if (!delta.isNull()) nudgeSelectionByDelta(canvas, delta, false);
        canvas->updateRulers();
        const QString text = moveBubbleText(canvas->selectionBounds());
        canvas->bubbleWindowWithTextOverCursor(text, {{QStringLiteral("leftAlign"), true}});
    }
    canvas->hideBubbleWindow();
    if (snap) canvas->cleanupInCanvas(*snap);
    if (dragged)
        if (auto current = document->currentLayer()) current->canvasSelectionDidMoveWithMouse();
    canvas->updateCursors();
    // Named while the group is still open, so the name goes to the step that holds the nudges.
    document->setUndoActionName(KLLocalizedString("Move Selection"));
    if (undo) undo->endUndoGrouping();
}

// The pixels stay where they are. The selection mask runs the drag itself and reports through the
// counter whether anything moved.
void GVToolsCanvasOperations::beginMovingMarqueWithMouse(GVCanvas *canvas, const GVEventPtr &event) {
    if (!canvas || !event) return;
    auto document = canvas->document();
    auto selection = canvas->selectionMaskLayerIfExists();
    if (!document || !selection) return;
    if (ns::UndoManager *undo = document->undoManager()) undo->setActionIsDiscardable(true);
    canvas->setCursor(Qt::SizeAllCursor);
    selection->updateHandles();
    int moves = 0;
    selection->beginMovingImageWithMouse(canvas->systemEventFor(*event), *canvas, &moves);
    // A click inside the selection without a move deselects.
    if (moves == 0) canvas->clearSelection();
    canvas->setSurfaceNeedsDisplay();
    canvas->updateCursors();
}

bool GVToolsCanvasOperations::nudgeMarqueWithEvent(GVCanvas *canvas, const GVEventPtr &event) {
    if (!canvas || !event) return false;
    auto document = canvas->document();
    if (!document) return false;
    // Floating pixels are put down first, because from here on the outline moves without them.
    if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(document->currentLayer()))
        bitmap->placeFloatImageAndDestroyCache(true);
    QPointF step;
    if (!arrowStep(*event, &step)) return false;
    const quint64 flags = event->modifierFlags() | keyboardFlags();
    if (flags & ns::Event::ShiftKeyMask) step *= 10;
    auto selection = canvas->selectionMaskLayerIfExists();
    // With Alt but no selection there is nothing to copy; the arrow still counts as handled.
    if (flags & ns::Event::OptionKeyMask) {
        // Alt adds a moved copy of the outline to the selection.
        if (selection && canvas->hasSelection()) selection->copySelectionByDelta(step);
    } else {
        canvas->nudgeMarqueByDelta(step);
    }
    document->setUndoActionName(KLLocalizedString("Move Selection"));
    return true;
}

// Keeps two rectangles: one follows the mouse exactly, the other is where the layers are shown
// after snapping. The layers move by the change of the second, so they can stick to a guide and
// come loose again without losing the mouse.
void GVToolsCanvasOperations::beginMovingLayers(GVCanvas *canvas,
                                                const std::vector<std::shared_ptr<GVLayer>> &layers,
                                                const GVEventPtr &event) {
    if (!canvas || !event || layers.empty()) return;
    auto document = canvas->document();
    if (!document) return;
    QRectF moving;
    for (const auto &layer : layers) {
        // One locked layer keeps them all where they are.
        if (layer->isLocked()) {
            layer->showLockedWarning();
            return;
        }
        moving = GVUnionRect(moving, layer->opaqueFrame());
    }
    // The layer rectangles are excluded through GVSnapShape itself, hence the cast; when it yields
    // null the layers move without snapping.
    auto snap = canvas->shouldDisableSnapping() ? nullptr
                                                : std::dynamic_pointer_cast<GVSnapShape>(canvas->snapShape());
    if (snap)
        for (const auto &layer : layers)
            snap->ignoreLayerRectsForSnapping(layer);
    ns::UndoManager *undo = document->undoManager();
    if (undo) undo->beginUndoGrouping();
    QPointF last = floored(canvas->canvasLocationFromGVEvent(*event));
    QRectF unsnapped = moving;
    QRectF displayed = moving;
    QPointer<GVCanvas> guard(canvas);
    // A gray frame around what moves, in view coordinates.
    auto frame = std::make_shared<QRectF>(displayed);
    // The drawer shares the rectangle through a shared_ptr, so the loop changes the frame by
    // writing to it. The returned token is needed to remove the drawer afterwards.
    std::shared_ptr<void> ornament =
        canvas->addSurfaceOrnamentWithDrawer([guard, frame](cg::Context &context) {
            // The drawer holds a QPointer, which becomes null if the canvas is destroyed, instead
            // of a dangling pointer.
            if (!guard) return;
            const double scale = guard->scale();
            const QRectF view = QRectF(frame->x() * scale, frame->y() * scale, frame->width() * scale,
                                       frame->height() * scale)
                                    .toAlignedRect();
            context.setStrokeColor(cg::Color::gray(0.5));
            context.setLineWidth(1);
            // A line one unit wide is centred on its path; the half-unit inset puts it on whole
            // pixels inside the aligned rectangle, not across two rows.
            context.strokeRect(view.adjusted(0.5, 0.5, -0.5, -0.5));
        });
    bool dragged = false;
    const quint64 loopMask = mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged);
    for (;;) {
        QPointF p;
        GVEventPtr next = canvas->nextEventMatchingMask(loopMask, &p, 1);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (!dragged) {
            dragged = true;
            for (const auto &layer : layers)
                layer->startBoundsManipulation();
        }
        // Shift straightens each step on its own.
        if (heldFlags(canvas, *next) & ns::Event::ShiftKeyMask) p = GVSnapLine(last, p);
        // The mouse's path is added to the unsnapped rectangle. Say it starts at x 100 and moves 3
        // to 103, which snaps to 105: the layers move 5. Another 1 gives 104, still snapped to
        // 105, so the step is 0.
        unsnapped.translate(p - last);
        const QRectF previous = displayed;
        displayed = unsnapped;
        if (snap && snap->snapRect(unsnapped, canvas)) displayed = snap->snappedBounds();
        const QPointF step = displayed.topLeft() - previous.topLeft();
        if (!step.isNull())
            for (const auto &layer : layers)
                layer->moveByOffset(step);
        *frame = displayed;
        // Covers the frame's old and new place, with a margin of 2 for its line; otherwise the old
        // frame would leave traces.
        canvas->setSurfaceNeedsDisplayInCanvasRect(
            GVExpandRect(GVUnionRect(previous, displayed), 2).toAlignedRect());
        last = p;
    }
    canvas->removeSurfaceOrnamentWithToken(ornament);
    if (snap) snap->cleanupInCanvas(canvas);
    canvas->setSurfaceNeedsDisplay();
    canvas->setCanvasNeedsDisplay();
    // Without a drag the gesture was a click. With Command held it selects the layer under the
    // press, or the last of the given layers when none is found there.
    if (!dragged) {
        if (heldFlags(canvas, *event) & ns::Event::CommandKeyMask) {
            auto under = canvas->layerToClickThroughUnderPointFromEvent(event);
            if (!under) under = layers.back();
            if (GVCanvasWindowInterface *window = canvas->windowInterface())
                window->selectLayer(under);
            else
                document->selectLayer(under);
        }
    } else {
        // Closes the startBoundsManipulation calls of the first drag, which is why it sits in the
        // dragged branch.
        for (const auto &layer : layers)
            layer->stopBoundsManipulation();
        document->setUndoActionName(KLLocalizedString("Move"));
    }
    if (undo) undo->endUndoGrouping();
}

// A bare drag loop that moves nothing itself and opens no undo group; what a drag does is up to
// the callback. Modifier changes are handled here and are not passed on.
void GVToolsCanvasOperations::trackMouseDragWithEvent(
    GVCanvas *canvas, const GVEventPtr &event,
    const std::function<bool(const GVEventPtr &, QPointF)> &callback) {
    if (!canvas || !event) return;
    auto snap = std::dynamic_pointer_cast<GVSnapShape>(canvas->snapShape());
    if (snap) snap->setSnapToSelection(false);
    const quint64 loopMask =
        mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) | mask(ns::Event::FlagsChanged);
    for (;;) {
        QPointF point;
        GVEventPtr next = canvas->nextEventMatchingMask(loopMask, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (next->type() == ns::Event::FlagsChanged) {
            if ((heldFlags(canvas, *next) & ns::Event::ControlKeyMask) && snap)
                snap->clearOrnamentsInCanvas(canvas);
            continue;
        }
        // A false answer leaves the loop at once, before the button is released, and still reaches
        // the snapping cleanup.
        if (callback && !callback(next, point)) break;
    }
    if (snap) snap->cleanupInCanvas(canvas);
}
