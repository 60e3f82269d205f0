#include "svg/GVSVGElement.h"

#include "svg/GVSVGFilter.h"
#include "svg/GVSVGGradient.h"
#include "svg/GVSVGGroup.h"
#include "svg/GVSVGParser.h"
#include "svg/GVSVGText.h"

#include <cmath>
#include <vector>

namespace {
constexpr double kTolerance = 0.0001;
} // namespace

QTransform GVSVGComposeTransformEntries(const QList<GVSVGTransformEntry> &entries) {
    // QTransform maps row vectors, so "A applied after B" is B * A: with the first entry outermost
    // the product runs from the last entry to the first.
    QTransform result;
    for (const GVSVGTransformEntry &entry : entries)
        result = entry.transform * result;
    return result;
}

// ---- Element ----

GVSVGElementRef GVSVGElement::copy() const {
    return copyOf(*this);
}

void GVSVGElement::finishCopy() {
    parent.reset();
    createdGraphic.reset();
    if (fillGradient) fillGradient = fillGradient->copy();
    if (strokeGradient) strokeGradient = strokeGradient->copy();
    if (filter) filter = filter->copy();
}

KLBezierPathRef GVSVGElement::KLPath() const {
    const auto path = bezierPath();
    return path ? KLBezierPath::KLBezierPathWithPath(*path) : nullptr;
}

bool GVSVGElement::hasRotation() const {
    if (!transform) return false;
    return std::abs(transform->m12()) >= kTolerance || std::abs(transform->m21()) >= kTolerance;
}

bool GVSVGElement::hasSkew() const {
    if (!transform) return false;
    const double b = transform->m12(), c = transform->m21();
    if (std::abs(b) < kTolerance && std::abs(c) < kTolerance) return false;
    return std::abs(b + c) >= kTolerance;
}

bool GVSVGElement::isPureRotation() const {
    if (!transform) return false;
    const double a = transform->m11(), b = transform->m12(), c = transform->m21(), d = transform->m22();
    if (std::abs(b) < kTolerance && std::abs(c) < kTolerance) return false;
    return std::abs(a - d) < kTolerance && std::abs(b + c) < kTolerance &&
           std::abs(a * a + b * b - 1) < kTolerance;
}

double GVSVGElement::rotationAngle() const {
    if (!isPureRotation()) return 0;
    return std::atan2(transform->m12(), transform->m11()) * 57.29577951308232;
}

double GVSVGElement::calculatedOpacity() const {
    double result = opacity * fillOpacity;
    walkAncestorsUp([&](GVSVGElement &ancestor) { result *= ancestor.opacity; });
    return result;
}

void GVSVGElement::walkAncestorsUp(const std::function<void(GVSVGElement &)> &block) const {
    for (auto group = parent.lock(); group; group = group->parent.lock())
        block(*group);
}

void GVSVGElement::walkAncestorsDown(const std::function<void(GVSVGElement &)> &block) const {
    std::vector<GVSVGGroupRef> chain;
    for (auto group = parent.lock(); group; group = group->parent.lock())
        chain.push_back(group);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        block(**it);
}

std::optional<QTransform> GVSVGElement::orviaTransformForDocumentHeight(double height) const {
    if (!transform) return std::nullopt;
    const QTransform flip(1, 0, 0, -1, 0, height);
    // Row-vector order: the first flip, then the element's transform, then the flip again.
    return flip * *transform * flip;
}

// ---- Shapes ----

std::optional<cg::Path> GVSVGRect::bezierPath() const {
    double radiusX = 0, radiusY = 0;
    if (rx > 0) {
        radiusX = rx;
        radiusY = ry > 0 ? ry : rx;
    } else if (ry > 0) {
        radiusX = radiusY = ry;
    }
    const QRectF rect(x, y, width, height);
    if (radiusX > 0) return cg::Path::bezierPathWithRoundedRect(rect, radiusX, radiusY);
    return cg::Path::bezierPathWithRect(rect);
}

std::optional<cg::Path> GVSVGCircle::bezierPath() const {
    return cg::Path::bezierPathWithOvalInRect(QRectF(cx - r, cy - r, 2 * r, 2 * r));
}

std::optional<cg::Path> GVSVGEllipse::bezierPath() const {
    return cg::Path::bezierPathWithOvalInRect(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
}

std::optional<cg::Path> GVSVGLine::bezierPath() const {
    cg::Path path;
    path.moveTo(QPointF(x1, y1));
    path.lineTo(QPointF(x2, y2));
    return path;
}

namespace {
std::optional<cg::Path> polyPath(const QList<QPointF> &points, bool close) {
    if (points.size() < 2) return std::nullopt;
    cg::Path path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    if (close) path.closePath();
    return path;
}
} // namespace

std::optional<cg::Path> GVSVGPolygon::bezierPath() const {
    return polyPath(points, true);
}
std::optional<cg::Path> GVSVGPolyline::bezierPath() const {
    return polyPath(points, false);
}

std::optional<cg::Path> GVSVGPathPath::bezierPath() const {
    if (!parsedPath) return std::nullopt;
    return parsedPath->nspath();
}

void GVSVGPathPath::finishCopy() {
    GVSVGElement::finishCopy();
    parsedPath = dAttribute.isNull() ? nullptr : GVSVGParser::bezierPathFromDAttribute(dAttribute);
}

// ---- Groups ----

void GVSVGGroup::addChild(const GVSVGElementRef &child) {
    child->parent = std::static_pointer_cast<GVSVGGroup>(shared_from_this());
    children.append(child);
}

GVSVGElementRef GVSVGGroup::elementWithIdentifier(const QString &identifier) const {
    // The reader keeps groups at most a few hundred levels deep, so the recursion is bounded.
    for (const GVSVGElementRef &child : children) {
        if (child->identifier == identifier) return child;
        if (const GVSVGGroup *group = child->asGroup())
            if (auto found = group->elementWithIdentifier(identifier)) return found;
    }
    return nullptr;
}

void GVSVGGroup::finishCopy() {
    GVSVGElement::finishCopy();
    const QList<GVSVGElementRef> originals = children;
    children.clear();
    children.reserve(originals.size());
    for (const GVSVGElementRef &child : originals)
        addChild(child->copy());
}

void GVSVGDocument::finishCopy() {
    GVSVGGroup::finishCopy();
    svgURL = QUrl();
    finalScale = 1.0f;
}

// ---- Text ----

GVSVGTextPathRef GVSVGTextPath::copy() const {
    auto result = std::make_shared<GVSVGTextPath>(*this);
    result->parentText.reset();
    return result;
}

void GVSVGText::finishCopy() {
    GVSVGElement::finishCopy();
    for (GVSVGTextPathRef &path : textPaths)
        path = path->copy();
}
