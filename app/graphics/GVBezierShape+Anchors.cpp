// The anchors of a bezier shape on the canvas: the anchor selection with its undo, the provisional
// selection of a rubber band, moving selected anchors, dragging handles (a smooth pair turns
// together), converting, duplicating, deleting anchors and segments, aligning to pixels, stepping the
// selection, and the regions through which presses on anchors and handles reach all this.
//
// An anchor index counts anchors, not path elements: a closed run's element that returns to its
// first point is no anchor, so after a closed run the two numberings differ. Every place that needs
// an element maps the anchor with segmentIndexForAnchorAtIndex, and "every anchor" means anchorCount.

#include "graphics/GVBezierShape.h"

#include "bezier/KLBezierAnchor.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/NSCursorAdditions.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace {

// Tags as selectedToolTag reports them. With these three, and no other,
// canMoveAnchorsWithCurrentTool answers yes, so handleRegions offers anchors and the knobs of the
// box are withheld.
constexpr int kPenTool = 31;
constexpr int kAnchorSelectTool = 34;
constexpr int kResetControlPointsTool = 35;
// Flag changes belong in the mask because the handle drag takes Shift and Control from them; its
// drag events deliver just the new position.
constexpr quint64 kDragUpOrFlags = ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                                   ns::Event::maskForType(ns::Event::LeftMouseUp) |
                                   ns::Event::maskForType(ns::Event::FlagsChanged);
// The modifiers that choose an action. Masking with them first drops other bits, so that a test
// such as "held == OptionKeyMask" means Option and none of the other three.
constexpr quint64 kModifiers = ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask |
                               ns::Event::OptionKeyMask | ns::Event::CommandKeyMask;

// Nearest whole pixel, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. Used for moved
// and aligned anchors, while dragged handles use floorPoint.
QPointF roundPoint(QPointF p) {
    return QPointF(std::round(p.x()), std::round(p.y()));
}

// Floors towards negative infinity, so -0.2 becomes -1. A pointer anywhere inside a pixel thus
// gives that pixel's top left corner, on both sides of zero.
QPointF floorPoint(QPointF p) {
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

// The result is in canvas units, hence the division by the zoom: at retina scale 1 and zoom 2 the
// half side is 3.5, a square of 7 units that still covers 14 on screen. The zoom must be above
// zero; handleRegions substitutes 1 otherwise.
QRectF handleRect(QPointF p, const GVLayerCanvasServices &canvas, double zoom) {
    // 14 × 14 view units around the point.
    const double half = 7 * canvas.retinaScale() / zoom;
    return QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half);
}

// The path drawn the other way: the runs in reverse order, each from its last point to its first, so
// that the first anchor becomes the last. A closed run stays closed.
KLBezierPathRef reversedPath(const KLBezierPath &path) {
    std::vector<std::vector<KLBezierSegment>> runs;
    for (uint64_t i = 0; i < path.elementCount(); ++i) {
        const KLBezierSegment s = path.segmentAtIndex(i);
        if (s.type == KLBezierMoveTo || runs.empty()) runs.emplace_back();
        runs.back().push_back(s);
    }
    KLBezierPathRef result = KLBezierPath::bezierPath();
    result->setLineWidth(path.lineWidth());
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        // Holds just the lines and curves. The move is replaced by the new start and the close
        // becomes a flag, since neither can be replayed backwards as it stands.
        std::vector<KLBezierSegment> drawing;
        bool closed = false;
        for (const KLBezierSegment &s : *run) {
            if (s.type == KLBezierClose)
                closed = true;
            else if (s.type == KLBezierLineTo || s.type == KLBezierCurveTo)
                drawing.push_back(s);
        }
        if (run->empty()) continue;
        // The new run starts where the old one ended. A run that draws nothing has just its move,
        // so its own point is kept.
        const QPointF start = drawing.empty() ? run->front().endPoint : drawing.back().endPoint;
        result->moveToPoint(start);
        // Each segment is drawn from its end back to its start, so a curve's two control points
        // change places. Move A, line B, curve C (cp1, cp2) becomes move C, curve B (cp2, cp1),
        // line A.
        for (auto s = drawing.rbegin(); s != drawing.rend(); ++s) {
            if (s->type == KLBezierCurveTo)
                result->curveToPoint(s->startPoint, s->cp2, s->cp1);
            else
                result->lineToPoint(s->startPoint);
        }
        if (closed) result->closePath();
    }
    return result;
}

} // namespace

// The knobs of the box and the anchors exclude each other, so a press near a corner can't be meant
// for both.
bool GVBezierShape::offersBoxKnobs() const {
    return !canMoveAnchorsWithCurrentTool();
}

// Without a layer or a canvas the tag is -1, which matches no tool, and the answer is no.
bool GVBezierShape::canMoveAnchorsWithCurrentTool() const {
    const GVLayerCanvasServices *canvas = layer() ? layer()->canvasServices() : nullptr;
    const int tool = canvas ? canvas->selectedToolTag() : -1;
    return tool == kPenTool || tool == kAnchorSelectTool || tool == kResetControlPointsTool;
}

// ---- Selection ----

