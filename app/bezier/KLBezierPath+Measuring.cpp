// The read-only geometric questions of a path: bounds, containment, hit tests, rectangle tests and
// everything measured along it. The length samples are made once per fidelity and kept until the
// path changes; a sampling that cannot store its samples fails loudly instead of answering a short
// length.
#include "bezier/KLBezierMath.h"
#include "bezier/KLBezierPath.h"
#include "bezier/KLNSBezierPathAdditions.h"
#include "cg/PathBounds.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLGeometry.h"
#include "ns/Log.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Marks a null rectangle's origin and also seeds the minimum searches below, where the first real
// coordinate or distance replaces it.
const double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kFloatMax = 3.4028234663852886e38;

// An infinite origin tells a path with no geometry from one whose box has zero size at a real
// place, such as a single point. Callers have to test for it before doing arithmetic on the edges.
QRectF nullRect() {
    return QRectF(kInfinity, kInfinity, 0, 0);
}

// One infinite coordinate is enough, and the size is not looked at, so a zero-width or zero-height
// box at a finite origin is not null.
bool isNull(const QRectF &r) {
    return r.x() == kInfinity || r.y() == kInfinity;
}

double length(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// The segment as a cubic: lines and closes as start, start, end, end.
void cubicOf(const KLBezierSegment *s, QPointF c[4]) {
    c[0] = s->startPoint;
    c[3] = s->endPoint;
    if (s->type == KLBezierCurveTo) {
        c[1] = s->cp1;
        c[2] = s->cp2;
    } else {
        // Control points on the ends keep the cubic on the straight line, but the parameter does
        // not run evenly along it: t = 0.25 lies 3t² - 2t³ = 0.15625 of the way from start to end.
        // Code that needs a distance along the line must not use t as a fraction.
        c[1] = s->startPoint;
        c[2] = s->endPoint;
    }
}

// Each edge moves out by d, so the size grows by twice d: a 10 by 0 box at (0, 0) grown by 1
// becomes 12 by 2 at (-1, -1) and can then hold points beside a flat line.
QRectF grow(const QRectF &r, double d) {
    return QRectF(r.x() - d, r.y() - d, r.width() + 2 * d, r.height() + 2 * d);
}

// A curve stays inside the hull of its four control points, so for a curve this box may be too
// large but not too small. That makes it fit for cheap rejection before the closest point is
// solved for.
QRectF quickBox(const KLBezierSegment *s) {
    if (s->type == KLBezierLineTo) return GVNSRectFromTwoPoints(s->startPoint, s->endPoint);
    return KLRectFromPoints4(s->startPoint, s->cp1, s->cp2, s->endPoint);
}

} // namespace

// ---- Bounds ----------------------------------------------------------------------------------------

// The segments as the elements of the platform path they make (nspath), for measuring them without it.
template <class Visit> void KLBezierPath::visitElements(const Visit &visit) const {
    // The point order matters to the reader of the elements: moves and lines carry their end in
    // the first slot, curves carry it in the third after both control points.
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        switch (s->type) {
        case KLBezierMoveTo:
            visit(cg::PathElement{cg::PathElementType::MoveTo, {s->endPoint, QPointF(), QPointF()}});
            break;
        case KLBezierLineTo:
            visit(cg::PathElement{cg::PathElementType::LineTo, {s->endPoint, QPointF(), QPointF()}});
            break;
        case KLBezierCurveTo:
            visit(cg::PathElement{cg::PathElementType::CurveTo, {s->cp1, s->cp2, s->endPoint}});
            break;
        case KLBezierClose:
            visit(cg::PathElement{cg::PathElementType::Close, {}});
            break;
        default:
            break;
        }
    }
}

QRectF KLBezierPath::bounds() const {
    if (!segmentCount_) return nullRect();
    // Measured once, straight from the segments (what the platform path's bounds are, without making
    // it): copies of a shape ask for the bounds of the same path again.
    std::lock_guard guard(cacheLock_);
    // The lock stays held while the box is measured and copied out, so two threads asking at once
    // do not write the cache together. The visitor only reads the segment list and takes no lock
    // itself.
    if (!boundsCache_)
        boundsCache_ = cg::tightBoundsOfElements([this](const auto &visit) { visitElements(visit); });
    return *boundsCache_;
}

