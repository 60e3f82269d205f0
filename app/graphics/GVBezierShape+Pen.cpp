// The pen: the first press that places the first anchor, the extension segment that follows the
// pointer between clicks, the clicks that add corner and smooth anchors ("Path Extension" each), the
// closing click on the first anchor, the keys that close, end or nudge, and resuming an open path.
// The layer's creatingPath names the shape being extended and hands it its clicks, moves and keys.

#include "graphics/GVBezierShape.h"

#include "bezier/KLBezierAnchor.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLGlobalColors.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "ns/UserDefaults.h"

#include <cmath>

namespace {

// The tool tag selected in the shape palette when an existing path is resumed.
constexpr int kPenTool = 31;
// The events that matter once the button is down; the first press adds KeyDown to this so that a
// key can cancel it.
constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);

// Never returns zero or a negative value, so callers may divide by it to turn view units into
// canvas points.
double zoomOf(const GVGraphicLayer *layer) {
    const double zoom = layer ? layer->canvasZoom() : 1.0;
    return zoom > 0 ? zoom : 1.0;
}

// One unit per arrow key, ten with Shift; nothing for other keys.
QPointF arrowKeyDistance(const ns::Event &event) {
    const double d = (event.modifierFlags() & ns::Event::ShiftKeyMask) ? 10 : 1;
    // These are the Mac virtual key codes for left, right, down and up. Left with Shift gives
    // (-10, 0), down without it (0, -1).
    switch (event.keyCode()) {
    case 123:
        return QPointF(-d, 0);
    case 124:
        return QPointF(d, 0);
    case 125:
        return QPointF(0, -d);
    case 126:
        return QPointF(0, d);
    // A null point means "not an arrow", which is how penKeyDown decides whether it used the key.
    default:
        return QPointF();
    }
}

QRectF unitedWithPoint(const QRectF &rect, QPointF p) {
    const QRectF dot(p, QSizeF(0, 0));
    if (rect.isNull()) return dot;
    return GVUnionRect(rect, dot);
}

} // namespace

GVShapeLayer *GVBezierShape::shapeLayer() const {
    // Null when the shape has no layer or sits in another kind of layer, so each caller checks the
    // result.
    return dynamic_cast<GVShapeLayer *>(layer());
}

QPointF GVBezierShape::snapPointToPixel(QPointF point) const {
    if (!snapToPixels()) return point;
    // An odd stroke is centred on half units so its edges land on whole ones: width 1 at 10.5
    // covers 10 to 11. An even stroke does so from a whole coordinate: width 2 at 10 covers 9 to
    // 11. The width is rounded first, so 1.4 counts as odd.
    if (std::lround(strokeWidth()) % 2 == 1) return GVNearByHalfIntPoint(point);
    return QPointF(std::round(point.x()), std::round(point.y()));
}

// ---- The first press ----

