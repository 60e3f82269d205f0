// Cubic segment mathematics. The nearest point on a curve follows the published algorithm for the
// nearest-point-on-curve problem (a fifth-degree Bezier form whose roots are the candidate parameters),
// with its constants; the other searches are sampling with refinement or seeded Newton-Raphson.
#include "bezier/KLBezierMath.h"

#include "ns/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Answers geometric questions about cubic segments: which point is nearest, where a line or
// rectangle edge crosses, and which box encloses the control points. The nearest-point search
// turns the distance condition into a polynomial that FindRoots() halves through Bezier() until
// single roots are isolated. The crossing search moves and turns a copy of the curve so that the
// line becomes the x axis, then seeds Newton's method between the extrema and the inflection of y.
// No state is kept between calls, and parameters run from 0 to 1 along the segment.
constexpr int kMaxDepth = 64;
// This is 2 to the power of -65, about 2.7e-20, measured along the parameter axis.
const double kFlatnessEpsilon = std::ldexp(1.0, -kMaxDepth - 1);

double dot(QPointF a, QPointF b) {
    return a.x() * b.x() + a.y() * b.y();
}

float squaredLength(QPointF v) {
    return float(v.x() * v.x() + v.y() * v.y());
}

int sgn(double v) {
    return v < 0 ? -1 : 1;
}

// Counts sign changes of y along the control polygon. A Bezier curve crosses the axis at most as
// often as its polygon, so 0 proves there is no root. Zero counts as positive: y values 2, 0, -1,
// -3, 1, 4 give 2.
int crossingCount(const QPointF *v, int degree) {
    int count = 0;
    int sign = sgn(v[0].y());
    for (int i = 1; i <= degree; ++i) {
        const int s = sgn(v[i].y());
        if (s != sign) ++count;
        sign = s;
    }
    return count;
}

// Call this only when the polygon crosses the axis once. The first and last points then have y of
// different sign, so a is not zero and the divisions by it are defined.
bool controlPolygonFlatEnough(const QPointF *v, int degree) {
    const double a = v[0].y() - v[degree].y();
    const double b = v[degree].x() - v[0].x();
    const double c = v[0].x() * v[degree].y() - v[degree].x() * v[0].y();
    const double abSquared = a * a + b * b;
    double above = 0, below = 0;
    for (int i = 1; i < degree; ++i) {
        double d = a * v[i].x() + b * v[i].y() + c;
        // The squared distance from the chord keeps the sign of its side, so the largest deviation
        // above and below can be tracked separately.
        d = d > 0 ? d * d / abSquared : d < 0 ? -(d * d / abSquared) : 0;
        if (d < 0) below = std::min(below, d);
        if (d > 0) above = std::max(above, d);
    }
    // Intercepts of the "above" and "below" lines with y = 0.
    const double i1 = -(c + above) / a;
    const double i2 = -(c + below) / a;
    const double error = 0.5 * (std::max(i1, i2) - std::min(i1, i2));
    return error < kFlatnessEpsilon;
}

// Intersects the chord from the first to the last point with y = 0. From (0, 1) to (1, -1) it
// gives 0.5. The ends must differ in y, which a single sign change guarantees.
double computeXIntercept(const QPointF *v, int degree) {
    const double xnm = v[degree].x() - v[0].x(), ynm = v[degree].y() - v[0].y();
    const double xmk = v[0].x(), ymk = v[0].y();
    const double det = -ynm;
    const double s = (xnm * ymk - ynm * xmk) / det;
    return s;
}

} // namespace

// De Casteljau's scheme: each row blends neighbours of the row before, and the last entry is the
// point at t. The table limits the degree to 5. The optional left and right arrays need degree + 1
// entries and receive the control points of the two halves, which share the point at t.
QPointF Bezier(const QPointF *points, int degree, double t, QPointF *left, QPointF *right) {
    QPointF vtemp[6][6];
    for (int j = 0; j <= degree; ++j)
        vtemp[0][j] = points[j];
    for (int i = 1; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j)
            vtemp[i][j] = (1.0 - t) * vtemp[i - 1][j] + t * vtemp[i - 1][j + 1];
    if (left)
        for (int j = 0; j <= degree; ++j)
            left[j] = vtemp[j][0];
    if (right)
        for (int j = 0; j <= degree; ++j)
            right[j] = vtemp[degree - j][j];
    return vtemp[degree][0];
}