QRectF KLBezierPath::controlPointBounds() const {
    if (!segmentCount_) return nullRect();
    double x0 = kInfinity, y0 = kInfinity, x1 = -kInfinity, y1 = -kInfinity;
    const auto add = [&](QPointF p) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    };
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        // A close adds no point to the box, and moves count even when nothing is drawn from them.
        if (s->type != KLBezierMoveTo && s->type != KLBezierLineTo && s->type != KLBezierCurveTo) continue;
        add(s->endPoint);
        if (s->type == KLBezierCurveTo) {
            add(s->cp1);
            add(s->cp2);
        }
    }
    // The limits are still crossed, infinity above minus infinity, only when no segment added a
    // point.
    if (x0 > x1) return nullRect();
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QRectF KLBezierPath::boundsWithControlPoints() const {
    const QRectF r = controlPointBounds();
    if (isNull(r)) return r;
    // The margin is the whole line width on each side, not half of it: a width of 4 moves every
    // edge out by 4.
    return grow(r, lineWidth_);
}

const cg::Path &KLBezierPath::outlineCache() const {
    std::lock_guard guard(cacheLock_);
    // The outline is made on first use and then shared by the stroke bounds and the stroke hit
    // test. The path comes from nspathLocked because cacheLock_ is already held here.
    if (!outlineCache_) outlineCache_ = bezierPathByStrokingPath(nspathLocked());
    return *outlineCache_;
}

QRectF KLBezierPath::boundsWithStroke() const {
    // Without a positive width or a second segment there is no stroke to measure, so the plain
    // bounds stand in.
    if (lineWidth_ <= 0 || segmentCount_ < 2) return bounds();
    const cg::Path &outline = outlineCache();
    return outline.elementCount() > 1 ? outline.bounds() : bounds();
}

QRectF KLBezierPath::boundsWithStrokeOfWidth(double width) const {
    if (width <= 0 || segmentCount_ < 2) return bounds();
    {
        // The cache holds one entry, valid only while the width, miter limit, join and cap all
        // match exactly. The lock ends with this block because bounds, called further down, takes
        // the same lock. Asking by turns for two widths strokes the path anew each time.
        std::lock_guard guard(cacheLock_);
        const StrokedBounds *c = strokedBoundsCache_ ? &*strokedBoundsCache_ : nullptr;
        if (c && c->width == width && c->miterLimit == miterLimit_ && c->join == lineJoinStyle_ &&
            c->cap == lineCapStyle_)
            return c->bounds;
    }
    // The width is set on a local copy, so the path's own line width and its platform path stay as
    // they are.
    cg::Path path = nspath();
    path.setLineWidth(width);
    const cg::Path outline = bezierPathByStrokingPath(path);
    const QRectF measured = outline.elementCount() > 1 ? outline.bounds() : bounds();
    // Two threads may both have measured by now. Each stores its box together with the settings it
    // used, so whichever entry stays last is consistent in itself.
    std::lock_guard guard(cacheLock_);
    strokedBoundsCache_ = StrokedBounds{width, miterLimit_, lineJoinStyle_, lineCapStyle_, measured};
    return measured;
}

// Answers the largest distance by which any edge of the stroked box differs from the plain one.
// The ordinary half width is included: a square from 0 to 10 stroked at width 2 with square
// corners spans -1 to 11 and gives 1.
double KLBezierPath::miterExpansion() const {
    if (lineJoinStyle_ != 0 || lineWidth_ <= 0) return 0;
    const QRectF b = bounds(), o = boundsWithStroke();
    if (isNull(b) || isNull(o)) return 0;
    return std::max({std::abs(o.left() - b.left()), std::abs(o.right() - b.right()),
                     std::abs(o.top() - b.top()), std::abs(o.bottom() - b.bottom())});
}

QRectF KLBezierPath::boundsForSegment(KLBezierSegment s) {
    if (s.type == KLBezierLineTo) return GVNSRectFromTwoPoints(s.startPoint, s.endPoint);
    // The curve is measured by itself, as a move and a curve, which gives the tight box rather
    // than the box of its control points.
    return cg::tightBoundsOfElements([&s](const auto &visit) {
        visit(cg::PathElement{cg::PathElementType::MoveTo, {s.startPoint, QPointF(), QPointF()}});
        visit(cg::PathElement{cg::PathElementType::CurveTo, {s.cp1, s.cp2, s.endPoint}});
    });
}

