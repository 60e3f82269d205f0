// The geometry of a graphic: the derived boxes, point conversion into the unrotated frame, moves,
// scales, transforms and pixel alignment, the eight knobs and the arithmetic of a knob drag, and the
// hit tests. Moves and knob drags write the working box of a change transaction and always start from
// the committed values, so a drag passes the total offset since it began.

#include "graphics/GVGraphic.h"

#include "bezier/KLNSBezierPathAdditions.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLNSAffineTransformAdditions.h"

#include <cmath>

namespace {

// Most edits here compute a new box from the committed one and write it as the working box,
// leaving the undoable change to commitChangeTransaction; scaleSize, scaleXBy and
// setBoundsKeepingTopLeftCornerWithAngle call the ordinary setters instead. Code that changes box
// or angle must also drop the rotatedBounds_ cache, or pointInGraphic tests a stale area. In a
// knob drag, knobUnderPoint yields a number, and resizeByMovingKnob returns the number to use for
// the next step, since crossing an edge changes it.
constexpr double kTolerance = 1e-6;

// Qt reports an empty rectangle as neither intersecting nor containing anything. The small minimum
// lets a horizontal line, whose box has no height, take part in the hit tests.
QRectF raisedToMinimumSize(QRectF r) {
    if (r.width() < 0.01) r.setWidth(0.01);
    if (r.height() < 0.01) r.setHeight(0.01);
    return r;
}

// Rounds towards negative infinity, so -0.5 becomes -1 and snapping shifts in the same direction
// on both sides of zero.
QPointF floorPoint(QPointF p) {
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

} // namespace

// The box that encloses the turned shape: 100 by 50 at 90 degrees gives 50 by 100. It is computed
// on demand, and a null rectangle marks the cache as empty.
QRectF GVGraphic::rotatedBounds() const {
    const QRectF b = bounds();
    if (std::fabs(angle()) <= kTolerance) return b;
    if (b == QRectF()) return QRectF();
    if (rotatedBounds_.isNull()) {
        cg::Path path = cg::Path::bezierPathWithRect(b);
        rotateByDegrees(path, angle());
        rotatedBounds_ = path.bounds();
    }
    return rotatedBounds_;
}

QPointF GVGraphic::rotationCenter() const {
    return bounds().center();
}

// Undoes the rotation, so that the point can be compared with the unrotated box. It uses the
// committed box and angle, even while a transaction holds other working values.
QPointF GVGraphic::convertCanvasPointToShapePoint(QPointF point) const {
    if (angle_ == 0) return point;
    return GVRotatePointAroundCenterPointWithAngle(point, bounds_.center(), -angle_);
}

QTransform GVGraphic::rotationTransform() const {
    if (std::fabs(angle()) <= kTolerance) return QTransform();
    const QPointF c = bounds().center();
    // QTransform applies the last call first: a point is shifted so that the centre lies at the
    // origin, turned, and shifted back.
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(angle());
    t.translate(-c.x(), -c.y());
    return t;
}

// The origin counts from the committed box and the size comes from the working one. With a
// committed x of 10, offsets of 3 and then 5 therefore end at 15, not 18.
void GVGraphic::moveBy(QPointF offset, bool shouldIgnoreSnapPref) {
    QPointF origin = bounds_.topLeft() + offset;
    if (!shouldIgnoreSnapPref && snapToPixels()) origin = floorPoint(origin);
    QRectF working = bounds();
    working.moveTo(origin);
    setDirectBounds(working);
    resetRotatedBoundsCache();
}

void GVGraphic::moveCenterToPoint(QPointF point) {
    QPointF origin(point.x() - bounds_.width() / 2, point.y() - bounds_.height() / 2);
    if (snapToPixels()) origin = floorPoint(origin);
    // moveBy adds its offset to the committed origin, so the difference from that origin is what
    // lands on the wanted place.
    moveBy(origin - bounds_.topLeft());
}

void GVGraphic::moveXCenterToLocation(double x) {
    double originX = x - bounds_.width() / 2;
    if (snapToPixels()) originX = std::floor(originX);
    // The vertical part passes on how far the working box has already moved; with 0 there, moveBy
    // would put y back to its committed value.
    moveBy(QPointF(originX - bounds_.x(), bounds().y() - bounds_.y()));
}

// Scales the committed box, so factors do not build up over repeated calls in a drag. Sizes are
// rounded down: 101 at factor 0.5 becomes 50, centred on the old middle before any snapping.
void GVGraphic::scaleFromCenter(double factor) {
    factor = std::max(factor, 1e-6);
    const QRectF b = bounds_;
    const QSizeF size(std::floor(factor * b.width()), std::floor(factor * b.height()));
    QPointF origin(b.center().x() - size.width() / 2, b.center().y() - size.height() / 2);
    if (snapToPixels()) origin = floorPoint(origin);
    setDirectBounds(QRectF(origin, size));
    resetRotatedBoundsCache();
}

// Starts from the current box and keeps its top left corner. Within a transaction that is the
// working box, so repeated calls multiply.
void GVGraphic::scaleSize(double factor) {
    const QRectF b = bounds();
    setBounds(QRectF(b.topLeft(), QSizeF(std::floor(factor * b.width()), std::floor(factor * b.height()))));
}

// Values that have a single length, such as blur, stroke width and corner radius, follow sx alone;
// box and shadow offset use both factors. Each change passes through a setter and so can be
// undone.
void GVGraphic::scaleXBy(double sx, double sy) {
    const QRectF b = bounds();
    setBounds(QRectF(std::floor(b.x() * sx), std::floor(b.y() * sy), std::floor(b.width() * sx),
                     std::floor(b.height() * sy)));
    setShadowOffset(QSizeF(shadowOffset_.width() * sx, shadowOffset_.height() * sy));
    setShadowBlurRadius(shadowBlurRadius_ * sx);
    setStrokeWidth(strokeWidth() * sx);
    // Guarded because setCornerRadius turns the corners on for a positive radius, which would
    // round a graphic whose corners are off.
    if (hasCornerRadius()) setCornerRadius(cornerRadius() * sx);
    if (gradientConfig_) {
        // setGradientConfig compares pointers and keeps the old object for undo. Scaling the
        // existing object in place would go unnoticed and would alter the undo value as well.
        auto scaled = gradientConfig_->copy();
        scaled->setStartPoint(scaled->startPoint() * sx);
        scaled->setEndPoint(scaled->endPoint() * sx);
        scaled->setRadius(scaled->radius() * sx);
        setGradientConfig(scaled);
    }
}

// A box turns about its own centre, so a new size shifts its turned corners. This compares where
// the corner at x, y + height lands for the old and new boxes and moves the new one by the
// difference. The move carries the centre along, so the rotation itself is unaffected.
void GVGraphic::setBoundsKeepingTopLeftCornerWithAngle(const QRectF &rect) {
    if (std::fabs(angle()) <= std::ldexp(1.0, -23)) {
        setBounds(rect);
        return;
    }
    const QRectF current = bounds();
    const QPointF p = GVRotatePointAroundCenterPointWithAngle(
        QPointF(current.x(), current.y() + current.height()), current.center(), angle());
    const QPointF q = GVRotatePointAroundCenterPointWithAngle(QPointF(rect.x(), rect.y() + rect.height()),
                                                              rect.center(), angle());
    setBounds(rect.translated(p - q));
}

void GVGraphic::rotateToAngle(double newAngle) {
    didChange();
    if (gradientConfig_) {
        auto rotated = gradientConfig_->copy();
        // The centre is half the box size, without the box origin, because the gradient's points
        // are relative to the box.
        const QPointF centre(bounds_.width() / 2, bounds_.height() / 2);
        // Turning back by the committed angle and then to the new one starts from the committed
        // gradient each time. From 30 to 50 degrees the net turn is 20, however many steps the
        // drag has made.
        rotated->rotateAroundPoint(centre, -angle_);
        rotated->rotateAroundPoint(centre, newAngle);
        directGradientConfig_ = rotated;
    }
    directAngle_ = newAngle;
    resetRotatedBoundsCache();
    didChange();
}

// The centre travels round the point and the shape turns by the same delta about that centre,
// which together turn the graphic rigidly about the point. Delta is the total since the committed
// state.
void GVGraphic::rotateAroundPoint(QPointF point, double delta) {
    didChange();
    moveCenterToPoint(GVRotatePointAroundCenterPointWithAngle(bounds_.center(), point, delta));
    directAngle_ = angle_ + delta;
    if (gradientConfig_) {
        auto rotated = gradientConfig_->copy();
        rotated->rotateAroundPoint(QPointF(bounds_.width() / 2, bounds_.height() / 2), delta);
        directGradientConfig_ = rotated;
    }
    resetRotatedBoundsCache();
    didChange();
}

// Fills the working values only. The scale factors come from comparing the mapped box with the
// committed one, so 100 becoming 150 gives 1.5, and a side without length gives 1. Factors in info
// replace them and may be negative, hence the absolute values for widths and radii, while the
// shadow offset keeps its sign.
void GVGraphic::applyTransform(const QTransform &transform, const QVariantMap &info) {
    const QRectF working = klTransformRect(transform, bounds_);
    setDirectBounds(working);
    double xScale = bounds_.width() > 0 ? working.width() / bounds_.width() : 1.0;
    double yScale = bounds_.height() > 0 ? working.height() / bounds_.height() : 1.0;
    if (info.contains(QStringLiteral("xScale"))) xScale = info.value(QStringLiteral("xScale")).toDouble();
    if (info.contains(QStringLiteral("yScale"))) yScale = info.value(QStringLiteral("yScale")).toDouble();
    directShadowOffset_ = QSizeF(shadowOffset_.width() * xScale, shadowOffset_.height() * yScale);
    directStrokeWidth_ = std::fabs(strokeWidth_ * xScale);
    directCornerRadius_ = std::fabs(cornerRadius_ * xScale);
    directShadowBlurRadius_ = std::fabs(shadowBlurRadius_ * xScale);
    if (gradientConfig_) {
        auto transformed = gradientConfig_->copy();
        transformed->applyTransform(transform, bounds_, info);
        directGradientConfig_ = transformed;
    }
    directLocation_ = location_ * xScale;
    directRadius_ = radius_ * xScale;
    resetRotatedBoundsCache();
}

// The size is rounded down, so 10.7 becomes 10. The commit closes whichever transaction is open,
// including one the caller began.
void GVGraphic::pixelAlignAllAnchors() {
    beginChangeTransaction();
    const QPointF origin = KLBankersRoundPoint(bounds_.topLeft());
    setDirectBounds(QRectF(origin, QSizeF(std::floor(bounds_.width()), std::floor(bounds_.height()))));
    commitChangeTransaction();
}

void GVGraphic::halfPixelAlignAllAnchors() {
    beginChangeTransaction();
    const QPointF origin = GVNearByHalfIntPoint(bounds_.topLeft());
    // Sizes are rounded up here, so 10.2 becomes 11 and the box does not shrink.
    setDirectBounds(QRectF(origin, QSizeF(std::ceil(bounds_.width()), std::ceil(bounds_.height()))));
    commitChangeTransaction();
}

QPointF GVGraphic::snapPointIfNecessary(QPointF point) const {
    return snapToPixels() ? floorPoint(point) : point;
}

// ---- Knobs ----

QPointF GVGraphic::knobPoint(const QRectF &box, int knob) {
    const double x0 = box.left(), x1 = box.right(), y0 = box.top(), y1 = box.bottom();
    const double mx = box.center().x(), my = box.center().y();
    switch (knob) {
    case 1:
        return QPointF(x0, y0);
    case 2:
        return QPointF(mx, y0);
    case 3:
        return QPointF(x1, y0);
    case 4:
        return QPointF(x0, my);
    case 5:
        return QPointF(x1, my);
    case 6:
        return QPointF(x0, y1);
    case 7:
        return QPointF(mx, y1);
    case 8:
        return QPointF(x1, y1);
    default:
        return box.center();
    }
}

// Knob n is enabled by bit n of the mask, so knob 3 needs the value 8. Without a layer a handle
// measures 7 by 7, and the extra unit around it makes the target 9 by 9. Where handles overlap in
// a small box, the lowest number wins; 0 means none was hit.
int GVGraphic::knobUnderPoint(QPointF point, const QRectF &box, double) const {
    const int mask = knobMask();
    for (int knob = 1; knob <= 8; ++knob) {
        if (!(mask & (1 << knob))) continue;
        const QPointF at = knobPoint(box, knob);
        const QRectF handle =
            layer() ? layer()->handleRectForPoint(at) : QRectF(at.x() - 3.5, at.y() - 3.5, 7, 7);
        if (handle.adjusted(-1, -1, 1, 1).contains(point)) return knob;
    }
    return 0;
}

int GVGraphic::resizeByMovingKnob(int knob, QPointF point, const Modifiers &modifiers) {
    QRectF working = bounds();
    const double startWidth = working.width();
    double x = working.x(), y = working.y(), w = working.width(), h = working.height();
    if (snapToPixels()) point = floorPoint(point);
    const double px = point.x(), py = point.y();
    // The opposite edge stays fixed: a left knob moves x and takes the width from the old right
    // edge.
    if (knob == 1 || knob == 4 || knob == 6) {
        w = x + w - px;
        x = px;
    } else if (knob == 3 || knob == 5 || knob == 8) {
        w = px - x;
    }
    if (knob == 1 || knob == 2 || knob == 3) {
        h = y + h - py;
        y = py;
    } else if (knob == 6 || knob == 7 || knob == 8) {
        h = py - y;
    }
    // A negative width means the knob crossed the opposite edge. With x 10 and width 20, dragging
    // the left knob to 35 gives width -5; the box becomes x 30, width 5, the contents are mirrored
    // and the knob changes sides. The next step must use the returned knob, or it would measure
    // from the wrong edge.
    if (w < 0) {
        knob = GVFlipKnob(knob, true);
        x += w;
        w = -w;
        flipHorizontally();
    }
    if (h < 0) {
        knob = GVFlipKnob(knob, false);
        y += h;
        h = -h;
        flipVertically();
    }
    const QRectF result = reshapeBoundsKeepingAspectRatioIfNeeded(QRectF(x, y, w, h), modifiers, knob, point);
    setDirectBounds(result);
    resetRotatedBoundsCache();
    if (shouldKeepAspectRatioWhenShiftIsHeld() && modifiers.shift && startWidth > 0)
        didResizeToScale(double(float(result.width() / startWidth)));
    return knob;
}

QRectF GVGraphic::reshapeBoundsKeepingAspectRatioIfNeeded(const QRectF &rect, const Modifiers &modifiers,
                                                          int knob, QPointF) const {
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const float wf = float(w), hf = float(h);
    double width = w, height = h;
    // Growing from the centre repeats the change on the opposite side. If a box at x 10, width 20
    // has its left edge dragged to 5, the width becomes 10 - 5 + 25 = 30, so the centre stays at
    // 20.
    if (modifiers.onlyOption || growsFromCenterOnBoundsManipulate()) {
        const QRectF d = bounds();
        if (knob == 1 || knob == 4 || knob == 6) width = d.x() - x + w;
        if (knob == 3 || knob == 5 || knob == 8) {
            const double delta = d.width() - wf;
            x += delta;
            width -= delta;
        }
        if (knob == 1 || knob == 2 || knob == 3) height = d.y() - y + h;
        if (knob == 6 || knob == 7 || knob == 8) {
            const double delta = d.height() - hf;
            y += delta;
            height -= delta;
        }
    }
    if (modifiers.shift && shouldKeepAspectRatioWhenShiftIsHeld()) {
        const float W = float(bounds_.width()), H = float(bounds_.height());
        const float sx = wf / W, sy = hf / H;
        if (knob == 1 || knob == 3 || knob == 6 || knob == 8) {
            double nw = width, nh = height;
            // The side that was stretched more decides. From 100 by 50 dragged to 200 by 60 the
            // scales are 2 and 1.2, giving 200 by 100. The offsets below then keep the corner
            // opposite the knob in place.
            if (sx > sy) {
                nw = wf;
                nh = sx * H;
            } else if (sy > sx) {
                nw = sy * W;
                nh = hf;
            }
            if (!isTextArea()) {
                nw = std::trunc(nw);
                nh = std::trunc(nh);
            }
            if (knob == 1) {
                x += w - nw;
                y += h - nh;
            } else if (knob == 3) {
                y += h - nh;
            } else if (knob == 6) {
                x += w - nw;
            }
            width = nw;
            height = nh;
        } else if (knob == 2 || knob == 7) {
            // An edge knob derives the other side from the ratio and spreads the difference
            // evenly. If 100 by 50 is dragged to a height of 100, the width becomes 200 and x
            // moves left by 50.
            width = (hf / H) * W;
            x += std::trunc((w - width) * 0.5);
        } else if (knob == 4 || knob == 5) {
            height = (wf / W) * H;
            y += std::trunc((h - height) * 0.5);
        }
    }
    return QRectF(x, y, width, height);
}

// ---- Hit tests ----

bool GVGraphic::pointInGraphic(QPointF point) const {
    return rotatedBounds().contains(point);
}

bool GVGraphic::intersectsWithRect(const QRectF &rect) const {
    return intersectsWithPath(cg::Path::bezierPathWithRect(rect));
}

bool GVGraphic::intersectsWithPath(const cg::Path &path) const {
    const QRectF pathBounds = raisedToMinimumSize(path.bounds());
    const QRectF box = raisedToMinimumSize(bounds());
    // The path's box must hold the graphic's whole unrotated box; a selection that merely overlaps
    // part of it does not hit.
    if (!pathBounds.intersects(box) || !pathBounds.contains(box)) return false;
    if (path.elementCount() < 2) return false;
    const auto own = bezierPath();
    if (!own || own->elementCount() < 2) return false;
    // Only the ends of segments are tested. For a curve that is the third point, because its two
    // control points usually lie off the outline.
    for (const cg::PathElement &e : own->elements()) {
        QPointF p;
        switch (e.type) {
        case cg::PathElementType::MoveTo:
        case cg::PathElementType::LineTo:
            p = e.points[0];
            break;
        case cg::PathElementType::CurveTo:
            p = e.points[2];
            break;
        case cg::PathElementType::Close:
            continue;
        }
        if (path.contains(p)) return true;
    }
    return false;
}

// Samples the line every 0.04 units from the start. A line no longer than one step is judged by
// its start alone, which also keeps the division by length away from zero.
bool GVGraphic::startPointEndPointIntersectsWithPath(QPointF start, QPointF end, const cg::Path &path) {
    const double length = std::hypot(end.x() - start.x(), end.y() - start.y());
    if (length <= 0.04) return path.contains(start);
    const QPointF direction = (end - start) / length;
    for (int i = 0;; ++i) {
        const float along = float(i) * 0.04f;
        if (along > length) break;
        if (path.contains(start + direction * double(along))) return true;
    }
    return false;
}
