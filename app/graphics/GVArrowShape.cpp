// The arrow's points, its two outlines (the classic tapered outline and the bendable centre line with
// its heads), its geometry operations and its property-list form. The bounds and the outline with
// heads are cached until the next change.

#include "graphics/GVArrowShape.h"

#include "bezier/KLNSBezierPathAdditions.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSAffineTransformAdditions.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"

#include <cmath>

namespace {

constexpr double kTolerance = 1e-6;
const QString kStartPoint = QStringLiteral("StartPoint");
const QString kEndPoint = QStringLiteral("EndPoint");
const QString kPointLength = QStringLiteral("PointLength");
const QString kShapeStyle = QStringLiteral("ShapeStyle");
const QString kBendPoint = QStringLiteral("BendPoint");
const QString kHasStartArrow = QStringLiteral("HasStartArrow");
const QString kHasEndArrow = QStringLiteral("HasEndArrow");

// The == of QPointF is fuzzy; comparing the coordinates exactly lets the setters register even a
// tiny move.
bool samePoint(QPointF a, QPointF b) {
    return a.x() == b.x() && a.y() == b.y();
}

QPointF midPoint(QPointF a, QPointF b) {
    return (a + b) / 2;
}

// A boolean from a boolean, a number or a "YES"/"true" text; none for other kinds.
std::optional<bool> flagValue(const QVariant &value) {
    // Text is tested first and by its first letter alone, so "yes" and "True" give true, while
    // "no", "1" and empty text give false.
    if (value.metaType().id() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        return !t.isEmpty() && (t.at(0) == u'Y' || t.at(0) == u'y' || t.at(0) == u'T' || t.at(0) == u't');
    }
    if (const auto n = GVArchiveNumber(value)) return *n != 0;
    return std::nullopt;
}

QPointF floorPoint(QPointF p) {
    const QSizeF s = GVFloorSize(QSizeF(p.x(), p.y()));
    return QPointF(s.width(), s.height());
}

bool convertingShapesToBezier() {
    const auto context = GVDrawingContext::currentContext();
    return context && context->isConvertingShapeToBeizer();
}

} // namespace

GVArrowShape::GVArrowShape() {
    setIgnoreShapeLayerHandlesWhenAlone(true);
}

GVGraphicPtr GVArrowShape::copy() const {
    auto c = std::make_shared<GVArrowShape>();
    copyBaseInto(*c);
    // The points shown now: a copy made during a drag (the drawing pass's) draws the working points.
    c->setStart(start());
    c->setEnd(end());
    c->setBendPoint(bendPoint());
    // Comes after the points: switching to style 1 puts a bend point still at (0, 0) halfway
    // between start and end, which must be the copied ones by then.
    c->setArrowShapeStyle(arrowShapeStyle_);
    c->setPointLength(pointLength());
    c->setHasStartArrow(hasStartArrow_);
    c->setHasEndArrow(hasEndArrow_);
    return c;
}

QString GVArrowShape::displayNameForContextMenu() const {
    return KLLocalizedString("Arrow");
}

// ---- Setters ----

void GVArrowShape::setStart(QPointF point) {
    // This setter and setEnd serve copying and loading: they register no undo and announce no
    // change. setStartPoint and setEndPoint are the undoable ones that a commit goes through.
    start_ = point;
    clearArrowCaches();
}

void GVArrowShape::setEnd(QPointF point) {
    end_ = point;
    clearArrowCaches();
}

// The undo entry calls this same setter with the old point, which registers the reverse in turn
// and so provides the redo. didChange runs on both sides of the assignment, first for the area the
// arrow leaves, then for the one it takes.
void GVArrowShape::setStartPoint(QPointF point) {
    if (samePoint(point, start_)) return;
    registerUndo([old = start_](GVGraphic &g) { static_cast<GVArrowShape &>(g).setStartPoint(old); });
    didChange();
    start_ = point;
    didChange();
}

void GVArrowShape::setEndPoint(QPointF point) {
    if (samePoint(point, end_)) return;
    registerUndo([old = end_](GVGraphic &g) { static_cast<GVArrowShape &>(g).setEndPoint(old); });
    didChange();
    end_ = point;
    didChange();
}