// Finds where the quintic's y is zero and writes the x values there, which are the parameters
// because the caller spaces the control points evenly in x. The array needs room for five roots.
// The left half is searched first, so roots come out in ascending order.
int FindRoots(const QPointF w[6], double *roots, int depth) {
    constexpr int degree = 5;
    switch (crossingCount(w, degree)) {
    case 0:
        return 0;
    case 1:
        // The depth limit ends the recursion. One remaining sign change is answered with the
        // middle of the tiny interval; several, as at a double root, yield none.
        if (depth >= kMaxDepth) {
            roots[0] = (w[0].x() + w[degree].x()) / 2.0;
            return 1;
        }
        if (controlPolygonFlatEnough(w, degree)) {
            roots[0] = computeXIntercept(w, degree);
            return 1;
        }
        break;
    default:
        if (depth >= kMaxDepth) return 0;
        break;
    }
    QPointF left[6], right[6];
    double leftT[6], rightT[6];
    Bezier(w, degree, 0.5, left, right);
    const int nl = FindRoots(left, leftT, depth + 1);
    const int nr = FindRoots(right, rightT, depth + 1);
    // A quintic has at most five roots; keep the first five found.
    int n = 0;
    for (int i = 0; i < nl && n < 5; ++i)
        roots[n++] = leftT[i];
    for (int i = 0; i < nr && n < 5; ++i)
        roots[n++] = rightT[i];
    return n;
}

// At the nearest interior point the vector to the curve is perpendicular to the tangent, so their
// dot product, a quintic in t, is zero. The parameter is written only if t is not null.
QPointF GVNearestPointOnCurve(const QPointF v[4], double *t, QPointF point) {
    // The weights of multiplying a quadratic by a cubic in Bernstein form: binomial(2, row) *
    // binomial(3, column) / binomial(5, row + column). Row 1, column 1 gives 2 * 3 / 10 = 0.6.
    static const double z[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
    QPointF c[4], d[3];
    for (int i = 0; i < 4; ++i)
        c[i] = v[i] - point;
    for (int i = 0; i < 3; ++i)
        d[i] = 3.0 * (v[i + 1] - v[i]);
    double cd[3][4];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            cd[row][col] = float(dot(d[row], c[col]));
    QPointF w[6];
    for (int i = 0; i <= 5; ++i)
        w[i] = QPointF(double(i) / 5.0, 0.0);
    for (int k = 0; k <= 5; ++k) {
        // These limits keep the tangent index j between 0 and 2. For k = 4, i runs over 2 and 3,
        // with j being 2 and 1.
        const int lb = std::max(0, k - 2), ub = std::min(k, 3);
        for (int i = lb; i <= ub; ++i) {
            const int j = k - i;
            w[i + j].setY(w[i + j].y() + cd[j][i] * z[j][i]);
        }
    }
    double candidates[6];
    const int n = FindRoots(w, candidates, 0);
    // The ends are compared as well as the roots, since the nearest point can be an end where the
    // dot product is not zero.
    float best = squaredLength(point - v[0]);
    double bestT = 0.0;
    for (int i = 0; i < n; ++i) {
        const float dist = squaredLength(point - Bezier(v, 3, candidates[i], nullptr, nullptr));
        if (dist < best) {
            best = dist;
            bestT = candidates[i];
        }
    }
    if (squaredLength(point - v[3]) < best) bestT = 1.0;
    if (t) *t = bestT;
    return Bezier(v, 3, bestT, nullptr, nullptr);
}

QPointF GVNearestPointOnLine(QPointF point, QPointF start, QPointF end) {
    const QPointF d = end - start;
    const float length = float(std::hypot(d.x(), d.y()));
    // Coinciding ends have no direction to project on; this also avoids dividing by zero.
    if (!(length > 0)) return start;
    const float t = float(dot(point - start, d) / (double(length) * double(length)));
    if (t <= 0) return start;
    if (t >= 1) return end;
    return start + double(t) * d;
}

// A ratio of distances, not a projection: from (0, 0) to (10, 0) the point (3, 4) gives 5 / 10 =
// 0.5, where projecting would give 0.3. It is never negative but can exceed 1.
float GVRelPoint(QPointF point, QPointF start, QPointF end) {
    const double length = std::hypot(end.x() - start.x(), end.y() - start.y());
    if (!(length > 0)) return 0.0f;
    return float(std::hypot(point.x() - start.x(), point.y() - start.y()) / length);
}

QPointF GVInterpolate(QPointF a, QPointF b, float t) {
    return a + double(t) * (b - a);
}

void GVSubdivideBezierAtT(const QPointF p[4], QPointF first[4], QPointF second[4], float tf) {
    const double t = tf;
    const QPointF p01 = (1 - t) * p[0] + t * p[1], p12 = (1 - t) * p[1] + t * p[2],
                  p23 = (1 - t) * p[2] + t * p[3];
    const QPointF p012 = (1 - t) * p01 + t * p12, p123 = (1 - t) * p12 + t * p23;
    const QPointF p0123 = (1 - t) * p012 + t * p123;
    // Both halves are collected before anything is written, so an output array may be the input
    // array.
    const QPointF a[4] = {p[0], p01, p012, p0123}, b[4] = {p0123, p123, p23, p[3]};
    for (int i = 0; i < 4; ++i) {
        first[i] = a[i];
        second[i] = b[i];
    }
}

QRectF GVNSRectFromTwoPoints(QPointF a, QPointF b) {
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
                  std::abs(a.y() - b.y()));
}

