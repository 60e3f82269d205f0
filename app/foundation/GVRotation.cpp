/*
 * Works out angles, rotations, snapped lines, distances and crossings in plain functions that keep
 * no state. The two functions that move a point onto a circle share one scheme: measure the
 * direction from the centre, turn the point onto the horizontal through it, set the distance there
 * and turn back. GV and KL variants can differ in angle range, rotation threshold or precision, so
 * swapping one for the other can change results. The segment test works on whole-number vectors,
 * and the rectangle test runs it against the four edges.
 */
#include "foundation/GVRotation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFloatEpsilon = 1.1920928955078125e-7; // 2^-23

// Takes c as the origin, applies the rotation matrix and adds c back: (1, 0) about (0, 0) by 90
// degrees gives (0, 1).
QPointF rotate(QPointF p, QPointF c, double degrees) {
    const double radians = degrees * 0.017453292519943295;
    const double cs = std::cos(radians), sn = std::sin(radians);
    const double x = p.x() - c.x(), y = p.y() - c.y();
    return QPointF(x * cs - y * sn + c.x(), x * sn + y * cs + c.y());
}

// Truncates toward zero to a whole number within the 32-bit range (NaN gives 0).
int64_t truncated32(double v) {
    // std::clamp would let NaN through, and casting NaN or an out-of-range double to an integer is
    // undefined, so both are dealt with before the cast.
    if (std::isnan(v)) return 0;
    const double limit = std::numeric_limits<int32_t>::max();
    return static_cast<int64_t>(std::clamp(std::trunc(v), -limit, limit));
}

} // namespace

double GVDegreesToRadian(double degrees) {
    return degrees * 0.017453292519943295;
}

double GVRadianToDegrees(double radians) {
    return radians * 57.29577951308232;
}

double GVAngleBetweenPoints(QPointF a, QPointF b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double radians;
    if (dx == 0 && dy == 0) return 0;
    // Directions along an axis are answered exactly, which also keeps dx = 0 out of the divisions
    // below.
    if (dx == 0) return dy > 0 ? 90 : 270;
    if (dy == 0) return dx > 0 ? 0 : 180;
    // atan covers only −90 to 90 degrees, so the left half adds 180 and the lower right quarter
    // adds 360: from (0, 0), (−1, −1) gives 45 + 180 = 225 and (1, −1) gives −45 + 360 = 315.
    if (dx < 0) {
        radians = std::atan(dy / dx) + kPi;
    } else {
        radians = std::atan(dy / dx);
        if (dy < 0) radians += 2 * kPi;
    }
    return radians * 180 / kPi;
}

double KLGetAngleBetweenPoints(QPointF a, QPointF b) {
    return std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / kPi;
}

QPointF GVRotatePointAroundCenterPointWithAngle(QPointF p, QPointF c, double angle) {
    if (std::fabs(angle) <= 1e-6) return p;
    return rotate(p, c, angle);
}

QPointF KLRotatePointAroundCenterPointWithAngle(QPointF p, QPointF c, double angle) {
    if (std::fabs(angle) <= kFloatEpsilon) return p;
    return rotate(p, c, angle);
}

double KLClampAngle(double a) {
    // fmod drops whole turns and keeps the sign of a: 730 gives 10 and −730 gives −10.
    double w = std::fmod(a, 360);
    while (w < -360)
        w += 360;
    while (w > 360)
        w -= 360;
    if (std::fabs(w - 360) <= kFloatEpsilon || std::fabs(w + 360) <= kFloatEpsilon) return 0;
    return w;
}

double KLClampToPositiveAngle(double a) {
    // A negative remainder names the same direction one turn on: −90 becomes 270.
    const double w = KLClampAngle(a);
    return w < 0 ? w + 360 : w;
}

// Each diagonal owns the 45 degrees centred on it, limits excluded. From (0, 0), (10, 6) lies at
// about 31 degrees with dx the longer, so the line ends at (6, 6).
QPointF GVSnapLine(QPointF s, QPointF e) {
    const double theta = GVAngleBetweenPoints(s, e);
    const double dx = std::fabs(s.x() - e.x()), dy = std::fabs(s.y() - e.y());
    if (theta > 22.5 && theta < 67.5)
        return dx > dy ? QPointF(s.x() + dy, e.y()) : QPointF(e.x(), s.y() + dx);
    if (theta > 112.5 && theta < 157.5)
        return dx > dy ? QPointF(s.x() - dy, e.y()) : QPointF(e.x(), s.y() + dx);
    if (theta > 202.5 && theta < 247.5)
        return dx > dy ? QPointF(s.x() - dy, e.y()) : QPointF(e.x(), s.y() - dx);
    if (theta > 292.5 && theta < 337.5)
        return dx > dy ? QPointF(s.x() + dy, e.y()) : QPointF(e.x(), s.y() - dx);
    // Near an axis the longer component is kept and the other dropped: from (0, 0), (10, 2)
    // becomes (10, 0).
    return dy > dx ? QPointF(s.x(), e.y()) : QPointF(e.x(), s.y());
}