QRectF KLBezierPath::controlPointBoundsForSegment(const KLBezierSegment &s) {
    return KLRectFromPoints4(s.startPoint, s.cp1, s.cp2, s.endPoint);
}

// Joins the tight boxes of the drawing segments alone, so a stray move does not widen the result.
// If nothing draws, it falls back to bounds.
QRectF KLBezierPath::klBounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        if (!KLBezierSegmentDraws(s)) continue;
        const QRectF r = boundsForSegment(*s);
        // The first box replaces the zero limits instead of being joined to them, otherwise the
        // result would always stretch to the origin.
        if (!any) {
            x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
            any = true;
        } else {
            x0 = std::min(x0, r.left()), y0 = std::min(y0, r.top());
            x1 = std::max(x1, r.right()), y1 = std::max(y1, r.bottom());
        }
    }
    return any ? QRectF(x0, y0, x1 - x0, y1 - y0) : bounds();
}

void KLBezierPath::clearInContext(cg::BitmapContext &context) const {
    ::clearInContext(nspath(), context);
}

// ---- Containment and hit tests ---------------------------------------------------------------------

bool KLBezierPath::containsPoint(QPointF p, bool considerStroke) const {
    const QRectF b = bounds();
    if (isNull(b)) return false;
    // A nearly flat path has little or no area for the fill test to hit, so its box is grown by
    // half the line width but at least 1. A horizontal line of width 1 is thus hit from 0.8 above
    // it.
    if (b.width() < 1 || b.height() < 1) {
        if (KLNSPointInRect(p, grow(b, std::max(lineWidth_ / 2, 1.0)))) return true;
    }
    if (!KLNSPointInRect(p, b)) return false;
    // The non-zero rule is used here, so an area covered twice in the same direction counts as
    // inside.
    if (nspath().contains(p, cg::FillRule::NonZero)) return true;
    return considerStroke && lineWidth_ > 0 && outlineCache().contains(p, cg::FillRule::NonZero);
}

// Tests boxes, not the curves themselves, and answers the first match in path order. Where the
// grown boxes of two segments overlap, the earlier segment wins even if the later one is nearer.
int64_t KLBezierPath::segmentIndexForPoint(QPointF p, double tolerance) const {
    for (const KLBezierSegment *s = head_; s; s = s->next)
        if (KLBezierSegmentDraws(s) && KLNSPointInRect(p, grow(boundsForSegment(*s), tolerance)))
            return int64_t(s->index);
    return -1;
}

int64_t KLBezierPath::indexOfAnchorClosestToPoint(QPointF p, double radius) const {
    int64_t best = -1;
    double bestDistance = kInfinity;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        const double d = length(p, s->endPoint);
        // The radius is inclusive, and the strict second comparison lets the first of several
        // equally near points win, for example where a path returns to its start.
        if (d <= radius && d < bestDistance) {
            bestDistance = d;
            best = int64_t(s->index);
        }
    }
    return best;
}

// The tests run from cheap to costly: whole boxes, anchors, length samples, then each segment's
// exact test. The method is not const because it may replace the stored samples.
bool KLBezierPath::intersectsWithRect(const QRectF &rect) {
    const QRectF b = bounds();
    if (isNull(b) || !GVIntersectsRect(b, rect)) return false;
    if (GVContainsRect(rect, b)) return true;
    if (segmentCount_ < 2) return false;
    for (const KLBezierSegment *s = head_; s; s = s->next)
        if (isAnchor(s) && KLNSPointInRect(s->endPoint, rect)) return true;
    // Only the sample and segment tests use the widened rectangle. A height of 0 at y = 5 becomes
    // 4 to 6, so that samples about one unit apart can fall into a hairline selection.
    QRectF r = rect;
    if (r.height() < 1) r = QRectF(r.x(), r.y() - 1, r.width(), r.height() + 2);
    if (r.width() < 1) r = QRectF(r.x() - 1, r.y(), r.width() + 2, r.height());
    // The answer can be ignored: a failed sampling leaves no samples, and the segment tests below
    // still decide.
    updateBrushPointsWithFidelity(1);
    for (const KLBezierBucketLocation &sample : brushPts_)
        if (KLNSPointInRect(sample.location, r)) return true;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        if (!KLBezierSegmentDraws(s)) continue;
        // The hull check spares the exact test for segments that cannot reach the rectangle.
        if (!GVIntersectsRect(KLConvexHullForBezierSegment(*s), r)) continue;
        if (s->type == KLBezierCurveTo ? KLBezierSegmentIntersectsRectP(*s, r)
                                       : KLLineIntersectsRect(QLineF(s->startPoint, s->endPoint), r))
            return true;
    }
    return false;
}

