// Arrows on the canvas: the creating drag, the drags of the start and end points, of the classic
// head's length and of the bendable arrow's bend point, the regions that start them and the outline and
// handles drawn over a selected arrow. Each drag runs in one change transaction that is committed
// however its loop ends, and is one undo step.

#include "graphics/GVArrowShape.h"

#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLGlobalColors.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/NSCursorAdditions.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kZoomTool = 11;
constexpr int kAnchorSelectTool = 34;

constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);

QPointF flooredPoint(QPointF p) {
    const QSizeF s = GVFloorSize(QSizeF(p.x(), p.y()));
    return QPointF(s.width(), s.height());
}

// The bezier-point regions are 14 view points wide whatever the zoom.
QRectF pointRegion(QPointF at, const GVLayerCanvasServices &canvas, double zoom) {
    // Dividing by the zoom turns view points into canvas units: at zoom 2 and retina scale 1 the
    // half side is 3.5, so the square is 7 canvas units wide and covers 14 view points. A zoom of
    // zero or less counts as 1.
    const double half = 7 * canvas.retinaScale() / (zoom > 0 ? zoom : 1.0);
    return QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half);
}

// Redraws the arrow and its outline and handles on the canvas (before and after a step of a drag).
void refreshOnCanvas(GVGraphic &arrow, GVLayerCanvasServices &canvas) {
    // The area comes from the arrow's current points, so a drag step calls this before it moves a
    // point, to clear the old picture, and again afterwards, to show the new one. The margin of 20
    // leaves room for the handles.
    const QRectF area = arrow.drawingBounds().united(arrow.bounds());
    canvas.setSurfaceNeedsDisplayInCanvasRect(area.adjusted(-20, -20, 20, 20));
    if (GVGraphicLayer *owner = arrow.layer()) owner->invalidateGraphic(arrow);
}

// Asks a locked layer whether to unlock it; true when it stays locked.
bool stopsBecauseLocked(const GVGraphic &arrow) {
    auto *layer = dynamic_cast<GVShapeLayer *>(arrow.layer());
    return layer && layer->checkIfLockedAndStopIfUnlockDeclined();
}

void nameStep(const GVGraphic &arrow, const char *name) {
    if (auto document = arrow.document()) document->setUndoActionName(KLLocalizedString(name));
}

} // namespace

// ---- Creating ------------------------------------------------------------------------------------------

double GVArrowShape::visibleBendableStrokeWidth(double width, QSizeF canvasSize) {
    // A stroke thinner than one percent of the shorter side is raised to that percent, rounded up
    // to an even number, and the result is at least 4. On a 1000 by 700 canvas a width of 1
    // becomes ceil(3.5) * 2 = 8. Without a document the size is the invalid QSizeF with sides of
    // -1, so just the minimum of 4 applies.
    const double onePercent = std::min(canvasSize.width(), canvasSize.height()) / 100;
    if (width < onePercent) width = std::ceil(onePercent / 2) * 2;
    return std::max(width, 4.0);
}

bool GVArrowShape::createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    // The bendable style is a stroked line whose heads take the stroke colour, so a thin one
    // without a stroke gets a visible width and a stroke before the drag begins. The classic style
    // is left alone.
    if (arrowShapeStyle_ == 1 && !drawsStroke() && strokeWidth() < 4) {
        const auto document = this->document();
        const QSizeF size = document ? document->canvasBounds().size() : QSizeF();
        setStrokeWidth(visibleBendableStrokeWidth(strokeWidth(), size));
        setDrawsStroke(true);
    }
    QPointF pressed = flooredPoint(canvas.canvasPointForEvent(event));
    if (!canvas.shouldDisableSnapping()) pressed = canvas.snapPoint(pressed);
    // Committed and working points all begin at the press. They are assigned directly, not through
    // the undoable setters, so this placing registers no undo of its own.
    start_ = end_ = directStart_ = directEnd_ = pressed;
    bendPoint_ = directBendPoint_ = pressed;
    clearArrowCaches();
    // While this is set, directPointDidMoveWasStart keeps the bend point halfway between the ends
    // and beginMovingPoint leaves the step unnamed. Left set, it would make a later drag lose the
    // arrow's bend.
    isCreating_ = true;
    const bool kept = beginMovingPoint(true, event.modifierFlags(), canvas);
    isCreating_ = false;
    // A press released where it began leaves no invisible arrow behind.
    return kept && !(start_ == end_);
}