QRectF GVBoundsForRotatedRectAroundPointWithAngle(const QRectF &r, QPointF centre, double angle) {
    if (angle == 0) return r;
    // Corners are taken relative to the centre, so they can turn about (0, 0). A 4 by 2 rectangle
    // at (0, 0) turned 90 degrees about (2, 1) becomes 2 by 4 at (1, −1).
    const double x = r.x() - centre.x(), y = r.y() - centre.y(), w = r.width(), h = r.height();
    const QPointF corners[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const QPointF &corner : corners) {
        const QPointF q = rotate(corner, QPointF(0, 0), angle);
        minX = std::min(minX, q.x());
        minY = std::min(minY, q.y());
        maxX = std::max(maxX, q.x());
        maxY = std::max(maxY, q.y());
    }
    return QRectF(minX + centre.x(), minY + centre.y(), maxX - minX, maxY - minY);
}

double GVDistanceBetweenPoints(QPointF a, QPointF b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    return static_cast<double>(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
}

double GVDistance2D(QPointF a, QPointF b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

double KLDistanceBetweenPoints(QPointF a, QPointF b) {
    return GVDistance2D(a, b);
}

double GVRadiusOfRect(const QRectF &r) {
    const QPointF centre(r.x() + r.width() * 0.5, r.y() + r.height() * 0.5);
    return GVDistanceBetweenPoints(centre, QPointF(r.x() + r.width(), r.y() + r.height()));
}

bool GVPointIsInCircle(QPointF p, QPointF c, double radius) {
    return radius > std::fabs(GVDistanceBetweenPoints(c, p));
}

QPointF GVFitPointInCircle(QPointF p, QPointF c, double radius) {
    // Written as a negated comparison so that a NaN distance also returns p unchanged.
    if (!(std::fabs(GVDistanceBetweenPoints(c, p)) > radius)) return p;
    // With c = (0, 0), radius 5 and p = (0, 10), theta is 90: p turns to (10, 0), is cut to (5, 0)
    // and turns back to (0, 5).
    const double theta = KLGetAngleBetweenPoints(c, p);
    QPointF q = GVRotatePointAroundCenterPointWithAngle(p, c, -theta);
    q.setX(c.x() + radius);
    return GVRotatePointAroundCenterPointWithAngle(q, c, theta);
}

QPointF KLPushPointFromCircleWithRadius(bool *pushedOut, QPointF p, QPointF c, double radius) {
    if (!(radius > KLDistanceBetweenPoints(c, p))) return p;
    // A point exactly at the centre has no direction; atan2(0, 0) is 0, so it goes to (c.x +
    // radius, c.y).
    const double theta = std::atan2(p.y() - c.y(), p.x() - c.x()) * 180 / kPi;
    QPointF q = KLRotatePointAroundCenterPointWithAngle(p, c, -theta);
    q.setX(c.x() + radius);
    if (pushedOut) *pushedOut = true;
    return KLRotatePointAroundCenterPointWithAngle(q, c, theta);
}

bool KLLinesIntersectAtPoint(const QLineF &seg1, const QLineF &seg2, QPointF *out) {
    // Components stay within 32 bits, so each product fits in 62 bits and each difference of two
    // products in 63: 64-bit arithmetic cannot overflow.
    const int64_t ax = truncated32(seg1.x2() - seg1.x1()), ay = truncated32(seg1.y2() - seg1.y1());
    const int64_t bx = truncated32(seg2.x2() - seg2.x1()), by = truncated32(seg2.y2() - seg2.y1());
    // A runs along seg1, B along seg2 and C from seg1's start to seg2's start. The differences are
    // truncated, not the end points themselves.
    const int64_t cx = truncated32(seg2.x1() - seg1.x1()), cy = truncated32(seg2.y1() - seg1.y1());

    // The crossing lies at e1 / d of the way along seg1 and −e2 / d along seg2. For (0, 0)–(10, 0)
    // and (4, −2)–(4, 6), d = 80, e1 = 32 and e2 = −20, so 0.4 and 0.25.
    const int64_t d = ax * by - ay * bx;
    if (d == 0) return false;
    const int64_t e1 = cx * by - cy * bx;
    // The fraction must lie between 0 and 1: the magnitude test bounds it above, and the sign bit
    // of the XOR tells whether the two signs differ.
    if (std::llabs(e1) > std::llabs(d) || (e1 ^ d) < 0) return false;
    const int64_t e2 = ax * cy - ay * cx;
    // The sign test is reversed here because the fraction along seg2 is −e2 / d.
    if (std::llabs(e2) > std::llabs(d) || (e2 ^ d) >= 0) return false;

    if (out) {
        // B × |e2| can exceed 64 bits before the division brings it back into range.
        const __int128 absE2 = std::llabs(e2), absD = std::llabs(d);
        // The offset from seg2's start is a whole number too: in the example above, 8 × 20 / 80 =
        // 2 leads from (4, −2) to (4, 0).
        const __int128 qx = static_cast<__int128>(bx) * absE2 / absD;
        const __int128 qy = static_cast<__int128>(by) * absE2 / absD;
        *out = QPointF(seg2.x1() + static_cast<double>(qx), seg2.y1() + static_cast<double>(qy));
    }
    return true;
}

bool KLLineIntersectsRect(const QLineF &seg, const QRectF &r) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // An edge's direction sets the sign of the determinant, and with it which touching ends count,
    // so reversing an edge changes results at the border.
    const QLineF edges[4] = {QLineF(x, y, x + w, y), QLineF(x, y, x, y + h), QLineF(x, y + h, x + w, y + h),
                             QLineF(x + w, y + h, x + w, y)};
    for (const QLineF &edge : edges)
        if (KLLinesIntersectAtPoint(seg, edge, nullptr)) return true;
    // A segment wholly inside the rectangle crosses no edge and gives false.
    return false;
}