// The segment just before a close is left out along with the close itself. In intersectsWithRect
// its end is still covered by the samples, since a sampled segment ends on a sample.
bool KLBezierPath::isAnchor(const KLBezierSegment *s) {
    return s->type != KLBezierClose && !(s->next && s->next->type == KLBezierClose);
}

int64_t KLBezierPath::subpathStartingElementForElement(int64_t index) const {
    if (index < 0) return -1;
    const cg::Path &p = nspath();
    // An index past the end starts at the last element. For move, line, line, move, line, index 2
    // gives 0, and both 4 and 99 give 3. An empty path gives -1 because the loop does not run.
    for (int64_t i = std::min<int64_t>(index, p.elementCount() - 1); i >= 0; --i)
        if (p.element(int(i)).type == cg::PathElementType::MoveTo) return i;
    return -1;
}

namespace {

// Gives the point from which the next element starts. A close carries no point of its own, so its
// end is found by walking back to the move of its subpath.
QPointF elementEnd(const cg::Path &p, int i) {
    const cg::PathElement &e = p.element(i);
    if (e.type == cg::PathElementType::CurveTo) return e.points[2];
    if (e.type == cg::PathElementType::Close) {
        for (int k = i; k >= 0; --k)
            if (p.element(k).type == cg::PathElementType::MoveTo) return p.element(k).points[0];
        return QPointF();
    }
    return e.points[0];
}

QPointF subpathMovePoint(const cg::Path &p, int i) {
    for (int k = i; k >= 0; --k)
        if (p.element(k).type == cg::PathElementType::MoveTo) return p.element(k).points[0];
    return QPointF();
}

} // namespace

// Takes an index into the platform path's elements, not a segment index. Moves and indexes out of
// range give an empty rectangle at the origin, which isNull does not recognise.
QRectF KLBezierPath::boundingBoxForElement(int64_t index) const {
    const cg::Path &p = nspath();
    if (index < 0 || index >= p.elementCount()) return QRectF();
    const cg::PathElement &e = p.element(int(index));
    if (e.type == cg::PathElementType::MoveTo) return QRectF();
    const QPointF prev = index > 0 ? elementEnd(p, int(index) - 1) : QPointF();
    switch (e.type) {
    case cg::PathElementType::Close:
        return GVNSRectFromTwoPoints(prev, subpathMovePoint(p, int(index)));
    case cg::PathElementType::LineTo:
        return GVNSRectFromTwoPoints(prev, e.points[0]);
    default: {
        // A curve's box spans its control points, so it may be larger than the curve. The
        // coordinates are rounded to single precision first, so its edges can differ slightly from
        // the stored doubles.
        const float xs[4] = {float(prev.x()), float(e.points[0].x()), float(e.points[1].x()),
                             float(e.points[2].x())};
        const float ys[4] = {float(prev.y()), float(e.points[0].y()), float(e.points[1].y()),
                             float(e.points[2].y())};
        const float x0 = std::min({xs[0], xs[1], xs[2], xs[3]}), x1 = std::max({xs[0], xs[1], xs[2], xs[3]});
        const float y0 = std::min({ys[0], ys[1], ys[2], ys[3]}), y1 = std::max({ys[0], ys[1], ys[2], ys[3]});
        return QRectF(x0, y0, std::abs(x1 - x0), std::abs(y1 - y0));
    }
    }
}

