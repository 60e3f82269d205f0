// Stars and polygons: a centre, a radius and a count instead of a box. Their outlines are built from
// the vertices in single precision, as the drawing has always placed them; transactions keep working
// copies of the centre, radii and count and commit them through the undoable setters.

#include "graphics/GVStarShape.h"

#include "bezier/KLBezierPath.h"
#include "bezier/KLNSBezierPathAdditions.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"

#include <cmath>

namespace {

// A new inner radius within this distance of the old one counts as unchanged.
constexpr double kTolerance = 1e-6;
// These keys name the entries in saved dictionaries. Renaming one would make older documents fall
// back to the defaults for that value.
const QString kStarPointCount = QStringLiteral("StarPointCount");
const QString kPolygonSideCount = QStringLiteral("PolygonSideCount");
const QString kLocation = QStringLiteral("Location");
const QString kRadius = QStringLiteral("Radius");
const QString kInnerRadius = QStringLiteral("InnerRadius");

// The most vertices an outline is built with: a count from a damaged file must not make the drawing
// allocate without bound.
constexpr int64_t kMaximumVertices = 1 << 16;

// A whole count from a number (or numeric text); none for any other kind or a non-finite value.
std::optional<int64_t> countValue(const QVariant &value) {
    const auto n = GVArchiveNumber(value);
    // The limit lies just under 2^53, so whole numbers up to it are exact in a double and fit the
    // integer. Fractions are cut off, 5.9 becoming 5. Small and negative counts pass; the outline
    // builders clamp them.
    if (!n || std::fabs(*n) > 9.0e15) return std::nullopt;
    return int64_t(*n);
}

// The vertex at `index` of `count` around the centre at distance rho, in single precision.
QPointF vertex(QPointF centre, double rho, int64_t index, int64_t count) {
    // Index 0 lies straight below the centre and index 1 of 4 directly to its right. The count
    // must not be 0, which the callers ensure by clamping. Computing in double would move the
    // vertices slightly from where existing drawings have them.
    const float theta = float(index) * (360.0f / float(count)) * float(M_PI / 180.0);
    return QPointF(float(centre.x()) + float(rho) * std::sin(theta),
                   float(centre.y()) - float(rho) * std::cos(theta));
}

} // namespace

// ---- Centre-and-radius shapes ----

