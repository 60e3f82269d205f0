// The plotter path: appending, walking, sub-paths and the recursive simplification of the sample
// points. Refused calls never touch the path.

#include "brushes/KLPlotterPath.h"

#include "cg/Path.h"
#include "ns/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

KLBrushSegment::KLBrushSegment(const KLBrushSegment &other)
    : start(other.start), end(other.end), pressure(other.pressure), velocity(other.velocity),
      smoothedVelocity(other.smoothedVelocity), timeStamp(other.timeStamp), added(other.added),
      index(other.index) {
    // Smoothing may rewrite these two on a linked segment, so they are fetched as a pair under the
    // source's lock; a plain copy could mix an old point with a new one.
    other.controlPointsLocked(&controlPoint1, &controlPoint2);
}

KLBrushSegment *KLBrushSegment::nextLocked() const {
    std::lock_guard guard(lock);
    return next;
}

void KLBrushSegment::controlPointsLocked(QPointF *c1, QPointF *c2) const {
    std::lock_guard guard(lock);
    *c1 = controlPoint1;
    *c2 = controlPoint2;
}

KLPlotterPath::~KLPlotterPath() {
    // The links are raw pointers, so each next is read before its segment is deleted. No lock is
    // taken: no other thread may still be walking the list.
    KLBrushSegment *segment = startSegment_;
    while (segment) {
        KLBrushSegment *next = segment->next;
        delete segment;
        segment = next;
    }
}

KLBrushSegment *KLPlotterPath::moveToPoint(QPointF point) {
    auto segment = std::make_unique<KLBrushSegment>();
    // On a path that already has segments, appendSegmentNC replaces start with the last end, and
    // only the other three points stay here.
    segment->start = segment->end = segment->controlPoint1 = segment->controlPoint2 = point;
    return appendSegmentNC(std::move(segment));
}

std::unique_ptr<KLBrushSegment> KLPlotterPath::makeLineSegment(QPointF point) const {
    if (!lastSegment_) {
        ns::log(QStringLiteral("KLPlotterPath: lineToPoint on an empty path is refused"));
        return nullptr;
    }
    auto segment = std::make_unique<KLBrushSegment>();
    segment->start = lastSegment_->end;
    segment->end = point;
    segment->controlPoint1 = segment->start;
    segment->controlPoint2 = point;
    // Index and previous are provisional: they let the caller look back along the path before
    // linking, and appendSegmentNC sets both again from the segment that is last by then.
    segment->index = lastSegment_->index + 1;
    segment->previous = lastSegment_;
    return segment;
}

KLBrushSegment *KLPlotterPath::lineToPoint(QPointF point) {
    auto segment = makeLineSegment(point);
    return segment ? appendSegmentNC(std::move(segment)) : nullptr;
}

KLBrushSegment *KLPlotterPath::appendSegmentNC(std::unique_ptr<KLBrushSegment> owned) {
    if (!owned) return nullptr;
    KLBrushSegment *segment = owned.release();
    {
        std::lock_guard guard(segment->lock);
        segment->next = nullptr;
        segment->previous = nullptr;
    }
    if (!lastSegment_) {
        segment->index = 0;
        startSegment_ = segment;
    } else {
        KLBrushSegment *last = lastSegment_;
        // The fields a reader of the new segment needs are set before the link makes it visible.
        {
            std::lock_guard guard(segment->lock);
            segment->previous = last;
            segment->start = last->end;
            segment->index = last->index + 1;
        }
        // The new segment's lock was released at the end of the block above, so the two locks are
        // not held together and no locking order arises between neighbours.
        std::lock_guard guard(last->lock);
        last->next = segment;
    }
    lastSegment_ = segment;
    ++elementCount_;
    return segment;
}

KLBrushSegment *KLPlotterPath::appendSegment(const KLBrushSegment &segment) {
    return appendSegmentNC(std::make_unique<KLBrushSegment>(segment));
}

void KLPlotterPath::appendPath(const KLPlotterPath &path) {
    // Counted first: appending a path to itself copies what it held before.
    const uint64_t count = path.elementCount_;
    KLBrushSegment *segment = path.startSegment_;
    // Each copy keeps its end and control points, but the first one starts at this path's last
    // end. A path of 3 segments appended to itself stops at 6, although its list grows during the
    // walk.
    for (uint64_t i = 0; i < count && segment; ++i, segment = segment->next)
        appendSegment(*segment);
}

KLBrushSegment *KLPlotterPath::segmentAtIndex(uint64_t index) const {
    if (index >= elementCount_) {
        ns::log(QStringLiteral("KLPlotterPath: segment index %1 is past the end (%2 segments)")
                    .arg(index)
                    .arg(elementCount_));
        return nullptr;
    }
    // Walks from the start on every call, so the cost grows with the index.
    KLBrushSegment *segment = startSegment_;
    for (uint64_t i = 0; i < index; ++i)
        segment = segment->next;
    return segment;
}