void GVArrowShape::setBendPoint(QPointF point) {
    if (samePoint(point, bendPoint_)) return;
    registerUndo([old = bendPoint_](GVGraphic &g) { static_cast<GVArrowShape &>(g).setBendPoint(old); });
    didChange();
    bendPoint_ = point;
    didChange();
}

void GVArrowShape::setPointLength(double length) {
    // Like every other setter: an unchanged head length registers nothing, so a drag that leaves it
    // alone leaves no empty undo step.
    if (!std::isfinite(length) || std::fabs(length - pointLength_) <= kTolerance) return;
    registerUndo([old = pointLength_](GVGraphic &g) { static_cast<GVArrowShape &>(g).setPointLength(old); });
    didChange();
    pointLength_ = length;
    didChange();
}

void GVArrowShape::setHasStartArrow(bool flag) {
    if (flag == hasStartArrow_) return;
    registerUndo(
        [old = hasStartArrow_](GVGraphic &g) { static_cast<GVArrowShape &>(g).setHasStartArrow(old); });
    didChange();
    hasStartArrow_ = flag;
    didChange();
}

void GVArrowShape::setHasEndArrow(bool flag) {
    if (flag == hasEndArrow_) return;
    registerUndo([old = hasEndArrow_](GVGraphic &g) { static_cast<GVArrowShape &>(g).setHasEndArrow(old); });
    didChange();
    hasEndArrow_ = flag;
    didChange();
}

void GVArrowShape::setArrowShapeStyle(int style) {
    if (style == arrowShapeStyle_) return;
    if (layer()) layer()->invalidateGraphic(*this);
    registerUndo(
        [old = arrowShapeStyle_](GVGraphic &g) { static_cast<GVArrowShape &>(g).setArrowShapeStyle(old); });
    arrowShapeStyle_ = style;
    didChange();
    // A bend point at exactly (0, 0) counts as not yet placed. For an arrow from (10, 20) to (110,
    // 60) it goes to (60, 40), through the undoable setter, so undo takes it back too.
    if (style == 1 && samePoint(bendPoint_, QPointF(0, 0))) setBendPoint(midPoint(start_, end_));
}

// ---- Caches ----

void GVArrowShape::clearArrowCaches() const {
    // Code that writes a point or length directly has to call this, because such a write does not
    // pass through didChange. lastLength_ is not reset here; it is measured anew whenever the
    // bendable line is built.
    lastBounds_.reset();
    withArrowsCache_.reset();
    forgetDrawingBounds();
}

void GVArrowShape::didChange() {
    // Before as well: a setter that changed its point already has the layer measure the new outline
    // (the bounds kept from before the change made it invalidate the old area twice and never the new).
    clearArrowCaches();
    GVGraphic::didChange();
    clearArrowCaches();
}

// ---- Paths ----

KLBezierPathRef GVArrowShape::classicOutline() const {
    // The outline is built as if the arrow pointed along +y and then turned into place. For d =
    // 100 and a head of 30, g is 15 and h is 10: the shaft widens from 4 at the start to 24 at y =
    // 70, the wings reach 34.5 to each side and the tip is at y = 100. The head takes at most d -
    // 1, which leaves one unit of shaft.
    const QPointF s = start(), e = end();
    const double d = GVDistanceBetweenPoints(s, e);
    const double L = std::min(pointLength(), d - 1);
    const double g = L / 2, h = g / 1.5;
    KLBezierPathRef path = KLBezierPath::bezierPath();
    path->moveToPoint(s + QPointF(-2, 0));
    path->relativeLineToPoint(QPointF(-h, d - L));
    path->relativeLineToPoint(QPointF(-1.5 * g, 0));
    path->relativeLineToPoint(QPointF(1.5 * g + h + 2, L));
    path->relativeLineToPoint(QPointF(1.5 * g + h + 2, -L));
    path->relativeLineToPoint(QPointF(-1.5 * g, 0));
    path->relativeLineToPoint(QPointF(-h, -(d - L)));
    path->relativeLineToPoint(QPointF(-4, 0));
    path->closePath();
    path->rotateAroundPoint(s, GVAngleBetweenPoints(s, e) - 90);
    path->setLineWidth(strokeWidth());
    path->setLineJoinStyle(uint64_t(lineJoinStyle()));
    path->setLineCapStyle(uint64_t(lineCapStyle()));
    path->clearCache();
    return path;
}