QRectF GVRadiusAndLocationShape::bounds() const {
    const double r = radius();
    const QPointF c = location();
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

QRectF GVRadiusAndLocationShape::surfaceDrawingBoundsCS() const {
    return GVExpandRect(drawingBounds(), 9);
}

bool GVRadiusAndLocationShape::pointInGraphic(QPointF point) const {
    // A point the box test accepts must also lie on the outline, so the gap between two tips of a
    // star is not a hit.
    if (!GVBoxedShape::pointInGraphic(point)) return false;
    const auto path = klBezierPath();
    path->setLineWidth(strokeWidth());
    return path->containsPoint(point, true);
}

cg::Path GVRadiusAndLocationShape::outlineThroughVertices(const std::vector<QPointF> &vertices) const {
    cg::Path path;
    if (!vertices.empty()) {
        path.moveTo(vertices.front());
        for (size_t i = 1; i < vertices.size(); ++i)
            path.lineTo(vertices[i]);
        // The line back makes the last edge a segment of its own; the close that follows adds no
        // length. No vertices give an empty path.
        path.lineTo(vertices.front());
        path.closePath();
    }
    if (cornerRadius() > 0 && hasCornerRadius())
        path = bezierPathByRoundingCornersToRadius(path, cornerRadius());
    // The line width is set after the rounding, which replaces the path by a new one. The turn
    // comes last, so corners are rounded on the unturned shape.
    path.setLineWidth(strokeWidth());
    return rotatePath(path);
}

void GVRadiusAndLocationShape::beginChangeTransaction() {
    // The working values are copied only when no transaction is running; a nested begin would
    // otherwise throw away what the drag has reached. The test has to come before the base call
    // starts the transaction.
    if (!inChangeTransaction_) {
        directRadius_ = storedRadius();
        directLocation_ = storedLocation();
        beginKindTransaction();
    }
    GVBoxedShape::beginChangeTransaction();
}

void GVRadiusAndLocationShape::commitChangeTransaction() {
    if (isDisablingCommitTransactions()) return;
    const bool wasRunning = inChangeTransaction_;
    // The working values are saved first and applied after the base has ended the transaction,
    // because inside one the setters would change just the working fields and register no undo. If
    // none was running, those fields may be stale and are not applied.
    const double radius = directRadius_;
    const QPointF location = directLocation_;
    GVBoxedShape::commitChangeTransaction();
    if (!wasRunning) return;
    setRadius(radius);
    setLocation(location);
    commitKindTransaction();
}

void GVRadiusAndLocationShape::moveBy(QPointF offset, bool shouldIgnoreSnapPref) {
    // The offset is the whole distance from the committed centre, not a step since the last call.
    // With snapping, 10.7 moved by 3 gives 13. Only the working location is written, so the move
    // shows inside a transaction and lasts through its commit.
    QPointF p = storedLocation() + offset;
    if (snapToPixels() && !shouldIgnoreSnapPref) p = QPointF(std::floor(p.x()), std::floor(p.y()));
    directLocation_ = p;
    resetRotatedBoundsCache();
}

void GVRadiusAndLocationShape::moveCenterToPoint(QPointF point) {
    directLocation_ = point;
    resetRotatedBoundsCache();
}

void GVRadiusAndLocationShape::scaleFromCenter(double factor) {
    // A factor of 0 or below becomes a tiny positive one, so the shape cannot collapse or turn
    // inside out. The factor applies to the committed radii: 20 and 8 scaled by 1.5 give 30 and
    // 12, however often this is called.
    factor = std::max(factor, 1e-6);
    directRadius_ = storedRadius() * factor;
    scaleKindIntoWorking(factor);
    resetRotatedBoundsCache();
}

void GVRadiusAndLocationShape::scaleXBy(double sx, double sy) {
    GVBoxedShape::scaleXBy(sx, sy);
    // A circle can take only one factor, so the horizontal one scales the radius, the star's inner
    // radius and both coordinates of the centre. These are the committed values, changed through
    // the setters.
    setRadius(storedRadius() * sx);
    scaleKindCommitted(sx);
    setLocation(storedLocation() * sx);
}

void GVRadiusAndLocationShape::applyTransform(const QTransform &transform, const QVariantMap &info) {
    GVBoxedShape::applyTransform(transform, info);
    const QRectF box = committedBounds();
    const QPointF c = box.center();
    // The turn of a transform is found by following two points, the middle of the top edge and the
    // centre. The direction between them before and after gives the change of angle; a plain move
    // leaves it equal and keeps the old angle.
    const QPointF top = GVRotatePointAroundCenterPointWithAngle(
        QPointF(box.x() + box.width() / 2, box.y() + box.height()), c, angle());
    const double a0 = GVAngleBetweenPoints(top, c);
    const QPointF oldLocation = storedLocation();
    const QPointF newLocation = transform.map(oldLocation);
    directLocation_ = newLocation;
    const double a1 = GVAngleBetweenPoints(transform.map(top), transform.map(c));
    const double turned = a0 - a1 + angle();
    // A transform that yields no finite angle leaves the working one alone.
    if (std::isfinite(turned)) directAngle_ = turned;
    if (const auto gradient = committedGradientConfig()) {
        auto copy = gradient->copy();
        copy->applyTransform(transform, box, info);
        directGradientConfig_ = copy;
    }
    double s = 0;
    const auto xScale = GVArchiveNumber(info.value(QStringLiteral("xScale")));
    const auto yScale = GVArchiveNumber(info.value(QStringLiteral("yScale")));
    // The larger factor wins, since the shape stays round: 2 and 1.5 scale the radius by 2. A
    // missing factor counts as 0 and so loses to the other.
    if (xScale || yScale) s = std::max(double(float(xScale.value_or(0))), double(float(yScale.value_or(0))));
    if (!(s > 0)) {
        // Without the factors, the ratio of the moved centre's coordinates; an axis whose old
        // coordinate is 0 counts as unscaled.
        const double rx = std::fabs(oldLocation.x()) > 0 ? newLocation.x() / oldLocation.x() : 1.0;
        const double ry = std::fabs(oldLocation.y()) > 0 ? newLocation.y() / oldLocation.y() : 1.0;
        s = std::max(rx, ry);
    }
    if (!std::isfinite(s)) s = 1;
    directRadius_ = storedRadius() * s;
    scaleKindIntoWorking(s);
    resetRotatedBoundsCache();
}

QVariantMap GVRadiusAndLocationShape::propertyListRepresentation() const {
    QVariantMap d = GVBoxedShape::propertyListRepresentation();
    // The committed values are written, so saving in the middle of a drag stores the shape as it
    // was before the drag.
    writeKind(d);
    d.insert(kLocation, GVArchivePointString(storedLocation()));
    d.insert(kRadius, storedRadius());
    return d;
}

bool GVRadiusAndLocationShape::loadPropertyListRepresentation(
    const QVariantMap &d, const std::shared_ptr<GVDocumentInterface> &document, ns::Error *error) {
    GVBoxedShape::loadPropertyListRepresentation(d, document, error);
    const QRectF box = committedBounds();
    const auto radius = GVArchiveNumber(d.value(kRadius));
    // Without stored values the circle is fitted into the box: 40 × 60 gives a radius of 20 around
    // the box's centre. The radius must be set before readKind, because a star without a stored
    // inner radius takes half of it.
    setCommittedRadiusDirectly(radius ? *radius : std::min(box.width(), box.height()) / 2);
    const auto location = GVArchivePoint(d.value(kLocation));
    setCommittedLocationDirectly(location ? *location : box.center());
    readKind(d);
    resetRotatedBoundsCache();
    return true;
}

// ---- Star ----

GVGraphicPtr GVStarShape::copy() const {
    auto c = std::make_shared<GVStarShape>();
    copyBaseInto(*c);
    // During a drag the copy (the drawing pass's snapshot) shows the working values.
    c->setPointCount(currentCount());
    c->setInnerRadius(innerRadius());
    c->setRadius(radius());
    c->setLocation(location());
    return c;
}

QString GVStarShape::displayNameForContextMenu() const {
    return KLLocalizedString("Star");
}

void GVStarShape::setPointCount(int64_t count) {
    // An equal count returns before an undo step is registered. The undo calls this same setter,
    // which registers the redo in turn. Any count is stored as given; bezierPath limits what is
    // drawn.
    if (count == pointCount_) return;
    registerUndo([old = pointCount_](GVGraphic &g) { static_cast<GVStarShape &>(g).setPointCount(old); });
    // The miter tips reach further with more points: the old area is redrawn as well.
    didChange();
    pointCount_ = count;
    didChange();
}

void GVStarShape::setInnerRadius(double value) {
    // Infinite and undefined values are refused, and the old radius stays.
    if (!std::isfinite(value) || std::fabs(value - innerRadius_) <= kTolerance) return;
    didChange();
    registerUndo([old = innerRadius_](GVGraphic &g) { static_cast<GVStarShape &>(g).setInnerRadius(old); });
    innerRadius_ = value;
    didChange();
}

void GVStarShape::scaleInnerRadiusToDirectRadiusChange() {
    // Needs the working outer radius to be set first. A committed radius of 0 has no ratio, so the
    // working inner radius is left as it is.
    if (storedRadius() != 0) directInnerRadius_ = innerRadius_ / storedRadius() * directRadius_;
}

void GVStarShape::setWidth(double width) {
    beginChangeTransaction();
    // Inside the transaction this sets the working radius while the committed one still gives the
    // old ratio: width 60 on a star of 20 and 10 gives 30 and 15. The commit then applies both.
    setRadius(width / 2);
    scaleInnerRadiusToDirectRadiusChange();
    commitChangeTransaction();
}

void GVStarShape::setHeight(double height) {
    setWidth(height);
}

std::optional<cg::Path> GVStarShape::bezierPath() const {
    // The upper limit is half the vertex limit because each point needs two vertices.
    const int64_t n = std::clamp<int64_t>(currentCount(), 2, kMaximumVertices / 2);
    const double outer = radius(), inner = innerRadius();
    const QPointF c = location();
    std::vector<QPointF> vertices;
    vertices.reserve(size_t(2 * n));
    // With 5 points, vertex 5 of 10 lies straight up and is an outer one, so an unturned star
    // stands with a tip on top. With 4 points, vertex 4 of 8 is an inner one and a notch is on
    // top.
    for (int64_t k = 0; k < 2 * n; ++k)
        vertices.push_back(vertex(c, k % 2 == 0 ? inner : outer, k, 2 * n));
    return outlineThroughVertices(vertices);
}

QRectF GVStarShape::drawingBounds() const {
    QRectF r = GVBoxedShape::drawingBounds();
    // A mitred stroke reaches beyond the tips, further the sharper they are. The margin is an
    // estimate from the ratio of the radii: 40 and 20 with 5 points and a stroke of 2 add 20. An
    // inner radius of 0 is left out to avoid the division.
    if (innerRadius() > 0 && storedStrokeWidth() > 0 && lineJoinStyle() == 0)
        r = GVExpandRect(r, radius() / innerRadius() * double(currentCount()) * storedStrokeWidth());
    return r;
}

bool GVStarShape::respondsTo(const QString &name) const {
    return name == QLatin1String("pointCount") || name == QLatin1String("setPointCount") ||
           name == QLatin1String("innerRadius") || name == QLatin1String("setInnerRadius");
}

void GVStarShape::takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) {
    GVBoxedShape::takeValuesFromGraphic(other, excludeGradient);
    if (!other) return;
    // A source that is no star, or has none to answer for it, gives a null cast, and the present
    // count stays.
    if (const auto *star = dynamic_cast<const GVStarShape *>(other->graphicAnswering("pointCount")))
        setPointCount(star->pointCount());
    if (const auto *star = dynamic_cast<const GVStarShape *>(other->graphicAnswering("innerRadius")))
        setInnerRadius(star->innerRadius());
}