void GVBezierShape::selectAllAnchors() {
    const uint64_t count = countOfAnchors();
    for (uint64_t i = 0; i < count; ++i)
        selectAnchorAtIndex(int64_t(i));
}

// While a rubber band is active its anchors count as selected too, so they can be shown as such
// before the selection itself changes. Code that must know the lasting selection asks
// anchorAtIndexIsSelected instead.
bool GVBezierShape::anchorIsSelectedAtIndex(int64_t index) const {
    if (provisionalActive_ &&
        std::find(provisionalSelectedAnchors_.begin(), provisionalSelectedAnchors_.end(), index) !=
            provisionalSelectedAnchors_.end())
        return true;
    return anchorAtIndexIsSelected(index);
}

// Compares sizes alone, which relies on selectedAnchors_ holding each index once and no index
// outside the path. The test for empty makes a path without anchors answer no.
bool GVBezierShape::allAnchorsAreSelected() const {
    return bezierPath_ && !selectedAnchors_.empty() && selectedAnchors_.size() == bezierPath_->anchorCount();
}

// Adds to the selection without clearing it. The left and top edges belong to the rectangle, the
// right and bottom ones don't: in (0, 0, 10, 10) an anchor at (0, 0) is taken and one at (0, 10)
// is not. A rectangle without width or height takes nothing.
void GVBezierShape::selectAnchorsInRect(const QRectF &rect) {
    const KLBezierPathRef path = klPathNoCopy();
    if (!path) return;
    const uint64_t count = path->anchorCount();
    for (uint64_t i = 0; i < count; ++i) {
        const QPointF p = path->locationForAnchorAtIndex(i);
        if (p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom())
            selectAnchorAtIndex(int64_t(i));
    }
}

// The list is rebuilt on each call, so anchors the band has moved off drop out again.
// selectedAnchors_ stays untouched until commitProvisionalSelectAnchors, and there is no undo to
// register on the way. The edges count as in selectAnchorsInRect.
void GVBezierShape::provisionalSelectAnchorsInRect(const QRectF &rect) {
    provisionalSelectedAnchors_.clear();
    provisionalActive_ = true;
    const KLBezierPathRef path = klPathNoCopy();
    if (path) {
        const uint64_t count = path->anchorCount();
        for (uint64_t i = 0; i < count; ++i) {
            const QPointF p = path->locationForAnchorAtIndex(i);
            if (p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom())
                provisionalSelectedAnchors_.push_back(int64_t(i));
        }
    }
    if (layer()) layer()->invalidateGraphicSurface(*this);
}

// The provisional state is cleared before the first anchor is selected, so selectAnchorAtIndex
// runs with the band already over; the indexes therefore have to be copied first. With an empty
// list this simply ends the band.
void GVBezierShape::commitProvisionalSelectAnchors() {
    const std::vector<int64_t> provisional = provisionalSelectedAnchors_;
    provisionalSelectedAnchors_.clear();
    provisionalActive_ = false;
    for (int64_t index : provisional)
        selectAnchorAtIndex(index);
}

// Steps from the anchor selected last, not from the highest index. With nothing selected it starts
// at anchor 0, whatever the step.
void GVBezierShape::selectAnchorInDirection(int step, bool extend) {
    if (selectedAnchors_.empty()) {
        selectAnchorAtIndex(0);
        return;
    }
    // Read before the clearing below, which empties the list it comes from.
    const int64_t last = selectedAnchors_.back();
    if (!extend) clearSelectedAnchors();
    // Unsigned on purpose of the one range test that follows: with 5 anchors, 4 + 1 gives 5, and 0
    // - 1 wraps to a huge number. Both fail the test and land on anchor 0.
    uint64_t candidate = uint64_t(last + step);
    if (candidate >= countOfAnchors()) candidate = 0;
    selectAnchorAtIndex(int64_t(candidate));
}

// ---- Moving ----

void GVBezierShape::moveSelectedAnchorsInPath(KLBezierPath &path, QPointF delta, bool snap) const {
    // The positions come from the committed path and just the results go into the given one, so
    // the delta counts from the committed state however often this is called. The given path must
    // number its anchors like bezierPath_, which is why the callers pass a copy of it.
    for (int64_t index : selectedAnchors_) {
        if (index < 0 || uint64_t(index) >= bezierPath_->anchorCount()) continue;
        QPointF to = bezierPath_->locationForAnchorAtIndex(uint64_t(index)) + delta;
        // Snapping rounds the destination, not the delta: 10.4 moved by 1 lands on 11, and anchors
        // with different fractions may therefore travel different distances.
        if (snap) to = roundPoint(to);
        path.moveAnchorAtIndex(index, to, true);
    }
    path.clearCache();
}