// For the bendable style this is the bare centre line, shortened under its heads; didStrokePath or
// bendableKLBezierPathWithArrows adds the heads.
KLBezierPathRef GVArrowShape::klPath() const {
    return arrowShapeStyle_ == 1 ? bendableKLPath() : classicOutline();
}

std::shared_ptr<KLBezierPath> GVArrowShape::klBezierPath() const {
    if (arrowShapeStyle_ == 1 && convertingShapesToBezier()) return bendableKLBezierPathWithArrows();
    return klPath();
}

std::optional<cg::Path> GVArrowShape::bezierPath() const {
    cg::Path path = klPath()->nspath();
    const double width = strokeWidth();
    if (lastLength_ > 0 && width > 0) path.setLineWidth(KLClampLHX(1, lastLength_ / 4, width));
    return path;
}

std::optional<cg::Path> GVArrowShape::bezierPathForHighlight() const {
    if (arrowShapeStyle_ == 1) return bendableKLBezierPathWithArrows()->nspath();
    return GVGraphic::bezierPathForHighlight();
}

// Smooths start, bend point and end into one curve over the full distance. As a side effect it
// records the curve's length in lastLength_, on which bezierPath and getStartArrow rely for their
// limits.
KLBezierPathRef GVArrowShape::nonTruncatedBendableKLPath() const {
    KLBezierPathRef path = KLBezierPath::bezierPath();
    path->moveToPoint(start());
    path->lineToPoint(bendPoint());
    path->lineToPoint(end());
    path->smoothWithBias(0.5);
    path->setLineWidth(strokeWidth());
    lastLength_ = path->lengthWithFidelity(4);
    return path;
}

KLBezierPathRef GVArrowShape::bendableKLPath() const {
    KLBezierPathRef path = nonTruncatedBendableKLPath();
    const double w = strokeWidth();
    // The line is cut back so that its blunt end does not show around the tip of a head. For a
    // width of 4, a length of 100 and two heads, b is 6 and the part from 6 to 94 remains; cap
    // style 2 doubles b and leaves 12 to 88.
    if (w > 1) {
        const double length = path->lengthWithFidelity(2);
        double b = 1.5 * w;
        if (lineCapStyle() == 2) b *= 2;
        const double from = hasStartArrow_ ? b : 0;
        const double to = hasEndArrow_ ? length - b : length;
        // When no more than one unit would remain, or the cut yields nothing, the full line is
        // kept.
        if (to - from > 1)
            if (KLBezierPathRef cut = path->subPathWithStartAtLengthLocation(from, to, 2)) path = cut;
    }
    path->setLineWidth(w);
    path->setLineCapStyle(uint64_t(lineCapStyle()));
    path->setLineJoinStyle(uint64_t(lineJoinStyle()));
    path->clearCache();
    return path;
}

void GVArrowShape::getStartArrow(std::optional<cg::Path> *startArrow,
                                 std::optional<cg::Path> *endArrow) const {
    if (startArrow) startArrow->reset();
    if (endArrow) endArrow->reset();
    KLBezierPathRef line = bendableKLPath();
    // A head is 4.5 stroke widths high, but at most a third of the line and normally at least 10:
    // a width of 4 gives 18, on a line of 45 just 15. The line has to be built above first,
    // because that refreshes lastLength_.
    const double H = KLClampLHX(10, lastLength_ / 3, strokeWidth() * 4.5);
    const double fidelity = H < 12 ? 1.0 : 4.0;
    // The triangle is laid out with its base H beyond the tip along +y, then turned by a about the
    // tip, so the tip stays exactly on the arrow's point.
    const auto triangle = [H](QPointF tip, double a) {
        cg::Path head;
        head.moveTo(tip);
        head.lineTo(KLRotatePointAroundCenterPointWithAngle(QPointF(tip.x() + H / 2, tip.y() + H), tip, a));
        head.lineTo(KLRotatePointAroundCenterPointWithAngle(QPointF(tip.x() - H / 2, tip.y() + H), tip, a));
        head.closePath();
        return head;
    };
    // For a line that ends along +x the angle is 0, and the turn by 90 brings the base to the
    // smaller x, behind the tip. The start head turns by -90 and so points the other way.
    if (hasEndArrow_ && endArrow)
        *endArrow = triangle(end(), line->angleOfLastSegmentWithFidelity(fidelity) + 90);
    if (hasStartArrow_ && startArrow)
        *startArrow = triangle(start(), line->angleOfFirstSegmentWithFidelity(fidelity) - 90);
}

