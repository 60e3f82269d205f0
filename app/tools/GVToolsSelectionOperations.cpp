// The rectangular and elliptical marquee, the lasso, the polygonal lasso and the magic wand: tracking
// loops over the canvas's events that preview the shape on the selection mask while the mouse is
// dragged and, at the mouse-up (the polygon: when it closes), merge it into the selection by the mode
// the keys and the selection palette give. The whole gesture is one undo step; Escape drops the shape
// being drawn. On a shape layer the shapes select graphics instead of pixels.

#include "tools/GVToolsCanvasOperations.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSeedFill.h"
#include "layers/GVSelectionMask.h"
#include "layers/GVToleranceDrag.h"
#include "ns/Event.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace {

constexpr quint64 mask(ns::Event::Type type) {
    return ns::Event::maskForType(type);
}

constexpr quint16 kSpaceKeyCode = 49;
constexpr quint16 kEscapeKeyCode = 53;

// The modifier keys held now joined with those of the event being handled.
quint64 heldFlags(const GVEvent &event) {
    // Reading the live keyboard as well lets a modifier count that went down after the event was
    // made.
    return event.modifierFlags() | ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers());
}

// The mode of a new shape: 0 without a selection (and without selected graphics), else the keys', else
// the selection palette's.
int selectionModeForEvent(GVCanvas *canvas, const GVEvent &event) {
    auto document = canvas->document();
    auto shape = document ? document->currentShapeLayer() : nullptr;
    // With nothing selected there is nothing to combine with, so held keys are ignored here. That
    // leaves Shift and Option free to shape the marquee.
    if (!canvas->hasSelection() && !(shape && shape->hasSelectedGraphic())) return 0;
    const quint64 flags = heldFlags(event);
    return canvas->selectionModeFromKeys(flags & ns::Event::ShiftKeyMask, flags & ns::Event::OptionKeyMask);
}

// Selection corners lie on the lines between pixels, so the nearest whole coordinate is taken, not
// the pixel under the mouse: 10.6 becomes 11.
QPointF rounded(QPointF point) {
    return QPointF(std::round(point.x()), std::round(point.y()));
}

// The marquee's rectangle from the anchor to the mouse: at least 1 × 1; centred on the anchor with
// from-centre; a square with constrain.
QRectF marqueeRect(QPointF anchor, QPointF mouse, bool constrain, bool fromCentre) {
    double dx = mouse.x() - anchor.x();
    double dy = mouse.y() - anchor.y();
    if (fromCentre) {
        double hx = std::abs(dx), hy = std::abs(dy);
        // From the centre the smaller half-extent wins. Anchor (10, 10) and mouse (14, 3) give
        // halves 4 and 7, so both become 4 and the square runs from 6 to 14 on both axes.
        if (constrain) hx = hy = std::min(hx, hy);
        // Half a pixel on either side of the anchor makes the smallest result 1 × 1.
        hx = std::max(hx, 0.5);
        hy = std::max(hy, 0.5);
        return QRectF(anchor.x() - hx, anchor.y() - hy, 2 * hx, 2 * hy);
    }
    if (constrain) {
        // From a corner the larger extent wins and each axis keeps its direction. Anchor (10, 10)
        // and mouse (14, 3) give 4 and −7, so the side is 7 and the square spans x 10 to 17 and y
        // 3 to 10.
        const double side = std::max(std::abs(dx), std::abs(dy));
        dx = dx < 0 ? -side : side;
        dy = dy < 0 ? -side : side;
    }
    QRectF rect = QRectF(anchor, QPointF(anchor.x() + dx, anchor.y() + dy)).normalized();
    // The rectangle is normalized by now, so widening keeps its smaller x and y and extends toward
    // larger values.
    if (rect.width() < 1) rect.setWidth(1);
    if (rect.height() < 1) rect.setHeight(1);
    return rect;
}

} // namespace