// A relative move: every call starts from the result of the one before and registers its own undo,
// so calls with 3 and then 5 move the anchors by 8. absoluteMoveSelectedAnchorsBy is the one for a
// drag that reports its total distance.
void GVBezierShape::moveSelectedAnchorsBy(QPointF delta, quint64 modifierFlags) {
    if (!bezierPath_ || selectedAnchors_.empty()) return;
    // Snapping needs Shift, Control and Option together; two of them are not enough. Command makes
    // no difference.
    const bool snap =
        (modifierFlags & (ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask | ns::Event::OptionKeyMask)) ==
        (ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask | ns::Event::OptionKeyMask);
    didChange();
    // The committed path changes: its old state is the inverse (snapping makes the move lossy).
    const KLBezierPathRef old = bezierPath_->copy();
    registerUndo([old](GVGraphic &g) { static_cast<GVBezierShape &>(g).setKLPath(old); });
    // The move is made on a copy that then replaces the path, so whoever still holds the old path
    // object keeps the unmoved anchors.
    KLBezierPathRef moved = bezierPath_->copy();
    moveSelectedAnchorsInPath(*moved, delta, snap);
    bezierPath_ = moved;
    bezierPath_->setLineWidth(storedStrokeWidth());
    // The call names the base class so that no override in this class runs: the path has already
    // moved and the box just has to follow it. Within a transaction the box is left alone.
    if (!inChangeTransaction_) GVGraphic::setBounds(bezierPath_->bounds());
    didChange();
}

// The delta is the whole distance since the transaction began. Calls with 3 and then 5 leave the
// anchors 5 away, because the working path is made anew each time; the rounding of a snapped move
// can't add up either.
void GVBezierShape::absoluteMoveSelectedAnchorsBy(QPointF delta, quint64 modifierFlags) {
    if (!bezierPath_ || selectedAnchors_.empty()) return;
    const bool snap =
        (modifierFlags & (ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask | ns::Event::OptionKeyMask)) ==
        (ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask | ns::Event::OptionKeyMask);
    // Outside a transaction there is no start to measure from: the move is a relative one.
    if (!inChangeTransaction_) {
        moveSelectedAnchorsBy(delta, modifierFlags);
        return;
    }
    didChange();
    // Starts over from the committed path, so any other edit made to the working path earlier in
    // this transaction is dropped.
    directBezierPath_ = bezierPath_->copy();
    directBezierPath_->setLineWidth(strokeWidth());
    moveSelectedAnchorsInPath(*directBezierPath_, delta, snap);
    didChange();
}

// Moves one anchor regardless of the selection. The changed copy goes through setKLPath, so the
// committed path is replaced as a whole and not edited in place.
void GVBezierShape::movePointAtIndex(int64_t index, QPointF point) {
    if (!bezierPath_) return;
    KLBezierPathRef copy = bezierPath_->copy();
    copy->moveAnchorAtIndex(index, point, true);
    copy->clearCache();
    setKLPath(copy);
}

// ---- Handles ----

QString GVBezierShape::locationBubbleText(const GVLayerCanvasServices &canvas, QPointF point) {
    // The vertical value is converted to the user's coordinates before it is rounded, so the
    // rounding applies to the number that is shown.
    return canvas.formatedStringForPixelsToUnit(std::lround(point.x())) + QStringLiteral(", ") +
           canvas.formatedStringForPixelsToUnit(
               std::lround(canvas.convertYOffsetToUserCoordinates(point.y())));
}

// Decides whether the opposite handle turns along: for the extension handle it does, for an anchor
// just when its handles are mirrored already. Option at the press separates the pair for this
// drag. The opposite handle keeps its own length, since the last argument is false.
void GVBezierShape::beginMovingControlPoint(int code, int64_t anchorIndex, QPointF start, quint64 flags,
                                            GVLayerCanvasServices &canvas) {
    bool mirror = anchorIndex == GVBezierExtensionHandle ||
                  (bezierPath_ && anchorIndex >= 0 && uint64_t(anchorIndex) < bezierPath_->anchorCount() &&
                   bezierPath_->controlsForAnchorAtIndexAreMirrored(uint64_t(anchorIndex)));
    if (flags & ns::Event::OptionKeyMask) mirror = false;
    beginMovingControlPoint(code, anchorIndex, start, flags, canvas, mirror, false);
}

