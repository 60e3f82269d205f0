/*
 * Works on a cg::Path from outside the class: clips, fills and strokes it into a context, cuts out
 * or walks its elements, samples it by distance, moves its points and builds smoothed or
 * round-cornered copies. Functions that take a non-const path change it in place; the others leave
 * it alone. Corner rounding runs in stages: elements are gathered into subpath records, each
 * radius is clamped to what its two sides allow, then lines and arcs are appended. Sampling
 * likewise flattens the path into short chords before it picks the points to report. The debugging
 * helpers at the end share process-wide state: a dump counter, a replaceable file opener and one
 * temporary folder.
 */
#include "bezier/KLNSBezierPathAdditions.h"

#include "bezier/KLBezierMath.h"
#include "cg/BitmapContext.h"
#include "cg/PDFContext.h"
#include "foundation/GVLog.h"
#include "foundation/GVRotation.h"
#include "foundation/KLRandomNumberStream.h"

#include <QDesktopServices>
#include <QDir>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <new>

cg::Path newQuartzPath(const cg::Path &path) {
    cg::Path out;
    out.append(path);
    return out;
}

cg::Path klbezierPathWithCGPath(const cg::Path &path) {
    cg::Path out;
    out.append(path);
    return out;
}

// Width, cap and join are read from the caller's path, not from the fresh copy, so the outline
// does not depend on what append carries over.
cg::Path bezierPathByStrokingPath(const cg::Path &path) {
    return klbezierPathWithCGPath(
        newQuartzPath(path).strokedOutline(path.lineWidth(), path.lineCap(), path.lineJoin(), 180.0));
}

// The winding rule is changed on a copy, so the caller's path keeps its own. The clip stays on the
// context afterwards; a caller that wants it gone must save and restore the state around the call,
// as clearInContext does.
void clipInContext(const cg::Path &path, cg::BitmapContext &context) {
    cg::Path p = newQuartzPath(path);
    p.setWindingRule(cg::FillRule::NonZero);
    p.clip(context);
}

void clearInContext(const cg::Path &path, cg::BitmapContext &context) {
    context.saveGState();
    clipInContext(path, context);
    const QRectF b = path.bounds();
    // The platform's null rectangle has an infinite origin. Such bounds clear nothing, but control
    // still reaches the restore below, which keeps the save and restore paired.
    if (b.x() != std::numeric_limits<double>::infinity()) context.clearRect(b);
    context.restoreGState();
}

// ---- Stroking and drawing into a context ----

void strokeWithWidth(cg::Path &path, double width, cg::Context &context) {
    // The new width stays on the caller's path after the stroke.
    path.setLineWidth(width);
    path.stroke(context);
}

// No state is saved here, so the color remains the context's fill color after the call.
void KLFillWithColor(const cg::Path &path, const cg::Color &color, cg::Context &context) {
    context.setFillColor(color);
    path.fill(context);
}

// As with the fill, the color stays set as the context's stroke color.
void KLStrokeWithColor(const cg::Path &path, const cg::Color &color, cg::Context &context) {
    context.setStrokeColor(color);
    path.stroke(context);
}

void strokeInContext(const cg::Path &path, cg::Context &context) {
    context.saveGState();
    path.stroke(context);
    context.restoreGState();
}

void fillInContext(const cg::Path &path, cg::Context &context) {
    context.saveGState();
    path.fill(context);
    context.restoreGState();
}

// Clips to everything outside the path. With the even-odd rule a point in the box alone is crossed
// once and kept, while a point also inside the path counts twice and is dropped. Where the path
// overlaps itself the count is three, so that area is kept again. The clip lasts until the caller
// restores the state.
void kl_addInverseClip(const cg::Path &path, cg::Context &context) {
    QRectF box = context.clipBoundingBox();
    // An unclipped context answers an unbounded box; a finite box around the path and far beyond
    // any stroke keeps the even-odd region well defined.
    if (!std::isfinite(box.width()) || !std::isfinite(box.height()) || box.isNull()) {
        const QRectF b = path.controlPointBounds();
        box = b.adjusted(-1e6, -1e6, 1e6, 1e6);
    }
    cg::Path clip = cg::Path::bezierPathWithRect(box);
    clip.append(path);
    clip.setWindingRule(cg::FillRule::EvenOdd);
    clip.clip(context);
}