int64_t KLBezierPath::elementBoundsContainsPoint(QPointF p, float tolerance) const {
    const int64_t n = nspath().elementCount();
    if (n < 2) return -1;
    // The first pass asks without tolerance, so a later element whose box really holds the point
    // wins over an earlier one that is merely near it. Element 0 is skipped, as it has no
    // predecessor to draw from.
    for (int64_t i = 1; i < n; ++i)
        if (KLNSPointInRect(p, boundingBoxForElement(i))) return i;
    for (int64_t i = 1; i < n; ++i)
        if (KLNSPointInRect(p, grow(boundingBoxForElement(i), tolerance))) return i;
    return -1;
}

// Measures one element only: the hint, or the one elementBoundsContainsPoint picks when the hint
// is negative. Both output values are written only on a hit, so after -1 they hold what the caller
// put there.
int64_t KLBezierPath::elementHitByPoint(QPointF p, double tolerance, double *tValue, QPointF *nearestPoint,
                                        int64_t hint) const {
    const QRectF b = bounds();
    if (isNull(b) || !KLNSPointInRect(p, grow(b, tolerance))) return -1;
    if (hint < 0) hint = elementBoundsContainsPoint(p, float(tolerance));
    if (hint <= 0) return -1;
    const cg::Path &path = nspath();
    if (hint >= path.elementCount()) return -1;
    const cg::PathElement &e = path.element(int(hint));
    const QPointF prev = elementEnd(path, int(hint) - 1);
    QPointF nearest;
    double t = 0;
    switch (e.type) {
    case cg::PathElementType::MoveTo:
        break;
    case cg::PathElementType::CurveTo: {
        const QPointF c[4] = {prev, e.points[0], e.points[1], e.points[2]};
        nearest = GVNearestPointOnCurve(c, &t, p);
        break;
    }
    // Lines and closes share this branch; a close runs back to the move point of its subpath.
    default: {
        const QPointF end =
            e.type == cg::PathElementType::Close ? subpathMovePoint(path, int(hint)) : e.points[0];
        nearest = GVNearestPointOnLine(p, prev, end);
        t = GVRelPoint(nearest, prev, end);
        break;
    }
    }
    if (GVDistanceBetweenPoints(p, nearest) > float(tolerance)) return -1;
    if (tValue) *tValue = t;
    if (nearestPoint) *nearestPoint = nearest;
    return hint;
}

// ---- Length sampling -------------------------------------------------------------------------------

bool KLBezierPath::appendSample(const KLBezierBucketLocation &sample) {
    if (samplingFailed_) return false;
    try {
        // Capacity goes 1024, 2048, 4096 and so on. The limit is checked before each growth and
        // raises the same exception as a failed allocation, so both end in samplingFailed_, which
        // also stops the subdivision in bucket.
        if (brushPts_.size() == brushPts_.capacity()) {
            const size_t capacity = std::max<size_t>(1024, brushPts_.capacity() * 2);
            if (capacity > maximumSampleCount) throw std::bad_alloc();
            brushPts_.reserve(capacity);
        }
        brushPts_.push_back(sample);
        return true;
    } catch (const std::bad_alloc &) {
        samplingFailed_ = true;
        return false;
    }
}

void KLBezierPath::bucket(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double fidelity, uint64_t index,
                          double &total, int depth) {
    // Every halving shrinks the control polygon by about half, so 64 of them bring any curve that can be
    // sampled within the sample limit below the fidelity. A curve still too long after that has
    // coordinates so far apart that the halves no longer shrink in double precision: it cannot be sampled.
    constexpr int maximumDepth = 64;
    // The chord alone is not enough: a loop whose ends meet has a chord of 0 however long it is.
    // The two control arms must be short as well before the piece counts as flat.
    while (!samplingFailed_ &&
           (length(p0, p3) > fidelity || length(p0, p1) > fidelity || length(p2, p3) > fidelity)) {
        if (++depth > maximumDepth) {
            samplingFailed_ = true;
            return;
        }
        const QPointF p01 = (p0 + p1) / 2, p12 = (p1 + p2) / 2, p23 = (p2 + p3) / 2;
        const QPointF p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2, mid = (p012 + p123) / 2;
        // The first half is finished before the loop goes on with the second, which keeps the
        // samples in order of distance. A line from 0 to 4 at fidelity 1 gives samples at 0.625,
        // 1.265625, 2, 2.734375, 3.375 and 4.
        bucket(p0, p01, p012, mid, fidelity, index, total, depth);
        p0 = mid;
        p1 = p123;
        p2 = p23;
    }
    if (samplingFailed_) return;
    const double d = length(p0, p3);
    // A sample stands for the end of its chord and carries the chord's angle and the length up to
    // there. The path's start point is therefore not a sample. The total moves on only if the
    // sample was stored.
    KLBezierBucketLocation sample{p3, KLAngleForPoints(p0, p3), total + d, index};
    if (appendSample(sample)) total += d;
}