// Tracks the gesture and computes rectangles without touching the selection; the callback draws
// the preview and the caller merges it. The callback gets an empty previous rectangle on its first
// call and is not called for a click without a drag, so the caller has to note for itself whether
// a drag took place.
bool GVToolsCanvasOperations::makeBoxedSelectionStartingWithEvent(
    GVCanvas *canvas, const GVEventPtr &event, bool keepInCanvas,
    const std::function<void(const GVEventPtr &, const QRectF &, const QRectF &)> &block) {
    auto document = canvas->document();
    if (!document) return false;
    // With a selection, Shift and Option choose the mode instead of shaping the rectangle.
    const quint64 startFlags = heldFlags(*event);
    // This holds for the keys down at the press. A modifier change during the drag sets both flags
    // afresh, with or without a selection, so Shift can first choose the mode and, released and
    // pressed again, make a square.
    bool constrain = (startFlags & ns::Event::ShiftKeyMask) && !canvas->hasSelection();
    bool fromCentre = (startFlags & ns::Event::OptionKeyMask) && !canvas->hasSelection();
    QPointF anchor = rounded(canvas->canvasLocationFromGVEvent(*event));
    if (keepInCanvas) {
        const QSizeF size = document->canvasBounds().size();
        // Both ends are allowed: an anchor at x equal to the width is the canvas's far edge. The
        // dragged corner is not clamped in this loop.
        anchor =
            QPointF(std::clamp(anchor.x(), 0.0, size.width()), std::clamp(anchor.y(), 0.0, size.height()));
    }
    // With Option the anchor is the middle of the shape and not one of its corners, so it is not
    // pulled to a guide.
    if (!fromCentre && canvas->eventSnapOption()) anchor = canvas->snapPoint(anchor);
    QRectF previous;
    QPointF lastMouse = anchor;
    bool spaceHeld = false;
    for (;;) {
        // The mask is built anew for each event because it depends on the space bar: while it is
        // held the loop waits for its release and does not ask for key presses, so Escape is
        // noticed after the bar is up.
        const quint64 loopMask = mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) |
                                 mask(ns::Event::FlagsChanged) |
                                 mask(spaceHeld ? ns::Event::KeyUp : ns::Event::KeyDown);
        QPointF point;
        GVEventPtr next = canvas->nextEventMatchingMask(loopMask, &point, 8 | canvas->eventSnapOption());
        // A missing event leaves the loop and reports false, the same answer as for Escape, so the
        // caller drops the shape.
        if (!next) break;
        switch (next->type()) {
        case ns::Event::LeftMouseUp:
            canvas->cleanupSnapGuides();
            canvas->dropEventSnapShape();
            return true;
        case ns::Event::FlagsChanged: {
            const quint64 flags = heldFlags(*next);
            constrain = flags & ns::Event::ShiftKeyMask;
            fromCentre = flags & ns::Event::OptionKeyMask;
            break;
        }
        case ns::Event::KeyDown:
            // A held key sends repeats; they carry no new state.
            if (next->isARepeat()) break;
            if (next->keyCode() == kEscapeKeyCode) {
                canvas->cleanupSnapGuides();
                canvas->dropEventSnapShape();
                return false;
            }
            spaceHeld = next->keyCode() == kSpaceKeyCode;
            break;
        case ns::Event::KeyUp:
            if (next->isARepeat()) break;
            if (next->keyCode() == kSpaceKeyCode) spaceHeld = false;
            break;
        case ns::Event::LeftMouseDragged: {
            // With the space bar held the whole rectangle follows the mouse.
            if (spaceHeld) anchor += point - lastMouse;
            // Updated on each drag, with or without the space bar, so that pressing the bar later
            // starts from the current place and the shape does not jump.
            lastMouse = point;
            const QRectF rect = marqueeRect(anchor, point, constrain, fromCentre);
            if (block) block(next, rect, previous);
            previous = rect;
            canvas->mouseMoved(next);
            break;
        }
        default:
            break;
        }
    }
    return false;
}