QPointF KLCubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// The fidelity must be above zero. From 0.125 upwards the count stays at 65; 0.0625 doubles the
// intervals and gives 129.
int KLBClosestTOnCubicSampleCount(double fidelity) {
    return int(std::max(1.0 / (8.0 * fidelity), 1.0) * 64) + 1;
}

double KLBClosestTOnCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, QPointF point, double fidelity) {
    const int n = KLBClosestTOnCubicSampleCount(fidelity) - 1;
    const auto f = [&](double t) {
        const QPointF d = KLCubicPoint(p0, p1, p2, p3, t) - point;
        return d.x() * d.x() + d.y() * d.y();
    };
    double bestT = 0, best = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const double v = f(t);
        if (v < best) {
            best = v;
            bestT = t;
        }
    }
    // Golden-section search around the best sample. Because r * r = 1 - r, one inner point of the
    // old bracket is an inner point of the new one, so each step evaluates the curve once. 32
    // steps shrink the bracket to about 2e-7 of its width.
    constexpr double r = 0.6180339887498949;
    // Four samples to either side, cut off at the curve's ends.
    double a = std::max(bestT - 4.0 / n, 0.0), b = std::min(bestT + 4.0 / n, 1.0);
    double x1 = b - r * (b - a), x2 = a + r * (b - a);
    double f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 32; ++i) {
        if (f2 > f1) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - r * (b - a);
            f1 = f(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + r * (b - a);
            f2 = f(x2);
        }
    }
    return std::clamp((a + b) / 2.0, 0.0, 1.0);
}

// Sorts the seeds and returns the midpoints between neighbours. Seeds 0, 1, 0.5, -1, -1 become -1,
// -1, 0, 0.5, 1, with midpoints -1, -0.5, 0.25 and 0.75; the caller drops those outside 0 to 1.
std::vector<double> KLFindCubicRootsForBezierSegmentFilterList(const std::vector<double> &seeds) {
    std::vector<double> v = seeds;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            // -1 marks a value as unusable, as it lies outside the parameter range.
            if (std::abs(v[i] - v[i + 1]) <= 1e-6) v[i] = -1;
            if (v[i] > v[i + 1]) {
                std::swap(v[i], v[i + 1]);
                swapped = true;
            }
        }
    }
    std::vector<double> mids;
    for (size_t i = 0; i + 1 < v.size(); ++i)
        mids.push_back((v[i] + v[i + 1]) / 2.0);
    return mids;
}