// Turns the stroked line into an outline and unites it with the heads. The cached path itself is
// returned, so a caller that wants to change it must copy it first, as pointInGraphic does.
KLBezierPathRef GVArrowShape::bendableKLBezierPathWithArrows() const {
    if (withArrowsCache_) return withArrowsCache_;
    KLBezierPathRef line = bendableKLPath();
    KLBezierPathRef outline = KLBezierPath::KLBezierPathWithPath(bezierPathByStrokingPath(line->nspath()));
    if (!outline) outline = KLBezierPath::bezierPath();
    std::optional<cg::Path> startHead, endHead;
    getStartArrow(&startHead, &endHead);
    QList<KLBezierPathRef> heads;
    for (const auto *head : {&startHead, &endHead})
        if (*head)
            if (KLBezierPathRef p = KLBezierPath::KLBezierPathWithPath(**head)) heads << p;
    const auto doc = document();
    const QRectF canvas = doc ? doc->canvasBounds() : QRectF();
    KLBezierPathRef united = heads.isEmpty() ? outline : outline->unionWithPaths(heads, canvas);
    withArrowsCache_ = united ? united : outline;
    return withArrowsCache_;
}

QPointF GVArrowShape::headControlPoint() const {
    // The control point lies on the axis at the base of the classic head, with the same limit of d
    // - 1 as classicOutline. For d = 100 and a head of 30 it is 70 from the start.
    const QPointF s = start(), e = end();
    const double d = GVDistanceBetweenPoints(s, e);
    const QPointF local(0, d - std::min(pointLength(), d - 1));
    return s + KLRotatePointAroundCenterPointWithAngle(local, QPointF(), GVAngleBetweenPoints(s, e) - 90);
}

// ---- Geometry ----

QRectF GVArrowShape::bounds() const {
    // The cache is not read during a transaction, since working points can change between calls.
    // It is still written, so whatever ends the transaction has to clear it, or the bounds of the
    // working points would remain.
    if (!inChangeTransaction_ && lastBounds_) return *lastBounds_;
    QRectF b;
    if (arrowShapeStyle_ == 1) {
        b = nonTruncatedBendableKLPath()->bounds();
    } else if (const auto path = bezierPath()) {
        b = path->bounds();
    }
    if (!std::isfinite(b.x()) || !std::isfinite(b.y()) || !std::isfinite(b.width()) ||
        !std::isfinite(b.height()))
        b = QRectF();
    lastBounds_ = b;
    return b;
}

QRectF GVArrowShape::drawingBounds() const {
    QRectF r = GVGraphic::drawingBounds();
    const double width = strokeWidth();
    if (drawsStroke() && width > 0 && strokeStyle() == 0) r = GVExpandRect(r, width);
    if (arrowShapeStyle_ == 1) r = GVExpandRect(r, std::max(5.0, width));
    return r;
}

double GVArrowShape::angle() const {
    return GVAngleBetweenPoints(start(), end()) - 90;
}

void GVArrowShape::setAngle(double value) {
    beginChangeTransaction();
    rotateAroundPoint(midPoint(start_, end_), value - angle());
    commitChangeTransaction();
}

bool GVArrowShape::pointInGraphic(QPointF point) const {
    if (!GVGraphic::pointInGraphic(point)) return false;
    // The copy keeps the line width set below out of the cached outline; for the classic style
    // klBezierPath builds a fresh path.
    KLBezierPathRef path = arrowShapeStyle_ == 1 ? bendableKLBezierPathWithArrows()->copy() : klBezierPath();
    path->setLineWidth(strokeWidth());
    path->clearCache();
    return path->containsPoint(point, true);
}

void GVArrowShape::moveBy(QPointF offset, bool shouldIgnoreSnapPref) {
    // The offset is added to the committed points, so within a drag it is the total distance
    // moved, not a further step. Only working values are written; a transaction has to carry them
    // to the commit.
    directStart_ = start_ + offset;
    directEnd_ = end_ + offset;
    directBendPoint_ = bendPoint_ + offset;
    if (!shouldIgnoreSnapPref && snapToPixels()) {
        directStart_ = floorPoint(directStart_);
        directEnd_ = floorPoint(directEnd_);
        directBendPoint_ = floorPoint(directBendPoint_);
    }
    clearArrowCaches();
}