// ---- The end-point drag --------------------------------------------------------------------------------

bool GVArrowShape::beginMovingPoint(bool movesEnd, quint64 flags, GVLayerCanvasServices &canvas) {
    if (stopsBecauseLocked(*this)) return false;
    const QRectF bounds0 = bounds();
    const bool snapPixels = snapToPixels();
    bool shift = flags & ns::Event::ShiftKeyMask;
    const int snapOption = canvas.eventSnapOption();
    const QPointF anchor = movesEnd ? start_ : end_;
    beginChangeTransaction();
    const quint64 mask = kDragOrUp | ns::Event::maskForType(ns::Event::KeyDown) |
                         ns::Event::maskForType(ns::Event::FlagsChanged);
    bool endedByMouseUp = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, snapOption);
        // A key press ends the drag without undoing it: the points reached so far are still
        // committed below, and the false result tells the caller that the button was not released.
        if (!next || next->type() == ns::Event::KeyDown) break;
        if (next->type() == ns::Event::LeftMouseUp) {
            endedByMouseUp = true;
            break;
        }
        if (next->type() == ns::Event::FlagsChanged) {
            shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
            continue;
        }
        if (snapPixels) point = flooredPoint(point);
        // The Shift constraint comes after the flooring, so the point stays on the constrained
        // line even where that takes it off whole pixels.
        if (shift) point = GVSnapLine(anchor, point);
        refreshOnCanvas(*this, canvas);
        if (movesEnd) {
            directEnd_ = point;
            directPointDidMoveWasStart(false);
        } else {
            directStart_ = point;
            directStartPointDidMove();
        }
        clearArrowCaches();
        updateWorkingGradientForPointDrag(movesEnd ? start_ : end_, bounds0.topLeft());
        refreshOnCanvas(*this, canvas);
    }
    canvas.hideBubbleWindow();
    canvas.cleanupSnapGuides();
    commitChangeTransaction();
    if (!isCreating_) nameStep(*this, movesEnd ? "Move End Point" : "Move Start Point");
    return endedByMouseUp;
}

// Turns the gradient by the change in the arrow's direction and stretches it by the change in
// length, about the end that stays. Each step begins again from the committed gradient and points,
// so the changes do not pile up during a drag.
void GVArrowShape::updateWorkingGradientForPointDrag(QPointF fixed, QPointF origin0) {
    const auto gradient = committedGradientConfig();
    if (!gradient) return;
    const double committedLength = GVDistanceBetweenPoints(start_, end_);
    const double workingLength = GVDistanceBetweenPoints(directStart_, directEnd_);
    const double k = committedLength > 0 ? workingLength / committedLength : 1.0;
    const double delta =
        KLGetAngleBetweenPoints(directStart_, directEnd_) - KLGetAngleBetweenPoints(start_, end_);
    QPointF gs = gradient->startPoint() + origin0, ge = gradient->endPoint() + origin0;
    const double p = GVAngleBetweenPoints(fixed, gs);
    // Turning by -p lays the line from the fixed point to the gradient's start level, so scaling x
    // alone stretches along it; the last turn restores p and adds the arrow's own turn. With the
    // fixed point at (0, 0), k = 2 and delta = 90, a start at (50, 0) has p = 0, goes to (100, 0)
    // and ends at (0, 100).
    auto reshape = [&](QPointF q) {
        q = GVRotatePointAroundCenterPointWithAngle(q, fixed, -p);
        q.setX(fixed.x() + (q.x() - fixed.x()) * k);
        return GVRotatePointAroundCenterPointWithAngle(q, fixed, p + delta);
    };
    gs = reshape(gs);
    ge = reshape(ge);
    const QPointF origin = bounds().topLeft();
    auto copy = gradient->copy();
    copy->setStartPoint(gs - origin);
    copy->setEndPoint(ge - origin);
    directGradientConfig_ = copy;
}

