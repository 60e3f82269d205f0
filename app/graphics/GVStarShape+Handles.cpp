// Stars and polygons on the canvas: the creating drag from the centre, the drags of the radius, the
// rotation and the count handles with their bubbles, the regions that start them and the circles and
// handles drawn over a selected shape. Each drag runs in one change transaction that is committed
// however its loop ends, and is one undo step.

#include "graphics/GVStarShape.h"

#include "filters/GVGradientConfig.h"
#include "foundation/GVRotation.h"
#include "foundation/KLControlPaths.h"
#include "foundation/KLGlobalColors.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kZoomTool = 11;

// The rotation and count loops wait on this set. Key presses are not in it, so a key cannot end
// those two drags; the radius drag adds key-down to its own mask.
constexpr quint64 kDragUpOrFlags = ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                                   ns::Event::maskForType(ns::Event::LeftMouseUp) |
                                   ns::Event::maskForType(ns::Event::FlagsChanged);

// The bezier-point regions are 14 view points wide whatever the zoom.
QRectF pointRegion(QPointF at, const GVLayerCanvasServices &canvas, double zoom) {
    // The size is divided by the zoom because the regions are in canvas coordinates: at zoom 2 and
    // a retina scale of 1, half is 3.5 and the region is 7 canvas units wide. A zoom of 0 or less
    // counts as 1.
    const double half = 7 * canvas.retinaScale() / (zoom > 0 ? zoom : 1.0);
    return QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half);
}

// Redraws the shape and its circles and handles on the canvas (before and after a step of a drag).
void refreshOnCanvas(const GVGraphic &shape, GVLayerCanvasServices &canvas) {
    // The area is computed from the values of the moment, so a drag step calls this once before it
    // changes them, to clear the old outline, and once after, to show the new one.
    const QRectF area = shape.drawingBounds().united(shape.surfaceDrawingBoundsCS());
    canvas.setSurfaceNeedsDisplayInCanvasRect(area.adjusted(-20, -20, 20, 20));
}

} // namespace

// ---- Handle positions ----------------------------------------------------------------------------------

QPointF GVRadiusAndLocationShape::radiusHandleLocation() const {
    return location() + QPointF(radius(), 0);
}

// Starts from the point straight above the centre and turns it by the working angle, so at angle 0
// the handle stands at the centre plus (0, radius). The radius handle, in contrast, stays to the
// right whatever the angle.
QPointF GVRadiusAndLocationShape::rotationHandleLocation() const {
    return GVRotatePointAroundCenterPointWithAngle(location() + QPointF(0, radius()), location(),
                                                   currentAngle());
}

// The degrees are negated to turn clockwise: a star of 5 points has its handle 10 degrees from
// straight up, a polygon of 8 sides 37 degrees. The working count is used, so the handle follows
// its own drag.
QPointF GVRadiusAndLocationShape::countHandleLocation() const {
    return GVRotatePointAroundCenterPointWithAngle(location() + QPointF(0, radius()), location(),
                                                   -countHandleDegrees(currentCount()));
}

// The steps are added to the committed count, not the working one, so repeated events do not add
// up. A polygon of 8 sides dragged 10 degrees clockwise gets floor(2.5) = 2 more, thus 10; because
// of the floor, 1 degree the other way already gives 7.
int64_t GVRadiusAndLocationShape::countForDrag(double a0, double a) const {
    const auto steps = int64_t(std::floor((a0 - a) * countsPerDegree()));
    return std::clamp<int64_t>(committedCount() + steps, minimumCount(), 180);
}

// ---- Creating ------------------------------------------------------------------------------------------