// The percent is a fraction of the element count, not of the length: 0.5 of 9 elements gives
// int(4.5) = 4, whatever their sizes. Zero or less draws nothing, and the loop bound stops values
// above 1 from running past the end.
void strokeUpToPercent(const cg::Path &path, double percent, cg::Context &context) {
    const int count = int(double(path.elementCount()) * percent);
    if (count <= 0) return;
    cg::Path part;
    part.setLineWidth(path.lineWidth());
    part.setLineCap(path.lineCap());
    part.setLineJoin(path.lineJoin());
    for (int i = 0; i < count && i < path.elementCount(); ++i) {
        const cg::PathElement &e = path.element(i);
        // A close uses up its place in the count but is not copied, so the closing side is not
        // stroked.
        if (e.type != cg::PathElementType::Close) part.appendElement(e);
    }
    if (part.elementCount() > 0) part.stroke(context);
}

// ---- Segments and elements ----

namespace {

// The end point of an element: its point for a move or line, its end for a curve.
QPointF endPointOf(const cg::PathElement &e) {
    return e.type == cg::PathElementType::CurveTo ? e.points[2] : e.points[0];
}

} // namespace

// The last element needs a current point to start from, so the result is a move to the end of the
// element before it, followed by the element itself. Move A, line B, line C gives move B, line C.
// A path with fewer than two elements has no such pair.
std::optional<cg::Path> lastSegment(const cg::Path &path) {
    const int n = path.elementCount();
    if (n < 2) return std::nullopt;
    cg::Path out;
    out.moveTo(endPointOf(path.element(n - 2)));
    out.appendElement(path.element(n - 1));
    return out;
}

// The start element gives only its end point, as a move; the elements after it, up to and
// including end, are copied. Start 2 and end 4 gives a move to the end of element 2, then elements
// 3 and 4. An end at or before start leaves no drawing element, and an index outside the path
// gives nullopt.
std::optional<cg::Path> bezierCurveWithSegmentStart(const cg::Path &path, int start, int end) {
    const int n = path.elementCount();
    if (start < 0 || end < 0 || start >= n || end >= n) return std::nullopt;
    cg::Path out;
    const cg::PathElement &first = path.element(start);
    if (first.type != cg::PathElementType::Close) out.moveTo(endPointOf(first));
    for (int i = start + 1; i <= end; ++i)
        out.appendElement(path.element(i));
    return out;
}

// For a curve the order is first control, second control, end. A close and an index outside the
// path both give an empty list, so callers cannot tell them apart by the result.
std::vector<QPointF> associatedPointsAtIndex(const cg::Path &path, int index) {
    if (index < 0 || index >= path.elementCount()) return {};
    const cg::PathElement &e = path.element(index);
    switch (e.type) {
    case cg::PathElementType::MoveTo:
    case cg::PathElementType::LineTo:
        return {e.points[0]};
    case cg::PathElementType::CurveTo:
        return {e.points[0], e.points[1], e.points[2]};
    case cg::PathElementType::Close:
        break;
    }
    return {};
}

// Setting stop ends the walk after the current element. The block should use the point pointer
// only during its call and read as many points as the type has.
void enumerateElementsUsingBlock(const cg::Path &path, const KLPathElementBlock &block) {
    if (!block) return;
    bool stop = false;
    for (int i = 0; i < path.elementCount() && !stop; ++i) {
        const cg::PathElement &e = path.element(i);
        block(e.type, e.points.data(), i, &stop);
    }
}