// Solves y(t) = target for one coordinate, with 14 - depth steps and at least one. It returns -1
// for no result; a converged value may still lie outside 0 to 1, so callers must check the range.
double KLCubicNewtonRaphsonRecursive(int depth, double t, double p0, double p1, double p2, double p3,
                                     double target) {
    const int steps = depth <= 13 ? 14 - depth : 1;
    for (int step = 1; step <= steps; ++step) {
        const double u = 1 - t;
        const double y = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        const double dy = (9 * t * t - 12 * t + 3) * p1 + (6 * t - 9 * t * t) * p2 + 3 * t * t * p3 -
                          3 * (t - 1) * (t - 1) * p0;
        // On a nearly flat stretch the division would throw t far away.
        if (std::abs(dy) <= 1e-6) return -1;
        const double tn = t - (y - target) / dy;
        if (step == steps) return std::abs(t - tn) < 0.001 ? tn : -1;
        if (std::abs(t - tn) <= 1e-5) return tn;
        t = tn;
    }
    return -1;
}

// Returns parameters where the segment's y equals the target. A root may appear twice, since two
// seeds can converge on it: y values -4, 8, -8, 4 with target 0 start near 0.16, 0.41, 0.59 and
// 0.84 and give about 0.17, 0.5, 0.5 and 0.83.
std::vector<double> KLFindCubicRootsForBezierSegment(double target, const KLBezierSegment &s) {
    const double P0 = s.startPoint.y(), P1 = s.cp1.y(), P2 = s.cp2.y(), P3 = s.endPoint.y();
    const double A = -P0 + 3 * P1 - 3 * P2 + P3;
    double c1 = -1, c2 = -1;
    // A is the coefficient of t cubed. Near zero the extrema formula would divide by it, so both
    // stay at -1.
    if (std::abs(A) > 1e-6) {
        const double m = 2 * P1 - P0 - P2;
        const double radicand = P1 * P1 + P2 * P2 - P0 * P2 + P0 * P3 - P1 * P2 - P1 * P3;
        // Without real extrema the seeds are just the ends and the inflection.
        if (radicand >= 0) {
            const double sq = std::sqrt(radicand);
            c1 = (m - sq) / A;
            c2 = (m + sq) / A;
        }
    }
    const double inflection = -A == 0 ? -1 : (P0 - 2 * P1 + P2) / (-A);
    std::vector<double> result;
    for (double mid : KLFindCubicRootsForBezierSegmentFilterList({0, 1, inflection, c1, c2})) {
        if (!(mid >= 0 && mid <= 1)) continue;
        const double t = KLCubicNewtonRaphsonRecursive(1, mid, P0, P1, P2, P3, target);
        if (!(t >= 0 && t <= 1)) continue;
        const double u = 1 - t;
        const double y = u * u * u * P0 + 3 * u * u * t * P1 + 3 * u * t * t * P2 + t * t * t * P3;
        // Accepts a root only if the curve really comes within one unit of the target there.
        if (std::abs(target - y) <= 1) result.push_back(t);
    }
    return result;
}

// The result holds parameters on the curve, not on the line. The line counts as endless: only its
// position and direction matter, so crossings beyond its ends are included.
std::vector<double> KLFindLineAndCurveIntersections(const KLBezierSegment &line,
                                                    const KLBezierSegment &curve) {
    KLBezierSegment c = curve;
    // Rotation is about the origin, so the line's start has to be moved there first.
    KLTranslateBezierSegment(&c, -line.startPoint.x(), -line.startPoint.y());
    KLRotateBezierSegment(&c, -KLAngleForPoints(line.startPoint, line.endPoint));
    return KLFindCubicRootsForBezierSegment(0, c);
}

// Tests for crossings of the border. A curve lying well inside the rectangle meets no edge and
// gives false.
bool KLBezierSegmentIntersectsRectP(const KLBezierSegment &segment, const QRectF &r) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QPointF edges[4][2] = {{{x, y}, {x + w, y}},
                                 {{x, y}, {x, y + h}},
                                 {{x, y + h}, {x + w, y + h}},
                                 {{x + w, y + h}, {x + w, y}}};
    std::atomic<int> hits{0};
    // The four edges are independent and each works on its own copy; they run one after the other
    // (a segment is four small root searches, cheaper than handing them to the pool).
    for (int e = 0; e < 4; ++e) {
        KLBezierSegment c = segment;
        KLTranslateBezierSegment(&c, -edges[e][0].x(), -edges[e][0].y());
        KLRotateBezierSegment(&c, -KLAngleForPoints(edges[e][0], edges[e][1]));
        for (double t : KLFindCubicRootsForBezierSegment(0, c)) {
            const QPointF p = KLPointForTInBezierSegment(segment, t);
            // The roots refer to the endless line through the edge, so the point, taken from the
            // unmoved segment, must also lie in the rectangle. The upper limits are excluded.
            if (p.x() >= x && p.x() < x + w && p.y() >= y && p.y() < y + h) hits.fetch_add(1);
        }
    }
    return hits.load() > 0;
}