QPointF KLPlotterPath::pointAtIndex(uint64_t index) const {
    KLBrushSegment *segment = segmentAtIndex(index);
    return segment ? segment->end : QPointF();
}

KLPlotterPathPtr KLPlotterPath::subpathWithRange(uint64_t location, uint64_t length) const {
    if (length == 0) {
        ns::log(QStringLiteral("KLPlotterPath: a sub-path of length 0 is refused"));
        return nullptr;
    }
    // Written as a subtraction because location + length could wrap around. With 5 segments and
    // location 3 the longest length is 2; the first test keeps the subtraction from going below
    // zero.
    if (location >= elementCount_ || length > elementCount_ - location) {
        ns::log(QStringLiteral("KLPlotterPath: sub-path %1 + %2 is past the end (%3 segments)")
                    .arg(location)
                    .arg(length)
                    .arg(elementCount_));
        return nullptr;
    }
    auto result = create();
    KLBrushSegment *segment = segmentAtIndex(location);
    // The opening segment becomes a plain move, so its pressure, velocity and time stamp are not
    // carried over; the segments after it are full copies.
    result->moveToPoint(segment->end);
    for (uint64_t i = 1; i < length; ++i) {
        segment = segment->next;
        result->appendSegment(*segment);
    }
    return result;
}

void KLPlotterPath::enumerateSegmentsUsingBlock(
    const std::function<void(KLBrushSegment *, uint64_t, bool *)> &block) const {
    bool stop = false;
    KLBrushSegment *segment = startSegment_;
    // The count is read again on each turn, so segments appended by the block are visited too. The
    // next link is read after the block returns, so the current segment must still exist then.
    for (uint64_t i = 0; i < elementCount_ && segment && !stop; ++i, segment = segment->next)
        block(segment, i, &stop);
}

cg::Path KLPlotterPath::bezierPath() const {
    cg::Path path;
    for (KLBrushSegment *segment = startSegment_; segment; segment = segment->next) {
        if (segment == startSegment_) {
            path.moveTo(segment->end);
        } else {
            QPointF c1, c2;
            segment->controlPointsLocked(&c1, &c2);
            path.curveTo(c1, c2, segment->end);
        }
    }
    return path;
}

double KLPlotterPathDistancePointToLine(QPointF p, QPointF a, QPointF b) {
    const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
    const float len = std::sqrt(dx * dx + dy * dy);
    // Guards the division below. For p (3, 4) and the line (0, 0) to (10, 0), t is 30 / 100 = 0.3,
    // the foot is (3, 0) and the answer 4. As t is not clamped, the foot may lie beyond a or b.
    if (len <= std::numeric_limits<float>::epsilon()) return 0;
    const float t = ((float(p.x() - a.x())) * dx + (float(p.y() - a.y())) * dy) / (len * len);
    const float fx = float(a.x()) + t * dx - float(p.x());
    const float fy = float(a.y()) + t * dy - float(p.y());
    return std::sqrt(fx * fx + fy * fy);
}

KLPlotterPathPtr KLPlotterPath::self() const {
    auto held = const_cast<KLPlotterPath *>(this)->weak_from_this().lock();
    return held ? held : copy();
}

KLPlotterPathPtr KLPlotterPath::copy() const {
    auto result = create();
    result->appendPath(*this);
    return result;
}

// Douglas-Peucker: finds the inner point farthest from the chord between the first and last
// points, splits there when it is far enough, and simplifies both halves in the same way.
KLPlotterPathPtr KLPlotterPath::simplifyWithThreshold(double threshold) {
    const double epsilon = std::max(threshold, 1e-6);
    const uint64_t n = elementCount_;
    if (n <= 1) return self();
    const QPointF first = startSegment_->end, last = lastSegment_->end;
    double dmax = 0;
    uint64_t k = 0;
    uint64_t i = 1;
    for (KLBrushSegment *segment = startSegment_->next; segment && i + 1 < n; segment = segment->next, ++i) {
        const double d = KLPlotterPathDistancePointToLine(segment->end, first, last);
        // A strict comparison, so the first of several equally far points becomes the split.
        if (d > dmax) {
            dmax = d;
            k = i;
        }
    }
    // Since epsilon is above 0, a split means k is an inner index and both halves are shorter than
    // the path, which ends the recursion. With n = 5 and k = 2 the halves cover points 0 to 2 and
    // 2 to 4, sharing point 2.
    if (epsilon <= dmax) {
        KLPlotterPathPtr left = subpathWithRange(0, k + 1)->simplifyWithThreshold(epsilon);
        KLPlotterPathPtr right = subpathWithRange(k, n - k)->simplifyWithThreshold(epsilon);
        // The right half without its leading move (its first point is the left half's last).
        for (KLBrushSegment *segment = right->startSegment_->next; segment; segment = segment->next)
            left->appendSegment(*segment);
        return left;
    }
    // Both segments are built from points alone, so pressure, velocity and time stamp are 0 in the
    // simplified path.
    auto result = create();
    result->moveToPoint(first);
    result->lineToPoint(last);
    return result;
}