// ---- The head-length drag (classic style) --------------------------------------------------------------

double GVArrowShape::headLengthForDrag(QPointF start, QPointF end, QPointF mouse, double grip) {
    // Both points are turned about the start until the arrow points along +y, so the difference in
    // y is how far the mouse lies behind the tip. For an arrow from (0, 0) to (100, 0) and a mouse
    // at (70, 10) they become (0, 100) and (-10, 70): with a grip of 0 the head is 30 long. The
    // result is at least 2, except that the arrow's length is the upper limit even when shorter.
    const double distance = GVDistanceBetweenPoints(start, end);
    const double theta = GVAngleBetweenPoints(start, end);
    const QPointF e = GVRotatePointAroundCenterPointWithAngle(end, start, 90 - theta);
    const QPointF m = GVRotatePointAroundCenterPointWithAngle(mouse, start, 90 - theta);
    return std::min(std::max(e.y() - m.y() + grip, 2.0), distance);
}

void GVArrowShape::beginChangingPointLength(QPointF pressed, GVLayerCanvasServices &canvas) {
    if (stopsBecauseLocked(*this)) return;
    const QPointF origin0 = bounds().topLeft();
    const bool snapPixels = snapToPixels();
    beginChangeTransaction();
    const QPointF h0 = headControlPoint();
    const double grip = GVDistanceBetweenPoints(pressed, h0);
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (snapPixels) point = flooredPoint(point);
        refreshOnCanvas(*this, canvas);
        directPointLength_ = headLengthForDrag(start_, end_, point, grip);
        clearArrowCaches();
        // A longer head is also wider and can move the corner of the bounds from which the
        // gradient is measured. If that corner goes from x = 10 to x = 7, a gradient point at 5
        // becomes 8 and stays at 15 on the canvas.
        if (const auto gradient = committedGradientConfig()) {
            auto copy = gradient->copy();
            copy->translateStartEndEndPointsByPoint(origin0 - bounds().topLeft());
            directGradientConfig_ = copy;
        }
        refreshOnCanvas(*this, canvas);
    }
    commitChangeTransaction();
    nameStep(*this, "Arrow Head Length");
}

// ---- The bend-point drag (bendable style) --------------------------------------------------------------

QPointF GVArrowShape::bendPointForDrag(QPointF point) const {
    // The bend point is pushed 4.5 stroke widths away from the ends, the factor getStartArrow uses
    // for a head's height: 18 for a width of 4. The start comes last, so where the circles overlap
    // its push has the final word.
    const double radius = 4.5 * storedStrokeWidth();
    point = KLPushPointFromCircleWithRadius(nullptr, point, end_, radius);
    return KLPushPointFromCircleWithRadius(nullptr, point, start_, radius);
}

void GVArrowShape::beginChangingBendPoint(GVLayerCanvasServices &canvas) {
    if (stopsBecauseLocked(*this)) return;
    beginChangeTransaction();
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        refreshOnCanvas(*this, canvas);
        directBendPoint_ = bendPointForDrag(point);
        clearArrowCaches();
        didChange();
        refreshOnCanvas(*this, canvas);
    }
    commitChangeTransaction();
    nameStep(*this, "Arrow Bend");
}

// ---- Regions and drawing -------------------------------------------------------------------------------