namespace {

// One chord of the flattened path: its end point, its direction, and the running length of all
// chords up to that end.
struct Sample {
    QPointF point;
    double angle;
    double length;
};

// Appends the samples of a cubic: chords of at most `threshold`, halving at the parameter 1/2.
bool sampleCubic(std::vector<Sample> &samples, QPointF p0, QPointF p1, QPointF p2, QPointF p3,
                 double threshold, int depth) {
    // The first half goes through recursion and the second through another round of the loop, so
    // samples are appended in path order and the second half costs no stack.
    for (;;) {
        const double chord = std::hypot(p3.x() - p0.x(), p3.y() - p0.y());
        // The depth limit ends the halving for a chord that never gets down to the threshold,
        // which would otherwise split without end.
        if (chord <= threshold || depth > 40) {
            const double length = samples.empty() ? chord : samples.back().length + chord;
            // Running out of memory is reported as false instead of thrown; the caller then stops
            // flattening and goes on with the samples gathered so far.
            try {
                samples.push_back({p3, KLGetAngleBetweenPoints(p0, p3), length});
            } catch (const std::bad_alloc &) {
                GVLog(QStringLiteral("enumeratePointsAlongCurveWithDistance: out of memory after %1 samples")
                          .arg(samples.size()));
                return false;
            }
            return true;
        }
        // De Casteljau's construction at 1/2: p0, a, d, m are the control points of the first half
        // and m, e, c, p3 those of the second. That is why only p0, p1 and p2 are replaced below
        // while p3 stays.
        const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
        const QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
        if (!sampleCubic(samples, p0, a, d, m, threshold, depth + 1)) return false;
        p0 = m;
        p1 = e;
        p2 = c;
        ++depth;
    }
}

} // namespace

// Flattens the whole path first, then reports points that lie at least distance from the last
// reported one. The distance is measured straight between points, not along the path, and since
// chords within a segment are at most 1 long, a report can come up to about 1 unit late. The index
// passed to the block counts reports, not samples.
void enumeratePointsAlongCurveWithDistance(const cg::Path &path, double distance,
                                           const KLPathSampleBlock &block) {
    if (!block || path.elementCount() < 2) return;
    std::vector<Sample> samples;
    QPointF current(0, 0);
    for (const cg::PathElement &e : path.elements()) {
        bool ok = true;
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            current = e.points[0];
            break;
        case cg::PathElementType::LineTo:
            // A line is sampled as a cubic whose controls sit on its ends, so samples crowd
            // towards the ends: a line from 0 to 4 along x gives 0.625, 1.266, 2, 2.734, 3.375 and
            // 4.
            ok = sampleCubic(samples, current, current, e.points[0], e.points[0], 1.0, 0);
            current = e.points[0];
            break;
        case cg::PathElementType::CurveTo:
            ok = sampleCubic(samples, current, e.points[0], e.points[1], e.points[2], 1.0, 0);
            current = e.points[2];
            break;
        case cg::PathElementType::Close:
            break;
        }
        if (!ok) break;
    }
    if (samples.empty()) return;
    // Measuring starts at the first sample, not at the path's start. For the line from 0 to 4 and
    // a distance of 2 it starts at 0.625, reports 2.734, and leaves out 4 as too near. The first
    // sample itself is reported only when distance is zero or less.
    QPointF last = samples.front().point;
    int reported = 0;
    bool stop = false;
    for (const Sample &s : samples) {
        if (std::hypot(s.point.x() - last.x(), s.point.y() - last.y()) < distance) continue;
        block(reported++, s.point, s.angle, &stop);
        last = s.point;
        if (stop) break;
    }
}

// ---- Geometry edits ----

void rotateAroundPoint(cg::Path &path, QPointF p, double degrees) {
    if (std::fabs(degrees) <= 1e-6) return;
    QTransform t;
    // QTransform applies the step added last to a point first: the point is shifted by -p, rotated
    // about the origin, then shifted back. Swapping the two translations would rotate about
    // another place.
    t.translate(p.x(), p.y());
    t.rotate(degrees);
    t.translate(-p.x(), -p.y());
    path.transform(t);
}

void rotateByDegrees(cg::Path &path, double degrees) {
    if (std::fabs(degrees) <= std::ldexp(1.0, -23) || path.isEmpty()) return;
    // The center belongs to the bounds before this rotation. Rotating can change the bounds, so
    // two calls of 45 degrees need not match one of 90 for an asymmetric shape.
    const QPointF c = path.bounds().center();
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(degrees);
    t.translate(-c.x(), -c.y());
    path.transform(t);
}