// Prepares the target, lets makeBoxedSelectionStartingWithEvent drive the preview, then merges or
// drops the result. The clearing at the start, the merge and a clearing at the end lie within one
// undo group, so a single undo brings back the earlier selection.
void GVToolsCanvasOperations::beginMakingBoxSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event,
                                                               bool isOval) {
    if (!canvas || !event) return;
    auto document = canvas->document();
    if (!document) return;
    ns::UndoManager *undo = document->undoManager();
    if (undo) undo->beginUndoGrouping();

    // The start: a new selection (mode 0) clears the old one; floating pixels are placed.
    const int mode = selectionModeForEvent(canvas, *event);
    if (mode < 1 || mode > 3) canvas->clearSelection();
    auto current = document->currentLayerOrMask();
    const bool shapeTarget = current && current->isShape();
    if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(document->currentBitmapLayer()))
        bitmap->placeFloatImageAndDestroyCache(true);
    // Null for a shape layer. The code below tests this pointer to tell pixel selection from
    // graphic selection, so the mask steps are skipped for shapes.
    std::shared_ptr<GVSelectionMask> selection = shapeTarget ? nullptr : canvas->selectionMaskLayer();
    if (selection) {
        selection->commitDelta();
        selection->setSelectionMode(mode);
    }

    auto &defaults = ns::UserDefaults::standardUserDefaults();
    const bool rounds = defaults.boolForKey(QStringLiteral("selectionHasCornerRadius"));
    const double radius = defaults.doubleForKey(QStringLiteral("selectionCornerRadius"));
    QRectF lastPathBounds;
    bool dragged = false;
    bool previousWasRect = false;
    // A rectangle's anchor is kept inside the canvas; an ellipse may begin outside it.
    const bool accepted = makeBoxedSelectionStartingWithEvent(
        canvas, event, !isOval, [&](const GVEventPtr &, const QRectF &rect, const QRectF &previous) {
            bool isRect = false;
            cg::Path path;
            if (isOval) {
                path = cg::Path::bezierPathWithOvalInRect(rect);
            } else if (rounds && radius > 0 && rect.width() > radius && rect.height() > radius) {
                path = cg::Path::bezierPathWithRoundedRect(rect, radius, radius);
            } else {
                path = cg::Path::bezierPathWithRect(rect);
                isRect = true;
            }
            lastPathBounds = path.bounds();
            if (selection) {
                selection->setMovingSelectionPath(&path, isRect);
                // Raised at the first drag so the preview counts as a selection; a click without a
                // drag leaves the flag alone.
                if (!dragged && !canvas->hasSelection()) canvas->setHasSelection(true);
            } else if (shapeTarget) {
                canvas->setMovingShapeSelectionPath(path);
                cg::Path closed = path;
                closed.closePath();
                current->selectObjectsInPath(closed);
            }
            // Drags that round to the same rectangle need no redraw and no notification; the first
            // one gets both regardless.
            const bool changed = !dragged || rect != previous;
            dragged = true;
            if (changed) {
                const QRectF dirty = previous.isEmpty() ? rect : rect.united(previous);
                if (selection && isRect && previousWasRect && !previous.isEmpty()) {
                    // A rectangle's mask changes only where the old and new rectangles differ (an L
                    // when it grows from its anchor): that is drawn again, not their union.
                    canvas->appendSurfaceNeedsDisplayInCanvasRect(GVExpandRect(dirty, 2).toAlignedRect());
                    canvas->setCanvasNeedsDisplayInChangeOfRect(previous, rect, 2);
                } else {
                    canvas->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(dirty, 2).toAlignedRect());
                }
                previousWasRect = isRect;
                ns::NotificationCenter::defaultCenter().postNotificationName(
                    GVCanvasSelectionDidChangeNotification, nullptr);
            }
        });

    // Merges the preview into the mask. After Escape or a click this is skipped, so the mask keeps
    // what it held when the drag began.
    if (selection && accepted && dragged && !lastPathBounds.isEmpty())
        canvas->commitBitmapSelectionPreviewWithMode(mode);
    if (selection) {
        // The preview is removed after the merge, which still needs it, and the cached bounds are
        // then reset so that the check below measures the merged mask.
        selection->setMovingSelectionPath(nullptr, false);
        selection->resetSelectionBounds();
    }
    canvas->setMovingShapeSelectionPath(std::nullopt);
    canvas->setCanvasNeedsDisplayInRect(GVExpandRect(lastPathBounds, 2));
    // These modes can leave nothing of the old selection. Bounds narrower or lower than one pixel
    // are treated as no selection.
    if (accepted && selection && (mode == 2 || mode == 3)) {
        const QRectF bounds = selection->selectionBounds();
        if (bounds.width() < 1 || bounds.height() < 1) canvas->clearSelection();
    }
    // The preview may have raised the selection flag for a shape that was then dropped; this takes
    // it back when the mask is empty.
    if (!accepted || !dragged) canvas->checkAndClearSelectionIfEmpty();
    if (undo) undo->endUndoGrouping();
    canvas->startSelectionAnimation();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                 nullptr);
}

