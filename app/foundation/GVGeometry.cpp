/*
 * Stateless arithmetic on points, sizes and rects for drawing code. Many functions differ mainly
 * in how they round: down, up, to the nearest whole number with ties to even, or outwards so that
 * the result covers the input. Choose by that, since similar names can round differently. Most
 * rect functions work on x, y, width and height as given and expect sizes that are not negative,
 * and those that divide by a scale expect it not to be zero. Several KL functions simply forward
 * to their GV twins, so a change to one changes both.
 */
#include "foundation/GVGeometry.h"

#include "foundation/KLGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double nearest(double v) {
    // Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

// Rounds half away from zero, as trunc(v + 0.49999999999999994 with v's sign) does.
double roundHalfAway(double v) {
    // The constant is the largest double below 0.5. Adding a full 0.5 would lift
    // 0.49999999999999994 to 1; with this one it stays 0, while 2.5 still becomes 3.
    return std::trunc(v + std::copysign(0.49999999999999994, v));
}

// Snaps down to a 1e-11 grid, removing floating-point noise before rounding outwards.
double snap(double v) {
    // 2.0000000000004 becomes 2, so a later ceil does not jump to 3. Noise just below a whole
    // number is not repaired, as the grid rounds down.
    return std::floor(v * 1e11) / 1e11;
}

// Truncates toward zero into a long; NaN gives 0 and values beyond the range are clamped.
long truncToLong(double v) {
    if (std::isnan(v)) return 0;
    // The largest long is not exact as a double and rounds to 2^63, so the test is >=; casting a
    // value out of range would be undefined.
    constexpr double limit = 9.2233720368547748e18; // 2^63
    if (v >= limit) return std::numeric_limits<long>::max();
    if (v <= -limit) return std::numeric_limits<long>::min();
    return static_cast<long>(v);
}

// Gives lines and points a little area, so that the overlap and containment tests below can work
// with them.
QRectF withMinimumSize(const QRectF &r, double minimum) {
    return QRectF(r.x(), r.y(), std::max(r.width(), minimum), std::max(r.height(), minimum));
}

} // namespace