double KLBezierPath::samplingFidelity(double fidelity) const {
    // The length of the control polygons bounds the path's length. A chord of at most the fidelity
    // gives fewer than two samples per fidelity of length (the halves a subdivision stops at are at
    // least half the fidelity long, nearer the ends of a straight run a little shorter), so the chord
    // grows with the length just enough to keep the samples within the budget.
    double polygonLength = 0;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        if (s->type == KLBezierMoveTo) continue;
        QPointF c[4];
        cubicOf(s, c);
        polygonLength += length(c[0], c[1]) + length(c[1], c[2]) + length(c[2], c[3]);
    }
    // With a budget of 1000 samples, say, a polygon length of 10000 gives a chord of 20: a
    // fidelity of 1 is raised to 20, and one of 50 stays.
    const double chord = 2 * polygonLength / double(sampleBudget);
    // If the length overflows or is not a number, the requested fidelity is kept and the limits in
    // bucket end the sampling.
    return std::isfinite(chord) ? std::max(fidelity, chord) : fidelity;
}

bool KLBezierPath::updateBrushPointsWithFidelity(double fidelity) {
    if (lastDistanceIsValid_ && std::abs(fidelity - lastDistancedFidelity_) <= 1e-6) return true;
    // Validity is withdrawn before any work, so an early return leaves the length unknown and the
    // next call tries again.
    lastDistanceIsValid_ = false;
    brushPts_.clear();
    brushPts_.shrink_to_fit();
    samplingFailed_ = false;
    lastDistance_ = 0;
    // Written as a negation so that a NaN fidelity is refused too; a plain comparison with 0 would
    // let it through.
    if (!(fidelity > 0)) {
        ns::log(QStringLiteral("Path sampling needs a fidelity above 0 (got %1)").arg(fidelity));
        return false;
    }
    const double chord = samplingFidelity(fidelity);
    double total = 0;
    for (KLBezierSegment *s = head_; s && !samplingFailed_; s = s->next) {
        // Each segment records its first sample and the distances where it starts and ends;
        // subPathWithStartAtLengthLocation relies on them. A move gets equal start and end
        // distances.
        s->distanceStartIndex = brushPts_.size();
        s->distanceStart = total;
        if (s->type != KLBezierMoveTo) {
            QPointF c[4];
            cubicOf(s, c);
            bucket(c[0], c[1], c[2], c[3], chord, s->index, total);
        }
        s->distanceEnd = total;
    }
    if (samplingFailed_) {
        ns::log(QStringLiteral("Could not store the length samples of a path of %1 segments at fidelity %2; "
                               "its length is unknown")
                    .arg(qint64(segmentCount_))
                    .arg(fidelity));
        // A partial list is thrown away, so callers that walk the samples see none rather than a
        // path that is too short.
        brushPts_.clear();
        brushPts_.shrink_to_fit();
        return false;
    }
    lastDistance_ = total;
    // The requested fidelity is stored, not the enlarged chord; otherwise the same request would
    // not match the next time and would sample again.
    lastDistancedFidelity_ = fidelity;
    lastDistanceIsValid_ = true;
    return true;
}

double KLBezierPath::lengthWithFidelity(double fidelity) {
    // A 0 may also mean that the sampling failed, which has been logged by then.
    return updateBrushPointsWithFidelity(fidelity) ? lastDistance_ : 0;
}