// Collects the dragged points into one path, previews it after each new point, and merges it at
// the release. Points are rounded to whole canvas coordinates, and the path is closed back to the
// press when the loop ends.
void GVToolsCanvasOperations::beginFreeSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) {
    if (!canvas || !event) return;
    auto document = canvas->document();
    if (!document) return;
    ns::UndoManager *undo = document->undoManager();
    if (undo) undo->beginUndoGrouping();

    const int mode = selectionModeForEvent(canvas, *event);
    if (mode < 1 || mode > 3) canvas->clearSelection();
    document->baseGroup()->clearSelection();
    auto current = document->currentLayerOrMask();
    const bool shapeTarget = current && current->isShape();
    std::shared_ptr<GVSelectionMask> selection = shapeTarget ? nullptr : canvas->selectionMaskLayer();
    if (selection) {
        selection->commitDelta();
        selection->setSelectionMode(mode);
    }
    const QPointF start = rounded(canvas->canvasLocationFromGVEvent(*event));
    // The old selection's area is remembered because its outline has to be redrawn along with the
    // growing path.
    const QRectF startBounds = canvas->hasSelection() ? canvas->selectionBounds() : QRectF();
    cg::Path path;
    path.moveTo(start);
    // Counts the lines added, which tells a drag from a click after the loop.
    int added = 0;
    bool spaceHeld = false;
    bool accepted = false;
    QPointF pending = start;
    QRectF dirty(start, QSizeF(1, 1));
    GVEventPtr latest = event;
    for (;;) {
        const quint64 loopMask = mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) |
                                 mask(spaceHeld ? ns::Event::KeyUp : ns::Event::KeyDown);
        // Here a missing event means that nothing has arrived yet, so the loop goes on; the
        // marquee's loop ends in that case.
        GVEventPtr next = canvas->nextGVEventMatchingMaskOnce(loopMask);
        if (!next) {
            // Nothing new: keep the ants moving.
            canvas->setSurfaceNeedsDisplayInCanvasRect(dirty);
            continue;
        }
        // Kept for the mouseMoved call at the end, which brings the canvas up to date with the
        // last event handled.
        latest = next;
        canvas->autoscroll(*next);
        const ns::Event::Type type = next->type();
        if (type == ns::Event::LeftMouseUp) {
            accepted = true;
            break;
        }
        if ((type == ns::Event::KeyDown || type == ns::Event::KeyUp) && next->isARepeat()) continue;
        QPointF point;
        if (type == ns::Event::KeyDown) {
            // Leaves with accepted still false, so the path is dropped and not merged.
            if (next->keyCode() == kEscapeKeyCode) break;
            if (next->keyCode() != kSpaceKeyCode) continue;
            spaceHeld = true;
            // Starts from the last vertex, so a tap on the space bar without mouse movement adds a
            // segment of no length instead of jumping to an old point.
            pending = path.currentPoint();
            continue;
        }
        if (type == ns::Event::KeyUp) {
            if (next->keyCode() != kSpaceKeyCode) continue;
            spaceHeld = false;
            // The release adds one straight line to the latest mouse position. From (10, 10), with
            // the bar held while dragging through (30, 40) to (50, 30), the path gains just the
            // vertex (50, 30).
            point = pending;
        } else {
            const QPointF mouse = rounded(canvas->canvasLocationFromGVEvent(*next));
            if (spaceHeld) {
                pending = mouse;
                continue;
            }
            point = mouse;
        }
        path.lineTo(point);
        ++added;
        if (selection) {
            selection->setMovingSelectionPath(&path, false);
            const QRectF bounds = path.bounds();
            // Points along one horizontal or vertical line enclose nothing, so the flag waits
            // until the bounds have both width and height.
            if (!canvas->hasSelection() && bounds.width() > 0 && bounds.height() > 0)
                canvas->setHasSelection(true);
        } else if (shapeTarget) {
            cg::Path closed = path;
            // A copy is closed, because the path itself must stay open to take further points.
            closed.lineTo(start);
            closed.closePath();
            canvas->setMovingShapeSelectionPath(closed);
            current->selectObjectsInPath(closed);
        }
        QRectF now = GVExpandRect(path.bounds(), 2).toAlignedRect();
        if (!startBounds.isEmpty()) now = now.united(startBounds);
        canvas->setSurfaceNeedsDisplayInCanvasRect(now);
        dirty = now;
        ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                     nullptr);
        canvas->mouseMoved(next);
    }

    // Closed after the loop, since no more points follow; the bounds taken next decide between
    // merging and clearing.
    path.closePath();
    const QRectF bounds = path.bounds();
    if (selection && accepted && added > 0 && bounds.width() > 0 && bounds.height() > 0)
        canvas->commitBitmapSelectionPreviewWithMode(mode);
    if (selection) {
        selection->setMovingSelectionPath(nullptr, false);
        selection->resetSelectionBounds();
    }
    canvas->setMovingShapeSelectionPath(std::nullopt);
    // A click, or a path with no width or no height, removes the whole selection whatever the mode
    // is. After Escape the old selection stays and just an empty one is cleared.
    if (accepted && (added == 0 || bounds.isEmpty()))
        canvas->clearSelection();
    else if (!accepted)
        canvas->checkAndClearSelectionIfEmpty();
    if (accepted && selection && (mode == 2 || mode == 3)) {
        const QRectF now = selection->selectionBounds();
        if (now.width() < 1 || now.height() < 1) canvas->clearSelection();
    }
    // Closed after the last possible clearSelection, so that clearing belongs to the same undo
    // step as the merge.
    if (undo) undo->endUndoGrouping();
    canvas->setCanvasNeedsDisplayInRect(GVExpandRect(bounds, 1));
    canvas->startSelectionAnimation();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                 nullptr);
    canvas->mouseMoved(latest);
}