namespace {

// Rebuilds the path with f applied to each point, control points included. The new path starts
// with default attributes, so each one to be kept must be copied here by hand; an attribute left
// out is lost in all callers.
template <class F> void mapEveryPoint(cg::Path &path, F &&f) {
    cg::Path out;
    out.setLineWidth(path.lineWidth());
    out.setLineCap(path.lineCap());
    out.setLineJoin(path.lineJoin());
    out.setMiterLimit(path.miterLimit());
    out.setWindingRule(path.windingRule());
    for (cg::PathElement e : path.elements()) {
        // A curve carries three points, a close none, a move or line one; the other slots are left
        // untouched.
        const int n = e.type == cg::PathElementType::CurveTo ? 3
                      : e.type == cg::PathElementType::Close ? 0
                                                             : 1;
        for (int i = 0; i < n; ++i)
            e.points[size_t(i)] = f(e.points[size_t(i)]);
        out.appendElement(e);
    }
    // Assigned only after the loop, because the loop is still reading the old path's elements.
    path = out;
}

} // namespace

void floorPoints(cg::Path &path) {
    mapEveryPoint(path, [](QPointF p) {
        return QPointF(double(std::floor(float(p.x()))), double(std::floor(float(p.y()))));
    });
}

// The float step works the other way here: 3.00000001 becomes 3.0f and stays 3 instead of rising
// to 4.
void ceilPoints(cg::Path &path) {
    mapEveryPoint(path, [](QPointF p) {
        return QPointF(double(std::ceil(float(p.x()))), double(std::ceil(float(p.y()))));
    });
}

void translatePointsByPoint(cg::Path &path, QPointF offset) {
    mapEveryPoint(path, [offset](QPointF p) { return p + offset; });
}

namespace {

QPointF unitTowards(QPointF a, QPointF b) {
    // The angle comes in degrees, while cos and sin take radians.
    const double angle = KLGetAngleBetweenPoints(a, b) * M_PI / 180.0;
    return QPointF(std::cos(angle), std::sin(angle));
}

} // namespace

// Draws curves through the move and line points, with handles parallel to the chord between each
// point's neighbours and s times a point distance long. A handle at a segment's end needs the
// following point, so each segment is written one point late and the last one after the loop.
// Paths of at most two elements come back unchanged.
cg::Path smoothCurveWithScale(const cg::Path &path, double s) {
    if (path.elementCount() <= 2) return path;
    cg::Path out;
    out.setLineWidth(path.lineWidth());
    std::vector<QPointF> points;
    for (const cg::PathElement &e : path.elements()) {
        if (e.type == cg::PathElementType::MoveTo) {
            out.moveTo(e.points[0]);
            points.push_back(e.points[0]);
        } else if (e.type == cg::PathElementType::LineTo) {
            points.push_back(e.points[0]);
        } else {
            // Curves and closes add no point, so the smoothing runs straight from the point before
            // them to the one after.
            continue;
        }
        const size_t i = points.size() - 1;
        // The first segment has no point before it, so only its end gets a direction. For (0, 0),
        // (10, 0), (20, 0) and s = 0.3 the first control is 10 - 0.3 * 10 = 7 along x, and the
        // second sits on the end point (10, 0).
        if (i == 2) {
            const QPointF p0 = points[0], p1 = points[1], p2 = points[2];
            const double d = KLDistanceBetweenPoints(p0, p1);
            out.curveTo(p1 - unitTowards(p0, p2) * (s * d), p1, p1);
        } else if (i >= 3) {
            const QPointF a = points[i - 3], b = points[i - 2], c = points[i - 1], p = points[i];
            const double d = KLDistanceBetweenPoints(b, c);
            out.curveTo(b + unitTowards(a, c) * (s * d), c - unitTowards(b, p) * (s * d), c);
        }
    }
    const size_t m = points.size() - 1;
    if (m >= 2) {
        const QPointF a = points[m - 2], b = points[m - 1], p = points[m];
        const double d = KLDistanceBetweenPoints(b, p);
        // The last segment has no point after it, so its second control sits on its end. In the
        // same example the first control is at 10 + 3 = 13 and the curve ends at (20, 0).
        out.curveTo(b + unitTowards(a, p) * (s * d), p, p);
    }
    return out;
}

cg::Path smoothCurve(const cg::Path &path) {
    // The float constant widened to double is not exactly the double 0.3333; writing it as a
    // double would shift the handles slightly.
    return smoothCurveWithScale(path, double(0.3333f));
}