bool GVBezierShape::createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    const QPointF p = snapPointToPixel(canvas.canvasPointForEvent(event));
    extending_ = true;
    // The new path is built in directBezierPath_ and holds only the move to the pressed point
    // until commitDirectPath below.
    directBezierPath_ = KLBezierPath::bezierPath();
    directBezierPath_->setLineWidth(strokeWidth());
    directBezierPath_->moveToPoint(p);
    nextSegment_.startPoint = nextSegment_.endPoint = nextSegment_.cp1 = nextSegment_.cp2 = p;
    const double zoom = zoomOf(layer());
    // The stored distance is turned into canvas points: a setting of 4 at zoom 4 and backing scale
    // 1 needs a drag of more than 1 point, at zoom 2 and scale 2 more than 4.
    const double pop = ns::UserDefaults::standardUserDefaults().doubleForKey(
                           QStringLiteral("bezierHandleCurvePopDistance")) /
                       zoom * canvas.backingScaleFactor();
    bool popped = false;
    bool answer = false;
    QPointF last = p;
    QRectF previous = directBezierPath_->boundsWithControlPoints();
    const quint64 mask = kDragOrUp | ns::Event::maskForType(ns::Event::KeyDown);
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, 4);
        // Running out of events counts as a release at the last known position, so the anchor is
        // kept.
        if (!next) {
            answer = true;
            break;
        }
        if (next->type() == ns::Event::LeftMouseUp) {
            last = point;
            answer = true;
            break;
        }
        // Any key abandons the press: the answer stays false, so the shape stops extending and is
        // not registered as the layer's creatingPath.
        if (next->type() == ns::Event::KeyDown) break;
        last = point;
        focusedElementIdx_ = 0;
        // Once the threshold is passed the drag stays a curve drag, even if the pointer comes back
        // to the anchor.
        if (!popped && GVDistanceBetweenPoints(p, point) > pop) {
            popped = true;
            // The anchor is captured by value, while the handle end is read from the shape at each
            // draw, so one handler installed once follows all later drags.
            setManipulatingHandlesDrawHandler([p](cg::Context &context, GVBezierShape &shape) {
                const double s = zoomOf(shape.layer());
                const QPointF current = shape.nextSegment_.cp1;
                context.saveGState();
                context.setStrokeColor(cg::Color::fromQColor(GVHandlesColor()));
                context.setLineWidth(1);
                QPainterPath line;
                line.moveTo(p * s);
                line.lineTo(current * s);
                context.strokePath(line);
                context.restoreGState();
                if (shape.layer()) shape.layer()->drawHandleAtPoint(context, current * s, false, 1, 0, 1);
            });
        }
        nextSegment_.cp1 = point;
        // Nine view units in canvas points, room for the handle mark: at zoom 3 and retina scale 1
        // this is 3.
        const double grow = 9 / zoom * canvas.retinaScale();
        const QRectF area = unitedWithPoint(directBezierPath_->boundsWithControlPoints(), point)
                                .adjusted(-grow, -grow, grow, grow);
        // The previous area is included so that the handle drawn for the last position is erased.
        const QRectF redraw = GVUnionRect(previous, area);
        canvas.setSurfaceNeedsDisplayInCanvasRect(redraw);
        if (layer()) layer()->invalidateGraphicSurface(*this);
        previous = area;
    }
    // Start stays on the anchor while the other three points go to the release position, so after
    // a real drag the next curve leaves the anchor in the dragged direction.
    nextSegment_.endPoint = nextSegment_.cp1 = nextSegment_.cp2 = last;
    nextSegment_.type = popped ? KLBezierCurveTo : KLBezierLineTo;
    commitDirectPath();
    // Must go before returning, or the overlay would keep drawing the press's temporary handle
    // line.
    manipulatingHandlesDrawHandler_ = nullptr;
    if (!answer) {
        extending_ = false;
        return false;
    }
    // Registered only after an accepted press; endCreatingShouldRemoveLastSegment commits or
    // removes the shape only when it finds it registered here.
    if (GVShapeLayer *owner = shapeLayer())
        owner->setCreatingPath(std::static_pointer_cast<GVBezierShape>(shared_from_this()));
    return true;
}

// ---- Following the pointer ----

void GVBezierShape::penMouseMoved(const ns::Event &event, GVLayerCanvasServices &canvas) {
    if (!extending_) return;
    QPointF q = canvas.canvasPointForEvent(event);
    // Shift is honoured if either the event or the canvas's current state reports it.
    const bool shift =
        (event.modifierFlags() | ns::Event::modifierFlagsForQt(canvas.currentEventModifierFlags())) &
        ns::Event::ShiftKeyMask;
    // The Shift constraint is measured from the last placed point, and pixel snapping comes after
    // it.
    if (bezierPath_ && bezierPath_->elementCount() > 0 && shift)
        q = GVSnapLine(bezierPath_->locationOfElementAtIndex(bezierPath_->elementCount() - 1), q);
    q = snapPointToPixel(q);
    const double zoom = zoomOf(layer());
    QRectF old = bezierPath_ ? bezierPath_->boundsWithControlPoints() : QRectF();
    // Measured before nextSegment_ changes, so the extension's old position is repainted together
    // with the new one.
    old = GVUnionRect(old, KLBezierPath::boundsForSegment(nextSegment_));
    if (drawClosePathMarker_) old = GVExpandRect(old, 7 / zoom);
    nextSegment_.endPoint = q;
    // The incoming control point sits on the end, so the new end has no handle yet; cp1 is left
    // alone because it holds the handle dragged out at the last anchor.
    nextSegment_.cp2 = q;
    drawClosePathMarker_ = false;
    // Near the first anchor the extension jumps exactly onto it, so a click there places an end
    // that coincides with the start.
    if (pointLooksToClosePath(q, canvas)) {
        const KLBezierSegment first = bezierPath_->segmentAtIndex(0);
        nextSegment_.endPoint = first.endPoint;
        nextSegment_.cp2 = first.endPoint;
        if (bezierPath_->elementCount() > 1) {
            const KLBezierSegment second = bezierPath_->segmentAtIndex(1);
            // Mirroring the first curve's outgoing handle makes the closing join smooth: with the
            // first anchor at (10, 10) and its cp1 at (14, 12), cp2 becomes (6, 8).
            if (second.type == KLBezierCurveTo)
                nextSegment_.cp2 = GVFlipPointAroundPoint(second.cp1, second.startPoint);
        }
        drawClosePathMarker_ = true;
    }
    QRectF area = GVUnionRect(old, KLBezierPath::boundsForSegment(nextSegment_));
    // Covers the stroke and a few view units, plus the close marker when shown; the shadow is
    // added on top of that.
    const double grow = strokeWidth() + 4 / zoom + (drawClosePathMarker_ ? 7 / zoom : 0);
    area = expandFrameWithShadow(GVExpandRect(area, grow));
    canvas.setSurfaceNeedsDisplayInCanvasRect(area);
    if (layer()) layer()->invalidateGraphicSurface(*this);
}