void GVToolsCanvasOperations::beginMagicWandSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) {
    if (!canvas || !event) return;
    // The mode is read from keys and palette here and handed on; the scripting command calls the
    // other overload with a mode of its own.
    beginMagicWandSelectionWithEvent(canvas, event, selectionModeForEvent(canvas, *event));
}

// Fills from the clicked pixel on the current bitmap layer, previews the result while a drag
// changes the tolerance, and commits the last image. A layer that is neither a shape nor a bitmap
// is logged and left alone, before the undo group is opened.
void GVToolsCanvasOperations::beginMagicWandSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event,
                                                               int mode) {
    if (!canvas || !event) return;
    auto document = canvas->document();
    if (!document) return;
    auto current = document->currentLayer();
    // A shape layer answers the wand with its graphics.
    if (current && current->isShape()) {
        current->makeMagicWandSelectionWithEvent(canvas->systemEventFor(*event), mode, *canvas);
        return;
    }
    auto layer = std::dynamic_pointer_cast<GVBitmapLayer>(current);
    if (!layer) {
        GVLog(QStringLiteral("Magic wand can't work on %1").arg(current ? current->layerName() : QString()));
        return;
    }
    ns::UndoManager *undo = document->undoManager();
    if (undo) undo->beginUndoGrouping();
    layer->commitDelta();
    layer->placeFloatImageAndDestroyCache(true);
    if (mode < 1 || mode > 3) {
        canvas->clearSelection();
        // Values outside 1 to 3 are folded into 0, so the mask and the final merge see one value
        // for a fresh selection.
        mode = 0;
    }
    auto selection = canvas->selectionMaskLayer();
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    const QString toleranceKey = QStringLiteral("magicTolerance");
    // Remembered because the drag writes its running tolerance to the same default; the last line
    // of the method puts this value back.
    const int startTolerance = int(defaults.integerForKey(toleranceKey));
    const QPointF canvasPoint = canvas->canvasLocationFromGVEvent(*event);
    const QPointF layerPoint = layer->translateCanvasPointToLayerPoint(canvasPoint);
    // Floor finds the pixel that holds the point: 12.7 is in pixel 12. A point just outside at
    // −0.3 becomes −1 and is refused below, where truncation would have let it in as 0.
    const QPointF pixel(std::floor(layerPoint.x()), std::floor(layerPoint.y()));
    // The point is in the layer's own pixels: test it against the pixel buffer, not the canvas.
    const QSizeF size = layer->size();
    std::unique_ptr<GVSeedFill> fill = GVSeedFill::make();
    // The last valid pixel is size − 1. This exit has to close the undo group itself. It comes
    // before the tolerance default is changed, so there is nothing to restore; in mode 0 the old
    // selection is already cleared.
    if (!selection || !fill || pixel.x() < 0 || pixel.y() < 0 || pixel.x() > size.width() - 1 ||
        pixel.y() > size.height() - 1) {
        if (undo) undo->endUndoGrouping();
        return;
    }
    selection->commitDelta();
    selection->setSelectionMode(mode);
    fill->setStartLocationInSourceLayer(pixel);
    fill->setSourceLayer(layer);
    fill->setSmoothEdges(defaults.boolForKey(QStringLiteral("freeSelectionAntiAlias")));
    // The default stores contiguous and the setter asks for the opposite, hence the negation.
    fill->setNonContiguous(!defaults.boolForKey(QStringLiteral("contiguousSelectionWand")));

    ci::CIImagePtr result;
    {
        // The drag works in view coordinates, so both points are converted. The second is the
        // middle of the clicked pixel, reached by adding half a pixel in layer space.
        const QPointF press = canvas->canvasViewPointForCanvasPoint(canvasPoint);
        const QPointF centre = canvas->canvasViewPointForCanvasPoint(
            layer->translateLayerPointToCanvasPoint(pixel + QPointF(0.5, 0.5)));
        // The surrounding braces end this object's life before the result is merged below.
        GVToleranceDrag drag(*canvas, layer->canvas(), press, centre);
        // Null when the press has no platform event behind it, as a synthetic one may not; the
        // second argument of run then tells it so.
        const ns::Event *platformEvent = event->systemEvent() ? &*event->systemEvent() : nullptr;
        bool shown = false;
        drag.run(
            platformEvent, !platformEvent,
            [&](double distance) {
                // Adds the whole part of the distance to the starting value and caps the sum: 32
                // with a distance of 10.8 gives 42, if the maximum allows it. The base is the
                // stored start, not the previous result, so moving back lowers the tolerance
                // again.
                const int tolerance =
                    std::min(startTolerance + int(std::trunc(distance)), GVToleranceDrag::maximumTolerance);
                defaults.setInteger(tolerance, toleranceKey);
                return tolerance;
            },
            [&](int tolerance) {
                // Read before the new tolerance is set, because the fill's bounds change with it.
                // The union also redraws pixels that drop out when the tolerance falls.
                const QRectF before = fill->changeBounds();
                fill->setTolerance(tolerance);
                result = fill->outputImage();
                const QRectF after = fill->changeBounds();
                const QRectF dirty = shown ? GVUnionRect(before, after) : after;
                shown = true;
                if (!canvas->hasSelection()) canvas->setHasSelection(true);
                selection->setMovingSelectionImage(result);
                canvas->setSurfaceNeedsDisplayInCanvasRect(
                    GVExpandRect(layer->translateLayerRectToCanvasRect(dirty), 2));
            },
            nullptr);
    }
    // The preview image is taken off the mask first; result still holds the picture for the merge.
    // If no fill was made it is null and the mask is not changed.
    selection->setMovingSelectionImage(nullptr);
    selection->clearSelectionPath();
    if (result) canvas->setSelectionMaskWithImage(result, mode);
    document->setUndoActionName(KLLocalizedString("Wand Selection"));
    if ((mode == 2 || mode == 3) && canvas->hasSelection()) {
        const QRectF bounds = selection->selectionBounds();
        if (bounds.width() < 1 || bounds.height() < 1) canvas->clearSelection();
    }
    if (undo) undo->endUndoGrouping();
    canvas->startSelectionAnimation();
    // The drag altered the default for this click alone, so the next wand click starts from the
    // user's value again.
    defaults.setInteger(startTolerance, toleranceKey);
}