bool GVRadiusAndLocationShape::createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    // The centre must be set before the tracking starts, since each step measures the pointer's
    // distance from it.
    setLocation(snapPointIfNecessary(canvas.canvasPointForEvent(event)));
    setRadius(1);
    // With an outer radius of 1 this makes the ratio that radiusDragWillBegin keeps 0.5, so a new
    // star dragged out to 40 gets an inner radius of 20.
    if (auto *star = dynamic_cast<GVStarShape *>(this)) star->setInnerRadius(0.5);
    // The drag is part of the creation, which names the step after the shape.
    int clickCount = 1;
    if (!trackRadius(false, canvas, &clickCount)) return false;
    // The dragged radius is a whole number of at least 1, so this accepts drags that reached a
    // distance of 2; a pointer 1.9 away still gives 1 and goes on to the click test.
    if (radius() >= 2) return true;
    // A press released where it began leaves no invisible shape behind; a double click makes one of
    // the default size.
    if (clickCount != 2) return false;
    makeDefaultSize();
    return true;
}

void GVRadiusAndLocationShape::makeDefaultSize() {
    setRadius(20);
}

void GVStarShape::makeDefaultSize() {
    GVRadiusAndLocationShape::makeDefaultSize();
    // Reads the radius just set by the base, so the order matters: 20 gives an inner radius of 10.
    setInnerRadius(radius() / 2);
}

// ---- The radius drag -----------------------------------------------------------------------------------

QString GVRadiusAndLocationShape::radiusBubbleText(bool) const {
    return QString::asprintf("%s: %.0f", qPrintable(KLLocalizedString("Radius")), radius());
}

// Creation calls trackRadius directly instead, because it needs the click count and must not get
// this undo name. The name is set after the loop, when the commit has run the undoable setters.
bool GVRadiusAndLocationShape::beginChangingRadius(bool innerRadius, GVLayerCanvasServices &canvas) {
    const bool endedByMouseUp = trackRadius(innerRadius, canvas, nullptr);
    if (auto doc = document()) doc->setUndoActionName(radiusActionName());
    return endedByMouseUp;
}

bool GVRadiusAndLocationShape::trackRadius(bool innerRadius, GVLayerCanvasServices &canvas,
                                           int *upClickCount) {
    radiusDragWillBegin(innerRadius);
    beginChangeTransaction();
    // Read after the transaction has begun, this is the radius at the start of the drag; the
    // gradient shift below is measured from it.
    const double committedRadius = radius();
    canvas.bubbleWindowWithTextOverCursor(radiusBubbleText(innerRadius));
    const quint64 mask = kDragUpOrFlags | ns::Event::maskForType(ns::Event::KeyDown);
    bool endedByMouseUp = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, 0);
        // A key, or no further event, leaves the loop with endedByMouseUp still false. The commit
        // below runs all the same, so the radius reached so far stays.
        if (!next || next->type() == ns::Event::KeyDown) break;
        if (next->type() == ns::Event::LeftMouseUp) {
            endedByMouseUp = true;
            if (upClickCount) *upClickCount = next->clickCount();
            break;
        }
        if (next->type() == ns::Event::FlagsChanged) continue;
        refreshOnCanvas(*this, canvas);
        didChange();
        // A pointer 12.7 away gives 12, and one on the centre gives 1. A drag therefore cannot
        // leave a radius of 0, by which the inner ratio could not be computed.
        const double distance = std::max(1.0, std::floor(GVDistanceBetweenPoints(location(), point)));
        applyRadiusDrag(distance, innerRadius);
        // Gradient points count from the corner of the box, which moves out as the radius grows.
        // Going from 30 to 42 moves the corner by -12 on both axes, so the points are shifted by
        // +12 to stay in place. Each step starts from the committed gradient, so shifts do not
        // accumulate. An inner drag leaves the box as it is.
        if (!innerRadius && committedGradientConfig()) {
            auto moved = committedGradientConfig()->copy();
            const double d = directRadius_ - committedRadius;
            moved->translateStartEndEndPointsByPoint(QPointF(d, d));
            directGradientConfig_ = moved;
        }
        // The working fields were written directly, past the setters, so the bounds cached for the
        // old radius have to be dropped here.
        resetRotatedBoundsCache();
        canvas.bubbleWindowWithTextOverCursor(radiusBubbleText(innerRadius));
        didChange();
        refreshOnCanvas(*this, canvas);
    }
    canvas.hideBubbleWindow();
    commitChangeTransaction();
    // Returns a star to state 0 after the commit, which brings back the circle and handles that
    // drawSurfaceInCanvas leaves out during the drag.
    radiusDragDidEnd();
    return endedByMouseUp;
}