// ---- Rounded corners ----

QString KLBRCSegment::description() const {
    return QStringLiteral("KLBRCSegment %1 start: {%2, %3} end: {%4, %5}")
        .arg(type)
        .arg(start.x())
        .arg(start.y())
        .arg(end.x())
        .arg(end.y());
}

QString KLBRCSubpath::description() const {
    QStringList lines;
    for (const KLBRCSegment &s : segments)
        lines << s.description();
    return QStringLiteral("KLBRCSubpath start: {%1, %2} %3\n")
        .arg(firstPoint.x())
        .arg(firstPoint.y())
        .arg(lines.join(u'\n'));
}

// Returns r, or the largest smaller radius whose arc at corner c touches both legs no further out
// than the nearer of m1 and m2. For c (0, 0), m1 (5, 0), m2 (0, 10), a radius of 3 comes back
// unchanged, while 8 is cut to 5.
double KLBRCClampedRadius(QPointF c, QPointF m1, QPointF m2, double r) {
    const QPointF d1 = m1 - c;
    const double L = d1.x() * d1.x() + d1.y() * d1.y();
    // A first leg of almost no length cannot hold an arc. The radius 0 makes addArcToPoint draw a
    // plain corner, and the division by L below is avoided.
    if (L <= std::ldexp(1.0, -23)) return 0;
    // Maps the corner to (0, 0) and m1 to (1, 0) by rotating and scaling, so the first leg has
    // length 1 and the angle can be read from the image of m2 alone.
    const auto T = [&](QPointF p) {
        const double px = p.x() - c.x(), py = p.y() - c.y();
        return QPointF((d1.x() * px + d1.y() * py) / L, (-d1.y() * px + d1.x() * py) / L);
    };
    const double D = 1.0 / std::sqrt(L);
    const QPointF E = T(m2);
    const double F = std::hypot(E.x(), E.y());
    const double H = std::min(1.0, F);
    const double G = r * D;
    // The tangent points lie G times cot(θ/2) from the corner, and cot(θ/2) equals y / (F - x) for
    // the image of m2. With the numbers above, m2 maps to (0, 2), G is 8 * 0.2 = 1.6 and t is 1.6,
    // more than the shorter leg H = 1.
    const double t = std::fabs(G * E.y() / (F - E.x()));
    if (t <= H) return G / D;
    // Solves the same relation for the radius that puts the tangent points exactly at H: 2 * 1 / 2
    // = 1, divided by D = 0.2, gives 5. When the second leg folds back onto the first, or has no
    // length, this is 0 / 0 and gives NaN, which the caller must test for.
    return std::fabs((F - E.x()) * H / E.y()) / D;
}

namespace {

// Adds the line from the current point to the tangent point on the line towards the corner, and
// the arc of the radius to the tangent point on the line from the corner to `to`.
void addArcToPoint(cg::Path &out, QPointF corner, QPointF to, double radius) {
    const QPointF from = out.currentPoint();
    const QPointF v1 = from - corner, v2 = to - corner;
    const double l1 = std::hypot(v1.x(), v1.y()), l2 = std::hypot(v2.x(), v2.y());
    const double cross = v1.x() * v2.y() - v1.y() * v2.x();
    // The cross product over l1 * l2 is the sine of the corner angle. For legs in one line the
    // tangent length or the bisector below would be divided by zero, so the corner is drawn plain.
    if (radius <= 0 || l1 <= 0 || l2 <= 0 || std::fabs(cross) < 1e-12 * l1 * l2) {
        out.lineTo(corner);
        return;
    }
    const QPointF u1 = v1 / l1, u2 = v2 / l2;
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    const double cosTheta = std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0);
    const double theta = std::acos(cosTheta); // angle at the corner
    // For a right angle and radius 5 the tangent points lie 5 / tan(45°) = 5 from the corner, and
    // the centre 5 / sin(45°), about 7.07, along the bisector.
    const double tangent = radius / std::tan(theta / 2);
    const QPointF t1 = corner + u1 * tangent, t2 = corner + u2 * tangent;
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF centre = corner + bisector * (radius / std::sin(theta / 2));
    out.lineTo(t1);
    // The short arc from t1 to t2, in whichever direction the path turns.
    const double a0 = std::atan2(t1.y() - centre.y(), t1.x() - centre.x());
    double sweep = std::atan2(t2.y() - centre.y(), t2.x() - centre.x()) - a0;
    while (sweep > M_PI)
        sweep -= 2 * M_PI;
    while (sweep <= -M_PI)
        sweep += 2 * M_PI;
    // One cubic covers at most a quarter turn, to stay close to the circle. A 60 degree corner
    // sweeps 120 degrees and gets two pieces of 60. The small subtraction keeps a quarter turn
    // that rounding made slightly larger from being cut in two.
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / pieces;
    // The usual handle length for an arc, about 0.5523 times the radius for a quarter turn. It
    // takes the sign of step, so the same formulas below serve both directions.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    double a = a0;
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const QPointF p0 = centre + QPointF(std::cos(a), std::sin(a)) * radius;
        // The last piece ends on t2 itself, so rounding in the angles leaves no gap before the
        // next line.
        const QPointF p3 = i + 1 == pieces ? t2 : centre + QPointF(std::cos(b), std::sin(b)) * radius;
        out.curveTo(p0 + QPointF(-std::sin(a), std::cos(a)) * k, p3 - QPointF(-std::sin(b), std::cos(b)) * k,
                    p3);
        a = b;
    }
}

} // namespace