bool GVBezierShape::pointLooksToClosePath(QPointF point, const GVLayerCanvasServices &canvas) const {
    // A path with only its first point has nothing to close.
    if (!bezierPath_ || bezierPath_->elementCount() <= 1) return false;
    const double s = zoomOf(layer());
    // Both points are compared in view units, so the target keeps its size on screen at any zoom.
    const QPointF q = point * s;
    const QPointF first = bezierPath_->segmentAtIndex(0).endPoint * s;
    const double r = canvas.retinaScale();
    // Half the side of the square target: 6 at retina scale 1, and 2 * 2 + 4 + 2 = 10 at scale 2.
    double half = 2 * r + 4;
    if (r > 1) half += 2;
    return q.x() >= first.x() - half && q.x() < first.x() + half && q.y() >= first.y() - half &&
           q.y() < first.y() + half;
}

// ---- Clicks while extending ----

bool GVBezierShape::penMouseDown(const ns::Event &event, GVLayerCanvasServices &canvas) {
    return penMouseDown(canvas.canvasPointForEvent(event), event.modifierFlags(), canvas);
}

// The anchor goes where nextSegment_ already ends, as the last move left it, snapped or pulled
// onto the first anchor. The location itself serves only the closing test and as the drag's
// starting value. The rest of the press is tracked here, and a drag turns the new anchor into a
// smooth one.
bool GVBezierShape::penMouseDown(QPointF location, quint64 flags, GVLayerCanvasServices &canvas) {
    beginChangeTransaction();
    if (extending_) {
        setNextSegmentValues(nextSegment_.startPoint, nextSegment_.endPoint, nextSegment_.cp1,
                             nextSegment_.cp2);
        if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Path Extension"));
    }
    if (!directBezierPath_) directBezierPath_ = KLBezierPath::bezierPath();
    // Called before directBezierPath_ is edited, as in penKeyDown and when ending the path.
    ownTransactionPath();
    QPointF c = location;
    if (directBezierPath_->elementCount() == 0)
        directBezierPath_->moveToPoint(nextSegment_.endPoint);
    else if (nextSegment_.type == KLBezierCurveTo)
        directBezierPath_->curveToPoint(nextSegment_.endPoint, nextSegment_.cp1, nextSegment_.cp2);
    else
        directBezierPath_->lineToPoint(nextSegment_.endPoint);
    // Hides the extension from the overlay and drawingBounds until the press is over and the next
    // segment is known.
    nextSegment_.type = KLBezierNotFound;
    const double zoom = zoomOf(layer());

    if (pointLooksToClosePath(c, canvas)) {
        directBezierPath_->closePath();
        // Committed before ending, so endCreatingShouldRemoveLastSegment finds no open transaction
        // and leaves the closing segment alone.
        commitChangeTransaction();
        endCreatingShouldRemoveLastSegment(false);
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &point, 0);
        // Holding the button after the closing click goes straight on to dragging a control point
        // of the first anchor, with the finished shape selected.
        if (next && next->type() == ns::Event::LeftMouseDragged) {
            if (GVShapeLayer *owner = shapeLayer())
                owner->selectGraphic(std::static_pointer_cast<GVGraphic>(shared_from_this()));
            focusedElementIdx_ = 0;
            beginMovingControlPoint(12, 0, point, flags, canvas);
        }
        return true;
    }

    c = snapPointToPixel(c);
    KLBezierAnchorRef a = directBezierPath_->lastAnchor();
    const double grow = 9 / zoom * canvas.retinaScale();
    QRectF previous = GVExpandRect(directBezierPath_->boundsWithControlPoints(), grow);
    canvas.setSurfaceNeedsDisplayInCanvasRect(previous);
    int drags = 0;
    QPointF lastPoint = c;
    for (;;) {
        QPointF d;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &d, 4);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        ++drags;
        a = directBezierPath_->lastAnchor();
        if (!a) break;
        // The first drag turns a straight segment into a curve. Its cp1 is put on its start, so it
        // leaves the previous anchor without a handle there; its cp2 is set through the anchor
        // just below. The count check keeps the starting move from being converted.
        if (a->leftSegmentType() != KLBezierCurveTo && directBezierPath_->elementCount() >= 2) {
            KLBezierSegment *last = directBezierPath_->flastSegment();
            last->cp1 = last->startPoint;
            last->type = KLBezierCurveTo;
            // The segment was changed through a raw pointer, so cached measurements have to be
            // dropped by hand.
            directBezierPath_->clearCache();
        }
        // Fetched again because the segment type may just have changed under the earlier anchor.
        a = directBezierPath_->lastAnchor();
        // The incoming handle mirrors the pointer while the outgoing one follows it, which keeps
        // the anchor smooth: anchor (20, 20) dragged to (26, 23) puts the left handle at (14, 17).
        a->setLeftCP(GVFlipPointAroundPoint(d, a->location()));
        nextSegment_.cp1 = d;
        nextSegment_.startPoint = a->location();
        lastPoint = d;
        const QRectF area = GVExpandRect(directBezierPath_->boundsWithControlPoints(), grow);
        canvas.setSurfaceNeedsDisplayInCanvasRect(unitedWithPoint(GVUnionRect(previous, area), d));
        if (layer()) layer()->invalidateGraphic(*this);
        previous = area;
    }
    manipulatingHandlesDrawHandler_ = nullptr;
    const QPointF end = directBezierPath_->lastSegment().endPoint;
    nextSegment_.startPoint = end;
    nextSegment_.endPoint = lastPoint;
    // Without a drag the handle collapses onto the anchor and the next segment is a line; with one
    // it keeps the last dragged position and the next segment is a curve.
    nextSegment_.cp1 = drags > 0 ? lastPoint : end;
    nextSegment_.cp2 = lastPoint;
    nextSegment_.type = drags > 0 ? KLBezierCurveTo : KLBezierLineTo;
    canvas.setSurfaceNeedsDisplayInCanvasRect(
        GVExpandRect(directBezierPath_->boundsWithControlPoints(), grow));
    commitChangeTransaction();
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Path Extension"));
    canvas.updateCursors();
    return true;
}