// ---- The polygonal lasso ----
// One call per press: the first opens the polygon, later ones add the vertex the rubber band shows
// (Alt held while the button is down adds free-hand points); a double click, or a click while the
// rubber band sits on the first vertex, closes it. Between presses the canvas's mouse-moved handling
// moves the rubber band (showPolySelectionRubberBand) and its keys commit or abandon the polygon.

namespace {

// Shows the polygon on its target: a closed copy selects graphics of a shape layer; on bitmap
// targets the open path is previewed on the mask (filled as if closed).
void previewPolygon(GVCanvas *canvas, const cg::Path &path) {
    // Called for the rubber band as well as for fixed vertices, so it may run at each mouse move.
    // It changes the preview and, on a shape layer, which graphics are selected; the bitmap mask
    // is merged later by commitPolySelection.
    auto document = canvas->document();
    if (!document) return;
    auto current = document->currentLayerOrMask();
    if (current && current->isShape()) {
        cg::Path closed = path;
        closed.closePath();
        canvas->setMovingShapeSelectionPath(closed);
        current->selectObjectsInPath(closed);
    } else if (auto mask = canvas->selectionMaskLayer()) {
        mask->setMovingSelectionPath(&path, false);
    }
    canvas->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(path.bounds(), 2).toAlignedRect());
}