void GVStarShape::beginKindTransaction() {
    directPointCount_ = pointCount_;
    directInnerRadius_ = innerRadius_;
}

void GVStarShape::commitKindTransaction() {
    // Runs after the outer radius and the centre have been committed and the transaction has
    // ended, so both setters register their undo.
    setInnerRadius(directInnerRadius_);
    setPointCount(directPointCount_);
}

void GVStarShape::scaleKindIntoWorking(double factor) {
    directInnerRadius_ = innerRadius_ * factor;
}

void GVStarShape::scaleKindCommitted(double factor) {
    setInnerRadius(innerRadius_ * factor);
}

void GVStarShape::writeKind(QVariantMap &d) const {
    d.insert(kStarPointCount, qint64(pointCount_));
    d.insert(kInnerRadius, innerRadius_);
}

void GVStarShape::readKind(const QVariantMap &d) {
    // A missing or unusable count keeps the one the star already has, 5 for a new star.
    if (const auto count = countValue(d.value(kStarPointCount))) setPointCount(*count);
    const auto inner = GVArchiveNumber(d.value(kInnerRadius));
    innerRadius_ = inner ? *inner : storedRadius() / 2;
}

// ---- Polygon ----

GVGraphicPtr GVPolygonShape::copy() const {
    auto c = std::make_shared<GVPolygonShape>();
    copyBaseInto(*c);
    c->setSideCount(currentCount());
    c->setRadius(radius());
    c->setLocation(location());
    return c;
}

