/*
 * Computes intersections, unions, pixel bounds and transformed bounds of recipe extents. The
 * arithmetic functions test for empty inputs first, so NaN and zero-area rectangles never reach
 * the corner computations. The infinite rectangle is then answered without arithmetic, except in
 * CIRectIntegral, which clamps it.
 */
#include "ci/CIRect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ci {

namespace {
// Pixel coordinates a render addresses stay well inside int.
constexpr double kPixelLimit = 1 << 29;
} // namespace

// The far edge is -DBL_MAX / 2 + DBL_MAX = DBL_MAX / 2, so x + width stays finite.
QRectF CIRectInfinite() {
    return QRectF(-DBL_MAX / 2, -DBL_MAX / 2, DBL_MAX, DBL_MAX);
}

bool CIRectIsInfinite(const QRectF &r) {
    return r.width() >= DBL_MAX / 4 && r.height() >= DBL_MAX / 4;
}

// The negated comparisons make a NaN width or height count as empty; width <= 0 would let it
// through.
bool CIRectIsEmpty(const QRectF &r) {
    return !(r.width() > 0) || !(r.height() > 0) || std::isnan(r.x()) || std::isnan(r.y());
}

QRectF CIRectIntersection(const QRectF &a, const QRectF &b) {
    if (CIRectIsEmpty(a) || CIRectIsEmpty(b)) return QRectF();
    if (CIRectIsInfinite(a)) return b;
    if (CIRectIsInfinite(b)) return a;
    double x0 = std::max(a.x(), b.x()), y0 = std::max(a.y(), b.y());
    double x1 = std::min(a.x() + a.width(), b.x() + b.width());
    double y1 = std::min(a.y() + a.height(), b.y() + b.height());
    if (x1 <= x0 || y1 <= y0) return QRectF();
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QRectF CIRectUnion(const QRectF &a, const QRectF &b) {
    // An empty side is left out, otherwise the default rectangle at (0, 0) would stretch the union
    // to the origin.
    if (CIRectIsEmpty(a)) return CIRectIsEmpty(b) ? QRectF() : b;
    if (CIRectIsEmpty(b)) return a;
    if (CIRectIsInfinite(a) || CIRectIsInfinite(b)) return CIRectInfinite();
    double x0 = std::min(a.x(), b.x()), y0 = std::min(a.y(), b.y());
    double x1 = std::max(a.x() + a.width(), b.x() + b.width());
    double y1 = std::max(a.y() + a.height(), b.y() + b.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QRect CIRectIntegral(const QRectF &r) {
    if (CIRectIsEmpty(r)) return QRect();
    // Clamping before the casts keeps them defined: edges lie within ±2^29, so a width is at most
    // 2^30 and fits int. For x 0.5 and width 1 the edges become 0 and 2.
    double x0 = std::clamp(std::floor(r.x()), -kPixelLimit, kPixelLimit);
    double y0 = std::clamp(std::floor(r.y()), -kPixelLimit, kPixelLimit);
    double x1 = std::clamp(std::ceil(r.x() + r.width()), -kPixelLimit, kPixelLimit);
    double y1 = std::clamp(std::ceil(r.y() + r.height()), -kPixelLimit, kPixelLimit);
    // A rectangle wholly beyond the limit has both edges clamped to the same value and becomes
    // empty.
    if (x1 <= x0 || y1 <= y0) return QRect();
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

QRectF CIRectApplyTransform(const QRectF &r, const QTransform &t) {
    if (CIRectIsEmpty(r)) return QRectF();
    if (CIRectIsInfinite(r)) return r;
    const double xs[2] = {r.x(), r.x() + r.width()};
    const double ys[2] = {r.y(), r.y() + r.height()};
    // The inverted start values let the first corner set all four bounds. A quarter turn mapping
    // (x, y) to (-y, x) takes (0, 0, 2, 1) to (-1, 0, 1, 2).
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (double x : xs) {
        for (double y : ys) {
            double tx = t.m11() * x + t.m21() * y + t.dx();
            double ty = t.m12() * x + t.m22() * y + t.dy();
            x0 = std::min(x0, tx);
            y0 = std::min(y0, ty);
            x1 = std::max(x1, tx);
            y1 = std::max(y1, ty);
        }
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QString CIRectDescription(const QRectF &r) {
    // Seventeen significant digits are enough to tell any two doubles apart.
    auto n = [](double v) { return QString::number(v, 'g', 17); };
    return QStringLiteral("(%1, %2, %3, %4)").arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()));
}

} // namespace ci