// A line is not drawn when it is met but kept as previous, because where it ends depends on the
// segment after it. Type 1 is treated as a line and type 3 as a cubic; only a corner between two
// lines is rounded.
void KLCGPathAppendSubpathWithCornerRadius(cg::Path &out, const KLBRCSubpath &sub, double radius) {
    const auto &segs = sub.segments;
    if (segs.empty()) return;
    const KLBRCSegment *previous = nullptr;
    // Starting in the middle of the closing side lets the corner at the first point be rounded
    // like the others. A closed square of side 10 from (0, 0) with its last side down from (0, 10)
    // starts at (0, 5); with radius 2 it goes to (0, 2) and arcs to (2, 0).
    if (sub.isClosed && segs.front().type == 1 && segs.back().type == 1 && segs.size() > 2) {
        out.moveTo((segs.back().start + segs.back().end) / 2);
        previous = &segs.back();
    } else {
        out.moveTo(sub.firstPoint);
    }
    // For a cubic segment the start is wherever the one before it ended.
    QPointF segmentStart = sub.firstPoint;
    for (const KLBRCSegment &s : segs) {
        if (s.type == 3) {
            // A pending line before a curve is finished to its full end, so the curve starts where
            // it should and the joint stays sharp.
            if (previous && previous->type == 1 && out.currentPoint() != previous->end)
                out.lineTo(previous->end);
            out.curveTo(s.cp1, s.cp2, s.end);
        } else if (previous && previous->type == 1) {
            const QPointF corner = s.start;
            // Using midpoints gives each corner at most half of a side, so the arcs at both ends
            // of a short side cannot overlap.
            const QPointF m1 = (previous->start + corner) / 2, m2 = (corner + s.end) / 2;
            const double rho = KLBRCClampedRadius(corner, m1, m2, radius);
            if (!std::isnan(rho)) addArcToPoint(out, corner, s.end, rho);
        }
        segmentStart = s.end;
        previous = &s;
    }
    (void)segmentStart;
    // The close draws what is left of the last side, back to the starting point; in the square
    // that is from (0, 8) to (0, 5). An open subpath has no next corner to finish its last line,
    // so that is done here.
    if (sub.isClosed) {
        out.closePath();
    } else if (segs.back().type == 1 && out.currentPoint() != segs.back().end) {
        out.lineTo(segs.back().end);
    }
}