QRectF KLRectFromPoints4(QPointF a, QPointF b, QPointF c, QPointF d) {
    const double x0 = std::min({a.x(), b.x(), c.x(), d.x()}), x1 = std::max({a.x(), b.x(), c.x(), d.x()});
    const double y0 = std::min({a.y(), b.y(), c.y(), d.y()}), y1 = std::max({a.y(), b.y(), c.y(), d.y()});
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Gives the bounding box of the control points, not the hull itself. The curve never leaves it,
// but the box can be larger than the curve's tight bounds.
QRectF KLConvexHullForBezierSegment(KLBezierSegment s) {
    const double inf = std::numeric_limits<double>::infinity();
    switch (s.type) {
    case KLBezierLineTo:
        return GVNSRectFromTwoPoints(s.startPoint, s.endPoint);
    case KLBezierCurveTo:
        return KLRectFromPoints4(s.startPoint, s.cp1, s.cp2, s.endPoint);
    case KLBezierMoveTo:
    case KLBezierClose:
        // Nothing is drawn by these types. With zero width and height the rectangle is null to Qt,
        // and QRectF::united() ignores it.
        return QRectF(inf, inf, 0, 0);
    default:
        ns::log(QStringLiteral("Invalid type for KLConvexHullForBezierSegment: %1").arg(qint64(s.type)));
        return QRectF(inf, inf, 0, 0);
    }
}

QPointF KLPointForTInBezierSegment(const KLBezierSegment &s, double t) {
    return KLCubicPoint(s.startPoint, s.cp1, s.cp2, s.endPoint, t);
}

void KLTranslateBezierSegment(KLBezierSegment *s, double dx, double dy) {
    const QPointF d(dx, dy);
    s->startPoint += d;
    s->endPoint += d;
    s->cp1 += d;
    s->cp2 += d;
}

// Positive angles turn the x axis towards the y axis. Rotating (0, 5) by -90 gives (5, 0).
void KLRotateBezierSegment(KLBezierSegment *s, double degrees) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), sn = std::sin(a);
    const auto rot = [&](QPointF &p) { p = QPointF(p.x() * c - p.y() * sn, p.x() * sn + p.y() * c); };
    rot(s->startPoint);
    rot(s->endPoint);
    rot(s->cp1);
    rot(s->cp2);
}

// Ranges from -180 to 180 degrees; two equal points give 0.
double KLAngleForPoints(QPointF a, QPointF b) {
    return std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / M_PI;
}

cg::Path KLBNSBezierOvalWithBounds(const QRectF &r) {
    const double cx = r.x() + r.width() / 2, cy = r.y() + r.height() / 2, rx = r.width() / 2,
                 ry = r.height() / 2;
    // The usual handle length for a quarter circle of radius 1, scaled by each radius. Bounds (0,
    // 0, 100, 50) start at (0, 25), with first handles near (0, 38.8) and (22.4, 50), ending at
    // (50, 50).
    constexpr double k = 0.55228475;
    cg::Path p;
    p.moveTo({cx - rx, cy});
    p.curveTo({cx - rx, cy + k * ry}, {cx - k * rx, cy + ry}, {cx, cy + ry});
    p.curveTo({cx + k * rx, cy + ry}, {cx + rx, cy + k * ry}, {cx + rx, cy});
    p.curveTo({cx + rx, cy - k * ry}, {cx + k * rx, cy - ry}, {cx, cy - ry});
    p.curveTo({cx - k * rx, cy - ry}, {cx - rx, cy - k * ry}, {cx - rx, cy});
    p.closePath();
    return p;
}