// Runs its own event loop until the mouse-up, or until no further event comes, and commits in
// either case. Code 11 is the left handle and any other code the right one. The press point goes
// unused: the handle is put at the pointer itself, not shifted by the distance from the press. For
// an anchor mirrorLengths has an effect just together with mirrorAngles.
void GVBezierShape::beginMovingControlPoint(int code, int64_t anchorIndex, QPointF, quint64 flags,
                                            GVLayerCanvasServices &canvas, bool mirrorAngles,
                                            bool mirrorLengths) {
    beginChangeTransaction();
    hideLastExtendingSegment_ = true;
    canvas.setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(drawingBounds(), 5));
    const bool snapPref = snapToPixels();
    bool snapping = snapPref;
    // Without a committed path an empty one stands in. The extension handle can still be dragged
    // then, because it edits nextSegment_ and not an element of the path.
    if (!directBezierPath_)
        directBezierPath_ = bezierPath_ ? bezierPath_->copy() : KLBezierPath::bezierPath();
    ownTransactionPath();
    // Bound after ownTransactionPath, since a reference taken earlier would stay with the old
    // object if directBezierPath_ were replaced.
    KLBezierPath &path = *directBezierPath_;
    const bool extensionHandle = anchorIndex == GVBezierExtensionHandle;
    const bool anchorValid =
        !extensionHandle && anchorIndex >= 0 && uint64_t(anchorIndex) < path.anchorCount();
    bool shift = flags & ns::Event::ShiftKeyMask;
    bool moved = false;
    for (;;) {
        QPointF p;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragUpOrFlags, &p, 4);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        const quint64 held = next->modifierFlags();
        if (next->type() == ns::Event::FlagsChanged) {
            shift = held & ns::Event::ShiftKeyMask;
            // Control inverts the preference while it is held: with snapping on it drags freely,
            // with snapping off it snaps.
            snapping = (held & ns::Event::ControlKeyMask) ? !snapPref : snapPref;
            continue;
        }
        // Flooring comes before the Shift line, so the point stays exactly on that line even if
        // this leaves it between pixels.
        if (snapping) p = floorPoint(p);
        if (extensionHandle) {
            if (shift) p = GVSnapLine(nextSegment_.startPoint, p);
            // The extension handle leaves the last anchor for a segment that is not placed yet.
            // Its partner is cp2 of the last placed segment, which arrives at the same anchor and
            // must turn with it for the join to stay smooth. If that segment is not a curve there
            // is no partner.
            nextSegment_.cp1 = p;
            if (path.elementCount() > 0) {
                KLBezierSegment *last = path.flastSegment();
                if (last && last->type == KLBezierCurveTo) {
                    if (mirrorLengths)
                        last->cp2 = GVFlipPointAroundPoint(p, last->endPoint);
                    else if (mirrorAngles) {
                        // Keeps the partner's length and changes just its direction to the
                        // opposite one. With the anchor at (0, 0), a partner 5 long and the
                        // pointer at (10, 0), the point (5, 0) is turned by 180 degrees to (-5,
                        // 0).
                        const double length = GVDistanceBetweenPoints(last->endPoint, last->cp2);
                        const double angle = GVAngleBetweenPoints(nextSegment_.startPoint, p) + 180.0;
                        last->cp2 = GVRotatePointAroundCenterPointWithAngle(
                            last->endPoint + QPointF(length, 0), last->endPoint, angle);
                    }
                }
            }
        } else if (anchorValid) {
            KLBezierAnchorRef anchor = path.anchorAtIndex(uint64_t(anchorIndex));
            if (!anchor) break;
            if (shift) p = GVSnapLine(anchor->location(), p);
            if (code == 11) {
                anchor->setLeftCP(p);
                // The partner is worked out from the anchor as it stands, so the dragged handle
                // has to be set first; in the other order it would mirror the previous position.
                if (mirrorAngles)
                    anchor->setRightCP(mirrorLengths ? KLBezierPath::mirroredControlPoint(12, *anchor)
                                                     : KLBezierPath::mirroredControlPointAngle(12, *anchor));
            } else {
                anchor->setRightCP(p);
                if (mirrorAngles)
                    anchor->setLeftCP(mirrorLengths ? GVFlipPointAroundPoint(p, anchor->location())
                                                    : KLBezierPath::mirroredControlPointAngle(11, *anchor));
            }
        }
        // Invalidated on both sides of clearCache: the first call can still go by what was cached
        // before this step, the second goes by the moved handle.
        if (layer()) layer()->invalidateGraphic(*this);
        path.clearCache();
        if (layer()) layer()->invalidateGraphic(*this);
        canvas.setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(drawingBounds(), 9));
        canvas.bubbleWindowWithTextOverCursor(locationBubbleText(canvas, p));
        moved = true;
    }
    canvas.hideBubbleWindow();
    hideLastExtendingSegment_ = false;
    didChange();
    commitChangeTransaction();
    // A press without a drag leaves the undo name alone. beginConvertingAnchorAtIndex depends on
    // both cases.
    if (moved)
        if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Move Handle"));
    canvas.setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(drawingBounds(), 9));
    canvas.updateCursors();
}

// Collapses both handles onto the anchor, commits that, and then drags a new pair out of it with
// equal lengths and opposite directions. A plain click therefore leaves a corner and a drag a
// smooth anchor. Without a canvas it stops at the corner, with no drag, selection or undo name.
void GVBezierShape::beginConvertingAnchorAtIndex(int64_t index, QPointF start, quint64 flags,
                                                 GVLayerCanvasServices *canvas) {
    if (!bezierPath_ || index < 0 || uint64_t(index) >= bezierPath_->anchorCount()) return;
    // Taken before the handles collapse, because the old curve may reach outside the new bounds
    // and its area has to be redrawn as well.
    const QRectF before = drawingBounds();
    beginChangeTransaction();
    ownTransactionPath();
    directBezierPath_->convertAnchorAtIndexToCurve(uint64_t(index));
    bool hasRight = false;
    if (KLBezierAnchorRef anchor = directBezierPath_->anchorAtIndex(uint64_t(index))) {
        anchor->setLeftCP(anchor->location());
        anchor->setRightCP(anchor->location());
        hasRight = anchor->hasRightSegment() && anchor->rightSegmentType() != KLBezierMoveTo &&
                   anchor->rightSegmentType() != KLBezierNotFound;
    }
    directBezierPath_->clearCache();
    commitChangeTransaction();
    if (!canvas) return;
    canvas->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(GVUnionRect(before, drawingBounds()), 5));
    if (layer()) layer()->invalidateGraphic(*this);
    focusedElementIdx_ = index;
    selectAnchorAtIndex(index);
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Convert Anchor"));
    // The right handle is the one pulled out if a segment follows the anchor. At the end of an
    // open run there is none, so the left one is used and the pointer drags a handle that exists.
    beginMovingControlPoint(hasRight ? 12 : 11, index, start, flags, *canvas, true, true);
    // Named a second time because a drag has just set "Move Handle"; the name given before the
    // drag serves the click that moves nothing.
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Convert Anchor"));
}