QString GVPolygonShape::displayNameForContextMenu() const {
    // The number is put in after the translation, so a translated text must keep the %ld marker.
    // It is the committed count, which does not change during a drag.
    return KLLocalizedString("Polygon (%ld sided)")
        .replace(QLatin1String("%ld"), QString::number(sideCount_));
}

void GVPolygonShape::setSideCount(int64_t count) {
    if (count == sideCount_) return;
    registerUndo([old = sideCount_](GVGraphic &g) { static_cast<GVPolygonShape &>(g).setSideCount(old); });
    didChange();
    sideCount_ = count;
    didChange();
}

std::optional<cg::Path> GVPolygonShape::bezierPath() const {
    // With 4 sides and a radius of 10 around (0, 0), the vertices are (0, -10), (10, 0), (0, 10)
    // and (-10, 0): an unturned square stands on its corner.
    const int64_t n = std::clamp<int64_t>(currentCount(), 3, kMaximumVertices);
    const double r = radius();
    const QPointF c = location();
    std::vector<QPointF> vertices;
    vertices.reserve(size_t(n));
    for (int64_t k = 0; k < n; ++k)
        vertices.push_back(vertex(c, r, k, n));
    return outlineThroughVertices(vertices);
}

bool GVPolygonShape::respondsTo(const QString &name) const {
    // The names are compared as plain text, so renaming the methods means changing them here and
    // in takeValuesFromGraphic too.
    return name == QLatin1String("sideCount") || name == QLatin1String("setSideCount");
}

void GVPolygonShape::takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) {
    GVBoxedShape::takeValuesFromGraphic(other, excludeGradient);
    if (!other) return;
    if (const auto *polygon = dynamic_cast<const GVPolygonShape *>(other->graphicAnswering("sideCount")))
        setSideCount(polygon->sideCount());
}

void GVPolygonShape::writeKind(QVariantMap &d) const {
    d.insert(kPolygonSideCount, qint64(sideCount_));
}

void GVPolygonShape::readKind(const QVariantMap &d) {
    // Without a usable count the polygon keeps its present one, 8 for a new shape.
    if (const auto count = countValue(d.value(kPolygonSideCount))) setSideCount(*count);
}