// ---- Keys ----

bool GVBezierShape::penKeyDown(const ns::Event &event, GVLayerCanvasServices &canvas) {
    const QString characters = event.charactersIgnoringModifiers().toLower();
    // A key without characters gives a null character, so only the key code can match it below.
    const QChar ch = characters.isEmpty() ? QChar() : characters.at(0);
    const quint16 code = event.keyCode();
    bool used = false;
    // Runs for every key, used or not, and reads the path when called, so the area redrawn is that
    // of the path after the change.
    auto finish = [&] {
        const KLBezierPathRef path = klPathNoCopy();
        if (layer()) layer()->invalidateGraphic(*this);
        canvas.setSurfaceNeedsDisplayInCanvasRect(path ? GVExpandRect(path->boundsWithControlPoints(), 9)
                                                       : QRectF());
    };
    // Return or the keypad's Enter, by character or key code, closes the path and then ends the
    // pen.
    if (ch == QChar(3) || ch == QChar(13) || code == 36 || code == 76) {
        closePath();
        endCreatingShouldRemoveLastSegment(true);
        used = true;
    } else if (ch == QChar(27) || code == 53) {
        // Escape ends the pen and leaves the path open.
        endCreatingShouldRemoveLastSegment(true);
        used = true;
    } else if (extending_ && bezierPath_ && bezierPath_->elementCount() > 0) {
        const QPointF d = arrowKeyDistance(event);
        if (!d.isNull()) {
            beginChangeTransaction();
            ownTransactionPath();
            // The last anchor and the start of the extension move by the same amount and stay
            // joined, while the extension's far end stays at the pointer: Shift with right takes
            // both from (20, 20) to (30, 20).
            if (KLBezierAnchorRef a = directBezierPath_->lastAnchor()) a->translateBy(d);
            directBezierPath_->clearCache();
            nextSegment_.startPoint += d;
            nextSegment_.cp1 += d;
            commitChangeTransaction();
            used = true;
        }
    }
    finish();
    return used;
}