// The copy gets the next index, and it is the copy that is selected and dragged while the original
// stays in place.
void GVBezierShape::copyAndBeginMovingAnchorAtIndex(int64_t index, QPointF start, quint64 flags,
                                                    GVLayerCanvasServices &canvas) {
    GVShapeLayer *owner = shapeLayer();
    beginChangeTransaction();
    ownTransactionPath();
    directBezierPath_->duplicateAnchorAtIndex(uint64_t(index));
    // Committed before the drag, since moving reads the anchors from the committed path, where the
    // copy must already exist.
    commitChangeTransaction();
    if (owner)
        for (const auto &shape : owner->selectedBezierShapes())
            shape->clearSelectedAnchors();
    selectAnchorAtIndex(index + 1);
    if (owner)
        owner->beginMovingSelectedAnchors(
            start, flags, index + 1, std::static_pointer_cast<GVBezierShape>(shared_from_this()), canvas);
}

// An unselected anchor replaces the selection of all selected shapes, or joins it with Shift. A
// selected one pressed with Shift is deselected and nothing is dragged; without Shift the
// selection stays, so all its anchors move together.
void GVBezierShape::selectAndBeginMovingAnchorAtIndex(int64_t index, QPointF start, quint64 flags,
                                                      GVLayerCanvasServices &canvas) {
    GVShapeLayer *owner = shapeLayer();
    const bool shift = flags & ns::Event::ShiftKeyMask;
    if (!anchorAtIndexIsSelected(index)) {
        if (!shift && owner)
            for (const auto &shape : owner->selectedBezierShapes())
                shape->clearSelectedAnchors();
        selectAnchorAtIndex(index);
    } else if (shift) {
        deselectAnchorAtIndex(index);
        return;
    }
    if (owner)
        owner->beginMovingSelectedAnchors(
            start, flags, index, std::static_pointer_cast<GVBezierShape>(shared_from_this()), canvas);
}

// ---- Deleting and inserting ----

bool GVBezierShape::removeAnchorAtIndex(int64_t index) {
    // Needs an open transaction with a working path and answers no without one. Yes means too
    // little is left to keep: if the shape is in a layer, the transaction is then already
    // committed and the shape removed, so callers commit for themselves just after a no.
    if (!directBezierPath_ || index < 0) return false;
    ownTransactionPath();
    directBezierPath_->removeAnchorAtIndex(uint64_t(index));
    // Decided on the path as it is after the removal: a lone point, or a lone point closed on itself,
    // is nothing to keep.
    const uint64_t count = directBezierPath_->elementCount();
    const bool empty = count < 2 || (count == 2 && directBezierPath_->lastSegment().type == KLBezierClose);
    if (!empty) return false;
    if (GVShapeLayer *owner = shapeLayer()) {
        commitChangeTransaction();
        owner->removeGraphic(std::static_pointer_cast<GVGraphic>(shared_from_this()));
    }
    return true;
}

void GVBezierShape::deleteSelectedAnchors() {
    if (selectedAnchors_.empty() || !bezierPath_) return;
    beginChangeTransaction();
    // A copy, because deselecting in the loop changes selectedAnchors_.
    std::vector<int64_t> order = selectedAnchors_;
    // Highest index first, so that a removal doesn't renumber the anchors still waiting: of 1 and
    // 3, removing 1 first would turn 3 into 2.
    std::sort(order.begin(), order.end(), std::greater<>());
    const QRectF before = bezierPath_->boundsWithStroke();
    for (int64_t index : order) {
        deselectAnchorAtIndex(index);
        if (!inChangeTransaction_) return; // the shape went with its last anchor
        if (removeAnchorAtIndex(index)) {
            if (GVShapeLayer *owner = shapeLayer()) owner->setCanvasNeedsDisplayInRect(before);
            return;
        }
    }
    ownTransactionPath();
    directBezierPath_->cleanup();
    // Counted again after cleanup, as the tests in removeAnchorAtIndex saw the path before it.
    const uint64_t count = directBezierPath_->elementCount();
    const bool empty = count < 2 || (count == 2 && directBezierPath_->lastSegment().type == KLBezierClose);
    commitChangeTransaction();
    GVShapeLayer *owner = shapeLayer();
    if (empty && owner) owner->removeGraphic(std::static_pointer_cast<GVGraphic>(shared_from_this()));
    if (owner) {
        owner->setCanvasNeedsDisplayInRect(before);
        if (GVLayerCanvasServices *canvas = owner->canvasServices()) canvas->updateCursors();
    }
}