std::vector<GVGraphicHandleRegion> GVArrowShape::handleRegions(const GVLayerCanvasServices &canvas) {
    std::vector<GVGraphicHandleRegion> regions;
    const int tool = canvas.selectedToolTag();
    // Nothing is offered during a transaction, so these regions cannot start a second drag inside
    // a running one.
    if (tool == kZoomTool || inChangeTransaction_) return regions;
    if (auto *owner = dynamic_cast<GVShapeLayer *>(layer()))
        if (owner->selectedGraphics().size() > 1 && tool != kAnchorSelectTool) return regions;
    const double zoom = layer() ? layer()->canvasZoom() : 1.0;
    // The regions may outlive the arrow, so their callbacks hold it weakly and do nothing once it
    // is gone. The locked pointer keeps a living arrow alive until the drag's loop returns.
    std::weak_ptr<GVGraphic> weak = weak_from_this();
    auto drag = [weak](auto &&run) {
        return [weak, run](QPointF start, quint64 flags, GVLayerCanvasServices &services) {
            if (auto self = std::dynamic_pointer_cast<GVArrowShape>(weak.lock()))
                run(*self, start, flags, services);
        };
    };
    const QPointF control = arrowShapeStyle_ == 1 ? bendPoint_ : headControlPoint();
    using Drag = std::function<void(QPointF, quint64, GVLayerCanvasServices &)>;
    const Drag controlDrag =
        arrowShapeStyle_ == 1 ? Drag(drag([](GVArrowShape &a, QPointF, quint64, GVLayerCanvasServices &c) {
            a.beginChangingBendPoint(c);
        }))
                              : Drag(drag([](GVArrowShape &a, QPointF p, quint64, GVLayerCanvasServices &c) {
                                    a.beginChangingPointLength(p, c);
                                }));
    regions.push_back({pointRegion(control, canvas, zoom), gv_moveKnobCursor(), controlDrag});
    regions.push_back({pointRegion(start_, canvas, zoom), gv_moveKnobCursor(),
                       drag([](GVArrowShape &a, QPointF, quint64 f, GVLayerCanvasServices &c) {
                           a.beginMovingPoint(false, f, c);
                       })});
    regions.push_back({pointRegion(end_, canvas, zoom), gv_moveKnobCursor(),
                       drag([](GVArrowShape &a, QPointF, quint64 f, GVLayerCanvasServices &c) {
                           a.beginMovingPoint(true, f, c);
                       })});
    return regions;
}

QRectF GVArrowShape::surfaceDrawingBoundsCS() const {
    // The handles reach half a handle past the points and the bend point may lie off the line.
    QRectF area = bounds().united(GVRectFromPoints(start(), end()));
    area = area.united(QRectF(bendPoint(), QSizeF(0, 0)));
    return area.adjusted(-10, -10, 10, 10);
}

void GVArrowShape::drawSurfaceInCanvas(cg::Context &context, bool, bool, const cg::Color &) {
    GVGraphicLayer *owner = layer();
    const double zoom = owner ? owner->canvasZoom() : 1.0;
    // For the bendable style this is the whole centre line, which reaches both end handles; the
    // line that is stroked is shortened under its heads.
    const KLBezierPathRef outline = arrowShapeStyle_ == 1 ? nonTruncatedBendableKLPath() : klPath();
    context.saveGState();
    if (outline) {
        QPainterPath path = outline->nspath().toQPainterPath();
        // The path is scaled instead of the context, so the line width below is not multiplied by
        // the zoom.
        path = QTransform::fromScale(float(zoom), float(zoom)).map(path);
        context.setStrokeColor(cg::Color::fromQColor(GVHandlesColor()));
        context.setLineWidth(zoom > 3 ? 1.5 : 0.7);
        context.strokePath(path);
    }
    // The accessors give the working values during a drag, so the handles move with the mouse,
    // while handleRegions places the end regions on the committed points.
    if (owner) {
        owner->drawHandleAtPoint(context, start() * zoom, false, 1.0, 0, 0);
        owner->drawHandleAtPoint(context, end() * zoom, false, 1.0, 0, 0);
        const QPointF control = arrowShapeStyle_ == 1 ? bendPoint() : headControlPoint();
        owner->drawHandleAtPoint(context, control * zoom, false, 1.0, 0, 1);
    }
    context.restoreGState();
}