QPointF KLAddPoints(QPointF a, QPointF b) {
    return QPointF(a.x() + b.x(), a.y() + b.y());
}
QPointF KLSubtractPoints(QPointF a, QPointF b) {
    return QPointF(a.x() - b.x(), a.y() - b.y());
}
QPointF GVScalePoint(QPointF p, double s) {
    return QPointF(p.x() * s, p.y() * s);
}
QPointF KLIScalePoint(QPointF p, double s) {
    return QPointF(p.x() / s, p.y() / s);
}
QPointF GVFScalePoint(QPointF p, double s) {
    // Floor goes towards minus infinity: -1 scaled by 0.5 gives -1, not 0.
    return QPointF(std::floor(p.x() * s), std::floor(p.y() * s));
}
QPointF GVIFScalePoint(QPointF p, double s) {
    return QPointF(std::floor(p.x() / s), std::floor(p.y() / s));
}
QPointF GVMidPoint(QPointF a, QPointF b) {
    return QPointF((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5);
}
QPointF KLMidPoint(QPointF a, QPointF b) {
    return GVMidPoint(a, b);
}
double KLMidPressure(double a, double b) {
    return (a + b) * 0.5;
}
QPointF GVMidPointInRect(const QRectF &r) {
    return QPointF(r.x() + r.width() * 0.5, r.y() + r.height() * 0.5);
}
QPointF KLMidPointInRect(const QRectF &r) {
    return GVMidPointInRect(r);
}
QSizeF GVPointToSize(QPointF p) {
    return QSizeF(p.x(), p.y());
}
QSizeF GVFloorSize(QSizeF s) {
    return QSizeF(std::floor(s.width()), std::floor(s.height()));
}
QSizeF KLCeilSize(QSizeF s) {
    return QSizeF(std::ceil(s.width()), std::ceil(s.height()));
}
QSizeF GVNearByIntSize(QSizeF s) {
    return QSizeF(nearest(s.width()), nearest(s.height()));
}

bool GVStrokeWidthRoundsUpOdd(double width) {
    // Widths 1 and 2.5 round up to odd numbers, 1.2 does not. Going through float first drops tiny
    // excesses: 1.00000001 counts as 1 instead of rounding up to 2.
    const double whole = std::ceil(double(float(width)));
    return std::isfinite(whole) && std::fmod(whole, 2.0) == 1.0;
}

QPointF GVNearByHalfIntPoint(QPointF p) {
    // Gives the half between the two whole numbers around v: 2.3 and 2.7 both give 2.5. A whole
    // number moves up, 3 to 3.5.
    auto half = [](double v) {
        const double n = nearest(v);
        return v < n ? n - 0.5 : n + 0.5;
    };
    return QPointF(half(p.x()), half(p.y()));
}

QPointF GVDrawFriendlyPoint(QPointF p) {
    // The centre of the pixel holding the point: 2.7 gives 2.5. In float, 2.99999999 is already 3
    // and gives 3.5.
    auto centre = [](double v) { return static_cast<double>(std::floor(static_cast<float>(v))) + 0.5; };
    return QPointF(centre(p.x()), centre(p.y()));
}

QPointF KLBankersRoundPoint(QPointF p) {
    return QPointF(static_cast<double>(std::llrint(p.x())), static_cast<double>(std::llrint(p.y())));
}

double KLClampLHX(double low, double high, double x) {
    // Crossed limits answer low. A NaN x comes out as high, which follows from the argument order
    // below.
    if (low > high) return low;
    return std::min(high, std::max(x, low));
}

QRectF GVSizeToRect(QSizeF s) {
    return QRectF(0, 0, s.width(), s.height());
}

QRectF GVRectFromPoints(QPointF a, QPointF b) {
    const double x = std::min(a.x(), b.x()), y = std::min(a.y(), b.y());
    return QRectF(x, y, std::max(a.x(), b.x()) - x, std::max(a.y(), b.y()) - y);
}

// The point p is one corner and its mirror image through c the other: c (10, 10) and p (13, 14)
// give (7, 6, 6, 8). For a square the smaller signed offset, here 3, serves both axes and gives
// (7, 7, 6, 6).
QRectF GVRectFromPointsWithCenter(QPointF c, QPointF p, bool square) {
    const float dx = static_cast<float>(p.x() - c.x());
    const float dy = static_cast<float>(p.y() - c.y());
    if (!square) return GVRectFromPoints(p, QPointF(c.x() - dx, c.y() - dy));
    const double m = std::fmin(dx, dy);
    return GVRectFromPoints(QPointF(c.x() + m, c.y() + m), QPointF(c.x() - m, c.y() - m));
}

QRectF GVMakeSquareFromPoints(QPointF a, QPointF b) {
    // Corner a stays fixed and the longer distance sets the side, growing towards b: a (10, 10)
    // and b (4, 13) give (4, 10, 6, 6).
    const double adx = std::fabs(b.x() - a.x()), ady = std::fabs(b.y() - a.y());
    const double m = adx >= ady ? adx : ady;
    const bool right = b.x() >= a.x(), up = b.y() >= a.y();
    return QRectF(right ? a.x() : a.x() - m, up ? a.y() : a.y() - m, m, m);
}

QRectF GVBoundsForCircleAtPointWithRadius(QPointF c, double r) {
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

QRectF GVHandleRectForPointWithScale(QPointF p, double retinaScale) {
    // The point is floored before centring, so at scale 1 the point (10.6, 20.2) gives (6, 16, 8,
    // 8).
    return QRectF(std::floor(p.x()) - 4 * retinaScale, std::floor(p.y()) - 4 * retinaScale, 8 * retinaScale,
                  8 * retinaScale);
}

QRectF GVHandleRectForPointWithScaleAndZoom(QPointF p, double retinaScale, double zoomScale) {
    // Dividing by the zoom keeps the handle the same size on screen: at zoom 2 its side is 4 units
    // instead of 8. Nothing is floored here.
    const double half = 4 * retinaScale / zoomScale, side = 8 * retinaScale / zoomScale;
    return QRectF(p.x() - half, p.y() - half, side, side);
}

QRectF GVOffsetRect(double dx, double dy, const QRectF &r) {
    return KLNSOffsetRect(r, dx, dy);
}
QRectF GVExpandRect(const QRectF &r, double d) {
    return KLNSInsetRect(r, -d, -d);
}
QRectF KLExpandRect(const QRectF &r, double d) {
    return GVExpandRect(r, d);
}
QRectF KLScaleRect(const QRectF &r, double s) {
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}
QRectF KLScaleRectXY(const QRectF &r, double sx, double sy) {
    return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
}
QRectF GVIScaleRect(const QRectF &r, double s) {
    return QRectF(r.x() / s, r.y() / s, r.width() / s, r.height() / s);
}
QRectF KLIScaleRect(const QRectF &r, double s) {
    return GVIScaleRect(r, s);
}
QRectF GVFScaleRect(const QRectF &r, double s) {
    return QRectF(std::floor(r.x() * s), std::floor(r.y() * s), std::floor(r.width() * s),
                  std::floor(r.height() * s));
}
QRectF GVICScaleRect(const QRectF &r, double s) {
    return QRectF(std::ceil(r.x() / s), std::ceil(r.y() / s), std::ceil(r.width() / s),
                  std::ceil(r.height() / s));
}
// Origin and size are floored separately, so the far edge can move by more than one: x 1.6 with
// width 2.6 ends at 3 instead of 4.2. Use GVIntegralRect to cover the whole rect.
QRectF KLFloorRect(const QRectF &r) {
    return QRectF(std::floor(r.x()), std::floor(r.y()), std::floor(r.width()), std::floor(r.height()));
}
QRectF GVCeilRect(const QRectF &r) {
    return QRectF(std::ceil(r.x()), std::ceil(r.y()), std::ceil(r.width()), std::ceil(r.height()));
}
QRectF GVNearByIntRect(const QRectF &r) {
    return QRectF(nearest(r.x()), nearest(r.y()), nearest(r.width()), nearest(r.height()));
}
QRectF GVShrinkRectToIntegral(const QRectF &r) {
    return QRectF(std::ceil(r.x()), std::ceil(r.y()), std::floor(r.width()), std::floor(r.height()));
}

QRectF GVIntegralRect(const QRectF &r) {
    // Snapping comes first so that noise does not add a pixel. The fraction cut from the origin is
    // added back to the size before rounding up: x 1.25 with width 2.5 becomes 1 with width 4 - 1
    // = 3, still covering 3.75.
    const double x = snap(r.x()), y = snap(r.y()), w = snap(r.width()), h = snap(r.height());
    const double nx = std::floor(x), ny = std::floor(y);
    return QRectF(nx, ny, std::ceil((x - nx) + w), std::ceil((y - ny) + h));
}
QRectF KLIntegralRect(const QRectF &r) {
    return GVIntegralRect(r);
}

QRectF GVPreciseExtentForCI(const QRectF &r) {
    auto axis = [](double origin, double size, double &outOrigin, double &outSize) {
        // Negative origins have their own rule: -1.3 goes up to -1, while -1.6 goes down to -2 and
        // the size grows by 1 to make up for it. The size is rounded after that and is at least 1.
        if (origin < 0) {
            const double c = std::ceil(origin);
            if (c - origin >= 0.5) {
                outOrigin = std::floor(origin);
                size += 1;
            } else {
                outOrigin = c;
            }
        } else {
            outOrigin = roundHalfAway(origin);
        }
        outSize = size < 1 ? 1 : roundHalfAway(size);
    };
    double x, y, w, h;
    axis(r.x(), r.width(), x, w);
    axis(r.y(), r.height(), y, h);
    return QRectF(x, y, w, h);
}

QRectF GVABSRect(const QRectF &r) {
    return KLCGRectStandardize(r);
}

QRectF GVCenterRectInRect(const QRectF &inner, const QRectF &outer) {
    return QRectF(KLNSMidX(outer) - inner.width() * 0.5, KLNSMidY(outer) - inner.height() * 0.5,
                  inner.width(), inner.height());
}
QRectF KLCenterRectInRect(const QRectF &inner, const QRectF &outer) {
    return GVCenterRectInRect(inner, outer);
}

QRectF GVUnionRect(const QRectF &a, const QRectF &b) {
    // Empty rects are not skipped: their origin still stretches the result, and GVUnionRectPoint
    // relies on this.
    const double x = std::min(a.x(), b.x()), y = std::min(a.y(), b.y());
    return QRectF(x, y, std::max(KLNSMaxX(a), KLNSMaxX(b)) - x, std::max(KLNSMaxY(a), KLNSMaxY(b)) - y);
}

QRectF GVUnionRectAdd(const QRectF &acc, const QRectF &r) {
    // A width of zero or less means nothing has been gathered yet, so a loop can start with an
    // empty rect without pulling in the origin.
    return acc.width() > 0 ? GVUnionRect(acc, r) : r;
}

QRectF GVUnionRectPoint(QPointF p, const QRectF &r) {
    return GVUnionRect(r, QRectF(p.x(), p.y(), 0, 0));
}

QRectF KLClipRectInRect(const QRectF &a, const QRectF &b) {
    const double minX = std::max(a.x(), b.x()), maxX = std::min(KLNSMaxX(a), KLNSMaxX(b));
    const double minY = std::max(a.y(), b.y()), maxY = std::min(KLNSMaxY(a), KLNSMaxY(b));
    // Rects that merely touch have no common area and give the zero rect.
    if (maxX <= minX || maxY <= minY) return QRectF(0, 0, 0, 0);
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRectF GVFitInRect(QRectF r, const QRectF &bounds) {
    // Each side is trimmed by itself, moving the near edge while the far edge stays. A rect wholly
    // outside gets a negative size: x 0 and width 10 against bounds starting at 20 give width -10.
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (bounds.x() > x) {
        w -= bounds.x() - x;
        x = bounds.x();
    }
    if (bounds.y() > y) {
        h -= bounds.y() - y;
        y = bounds.y();
    }
    if (x + w > KLNSMaxX(bounds)) w = KLNSMaxX(bounds) - x;
    if (y + h > KLNSMaxY(bounds)) h = KLNSMaxY(bounds) - y;
    return QRectF(x, y, w, h);
}

QRectF GVKeepInRect(const QRectF &r, const QRectF &bounds) {
    // The far edges are checked last and win when the rect is larger than the bounds: width 15 in
    // bounds from 0 to 10 gives x = -5.
    double x = std::max(r.x(), bounds.x()), y = std::max(r.y(), bounds.y());
    if (x + r.width() > KLNSMaxX(bounds)) x = KLNSMaxX(bounds) - r.width();
    if (y + r.height() > KLNSMaxY(bounds)) y = KLNSMaxY(bounds) - r.height();
    return QRectF(x, y, r.width(), r.height());
}

QPointF GVFitPointInRect(QPointF p, const QRectF &r) {
    return QPointF(std::min(KLNSMaxX(r), std::max(r.x(), p.x())),
                   std::min(KLNSMaxY(r), std::max(r.y(), p.y())));
}

QRectF GVScaleDownToFitInRect(const QRectF &r, const QRectF &bounds) {
    const double w = r.width(), h = r.height(), bw = bounds.width(), bh = bounds.height();
    if (w <= bw && h <= bh) return r;
    double s;
    // One factor serves both axes to keep the proportions: 200 × 100 in bounds of 100 × 100 takes
    // s = 0.5 and becomes 100 × 50.
    if (w > bw) {
        if (w > h)
            s = bw / w;
        else if (h > bh)
            s = bh / h;
        else
            s = bw / w;
    } else {
        s = bh / h;
    }
    const double nw = std::floor(w * s), nh = std::floor(h * s);
    // The origin is scaled along with the size and then raised to the near edges of the bounds;
    // the far-edge tests come afterwards and take precedence.
    double x = std::max(bounds.x(), std::floor(r.x() * s));
    double y = std::max(bounds.y(), std::floor(r.y() * s));
    if (KLNSMaxX(bounds) < x + nw) x = KLNSMaxX(bounds) - nw;
    if (KLNSMaxY(bounds) < y + nh) y = KLNSMaxY(bounds) - nh;
    return QRectF(x, y, nw, nh);
}

QRectF GVScaleToFitRect(const QRectF &r, const QRectF &bounds) {
    if (r.width() > bounds.width() || r.height() > bounds.height()) return GVScaleDownToFitInRect(r, bounds);
    // The smaller ratio limits the enlargement: 20 × 10 in 100 × 100 grows by 5 to 100 × 50. The
    // origin is multiplied too and is not moved into the bounds.
    const double s = std::min(bounds.height() / r.height(), bounds.width() / r.width());
    return QRectF(std::floor(r.x() * s), std::floor(r.y() * s), std::floor(r.width() * s),
                  std::floor(r.height() * s));
}

QRectF GVScaleRectForShapeHighlight(const QRectF &r, double scale, bool anchorRight, bool anchorTop) {
    const double x0 = nearest(r.x() * scale), y0 = nearest(r.y() * scale);
    const double w = nearest(std::max(r.width() * scale, 1.0));
    const double h = nearest(std::max(r.height() * scale, 1.0));
    // Anchoring rounds the far edge and subtracts the rounded width, so that edge stays put. With
    // x 1.4, width 2.4 and scale 1, the anchored x is 4 - 2 = 2, otherwise 1.
    const double x = anchorRight ? nearest((r.x() + r.width()) * scale) - w : x0;
    const double y = anchorTop ? nearest((r.y() + r.height()) * scale) - h : y0;
    return QRectF(x, y, w + 1, h + 1);
}

QPointF GVFlipPointInRect(QPointF p, const QRectF &r) {
    // Uses the height alone, so the rect is taken to start at y = 0: 30 in a height of 100 becomes
    // 70.
    return QPointF(p.x(), r.height() - p.y());
}
double GVFlipYInRect(double y, const QRectF &r) {
    return r.height() - y;
}
QRectF KLFlipRectInRect(const QRectF &r, const QRectF &container) {
    // The far edge becomes the new origin: y 10 with height 20 in a container of 100 gives 70.
    return QRectF(r.x(), container.height() - (r.y() + r.height()), r.width(), r.height());
}
QPointF GVFlipPointAroundPoint(QPointF p, QPointF c) {
    return QPointF(2 * c.x() - p.x(), 2 * c.y() - p.y());
}

int GVFlipKnob(int knob, bool horizontal) {
    // A horizontal flip swaps 1 with 3, 4 with 5 and 6 with 8; a vertical one swaps 1, 2, 3 with
    // 6, 7, 8. Flipping twice restores knobs 1 to 8; other numbers give 0.
    static constexpr int kHorizontal[12] = {0, 3, 2, 1, 5, 4, 8, 7, 6, 0, 0, 0};
    static constexpr int kVertical[12] = {0, 6, 7, 8, 4, 5, 1, 2, 3, 0, 0, 0};
    if (knob < 0 || knob >= 12) return 0;
    return horizontal ? kHorizontal[knob] : kVertical[knob];
}

bool GVEqualPointsWithSlop(QPointF a, QPointF b) {
    return GVEqualPointsWithTolerance(a, b, 9e-9);
}
bool GVEqualPointsWithTolerance(QPointF a, QPointF b, double tol) {
    // Compared axis by axis, not by distance, and a difference equal to the tolerance still
    // passes.
    return std::fabs(a.x() - b.x()) <= tol && std::fabs(a.y() - b.y()) <= tol;
}
bool GVIntersectsRect(const QRectF &a, const QRectF &b) {
    return KLNSIntersectsRect(withMinimumSize(a, 0.01), withMinimumSize(b, 0.01));
}
bool GVContainsRect(const QRectF &a, const QRectF &b) {
    return KLNSContainsRect(withMinimumSize(a, 0.01), withMinimumSize(b, 0.01));
}
bool GVNSPointInRect(QPointF p, const QRectF &r) {
    // The rect is grown by 1 on each side first, so near misses count as hits.
    return KLNSPointInRect(p, KLNSInsetRect(r, -1, -1));
}
bool GVInBetween(QPointF a, QPointF p, QPointF b) {
    // A product is at most zero when p lies between a and b on that axis, ends included. This
    // tests the box spanned by the two points, not the line: (2, 9) passes for (0, 0) and (10,
    // 10).
    return (a.x() - p.x()) * (b.x() - p.x()) <= 0 && (a.y() - p.y()) * (b.y() - p.y()) <= 0;
}

bool GVIsValidBoundsForBezier(const QRectF &r) {
    if (std::isnan(r.x()) || std::isnan(r.y()) || std::isnan(r.width()) || std::isnan(r.height()))
        return false;
    // Refused when both sizes are negative; a single negative one passes.
    return !(r.width() < 0 && r.height() < 0);
}

bool GVIsValidExtentForCIImage(const QRectF &r) {
    if (std::isnan(r.x()) || std::isnan(r.y()) || std::isnan(r.width()) || std::isnan(r.height()))
        return false;
    // Catches infinite extents by their width. Below, one positive side is enough.
    if (r.width() >= static_cast<double>(std::numeric_limits<float>::max())) return false;
    return r.width() > 0 || r.height() > 0;
}

bool KLIsValidRectForDrawing(const QRectF &r) {
    // Infinite values are sorted out here; NaN is left to the extent test.
    if (std::isinf(r.x()) || std::isinf(r.y()) || std::isinf(r.width()) || std::isinf(r.height()))
        return false;
    return GVIsValidExtentForCIImage(r);
}

QString GVStringMakeRect(const QRectF &r) {
    // Fractions are cut off towards zero: -1.7 is written as -1.
    return QStringLiteral("NSMakeRect(%1, %2, %3, %4)")
        .arg(truncToLong(r.x()))
        .arg(truncToLong(r.y()))
        .arg(truncToLong(r.width()))
        .arg(truncToLong(r.height()));
}

QString GVStringMakeSize(QSizeF s) {
    return QStringLiteral("NSMakeSize(%1, %2)").arg(truncToLong(s.width())).arg(truncToLong(s.height()));
}