void GVArrowShape::moveCenterToPoint(QPointF point) {
    moveBy(point - GVRectFromPoints(start_, end_).center());
}

void GVArrowShape::flipHorizontally() {
    beginChangeTransaction();
    // Exchanging the x coordinates mirrors the two ends about the middle of their box: (10, 20)
    // and (110, 60) become (110, 20) and (10, 60).
    directStart_ = QPointF(end_.x(), start_.y());
    directEnd_ = QPointF(start_.x(), end_.y());
    commitChangeTransaction();
}

void GVArrowShape::flipVertically() {
    beginChangeTransaction();
    directStart_ = QPointF(start_.x(), end_.y());
    directEnd_ = QPointF(end_.x(), start_.y());
    commitChangeTransaction();
}

void GVArrowShape::setWidth(double width) {
    setExtent(width, true);
}

void GVArrowShape::setHeight(double height) {
    setExtent(height, false);
}

void GVArrowShape::setExtent(double extent, bool horizontal) {
    changeInTransaction([&] {
        const auto along = [horizontal](QPointF p) { return horizontal ? p.x() : p.y(); };
        // The end further along the axis moves; the other stays.
        const bool startMoves = along(start_) >= along(end_);
        // For a start at x = 10 and an end at 110, a width of 150 moves the end to 160. The extent
        // is measured between the two points, not over the outline.
        const double to = along(startMoves ? end_ : start_) + extent;
        QPointF &moved = startMoves ? directStart_ : directEnd_;
        if (horizontal)
            moved.setX(to);
        else
            moved.setY(to);
        directPointDidMoveWasStart(startMoves);
        clearArrowCaches();
    });
}

void GVArrowShape::rotateToAngle(double value) {
    // Goes from committed to working points, so repeated calls set the angle and do not add up. It
    // opens no transaction; the caller has to.
    const QPointF centre = midPoint(start_, end_);
    const double by = value - (KLGetAngleBetweenPoints(start_, end_) - 90);
    directStart_ = KLRotatePointAroundCenterPointWithAngle(start_, centre, by);
    directEnd_ = KLRotatePointAroundCenterPointWithAngle(end_, centre, by);
    directBendPoint_ = KLRotatePointAroundCenterPointWithAngle(bendPoint_, centre, by);
    moveGradientConfigToMatchChange();
    clearArrowCaches();
}

void GVArrowShape::rotateAroundPoint(QPointF point, double value) {
    didChange();
    changeInTransaction([&] {
        // QTransform applies the step added last first: the centre goes to the origin, the turn
        // follows, and then the way back.
        QTransform t;
        klTranslateByPoint(t, point);
        t.rotate(value);
        klTranslateByPoint(t, -point);
        applyTransform(t, {});
        didChange();
    });
}

void GVArrowShape::scaleXBy(double sx, double sy) {
    didChange();
    beginChangeTransaction();
    applyTransform(QTransform::fromScale(sx, sy),
                   {{QStringLiteral("xScale"), sx}, {QStringLiteral("yScale"), sy}});
    commitChangeTransaction();
}

void GVArrowShape::applyTransform(const QTransform &transform, const QVariantMap &info) {
    // The width is remembered across the base call, so without an xScale entry the stroke stays as
    // it was. With one it is the stored width times the factor: 4 at 1.5 gives 6.
    const double savedWidth = directStrokeWidth_;
    GVGraphic::applyTransform(transform, info);
    const auto xScale = GVArchiveNumber(info.value(QStringLiteral("xScale")));
    directStrokeWidth_ = xScale ? storedStrokeWidth() * *xScale : savedWidth;
    directStart_ = transform.map(start_);
    directEnd_ = transform.map(end_);
    if (arrowShapeStyle_ == 1) directBendPoint_ = transform.map(bendPoint_);
    clearArrowCaches();
    if (directGradientConfig_) {
        if (const auto gradient = committedGradientConfig()) {
            auto copy = gradient->copy();
            copy->applyTransform(transform, bounds(), info);
            directGradientConfig_ = copy;
        }
    }
    const double before = GVDistanceBetweenPoints(start_, end_);
    const double after = GVDistanceBetweenPoints(directStart_, directEnd_);
    // A mere rotation must leave the head alone: at 45 degrees the formula below would turn 10
    // into about 14.1. When the length does change, a scaling by (2, 3) makes a head of 10 into
    // 30.
    if (std::fabs(after - before) > kTolerance) {
        // The height of the size (L, L) under the transform, without its sign: a mirroring transform
        // must not give a negative head.
        const double L = pointLength_;
        const double height = std::fabs(transform.m12() * L + transform.m22() * L);
        if (std::isfinite(height)) directPointLength_ = height;
    }
}