// A selected anchor stands for the segment that leads to it. Anchor 0 begins the path and has no
// such segment, so it is passed over.
void GVBezierShape::deleteSelectedSegments() {
    if (selectedAnchors_.empty() || !bezierPath_) return;
    std::vector<uint64_t> segments;
    for (int64_t index : selectedAnchors_)
        if (index > 0 && uint64_t(index) < bezierPath_->anchorCount())
            segments.push_back(bezierPath_->segmentIndexForAnchorAtIndex(uint64_t(index)));
    // Leaves before the transaction opens, so a selection of just anchor 0 changes nothing.
    if (segments.empty()) return;
    // From the back, so that deleting a segment leaves the indexes of the earlier ones valid.
    std::sort(segments.begin(), segments.end(), std::greater<>());
    beginChangeTransaction();
    ownTransactionPath();
    for (uint64_t segment : segments) {
        if (layer()) layer()->invalidateGraphic(*this);
        directBezierPath_->deleteAndUnlinkSegmentAtIndex(segment);
    }
    directBezierPath_->clearCache();
    commitChangeTransaction();
    if (layer()) layer()->invalidateGraphic(*this);
}

// k counts path elements, not anchors. The path is built anew without that element and its
// neighbours are joined. Focus and selection go first, since their indexes would no longer fit the
// shorter path.
void GVBezierShape::deleteControlPointForPartcode(uint64_t k) {
    focusedElementIdx_ = GVBezierNoAnchor;
    clearSelectedAnchors();
    if (!bezierPath_) return;
    const uint64_t count = bezierPath_->elementCount();
    cg::Path rebuilt;
    rebuilt.setLineWidth(bezierPath_->lineWidth());
    QPointF removedFirst;
    bool copiedClose = false;
    QPointF oldFirst = count > 0 ? bezierPath_->segmentAtIndex(0).endPoint : QPointF();
    for (uint64_t i = 0; i < count; ++i) {
        const KLBezierSegment s = bezierPath_->segmentAtIndex(i);
        if (i == k) {
            // The next curve takes this over as its first control point. With A, curve B (b1, b2),
            // curve C (c1, c2), removing B leaves one curve from A to C with b1 and c2, so both
            // outer handles survive. For a removed line its end point serves instead.
            removedFirst = s.type == KLBezierCurveTo ? s.cp1 : s.endPoint;
            continue;
        }
        // With the first element gone the second can't draw from anywhere, so its end point
        // becomes the new start.
        if (k == 0 && i == 1) {
            rebuilt.moveTo(s.endPoint);
            continue;
        }
        switch (s.type) {
        case KLBezierMoveTo:
            rebuilt.moveTo(s.endPoint);
            break;
        case KLBezierLineTo:
            rebuilt.lineTo(s.endPoint);
            break;
        case KLBezierCurveTo:
            rebuilt.curveTo(i == k + 1 && k > 0 ? removedFirst : s.cp1, s.cp2, s.endPoint);
            break;
        case KLBezierClose:
            rebuilt.closePath();
            copiedClose = true;
            break;
        default:
            break;
        }
    }
    didChange();
    KLBezierPathRef path = KLBezierPath::KLBezierPathWithPath(rebuilt);
    // A closed run may have a last segment that returned to the removed first point; its end has
    // to follow to the new one. Move A, line B, line C, line A, close becomes move B, line C, line
    // A, close, and the line to A is redirected to B. If the last line ends elsewhere, as in A, B,
    // C, close, the close itself draws the edge and nothing is changed.
    if (k == 0 && copiedClose && count >= 3 && path && path->elementCount() >= 3) {
        const QPointF newFirst = path->segmentAtIndex(0).endPoint;
        KLBezierSegment s = path->segmentAtIndex(path->elementCount() - 3 + 1);
        if (s.type == KLBezierCurveTo ||
            (s.type == KLBezierLineTo && GVDistance2D(s.endPoint, oldFirst) < 1e-3)) {
            s.endPoint = newFirst;
            path->setSegment(s, path->elementCount() - 2);
        }
    }
    // A single remaining element is not stored; the shape keeps its path, though the selection is
    // already cleared.
    if (path && path->elementCount() > 1) setKLPath(path);
    if (layer())
        if (GVLayerCanvasServices *canvas = layer()->canvasServices()) canvas->updateCursors();
}

// Answers the new anchor's index, or -1 without a working path. An inserted anchor comes after an
// existing one, so its index is at least 1; other answers select nothing. The selection follows
// the commit, when the committed path has the new anchor.
int64_t GVBezierShape::insertAnchorAtPoint(QPointF point, int64_t segmentIndex, double tolerance) {
    beginChangeTransaction();
    ownTransactionPath();
    const int64_t index =
        directBezierPath_ ? directBezierPath_->insertAnchorAtPoint(point, segmentIndex, tolerance) : -1;
    commitChangeTransaction();
    if (index >= 1) selectAnchorAtIndex(index);
    return index;
}

// ---- Pixel alignment of the selection ----

