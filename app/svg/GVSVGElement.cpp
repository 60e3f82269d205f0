/*
 * Holds what the SVG element kinds share: copying, tests on the transform and walks along the
 * ancestors. A copy is made member by member and then completed by a virtual hook, in which
 * derived classes can add their own part. The walks lock the weak parent links one after another,
 * so an element whose group is gone is treated as a root.
 */
#include "svg/GVSVGElement.h"

#include "svg/GVSVGFilter.h"
#include "svg/GVSVGGradient.h"
#include "svg/GVSVGGroup.h"

#include <cmath>
#include <vector>

namespace {
constexpr double kTolerance = 0.0001;
} // namespace

// An empty list gives the identity. For translate(10, 0) followed by scale(2), the point (1, 0) is
// first scaled to 2 and then moved to 12.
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
    // The member-wise copy still points at the original's group, graphic, gradients and filter;
    // the first two are dropped and the others duplicated, so that a change to one element does
    // not reach the other.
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
    // A rotation, even with uniform scaling, has opposite off-diagonal entries that cancel out.
    // With b = 0 and c = 0.5 the sum is 0.5, which counts as skew.
    return std::abs(b + c) >= kTolerance;
}

bool GVSVGElement::isPureRotation() const {
    if (!transform) return false;
    const double a = transform->m11(), b = transform->m12(), c = transform->m21(), d = transform->m22();
    if (std::abs(b) < kTolerance && std::abs(c) < kTolerance) return false;
    // A turn by 30 degrees has a = d = 0.866 and b = -c = 0.5, and its squares add up to 1.
    // Doubling the size makes that sum 4 and fails the test.
    return std::abs(a - d) < kTolerance && std::abs(b + c) < kTolerance &&
           std::abs(a * a + b * b - 1) < kTolerance;
}

double GVSVGElement::rotationAngle() const {
    if (!isPureRotation()) return 0;
    return std::atan2(transform->m12(), transform->m11()) * 57.29577951308232;
}

double GVSVGElement::calculatedOpacity() const {
    double result = opacity * fillOpacity;
    // Ancestors contribute their opacity but not their fillOpacity: 0.5 × 0.8 under a group of 0.5
    // gives 0.2.
    walkAncestorsUp([&](GVSVGElement &ancestor) { result *= ancestor.opacity; });
    return result;
}

void GVSVGElement::walkAncestorsUp(const std::function<void(GVSVGElement &)> &block) const {
    for (auto group = parent.lock(); group; group = group->parent.lock())
        block(*group);
}

void GVSVGElement::walkAncestorsDown(const std::function<void(GVSVGElement &)> &block) const {
    // Links lead upwards only, so the chain is collected first and then run backwards; its shared
    // pointers keep the groups alive during the calls.
    std::vector<GVSVGGroupRef> chain;
    for (auto group = parent.lock(); group; group = group->parent.lock())
        chain.push_back(group);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        block(**it);
}

std::optional<QTransform> GVSVGElement::orviaTransformForDocumentHeight(double height) const {
    if (!transform) return std::nullopt;
    // Maps y to height - y and is its own inverse. At height 100, a move down by 10 takes y-up 30
    // to 70, then 80, then back to 20, a change of -10.
    const QTransform flip(1, 0, 0, -1, 0, height);
    // Row-vector order: the first flip, then the element's transform, then the flip again.
    return flip * *transform * flip;
}