void GVArrowShape::directPointDidMoveWasStart(bool wasStart) {
    if (arrowShapeStyle_ != 1) return;
    if (isCreating_) {
        directBendPoint_ = midPoint(directStart_, directEnd_);
        return;
    }
    // The bend keeps its proportion along the line and its distance to the side. O is the moved
    // end's old place, N its new one and F the end that stays; turning about F makes each line
    // level. With F (100, 0), O (0, 0), N (-100, 0) and the bend at (50, 20), the half is kept: x
    // = 0.5 * 200 - 100 = 0, giving (0, 20).
    const QPointF O = wasStart ? start_ : end_;
    const QPointF N = wasStart ? directStart_ : directEnd_;
    const QPointF F = wasStart ? end_ : start_;
    const double alpha = GVAngleBetweenPoints(O, F), beta = GVAngleBetweenPoints(N, F);
    const QPointF B1 = KLRotatePointAroundCenterPointWithAngle(bendPoint_, F, -alpha);
    const QPointF O1 = KLRotatePointAroundCenterPointWithAngle(O, F, -alpha);
    const QPointF N1 = KLRotatePointAroundCenterPointWithAngle(N, F, -beta);
    // With both ends on one spot there is no proportion to take, and the divisor below would be
    // near zero.
    if (std::fabs(F.x() - O1.x()) <= std::ldexp(1.0, -23)) {
        directBendPoint_ = bendPoint_;
        return;
    }
    const QPointF placed((B1.x() - O1.x()) / (F.x() - O1.x()) * (F.x() - N1.x()) + N1.x(), B1.y());
    directBendPoint_ = KLRotatePointAroundCenterPointWithAngle(placed, F, beta);
}

void GVArrowShape::moveGradientConfigToMatchChange() {
    const auto gradient = committedGradientConfig();
    if (!gradient) return;
    const double a0 = KLGetAngleBetweenPoints(start_, end_);
    const double a1 = KLGetAngleBetweenPoints(directStart_, directEnd_);
    const QPointF O(std::min(start_.x(), end_.x()), std::min(start_.y(), end_.y()));
    const QPointF C = GVRectFromPoints(start_, end_).center();
    const QPointF workingOrigin(std::min(directStart_.x(), directEnd_.x()),
                                std::min(directStart_.y(), directEnd_.y()));
    auto copy = gradient->copy();
    copy->translateStartEndEndPointsByPoint(O - workingOrigin);
    copy->rotateAroundPoint(C - O, a1 - a0);
    directGradientConfig_ = copy;
}

// ---- Transactions and drawing ----

void GVArrowShape::beginChangeTransaction() {
    // Only the outermost begin copies the committed values; a nested one would otherwise throw
    // away what the working points have reached.
    if (!inChangeTransaction_) {
        directStart_ = start_;
        directEnd_ = end_;
        directPointLength_ = pointLength_;
        directBendPoint_ = bendPoint_;
    }
    GVGraphic::beginChangeTransaction();
    clearArrowCaches();
}

void GVArrowShape::commitChangeTransaction() {
    if (isDisablingCommitTransactions()) return;
    if (inChangeTransaction_) {
        // The setters compare with the committed values, so just what really changed registers
        // undo. A drag leaves those values untouched until here, which is why its steps can
        // calculate from them.
        setStartPoint(directStart_);
        setEndPoint(directEnd_);
        setPointLength(directPointLength_);
        setBendPoint(directBendPoint_);
    }
    GVGraphic::commitChangeTransaction();
    clearArrowCaches();
}

void GVArrowShape::rollbackTransaction() {
    GVGraphic::rollbackTransaction();
    clearArrowCaches(); // the bounds measured on the working points
}

