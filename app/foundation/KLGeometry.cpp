/*
 * Computes with rectangles under two sets of edge-case rules. The graphics functions settle the
 * null and infinite rectangles first, then standardise, and work on edges instead of sizes where
 * rectangles are combined or rounded. The application-framework functions take the values as given
 * and use an emptiness test where a rule depends on it. Nothing is stored between calls, but
 * results of one family can surprise the other, since only the first knows the null rectangle.
 */
#include "foundation/KLGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The infinite rectangle spans the whole double range: origin −max/2, size max, far edge max/2.
constexpr double kInfiniteSize = std::numeric_limits<double>::max();
// These exact values are also the mark KLCGRectIsInfinite compares with, so a rectangle differing
// in any of them counts as an ordinary one.
constexpr double kInfiniteOrigin = -kInfiniteSize / 2;

struct Edges {
    double minX, minY, maxX, maxY;
};

// Expects a standardised rectangle; with a negative size the minimum and maximum would change
// places.
Edges edgesOf(const QRectF &standard) {
    return {standard.x(), standard.y(), standard.x() + standard.width(), standard.y() + standard.height()};
}

QRectF fromEdges(double minX, double minY, double maxX, double maxY) {
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}
} // namespace

QRectF KLCGRectNull() {
    const double inf = std::numeric_limits<double>::infinity();
    return QRectF(inf, inf, 0, 0);
}

QRectF KLCGRectInfinite() {
    return QRectF(kInfiniteOrigin, kInfiniteOrigin, kInfiniteSize, kInfiniteSize);
}

// One coordinate at +infinity is enough, and the size is not looked at. An origin at −infinity
// does not count as null.
bool KLCGRectIsNull(const QRectF &r) {
    const double inf = std::numeric_limits<double>::infinity();
    return r.x() == inf || r.y() == inf;
}

bool KLCGRectIsInfinite(const QRectF &r) {
    return r.x() == kInfiniteOrigin && r.y() == kInfiniteOrigin && r.width() == kInfiniteSize &&
           r.height() == kInfiniteSize;
}

// Tests for exactly 0, since a negative size is a real extent that standardising flips.
// KLNSIsEmptyRect treats it as empty.
bool KLCGRectIsEmpty(const QRectF &r) {
    return KLCGRectIsNull(r) || r.width() == 0 || r.height() == 0;
}

// Example: (10, 0, -4, 5) becomes (6, 0, 4, 5), covering the same area.
QRectF KLCGRectStandardize(const QRectF &r) {
    if (KLCGRectIsNull(r) || KLCGRectIsInfinite(r)) return r;
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return QRectF(x, y, w, h);
}

double KLCGRectGetMinX(const QRectF &r) {
    return KLCGRectStandardize(r).x();
}
double KLCGRectGetMaxX(const QRectF &r) {
    const QRectF s = KLCGRectStandardize(r);
    return s.x() + s.width();
}
double KLCGRectGetMinY(const QRectF &r) {
    return KLCGRectStandardize(r).y();
}
double KLCGRectGetMaxY(const QRectF &r) {
    const QRectF s = KLCGRectStandardize(r);
    return s.y() + s.height();
}
// The infinite rectangle has its centre at 0, because its origin is minus half its size.
double KLCGRectGetMidX(const QRectF &r) {
    const QRectF s = KLCGRectStandardize(r);
    return s.x() + s.width() * 0.5;
}
double KLCGRectGetMidY(const QRectF &r) {
    const QRectF s = KLCGRectStandardize(r);
    return s.y() + s.height() * 0.5;
}

// Null is settled before infinite, so null with infinite gives infinite. The other rectangle comes
// back as passed, without being standardised. Letting a null one reach the edge arithmetic would
// bring infinite coordinates into the result.
QRectF KLCGRectUnion(const QRectF &a, const QRectF &b) {
    if (KLCGRectIsNull(a)) return b;
    if (KLCGRectIsNull(b)) return a;
    if (KLCGRectIsInfinite(a) || KLCGRectIsInfinite(b)) return KLCGRectInfinite();
    const Edges ea = edgesOf(KLCGRectStandardize(a)), eb = edgesOf(KLCGRectStandardize(b));
    return fromEdges(std::min(ea.minX, eb.minX), std::min(ea.minY, eb.minY), std::max(ea.maxX, eb.maxX),
                     std::max(ea.maxY, eb.maxY));
}