// State 1 stands for a drag of the outer radius, 2 for the inner one and 0 for none. The ratio is
// fixed here from the committed values, so it does not drift while the radius is rounded at each
// step; a committed radius of 0 falls back to one half.
void GVStarShape::radiusDragWillBegin(bool inner) {
    radiusChangeState_ = inner ? 2 : 1;
    radiusDragRatio_ = storedRadius() != 0 ? innerRadius_ / storedRadius() : 0.5;
}

// An inner drag stops at the outer circle: with an outer radius of 30, a pointer 45 away gives 30.
// An outer drag takes the inner radius along: a star of 40 and 10 has the ratio 0.25, so dragging
// to 60 gives 15.
void GVStarShape::applyRadiusDrag(double distance, bool inner) {
    if (inner) {
        directInnerRadius_ = std::min(distance, directRadius_);
        return;
    }
    directRadius_ = distance;
    directInnerRadius_ = distance * radiusDragRatio_;
}

QString GVStarShape::radiusBubbleText(bool inner) const {
    return QString::asprintf("%sadius: %.0f", inner ? "Inner r" : "R", inner ? innerRadius() : radius());
}

QString GVStarShape::radiusActionName() const {
    return KLLocalizedString("Star Radius Change");
}

QString GVPolygonShape::radiusActionName() const {
    return KLLocalizedString("Polygon Radius Change");
}

// ---- The rotation and count drags ----------------------------------------------------------------------

double GVRadiusAndLocationShape::rotationForPointerAngle(double pointerAngle, bool shift) {
    // A pointer straight above the centre is at 90 degrees, hence the subtraction: 60 becomes -30
    // and then 330. With Shift, 350 is rounded to 360, not to 0.
    const double turn = KLClampToPositiveAngle(pointerAngle - 90);
    return shift ? 45 * std::round(turn / 45) : turn;
}

void GVRadiusAndLocationShape::beginRotating(QPointF, quint64 flags, GVLayerCanvasServices &canvas) {
    beginChangeTransaction();
    bool shift = flags & ns::Event::ShiftKeyMask;
    auto bubble = [&] {
        canvas.bubbleWindowWithTextOverCursor(QString::asprintf("%.1f", currentAngle()) + QChar(0x00B0));
    };
    bubble();
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragUpOrFlags, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        // Shift is read from each event, but a change of the flags alone turns nothing: pressing
        // it without moving takes effect at the next drag event.
        shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
        if (next->type() == ns::Event::FlagsChanged) continue;
        const double turn = rotationForPointerAngle(GVAngleBetweenPoints(location(), point), shift);
        refreshOnCanvas(*this, canvas);
        didChange();
        directAngle_ = turn;
        if (auto gradient = committedGradientConfig()) {
            auto turned = gradient->copy();
            // The pivot is the centre relative to the box corner, (30, 30) for a radius of 30. A
            // fresh copy of the committed gradient is turned by the whole difference from the
            // starting angle, so the steps do not add up.
            turned->rotateAroundPoint(location() - bounds().topLeft(), directAngle_ - GVGraphic::angle());
            directGradientConfig_ = turned;
        }
        resetRotatedBoundsCache();
        bubble();
        didChange();
        refreshOnCanvas(*this, canvas);
    }
    canvas.hideBubbleWindow();
    commitChangeTransaction();
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Rotate"));
}