// Compares with a tiny tolerance on each axis, as coordinates that went through snapping or a
// Shift constraint may differ in their last digits.
bool samePoint(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 9e-9 && std::abs(a.y() - b.y()) < 9e-9;
}

} // namespace

bool GVToolsCanvasOperations::inPolySelection(const GVCanvas *canvas) const {
    // The polygon's state sits in the canvas's interaction, not in this object, because one
    // operations object serves all canvases.
    return canvas && canvas->interaction().inPolySelection;
}

std::vector<QPointF> GVToolsCanvasOperations::polySelectionPoints(const GVCanvas *canvas) const {
    std::vector<QPointF> points;
    if (!canvas || !canvas->interaction().polySelectionPath) return points;
    // The polygon is built from one moveTo and then lineTo calls, so these elements are its
    // vertices in order, the first press leading. The rubber band's end is not among them.
    for (const cg::PathElement &element : canvas->interaction().polySelectionPath->elements())
        if (element.type == cg::PathElementType::MoveTo || element.type == cg::PathElementType::LineTo)
            points.push_back(element.points[0]);
    return points;
}

void GVToolsCanvasOperations::showPolySelectionRubberBand(GVCanvas *canvas, QPointF next, bool) {
    GVCanvasInteraction &state = canvas->interaction();
    if (!state.inPolySelection || !state.polySelectionPath) return;
    state.nextPolySelectionPoint = next;
    // The band is drawn on a copy, so the stored polygon holds just the vertices that were pressed
    // or drawn with Alt.
    cg::Path band = *state.polySelectionPath;
    band.lineTo(next);
    previewPolygon(canvas, band);
}

// Spread over several calls: the state in the canvas's interaction carries the polygon from press
// to press. The first press opens it and returns at once; a later one adds a vertex and then
// follows the button until its release.
void GVToolsCanvasOperations::beginPolySelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) {
    if (!canvas || !event) return;
    auto document = canvas->document();
    if (!document) return;
    GVCanvasInteraction &state = canvas->interaction();
    const QPointF location = rounded(canvas->canvasLocationFromGVEvent(*event));
    if (state.inPolySelection) {
        // The press is where the rubber band is now, whether or not a mouse-moved reached us there.
        bool closes = false;
        state.nextPolySelectionPoint =
            canvas->polySelectionNextPoint(location, heldFlags(*event) & ns::Event::ShiftKeyMask, &closes);
        state.polySelectionCloses = closes;
    }
    // Tested after the rubber band is updated, so a press on the first vertex closes in this same
    // call. If a double click comes right after the opening press, the polygon has no area and
    // commitPolySelection leaves no selection from it.
    if (event->clickCount() > 1 || state.polySelectionCloses) {
        commitPolySelection(canvas);
        return;
    }
    auto current = document->currentLayerOrMask();
    const bool shapeTarget = current && current->isShape();
    if (!state.inPolySelection) {
        const int mode = selectionModeForEvent(canvas, *event);
        if (mode < 1 || mode > 3) canvas->clearSelection();
        // The mode is fixed at the first press and also given to the mask below, so keys pressed
        // for later vertices do not change how the polygon is merged.
        state.polySelectionMode = mode;
        document->baseGroup()->clearSelection();
        cg::Path path;
        path.moveTo(location);
        state.polySelectionPath = path;
        state.inPolySelection = true;
        state.nextPolySelectionPoint = location;
        // Set along with the path because committing and clearing both draw a line to this point;
        // a value from an earlier gesture would stretch the shape.
        state.lastMouseMovedPoint = location;
        if (!shapeTarget) {
            if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(document->currentBitmapLayer()))
                bitmap->placeFloatImageAndDestroyCache(true);
            if (auto mask = canvas->selectionMaskLayer()) {
                mask->commitDelta();
                mask->setSelectionMode(mode);
            }
            canvas->setHasSelection(true);
        }
        canvas->startSelectionAnimation();
        return;
    }
    if (!state.polySelectionPath) return;
    cg::Path &path = *state.polySelectionPath;
    // A press on the spot of the last vertex adds nothing, which avoids segments without length.
    if (samePoint(path.currentPoint(), state.nextPolySelectionPoint)) return;
    // Takes the rubber band's point and not the raw press, so a Shift constraint or a snap shown
    // on screen is what gets stored.
    path.lineTo(state.nextPolySelectionPoint);
    state.lastMouseMovedPoint = state.nextPolySelectionPoint;
    previewPolygon(canvas, path);
    // Until the release: with Alt held every dragged point is a free-hand vertex.
    const quint64 loopMask =
        mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) | mask(ns::Event::KeyUp);
    for (;;) {
        QPointF point;
        GVEventPtr next = canvas->nextEventMatchingMask(loopMask, &point, 8);
        if (!next) break;
        // The loop's own state may have gone (the document closed under a synthetic stream).
        if (!state.polySelectionPath) return;
        state.lastMouseMovedPoint = point;
        // The modifier is read for each event, so Alt can be pressed or let go while dragging. The
        // release passes through here too: with Alt held, its point becomes the last free-hand
        // vertex.
        if (heldFlags(*next) & ns::Event::OptionKeyMask) {
            state.polySelectionPath->lineTo(point);
            state.nextPolySelectionPoint = point;
        }
        previewPolygon(canvas, *state.polySelectionPath);
        // Checked after the preview, so the final event is still drawn. A key release ends the
        // loop as well as the button does.
        if (next->type() == ns::Event::LeftMouseUp || next->type() == ns::Event::KeyUp) break;
    }
}