QRectF KLCGRectIntersection(const QRectF &a, const QRectF &b) {
    if (KLCGRectIsNull(a) || KLCGRectIsNull(b)) return KLCGRectNull();
    if (KLCGRectIsInfinite(a)) return KLCGRectStandardize(b);
    if (KLCGRectIsInfinite(b)) return KLCGRectStandardize(a);
    const Edges ea = edgesOf(KLCGRectStandardize(a)), eb = edgesOf(KLCGRectStandardize(b));
    const double minX = std::max(ea.minX, eb.minX), maxX = std::min(ea.maxX, eb.maxX);
    const double minY = std::max(ea.minY, eb.minY), maxY = std::min(ea.maxY, eb.maxY);
    // Strictly less, so touching survives: (0, 0, 10, 10) and (10, 0, 5, 10) give minX = maxX = 10
    // and a zero-width result.
    if (maxX < minX || maxY < minY) return KLCGRectNull();
    return fromEdges(minX, minY, maxX, maxY);
}

bool KLCGRectIntersectsRect(const QRectF &a, const QRectF &b) {
    return !KLCGRectIsNull(KLCGRectIntersection(a, b));
}

// Rounds edges rather than the size: (0.6, 0, 1, 1) spans 0.6 to 1.6 and becomes 0 to 2, width 2,
// where rounding the width alone would leave it at 1 and cut off the end.
QRectF KLCGRectIntegral(const QRectF &r) {
    if (KLCGRectIsNull(r) || KLCGRectIsInfinite(r)) return r;
    const Edges e = edgesOf(KLCGRectStandardize(r));
    return fromEdges(std::floor(e.minX), std::floor(e.minY), std::ceil(e.maxX), std::ceil(e.maxY));
}

QRectF KLCGRectInset(const QRectF &r, double dx, double dy) {
    if (KLCGRectIsNull(r) || KLCGRectIsInfinite(r)) return r;
    const QRectF s = KLCGRectStandardize(r);
    const double w = s.width() - 2 * dx, h = s.height() - 2 * dy;
    // A size of exactly 0 is kept: (0, 0, 10, 10) inset by 5 gives (5, 5, 0, 0), inset by 6 gives
    // null.
    if (w < 0 || h < 0) return KLCGRectNull();
    return QRectF(s.x() + dx, s.y() + dy, w, h);
}

// The infinite rectangle must stay unmoved, or it would no longer equal the values that mark it.
QRectF KLCGRectOffset(const QRectF &r, double dx, double dy) {
    if (KLCGRectIsNull(r) || KLCGRectIsInfinite(r)) return r;
    return KLCGRectStandardize(r).translated(dx, dy);
}

// The open far edge means that a zero-size rectangle contains no point, not even its origin.
bool KLCGRectContainsPoint(const QRectF &r, const QPointF &p) {
    if (KLCGRectIsNull(r)) return false;
    const Edges e = edgesOf(KLCGRectStandardize(r));
    return p.x() >= e.minX && p.x() < e.maxX && p.y() >= e.minY && p.y() < e.maxY;
}

// An empty, non-null inner rectangle counts when it lies within r or on its edge, unlike in
// KLNSContainsRect.
bool KLCGRectContainsRect(const QRectF &r, const QRectF &inner) {
    return KLCGRectEqualToRect(KLCGRectUnion(r, inner), r);
}