cg::Path bezierPathByRoundingCornersToRadius(const cg::Path &path, double radius) {
    if (radius <= 0) return path;
    const cg::Path quartz = newQuartzPath(path);
    cg::Path out;
    out.setLineWidth(path.lineWidth());
    out.setLineCap(path.lineCap());
    out.setLineJoin(path.lineJoin());
    out.setMiterLimit(path.miterLimit());
    out.setWindingRule(path.windingRule());
    std::optional<KLBRCSubpath> open;
    QPointF current(0, 0);
    // Writes out a subpath that ended without a close, when a new move or the end of the path is
    // reached. A lone move has no segments and leaves nothing in the result.
    const auto flush = [&] {
        if (open && !open->segments.empty()) KLCGPathAppendSubpathWithCornerRadius(out, *open, radius);
        open.reset();
    };
    for (const cg::PathElement &e : quartz.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            flush();
            open = KLBRCSubpath{};
            open->firstPoint = e.points[0];
            current = e.points[0];
            break;
        case cg::PathElementType::LineTo:
            if (!open) open = KLBRCSubpath{};
            open->segments.push_back(KLBRCSegment::segmentWithLineStart(current, e.points[0]));
            current = e.points[0];
            break;
        case cg::PathElementType::CurveTo:
            if (!open) open = KLBRCSubpath{};
            open->segments.push_back(KLBRCSegment::segmentWithCubic(e.points[0], e.points[1], e.points[2]));
            current = e.points[2];
            break;
        case cg::PathElementType::Close:
            if (open) {
                // The closing side becomes a real line so that both its corners can be rounded.
                // When the path already returned to its first point, adding one would create a
                // side of zero length and spoil the corner there.
                if (current != open->firstPoint)
                    open->segments.push_back(KLBRCSegment::segmentWithLineStart(current, open->firstPoint));
                open->isClosed = true;
                current = open->firstPoint;
                KLCGPathAppendSubpathWithCornerRadius(out, *open, radius);
                open.reset();
            }
            break;
        }
    }
    flush();
    return klbezierPathWithCGPath(out);
}

// ---- Developer aids ----

namespace {
// Counts dumps for the life of the process, so each printout uses its own variable name and
// several can be pasted together. The increment is not synchronized between threads.
int &dumpCounter() {
    static int counter = 0;
    return counter;
}
} // namespace

void printBezierCode(const cg::Path &path) {
    const int n = ++dumpCounter();
    QStringList lines;
    lines << QString() << QStringLiteral("NSBezierPath *path%1 = [NSBezierPath bezierPath];").arg(n);
    const auto f = [](double v) { return QString::asprintf("%f", v); };
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            lines << QStringLiteral("[path%1 moveToPoint:NSMakePoint(%2, %3)];")
                         .arg(n)
                         .arg(f(e.points[0].x()), f(e.points[0].y()));
            break;
        case cg::PathElementType::LineTo:
            lines << QStringLiteral("[path%1 lineToPoint:NSMakePoint(%2, %3)];")
                         .arg(n)
                         .arg(f(e.points[0].x()), f(e.points[0].y()));
            break;
        case cg::PathElementType::CurveTo:
            // The printed call takes the end point first and then the controls, while the element
            // stores the controls first, hence the order 2, 0, 1.
            lines << QStringLiteral(
                         "[path%1 curveToPoint:NSMakePoint(%2, %3) controlPoint1:NSMakePoint(%4, %5) "
                         "controlPoint2:NSMakePoint(%6, %7)];")
                         .arg(n)
                         .arg(f(e.points[2].x()), f(e.points[2].y()), f(e.points[0].x()), f(e.points[0].y()),
                              f(e.points[1].x()), f(e.points[1].y()));
            break;
        case cg::PathElementType::Close:
            lines << QStringLiteral("[path%1 closePath];").arg(n);
            break;
        }
    }
    GVLog(lines.join(u'\n'));
}