void KLBezierPath::enumeratePathWithFidelty(
    double fidelity, const std::function<void(const KLBezierBucketLocation &, uint64_t, bool *)> &handler) {
    if (!handler) return;
    updateBrushPointsWithFidelity(fidelity);
    bool stop = false;
    // The handler must not ask this path for a different fidelity, since that clears the list
    // being walked. Setting the flag ends the walk after the current sample.
    for (size_t i = 0; i < brushPts_.size() && !stop; ++i)
        handler(brushPts_[i], i, &stop);
}

QPointF KLBezierPath::locationAlongPathAtDistance(double distance, double fidelity, double *angle) {
    updateBrushPointsWithFidelity(fidelity);
    // Answers the first sample beyond the distance, without interpolating, so the point can lie up
    // to one chord further on. With samples at 0.625 and 1.265625, a distance of 1 gives the
    // second.
    for (const KLBezierBucketLocation &s : brushPts_) {
        if (s.distance > distance) {
            if (angle) *angle = s.angle;
            return s.location;
        }
    }
    if (angle) *angle = brushPts_.empty() ? 0 : brushPts_.back().angle;
    // Reached at or past the end of the path, or when there are no samples: the last anchor is the
    // answer, or an infinite point if there is none.
    const uint64_t n = anchorCount();
    return n ? locationForAnchorAtIndex(n - 1) : QPointF(kInfinity, kInfinity);
}

double KLBezierPath::angleOfFirstSegmentWithFidelity(double fidelity) {
    updateBrushPointsWithFidelity(fidelity);
    return brushPts_.size() < 3 ? 0 : brushPts_.front().angle;
}

double KLBezierPath::angleOfLastSegmentWithFidelity(double fidelity) {
    updateBrushPointsWithFidelity(fidelity);
    return brushPts_.size() < 3 ? 0 : brushPts_.back().angle;
}

double KLBezierPath::distanceOnPathClosestToPoint(QPointF p, double fidelity, QPointF *curvePoint) {
    updateBrushPointsWithFidelity(fidelity);
    if (brushPts_.empty()) return 0;
    double best = length(p, brushPts_[0].location), answer = 0;
    size_t c = 0;
    // A coarse pass looks at every 40th sample, then the pass below looks at each one around the
    // winner. Sample 0 ties with the starting value and is accepted, so curvePoint is set whenever
    // there are samples.
    for (size_t i = 0; i < brushPts_.size(); i += 40) {
        const double d = length(p, brushPts_[i].location);
        if (d <= best) {
            best = d;
            answer = brushPts_[i].distance;
            if (curvePoint) *curvePoint = brushPts_[i].location;
            c = i;
        }
    }
    // The window reaches 40 samples to either side: a winner at 120 is refined over 80 to 159.
    // Near the start it is 0 to 79, cut to the number of samples.
    const size_t start = c >= 40 ? c - 40 : 0, end = std::min(start + 80, brushPts_.size());
    for (size_t i = start; i < end; ++i) {
        const double d = length(p, brushPts_[i].location);
        if (d <= best) {
            best = d;
            answer = brushPts_[i].distance;
            if (curvePoint) *curvePoint = brushPts_[i].location;
        }
    }
    return answer;
}

QPointF KLBezierPath::locationOnPathClosestToPoint(QPointF p, double fidelity, double tolerance,
                                                   int64_t *found) {
    if (found) *found = -1;
    // This far negative point means that p is too far from the path, as opposed to the positive
    // infinite point returned when no distance could be kept.
    const QPointF infiniteOrigin(-DBL_MAX / 2, -DBL_MAX / 2);
    const QRectF b = bounds();
    if (isNull(b) || !KLNSPointInRect(p, grow(grow(b, tolerance), 1))) return infiniteOrigin;
    bool any = false;
    for (const KLBezierSegment *s = head_; s && !any; s = s->next)
        any = KLBezierSegmentDraws(s) && KLNSPointInRect(p, grow(grow(quickBox(s), tolerance), 1));
    if (!any) return infiniteOrigin;
    double best = kFloatMax;
    bool kept = false;
    QPointF answer(kInfinity, kInfinity);
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        // The tolerance plus 1 only chooses segments by their boxes; the distance to the answer is
        // not compared with it, so callers needing a strict limit must check it themselves.
        if (!KLBezierSegmentDraws(s) || !KLNSPointInRect(p, grow(grow(quickBox(s), tolerance), 1))) continue;
        QPointF c[4];
        cubicOf(s, c);
        const double t = KLBClosestTOnCubic(c[0], c[1], c[2], c[3], p, fidelity);
        const QPointF q = KLCubicPoint(c[0], c[1], c[2], c[3], t);
        const double d = length(p, q);
        // Equal distances go to the later segment, so at a joint the index found is that of the
        // segment starting there.
        if (d <= best) {
            best = d;
            answer = q;
            kept = true;
            if (found) *found = int64_t(s->index);
        }
    }
    return kept ? answer : QPointF(kInfinity, kInfinity);
}