// ---- Ending and resuming ----

void GVBezierShape::endCreatingShouldRemoveLastSegment(bool removeLastSegment) {
    GVShapeLayer *owner = shapeLayer();
    if (owner)
        if (GVLayerCanvasServices *canvas = owner->canvasServices())
            if (auto snap = canvas->snapShape()) canvas->cleanupInCanvas(*snap);
    // Taken while extending_ is still set, because drawingBounds includes the extension only then,
    // and the extension has to be erased too.
    const QRectF area = drawingBounds();
    // The path is committed or removed only if the layer is extending this very shape; otherwise
    // only the pen state below is reset.
    if (owner && owner->creatingPath().get() == this) {
        const auto self = std::static_pointer_cast<GVBezierShape>(shared_from_this());
        if (!bezierPath_ || bezierPath_->elementCount() < 2) {
            // Only the first point: a zero-size graphic is never kept.
            owner->setCreatingPath(nullptr);
            extending_ = false;
            owner->removeGraphic(self);
        } else {
            owner->invalidateGraphic(*this);
            owner->setCreatingPath(nullptr);
            // The last segment can be removed only inside a transaction still open at this point.
            // An open transaction is committed either way.
            if (removeLastSegment && directBezierPath_ && inChangeTransaction_) {
                ownTransactionPath();
                directBezierPath_->removeLastSegment();
                commitChangeTransaction();
            } else if (inChangeTransaction_) {
                commitChangeTransaction();
            }
        }
    }
    focusedElementIdx_ = GVBezierNoAnchor;
    // The working path is dropped only when no transaction still depends on it.
    if (!inChangeTransaction_) directBezierPath_.reset();
    extending_ = false;
    drawClosePathMarker_ = false;
    if (owner) {
        owner->invalidateGraphic(*this);
        if (GVLayerCanvasServices *canvas = owner->canvasServices()) {
            canvas->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(area, 9));
            canvas->updateCursors();
        }
    }
}

bool GVBezierShape::beginEditingWithEvent(const ns::Event &event, GVLayerCanvasServices *canvas) {
    // A closed path has no free end to continue from, so the request is declined.
    if (isClosed()) return false;
    beginExtendingWithEvent(&event, canvas);
    return true;
}

void GVBezierShape::beginExtendingWithEvent(const ns::Event *event, GVLayerCanvasServices *canvas) {
    // Without an event and canvas the extension starts out with zero length at the path's end;
    // with an empty path as well, the location stays at (0, 0).
    QPointF location;
    if (event && canvas)
        location = canvas->canvasPointForEvent(*event);
    else if (bezierPath_ && bezierPath_->elementCount() > 0)
        location = bezierPath_->lastSegment().endPoint;
    beginExtendingFromPoint(location, canvas);
}

void GVBezierShape::beginExtendingFromPoint(QPointF location, GVLayerCanvasServices *canvas) {
    GVShapeLayer *owner = shapeLayer();
    // Does nothing outside a shape layer, for a closed path, or when this shape is already being
    // extended, so a repeated call does not reset the extension.
    if (!owner || owner->creatingPath().get() == this || isClosed()) return;
    if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get()))
        palette->setSelectedToolTag(kPenTool);
    owner->setCreatingPath(std::static_pointer_cast<GVBezierShape>(shared_from_this()));
    const KLBezierSegment last =
        bezierPath_ && bezierPath_->elementCount() > 0 ? bezierPath_->lastSegment() : KLBezierSegment{};
    nextSegment_.type = bezierPath_ && bezierPath_->elementCount() > 0 ? last.type : KLBezierMoveTo;
    // A path that is empty or ends in a bare move has no segment kind to carry on, so the
    // extension becomes a line.
    if (nextSegment_.type == KLBezierMoveTo) nextSegment_.type = KLBezierLineTo;
    nextSegment_.startPoint = nextSegment_.cp1 = last.endPoint;
    nextSegment_.endPoint = nextSegment_.cp2 = location;
    // Continues the last curve smoothly: with its end at (50, 50) and cp2 at (40, 45), the new cp1
    // is (60, 55).
    if (last.type == KLBezierCurveTo) nextSegment_.cp1 = GVFlipPointAroundPoint(last.cp2, last.endPoint);
    // Set before the redraw below, so that drawingBounds takes in the new extension.
    extending_ = true;
    didChange();
    if (canvas) {
        canvas->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(drawingBounds(), 9));
        canvas->updateCursors();
    }
}