void GVArrowShape::didStrokePath(const cg::Path &path, cg::Context &context) {
    // The path being stroked is the centre line without heads, so they are filled here in the
    // stroke colour.
    if (arrowShapeStyle_ == 1) {
        std::optional<cg::Path> startHead, endHead;
        getStartArrow(&startHead, &endHead);
        context.saveGState();
        context.setFillColor(strokeColor());
        for (const auto *head : {&startHead, &endHead})
            if (*head) context.fillPath((*head)->toQPainterPath(), Qt::WindingFill);
        context.restoreGState();
    }
    GVGraphic::didStrokePath(path, context);
}

// ---- Style transfer and archive ----

bool GVArrowShape::respondsTo(const QString &name) const {
    static const QStringList names = {
        QStringLiteral("hasStartArrow"),   QStringLiteral("setHasStartArrow"),
        QStringLiteral("hasEndArrow"),     QStringLiteral("setHasEndArrow"),
        QStringLiteral("arrowShapeStyle"), QStringLiteral("setArrowShapeStyle"),
        QStringLiteral("pointLength"),     QStringLiteral("setPointLength"),
    };
    return names.contains(name);
}

void GVArrowShape::takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) {
    GVGraphic::takeValuesFromGraphic(other, excludeGradient);
    if (!other) return;
    // The graphic that answers for a name need not be other itself. When the answer is not an
    // arrow, the value here is kept.
    const auto arrow = [other](const char *name) {
        return dynamic_cast<const GVArrowShape *>(other->graphicAnswering(QLatin1String(name)));
    };
    if (const auto *a = arrow("hasStartArrow")) setHasStartArrow(a->hasStartArrow());
    if (const auto *a = arrow("hasEndArrow")) setHasEndArrow(a->hasEndArrow());
    if (const auto *a = arrow("arrowShapeStyle")) setArrowShapeStyle(a->arrowShapeStyle());
    if (const auto *a = arrow("pointLength")) setPointLength(a->pointLength());
}

QVariantMap GVArrowShape::propertyListRepresentation() const {
    QVariantMap d = GVGraphic::propertyListRepresentation();
    // Committed values are written, so an archive made during a drag holds the arrow as it was
    // before it.
    d.insert(kStartPoint, GVArchivePointString(start_));
    d.insert(kEndPoint, GVArchivePointString(end_));
    d.insert(kPointLength, pointLength_);
    if (arrowShapeStyle_ != 0) {
        d.insert(kShapeStyle, qint64(arrowShapeStyle_));
        d.insert(kBendPoint, GVArchivePointString(bendPoint_));
    }
    d.insert(kHasStartArrow, hasStartArrow_);
    d.insert(kHasEndArrow, hasEndArrow_);
    return d;
}

bool GVArrowShape::loadPropertyListRepresentation(const QVariantMap &d,
                                                  const std::shared_ptr<GVDocumentInterface> &document,
                                                  ns::Error *error) {
    GVGraphic::loadPropertyListRepresentation(d, document, error);
    // A start, end or head length that is missing or cannot be read (another kind, not finite) makes
    // the arrow unreadable.
    const auto s = GVArchivePoint(d.value(kStartPoint));
    const auto e = GVArchivePoint(d.value(kEndPoint));
    const auto length = GVArchiveNumber(d.value(kPointLength));
    if (!s || !e || !length) return false;
    setStart(*s);
    setEnd(*e);
    setPointLength(*length);
    // A number other than 1 is read as the classic style, and without a number the current style
    // stays. Start and end are already set, so the middle used for an unreadable bend point is
    // that of the loaded arrow.
    if (const auto style = GVArchiveNumber(d.value(kShapeStyle))) setArrowShapeStyle(*style == 1 ? 1 : 0);
    if (arrowShapeStyle_ == 1) {
        const QVariant value = d.value(kBendPoint);
        const auto bend = GVArchivePoint(value);
        if (value.metaType().id() == QMetaType::QString && bend) {
            setBendPoint(*bend);
        } else {
            GVLog(QStringLiteral("Invalid data for GVArrowBendablePointKey: %1. Placing it in the middle.")
                      .arg(value.toString()));
            setBendPoint(midPoint(start_, end_));
        }
    }
    if (const auto f = flagValue(d.value(kHasStartArrow))) setHasStartArrow(*f);
    if (const auto f = flagValue(d.value(kHasEndArrow))) setHasEndArrow(*f);
    clearArrowCaches();
    return true;
}