double KLBezierPath::firstYForX(double x, double fidelity, bool *found) {
    if (found) *found = false;
    const QRectF b = bounds();
    if (isNull(b) || x < b.left() || x > b.right()) return kInfinity;
    updateBrushPointsWithFidelity(fidelity);
    if (brushPts_.empty()) return kInfinity;
    double best = kFloatMax, answer = kInfinity;
    bool improved = false;
    for (const KLBezierBucketLocation &s : brushPts_) {
        const double d = std::abs(s.location.x() - x);
        if (d <= best) {
            best = d;
            answer = s.location.y();
            improved = true;
            if (found) *found = true;
        } else if (improved) {
            // Stops as soon as the samples move away again, which keeps the first crossing rather
            // than a later one. For x = 2.2 and samples at 1, 2, 3, the distances 1.2, 0.2, 0.8
            // end the walk with the y at 2.
            return answer;
        }
    }
    return answer;
}

KLBezierPathRef KLBezierPath::subPathWithStartAtLengthLocation(double start, double end, double fidelity) {
    // Must come first: it fills in the distanceStart and distanceEnd that the segment copies below
    // carry.
    updateBrushPointsWithFidelity(fidelity);
    auto out = bezierPath();
    out->setLineJoinStyle(lineJoinStyle_);
    bool started = false;
    // Snapshots of the segments: locationAlongPathAtDistance may not change them, but walking records
    // while asking the path questions is easier to follow with plain values.
    std::vector<KLBezierSegment> segments;
    for (const KLBezierSegment *s = head_; s; s = s->next)
        segments.push_back(*s);
    // Turns a distance into a curve parameter by way of the sampled point, because the parameter
    // does not run evenly with length, not even on a line.
    const auto parameterOn = [&](const QPointF c[4], double distance) {
        const QPointF target = locationAlongPathAtDistance(distance, fidelity);
        double t = 0;
        GVNearestPointOnCurve(c, &t, target);
        return t;
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        const KLBezierSegment &s = segments[i];
        QPointF c[4];
        cubicOf(&s, c);
        // The start of the range is inclusive and its end is not, so a start exactly on a joint
        // belongs to the following segment.
        if (s.type != KLBezierMoveTo && start >= s.distanceStart && start < s.distanceEnd) {
            QPointF first[4], second[4];
            GVSubdivideBezierAtT(c, first, second, float(parameterOn(c, start)));
            out->moveToPoint(second[0]);
            if (!(end > s.distanceStart && end < s.distanceEnd)) {
                out->curveToPoint(second[3], second[1], second[2]);
            } else {
                QPointF a[4], b[4];
                // The end parameter is looked up on the remaining piece, not on the whole segment,
                // since that piece has its own parameter from 0 to 1.
                GVSubdivideBezierAtT(second, a, b, float(parameterOn(second, end)));
                out->curveToPoint(a[3], a[1], a[2]);
                break;
            }
            started = true;
        } else if (s.type != KLBezierMoveTo && end > s.distanceStart && end < s.distanceEnd) {
            QPointF a[4], b[4];
            GVSubdivideBezierAtT(c, a, b, float(parameterOn(c, end)));
            if (started) out->curveToPoint(a[3], a[1], a[2]);
            break;
        } else if (started) {
            if (s.type == KLBezierLineTo)
                out->lineToPoint(s.endPoint);
            else if (s.type == KLBezierCurveTo)
                out->curveToPoint(s.endPoint, s.cp1, s.cp2);
            else if (s.type == KLBezierClose)
                out->moveToPoint(s.endPoint);
        }
    }
    return out;
}