// Only the difference from the press angle counts, so grabbing the handle beside its middle does
// not make the count jump. The steps change just the working count; the commit passes the final
// one to the undoable setter.
void GVRadiusAndLocationShape::beginChangingCount(QPointF start, GVLayerCanvasServices &canvas) {
    setChangingCount(true);
    beginChangeTransaction();
    canvas.bubbleWindowWithTextOverCursor(countBubbleText(currentCount()));
    // With 95 added, a star's handle for n points lies at 180 - n, 175 for 5 points, and falls
    // towards 0 as it turns clockwise. The jump from 0 to 360 thus lies where a star reaches its
    // limit of 180 points.
    const double a0 = KLClampToPositiveAngle(GVAngleBetweenPoints(location(), start) + 95);
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragUpOrFlags, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (next->type() == ns::Event::FlagsChanged) continue;
        const double a = KLClampToPositiveAngle(GVAngleBetweenPoints(location(), point) + 95);
        refreshOnCanvas(*this, canvas);
        didChange();
        setWorkingCount(countForDrag(a0, a));
        canvas.bubbleWindowWithTextOverCursor(countBubbleText(currentCount()));
        didChange();
        refreshOnCanvas(*this, canvas);
    }
    canvas.hideBubbleWindow();
    commitChangeTransaction();
    setChangingCount(false);
    if (auto doc = document()) doc->setUndoActionName(countActionName());
}

QString GVStarShape::countActionName() const {
    return KLLocalizedString("Star Point Count Change");
}

QString GVPolygonShape::countActionName() const {
    return KLLocalizedString("Polygon Side Count Change");
}

QString GVStarShape::countBubbleText(int64_t count) const {
    return QStringLiteral("%1 points").arg(count);
}

QString GVPolygonShape::countBubbleText(int64_t count) const {
    return QStringLiteral("%1 sides").arg(count);
}

// ---- Regions and drawing -------------------------------------------------------------------------------

std::vector<GVGraphicHandleRegion>
GVRadiusAndLocationShape::handleRegions(const GVLayerCanvasServices &canvas) {
    std::vector<GVGraphicHandleRegion> regions;
    // No regions are offered during a change transaction, so a running drag cannot start a second
    // one.
    if (canvas.selectedToolTag() == kZoomTool || inChangeTransaction_) return regions;
    const double zoom = layer() ? layer()->canvasZoom() : 1.0;
    // The handlers hold the shape weakly, so regions that outlive it do nothing. While a drag
    // runs, the locked pointer in the handler keeps the shape alive.
    std::weak_ptr<GVGraphic> weak = weak_from_this();
    auto drag = [weak](auto &&run) {
        return [weak, run](QPointF start, quint64 flags, GVLayerCanvasServices &services) {
            if (auto self = std::dynamic_pointer_cast<GVRadiusAndLocationShape>(weak.lock()))
                run(*self, start, flags, services);
        };
    };
    // Entry i belongs to region i, so both vectors must be extended together. The rectangles stay
    // empty until all the positions are known, since each size depends on the other handles.
    std::vector<QPointF> at;
    auto *star = dynamic_cast<GVStarShape *>(this);
    if (star) {
        at.push_back(location() + QPointF(star->innerRadius(), 0));
        regions.push_back({QRectF(), gv_moveKnobCursor(),
                           drag([](GVRadiusAndLocationShape &s, QPointF, quint64, GVLayerCanvasServices &c) {
                               s.beginChangingRadius(true, c);
                           })});
    }
    at.push_back(radiusHandleLocation());
    regions.push_back({QRectF(), gv_moveKnobCursor(),
                       drag([](GVRadiusAndLocationShape &s, QPointF, quint64, GVLayerCanvasServices &c) {
                           s.beginChangingRadius(false, c);
                       })});
    at.push_back(rotationHandleLocation());
    regions.push_back({QRectF(), star ? gv_moveKnobCursor() : gv_rotateCursor(),
                       drag([](GVRadiusAndLocationShape &s, QPointF p, quint64 f, GVLayerCanvasServices &c) {
                           s.beginRotating(p, f, c);
                       })});
    at.push_back(countHandleLocation());
    regions.push_back({QRectF(), gv_moveKnobCursor(),
                       drag([](GVRadiusAndLocationShape &s, QPointF p, quint64, GVLayerCanvasServices &c) {
                           s.beginChangingCount(p, c);
                       })});
    // Handles close together (the rotation and count handles of a small star are a few points apart)
    // share the space between them, so that each stays reachable.
    for (size_t i = 0; i < regions.size(); ++i) {
        QRectF rect = pointRegion(at[i], canvas, zoom);
        double half = rect.width() / 2;
        // At zoom 1, a star of radius 20 with 5 points at angle 0 has its rotation and count
        // handles about 3.5 apart, so each half shrinks from 7 to about 1.7. The floor of 0.5
        // keeps a region 1 unit wide even where two handles coincide, as when the inner radius
        // equals the outer.
        for (size_t j = 0; j < at.size(); ++j)
            if (j != i) half = std::min(half, std::max(0.5, GVDistanceBetweenPoints(at[i], at[j]) / 2));
        regions[i].rect = QRectF(at[i].x() - half, at[i].y() - half, 2 * half, 2 * half);
    }
    return regions;
}