// Null is decided first because two null rectangles may differ in their remaining values. After
// that (10, 0, -4, 5) equals (6, 0, 4, 5).
bool KLCGRectEqualToRect(const QRectF &a, const QRectF &b) {
    const bool nullA = KLCGRectIsNull(a), nullB = KLCGRectIsNull(b);
    if (nullA || nullB) return nullA && nullB;
    const QRectF sa = KLCGRectStandardize(a), sb = KLCGRectStandardize(b);
    return sa.x() == sb.x() && sa.y() == sb.y() && sa.width() == sb.width() && sa.height() == sb.height();
}

// The negated comparisons also make a NaN size count as empty.
bool KLNSIsEmptyRect(const QRectF &r) {
    return !(r.width() > 0) || !(r.height() > 0);
}

// Negative sizes are gone once the empty cases are handled, so the edges below need no
// standardising. A lone non-empty rectangle is answered as it is.
QRectF KLNSUnionRect(const QRectF &a, const QRectF &b) {
    const bool emptyA = KLNSIsEmptyRect(a), emptyB = KLNSIsEmptyRect(b);
    if (emptyA && emptyB) return QRectF(0, 0, 0, 0);
    if (emptyA) return b;
    if (emptyB) return a;
    return fromEdges(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(KLNSMaxX(a), KLNSMaxX(b)),
                     std::max(KLNSMaxY(a), KLNSMaxY(b)));
}

QRectF KLNSIntersectionRect(const QRectF &a, const QRectF &b) {
    // With <=, sharing just an edge counts as apart: a far edge at 10 against an origin at 10
    // gives the zero rectangle.
    if (KLNSMaxX(a) <= b.x() || KLNSMaxX(b) <= a.x() || KLNSMaxY(a) <= b.y() || KLNSMaxY(b) <= a.y())
        return QRectF(0, 0, 0, 0);
    return fromEdges(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::min(KLNSMaxX(a), KLNSMaxX(b)),
                     std::min(KLNSMaxY(a), KLNSMaxY(b)));
}

bool KLNSIntersectsRect(const QRectF &a, const QRectF &b) {
    // The edge tests alone would let a zero-width rectangle strictly inside the other one pass.
    if (KLNSIsEmptyRect(a) || KLNSIsEmptyRect(b)) return false;
    return !(KLNSMaxX(a) <= b.x() || KLNSMaxX(b) <= a.x() || KLNSMaxY(a) <= b.y() || KLNSMaxY(b) <= a.y());
}

// Without the emptiness test a zero-width rectangle at x 0.5 would grow to width 1.
QRectF KLNSIntegralRect(const QRectF &r) {
    if (KLNSIsEmptyRect(r)) return QRectF(0, 0, 0, 0);
    return fromEdges(std::floor(r.x()), std::floor(r.y()), std::ceil(KLNSMaxX(r)), std::ceil(KLNSMaxY(r)));
}

// The size may turn negative: (0, 0, 4, 4) inset by 3 gives (3, 3, -2, -2), which KLNSIsEmptyRect
// then reports as empty.
QRectF KLNSInsetRect(const QRectF &r, double dx, double dy) {
    return QRectF(r.x() + dx, r.y() + dy, r.width() - 2 * dx, r.height() - 2 * dy);
}

QRectF KLNSOffsetRect(const QRectF &r, double dx, double dy) {
    return QRectF(r.x() + dx, r.y() + dy, r.width(), r.height());
}

// Half-open edges give a point on the border between two adjoining rectangles to just one of them.
bool KLNSPointInRect(const QPointF &p, const QRectF &r) {
    return p.x() >= r.x() && p.x() < KLNSMaxX(r) && p.y() >= r.y() && p.y() < KLNSMaxY(r);
}

bool KLNSContainsRect(const QRectF &r, const QRectF &inner) {
    return !KLNSIsEmptyRect(inner) && r.x() <= inner.x() && r.y() <= inner.y() &&
           KLNSMaxX(inner) <= KLNSMaxX(r) && KLNSMaxY(inner) <= KLNSMaxY(r);
}

// Compares the values as stored, so two descriptions of the same area, one with a negative width,
// are unequal.
bool KLNSEqualRects(const QRectF &a, const QRectF &b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