// Closes the polygon and merges it, then hands over to clearPolySelection to reset the state.
// Without an open polygon just that reset takes place.
void GVToolsCanvasOperations::commitPolySelection(GVCanvas *canvas) {
    if (!canvas) return;
    auto document = canvas->document();
    GVCanvasInteraction &state = canvas->interaction();
    auto current = document ? document->currentLayerOrMask() : nullptr;
    if (state.polySelectionPath && current) {
        cg::Path closed = *state.polySelectionPath;
        // The last mouse position becomes the final corner of the copy used to select objects; the
        // stored path stays as it is.
        closed.lineTo(state.lastMouseMovedPoint);
        closed.closePath();
        current->selectObjectsInPath(closed);
    }
    if (state.inPolySelection && current && !current->isShape()) {
        // The merge uses the mode the mask took when the polygon opened; this one names the step.
        const QRectF bounds = state.polySelectionPath ? state.polySelectionPath->bounds() : QRectF();
        // A single point or a horizontal or vertical line has no area, so there is nothing to
        // merge.
        if (bounds.width() > 0 && bounds.height() > 0) {
            // The flag joins the merge's undo step: its undo measures the restored mask afterwards.
            canvas->setHasSelection(true);
            canvas->commitBitmapSelectionPreviewWithMode(canvas->selectionModeFromKeyboardFlagsAndPalette());
        }
        // Comes after the merge, since it removes the preview path from the mask. The bounds are
        // reset next, so that the check for an empty selection sees the merged result.
        clearPolySelection(canvas);
        if (auto selection = canvas->selectionMaskLayerIfExists()) selection->resetSelectionBounds();
        // A polygon without area, or a subtraction that took everything, leaves no selection.
        canvas->checkAndClearSelectionIfEmpty();
        canvas->startSelectionAnimation();
        ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                     nullptr);
        canvas->updateCursors();
        return;
    }
    // Reached for shape layers, whose graphics were selected above, and when no polygon was open.
    clearPolySelection(canvas);
}

// Drops the polygon without merging and puts the interaction's polygon state back to closed. It
// serves both as the way to abandon a polygon and as the last part of a commit, and it can be
// called when none is open.
void GVToolsCanvasOperations::clearPolySelection(GVCanvas *canvas) {
    if (!canvas) return;
    GVCanvasInteraction &state = canvas->interaction();
    const bool hadPath = bool(state.polySelectionPath);
    QRectF dirty;
    if (hadPath) {
        cg::Path path = *state.polySelectionPath;
        // The rubber band reaches beyond the stored vertices, so its end is added before
        // measuring. This has to happen before the path and the flag are reset below, or the
        // band's area would not be redrawn.
        if (state.inPolySelection) path.lineTo(state.lastMouseMovedPoint);
        dirty = path.bounds();
    }
    if (auto mask = canvas->selectionMaskLayerIfExists()) mask->setMovingSelectionPath(nullptr, false);
    canvas->setMovingShapeSelectionPath(std::nullopt);
    state.polySelectionPath.reset();
    state.inPolySelection = false;
    state.polySelectionCloses = false;
    if (hadPath) canvas->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(dirty, 2).toAlignedRect());
}