// Positions are multiplied by the zoom here while the line width stays 1, so the circles do not
// thicken as the canvas is enlarged. Without a layer the zoom is 1 and only the circles and the
// count marker are drawn.
void GVRadiusAndLocationShape::drawSurfaceInCanvas(cg::Context &context, bool, bool,
                                                   const cg::Color &highlightColor) {
    GVGraphicLayer *owner = layer();
    const double zoom = owner ? owner->canvasZoom() : 1.0;
    const QPointF c = location() * zoom;
    const double R = radius() * zoom;
    const auto *star = dynamic_cast<const GVStarShape *>(this);
    const int state = star ? star->radiusChangeState() : 0;
    context.saveGState();
    context.setStrokeColor(highlightColor);
    context.setLineWidth(1);
    // State 0 shows everything, 1 just the outer circle with its handle, 2 just the inner one. A
    // polygon is always in state 0.
    if (state != 2) {
        context.strokePath(bezierCircleAroundPoint(c, R).toQPainterPath());
        if (owner) owner->drawHandleAtPoint(context, c + QPointF(R, 0), false, 1.0, 0, 0);
    }
    if (state == 1) {
        context.restoreGState();
        return;
    }
    if (star) {
        const double r = star->innerRadius() * zoom;
        context.strokePath(bezierCircleAroundPoint(c, r).toQPainterPath());
        if (owner) owner->drawHandleAtPoint(context, c + QPointF(r, 0), false, 1.0, 0, 0);
    }
    if (state == 0) {
        if (owner)
            owner->drawHandleAtPoint(context, rotationHandleLocation() * zoom, false, 1.0, currentAngle(), 2);
        // The count marker: a small triangle on the circle pointing outward.
        const GVLayerCanvasServices *services = owner ? owner->canvasServices() : nullptr;
        const double w = 8 * (services ? services->retinaScale() : 1.0);
        const double k = 2;
        const double turn = -countHandleDegrees(currentCount());
        auto turned = [&](QPointF p) { return GVRotatePointAroundCenterPointWithAngle(p, c, turn); };
        QPainterPath marker;
        // At a retina scale of 1 the base runs from -8 to 8 at the circle's height and the tip
        // stands 10 beyond it. The turn matches countHandleLocation, so the middle of the base
        // lies on the centre of the region that starts the drag.
        marker.moveTo(turned(c + QPointF(0, R + w + k)));
        marker.lineTo(turned(c + QPointF(-w, R)));
        marker.lineTo(turned(c + QPointF(w, R)));
        marker.closeSubpath();
        context.setFillColor(cg::Color::gray(1, 1));
        context.fillPath(marker);
        context.setStrokeColor(cg::Color::fromQColor(GVHandlesColor()));
        context.strokePath(marker);
    }
    context.restoreGState();
}