void GVBezierShape::alignSelectedAnchors(bool half) {
    if (selectedAnchors_.empty() || !bezierPath_) return;
    beginChangeTransaction();
    ownTransactionPath();
    KLBezierPath &path = *directBezierPath_;
    auto align = [half](QPointF p) { return half ? GVNearByHalfIntPoint(p) : roundPoint(p); };
    for (int64_t index : selectedAnchors_) {
        if (index < 0 || uint64_t(index) >= path.anchorCount()) continue;
        KLBezierAnchorRef anchor = path.anchorAtIndex(uint64_t(index));
        // Read before the anchor moves, so each handle is aligned from its own place whatever
        // setLocation does to it. An anchor at 10.4 with a handle at 14.6 goes to 10 and 15; a
        // handle shifted along first would be at 14.2 and end at 14.
        const QPointF left = anchor->leftCP(), right = anchor->rightCP();
        // A handle is aligned just on a side that is a curve, as a line has no control point to
        // write back.
        const bool leftCurve = anchor->hasLeftSegment() && anchor->leftSegmentType() == KLBezierCurveTo;
        const bool rightCurve = anchor->hasRightSegment() && anchor->rightSegmentType() == KLBezierCurveTo;
        anchor->setLocation(align(anchor->location()));
        if (leftCurve) anchor->setLeftCP(align(left));
        if (rightCurve) anchor->setRightCP(align(right));
    }
    path.clearCache();
    commitChangeTransaction();
    if (auto doc = document())
        doc->setUndoActionName(KLLocalizedString(half ? "Anchor Half Pixel Align" : "Anchor Pixel Align"));
}

void GVBezierShape::pixelAlignSelectedAnchors() {
    alignSelectedAnchors(false);
}

void GVBezierShape::halfPixelAlignSelectedAnchors() {
    alignSelectedAnchors(true);
}

// ---- Regions ----