namespace {
// Holding the opener in a function-local static means it is built on first use and shared by the
// setter and kf_inspect.
std::function<void(const QString &)> &inspectOpener() {
    static std::function<void(const QString &)> opener = [](const QString &file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return opener;
}
} // namespace

// Replaces the opener for all later calls. An empty function turns opening off, and kf_inspect
// still writes the file and returns its name.
void KLSetInspectOpener(std::function<void(const QString &)> opener) {
    inspectOpener() = std::move(opener);
}

// Strokes the path into a one-page PDF, opens it and returns the file name, or an empty string
// when a step fails. The page leaves 10 units around the bounds so strokes at the edge show; an
// empty path gets a blank 20 by 20 page.
QString kf_inspect(const cg::Path &path) {
    const QRectF page = path.isEmpty() ? QRectF(0, 0, 20, 20) : path.bounds().adjusted(-10, -10, 10, 10);
    const cg::PDFContextRef pdf = cg::PDFContext::create(page);
    if (!pdf) return {};
    pdf->beginPage(page);
    pdf->setStrokeColor(cg::Color::gray(0, 1));
    path.stroke(*pdf);
    pdf->endPage();
    pdf->close();
    // A folder of its own (mode 0700, unpredictable name) so no other user can place or swap the file.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvia-inspect-XXXXXX"));
    // The folder is made once, on the first call, and QTemporaryDir removes it with its files when
    // the program exits normally, so a returned name is not meant to be kept.
    if (!folder.isValid()) return {};
    // The name comes from the path object's address, so inspecting the same object again replaces
    // its earlier file.
    const QString file = folder.filePath(QStringLiteral("bezierPath %1.pdf").arg(quintptr(&path), 0, 16));
    // QSaveFile puts the file in place only on commit, so a viewer does not find a half-written
    // PDF.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf->data()) != pdf->data().size() || !out.commit())
        return {};
    if (inspectOpener()) inspectOpener()(file);
    return file;
}

// Starts at the floored point and takes random steps, each added to the last, until no earlier
// label is within 5 units. The place is recorded in previous, so the caller must pass the same
// list for all labels of one drawing.
QPointF nextDebugPoint(QPointF point, std::vector<QPointF> &previous, KLRandomNumberStream &stream) {
    QPointF p(std::floor(point.x()), std::floor(point.y()));
    const auto crowded = [&] {
        for (const QPointF &q : previous)
            if (std::hypot(q.x() - p.x(), q.y() - p.y()) < 5) return true;
        return false;
    };
    // Bounded: a label finds room in a few steps; a crowd of thousands of labels stops trying.
    for (int tries = 0; crowded() && tries < 1000; ++tries)
        p += QPointF(double(stream.nextRandomIntegerBetween(-5, 5)),
                     double(stream.nextRandomIntegerBetween(-5, 5)));
    previous.push_back(p);
    return p;
}

void drawDebugLines(const cg::Path &path, cg::Context &context) {
    KLRandomNumberStream stream;
    // A fixed seed gives the same label places each time the same path is drawn, so labels do not
    // jump between redraws.
    stream.setSeed(1974);
    std::vector<QPointF> used;
    const cg::Color black = cg::Color::rgb(0, 0, 0), red = cg::Color::rgb(1, 0, 0, 0.5);
    context.saveGState();
    const auto strokeLine = [&](QPointF a, QPointF b, const cg::Color &color) {
        cg::Path line;
        line.moveTo(a);
        line.lineTo(b);
        context.setStrokeColor(color);
        line.setLineWidth(0.25);
        line.stroke(context);
    };
    const auto label = [&](QPointF at, const QString &text) {
        // A label may be moved away from its point, so a thin line ties the two together.
        const QPointF where = nextDebugPoint(at, used, stream);
        strokeLine(at, where, black);
        context.setFillColor(black);
        context.drawString(text, where, QString(), 3);
    };
    QPointF previousCp2;
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::PathElement &e = path.element(i);
        switch (e.type) {
        case cg::PathElementType::CurveTo: {
            // Labels show the element's index in the path and its kind. A close gets no label but
            // still takes up an index, so the numbers can skip.
            label(e.points[2], QString::asprintf("%ld ct", long(i)));
            for (int k = 0; k < 2; ++k) {
                cg::Path circle = bezierCircleAroundPoint(e.points[size_t(k)], 1);
                circle.setLineWidth(0.25);
                context.setStrokeColor(red);
                circle.stroke(context);
            }
            if (i > 1) strokeLine(previousCp2, e.points[0], red);
            previousCp2 = e.points[1];
            break;
        }
        case cg::PathElementType::LineTo:
            label(e.points[0], QString::asprintf("%ld lt", long(i)));
            break;
        case cg::PathElementType::MoveTo:
            label(e.points[0], QString::asprintf("%ld mt", long(i)));
            break;
        case cg::PathElementType::Close:
            break;
        }
    }
    context.restoreGState();
}