std::vector<GVGraphicHandleRegion> GVBezierShape::handleRegions(const GVLayerCanvasServices &canvas) {
    // Regions are built from the committed path for the present tool, modifiers and extending
    // state, so they hold until one of these changes. The modifiers read here just choose the
    // cursor; a press decides by its own flags.
    std::vector<GVGraphicHandleRegion> regions;
    if (!canMoveAnchorsWithCurrentTool() || !bezierPath_) return regions;
    const int tool = canvas.selectedToolTag();
    const double zoom = layer() && layer()->canvasZoom() > 0 ? layer()->canvasZoom() : 1.0;
    const quint64 held = ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers() |
                                                       canvas.currentEventModifierFlags()) &
                         kModifiers;
    // Tested before converting, and by equality, so that Option with Command doesn't also count as
    // Option alone. With the reset tool it likewise takes precedence.
    const bool deleteCursor = held == (ns::Event::OptionKeyMask | ns::Event::CommandKeyMask);
    const bool convertCursor =
        !deleteCursor && (held == ns::Event::OptionKeyMask || tool == kResetControlPointsTool);
    const ns::CursorPtr anchorCursor = convertCursor ? gv_convertAnchorPointCursor() : gv_moveKnobCursor();
    const ns::CursorPtr handleCursor = convertCursor ? gv_convertAnchorPointCursor() : gv_moveKnobCursor();
    // The closures may outlive the shape. They hold it weakly and do nothing once it is gone.
    const std::weak_ptr<GVBezierShape> weak = std::static_pointer_cast<GVBezierShape>(shared_from_this());
    const uint64_t count = bezierPath_->anchorCount();
    const bool firstRunOpen = !bezierPath_->runForSegmentAtIndexIsClosed(0);
    // While extending, the pointer over an anchor or a handle hides the extension segment, so that
    // what is under the pointer can be seen and pressed.
    std::function<void(bool)> hideExtension;
    if (extending_)
        hideExtension = [weak](bool entered) {
            auto self = weak.lock();
            // Asked again at the time of the call, because the extending may have ended since the
            // region was made.
            if (!self || !self->extending_) return;
            self->hideLastExtendingSegment_ = entered;
            if (self->layer()) {
                self->layer()->invalidateGraphicSurface(*self);
                if (GVLayerCanvasServices *services = self->layer()->canvasServices())
                    services->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(self->drawingBounds(), 9));
            }
        };

    for (uint64_t i = 0; i < count; ++i) {
        KLBezierAnchorRef anchor = bezierPath_->anchorAtIndex(i);
        if (!anchor) continue;
        const QPointF at = anchor->location();
        const int64_t index = int64_t(i);
        const bool isLast = i + 1 == count;
        // The pen with only Shift: the open ends resume extending (the first end reversed first).
        if (tool == kPenTool && firstRunOpen && (i == 0 || isLast) && !extending_) {
            regions.push_back(
                {handleRect(at, canvas, zoom),
                 gv_addPointToPathCursor(),
                 {},
                 [weak, index](QPointF start, quint64 flags, int, GVLayerCanvasServices &services) {
                     auto self = weak.lock();
                     if (!self) return;
                     // With anything but Shift alone the end behaves like an ordinary anchor and
                     // is selected and dragged.
                     if ((flags & kModifiers) != ns::Event::ShiftKeyMask) {
                         self->selectAndBeginMovingAnchorAtIndex(index, start, flags, services);
                         return;
                     }
                     // Extending goes on from the last anchor, so when the first end is pressed
                     // the path is turned round to make it the last.
                     if (index == 0) self->setKLPath(reversedPath(*self->klPath()));
                     self->beginExtendingFromPoint(start, &services);
                 }});
            // Such an end gets no regions for its handles either.
            continue;
        }
        // While extending, the first anchor closes the path. With a single element there is
        // nothing to close, and the anchor gets no region at all.
        if (i == 0 && extending_) {
            if (bezierPath_->elementCount() >= 2)
                regions.push_back(
                    {handleRect(at, canvas, zoom),
                     gv_closePathCursor(),
                     {},
                     [weak](QPointF start, quint64 flags, int, GVLayerCanvasServices &services) {
                         if (auto self = weak.lock()) self->penMouseDown(start, flags, services);
                     }});
        } else {
            regions.push_back(
                {handleRect(at, canvas, zoom),
                 anchorCursor,
                 {},
                 [weak, index, isLast](QPointF start, quint64 flags, int clicks,
                                       GVLayerCanvasServices &services) {
                     // The strong pointer keeps the shape alive through the whole press, even when
                     // deleting its last anchor removes it from the layer.
                     auto self = weak.lock();
                     if (!self) return;
                     const quint64 keys = flags & kModifiers;
                     const bool del = keys == (ns::Event::OptionKeyMask | ns::Event::CommandKeyMask);
                     // The reset tool converts whatever else is held except Option with Command,
                     // so there Option with Shift converts and doesn't duplicate.
                     const bool convert = !del && (keys == ns::Event::OptionKeyMask ||
                                                   services.selectedToolTag() == kResetControlPointsTool);
                     const bool duplicate = keys == (ns::Event::OptionKeyMask | ns::Event::ShiftKeyMask);
                     // Comes first, so a double click on the last anchor ends the extending
                     // whatever modifiers are held.
                     if (isLast && self->extending_ && clicks == 2) {
                         self->endCreatingShouldRemoveLastSegment(false);
                     } else if (del) {
                         self->beginChangeTransaction();
                         // After a yes the transaction must not be committed here;
                         // removeAnchorAtIndex has seen to it before removing the shape from its
                         // layer.
                         if (!self->removeAnchorAtIndex(index)) self->commitChangeTransaction();
                         if (auto doc = self->document())
                             doc->setUndoActionName(KLLocalizedString("Delete Anchor"));
                     } else if (convert) {
                         self->beginConvertingAnchorAtIndex(index, start, flags, &services);
                     } else if (duplicate) {
                         self->copyAndBeginMovingAnchorAtIndex(index, start, flags, services);
                     } else if (self->anchorIsSelectedAtIndex(index) && !(keys & ns::Event::ShiftKeyMask)) {
                         if (GVShapeLayer *owner = self->shapeLayer())
                             owner->beginMovingSelectedAnchors(start, flags, index, self, services);
                     } else {
                         self->selectAndBeginMovingAnchorAtIndex(index, start, flags, services);
                     }
                     services.updateCursors();
                 },
                 hideExtension});
        }
        // The handles of the focused and selected anchors, and of the last two while extending.
        const bool shown = index == focusedElementIdx_ || anchorAtIndexIsSelected(index) ||
                           (extending_ && (isLast || i + 2 == count));
        if (!shown) continue;
        if (anchor->hasLeftSegment() && anchor->leftSegmentType() == KLBezierCurveTo)
            regions.push_back({handleRect(anchor->leftCP(), canvas, zoom),
                               handleCursor,
                               [weak, index](QPointF start, quint64 flags, GVLayerCanvasServices &services) {
                                   if (auto self = weak.lock())
                                       self->beginMovingControlPoint(11, index, start, flags, services);
                               },
                               {},
                               hideExtension});
        // A right handle lying on the first anchor would put its region over the one that closes
        // the path, so it is left out while extending.
        if (i == 0 && extending_ && GVDistance2D(anchor->rightCP(), at) < 1) continue;
        if (anchor->hasRightSegment() && anchor->rightSegmentType() == KLBezierCurveTo)
            regions.push_back({handleRect(anchor->rightCP(), canvas, zoom),
                               handleCursor,
                               [weak, index](QPointF start, quint64 flags, GVLayerCanvasServices &services) {
                                   if (auto self = weak.lock())
                                       self->beginMovingControlPoint(12, index, start, flags, services);
                               },
                               {},
                               hideExtension});
    }
    // The handle of the segment still to be placed belongs to no anchor, so it goes by
    // GVBezierExtensionHandle in place of an index.
    if (extending_ && nextSegment_.type == KLBezierCurveTo)
        regions.push_back({handleRect(nextSegment_.cp1, canvas, zoom),
                           handleCursor,
                           [weak](QPointF start, quint64 flags, GVLayerCanvasServices &services) {
                               if (auto self = weak.lock())
                                   self->beginMovingControlPoint(12, GVBezierExtensionHandle, start, flags,
                                                                 services);
                           },
                           {},
                           hideExtension});
    return regions;
}
