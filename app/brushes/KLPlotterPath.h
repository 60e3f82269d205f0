#pragma once

#include <QPointF>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace cg {
class Path;
}

// One cubic segment of a plotter stroke: a mouse or stylus sample reached from the previous one.
// The start point always equals the previous segment's end point. Owned by the path that links it.
//
// Threads: the main thread appends and smooths; the plotter's queue walks the list. The next link is
// read and written only under `lock`; the other fields are final before the segment is linked (and
// the control points the smoothing rewrites are written and copied under `lock` as well).
struct KLBrushSegment {
    QPointF start;
    QPointF end;
    QPointF controlPoint1;
    QPointF controlPoint2;
    double pressure = 0;
    // Raw velocity of the sample in pixels per second (distance over the time since the previous one).
    double velocity = 0;
    // The velocity averaged over neighbouring segments (written by the plotter's queue).
    double smoothedVelocity = 0;
    double timeStamp = 0;
    KLBrushSegment *next = nullptr;
    KLBrushSegment *previous = nullptr;
    uint8_t added = 0;
    uint64_t index = 0;
    mutable std::mutex lock;

    KLBrushSegment() = default;
    // A copy of the record with a fresh, unlocked lock and no links.
    KLBrushSegment(const KLBrushSegment &other);
    KLBrushSegment &operator=(const KLBrushSegment &) = delete;

    // The next link, read under the lock.
    KLBrushSegment *nextLocked() const;
    // The two control points, copied under the lock.
    void controlPointsLocked(QPointF *c1, QPointF *c2) const;
};

class KLPlotterPath;
using KLPlotterPathPtr = std::shared_ptr<KLPlotterPath>;

// The stroke geometry of the plotter brush engine: a doubly linked list of cubic segments, one per
// sample. The first segment is a move segment whose four points are the same point; indexes run 0,
// 1, 2 without gaps. The path frees its segments when it goes.
//
// Refused calls (lineToPoint on an empty path, an index at or past the end, a subpath of length 0)
// log a line, return none and leave the path as it was.
class KLPlotterPath : public std::enable_shared_from_this<KLPlotterPath> {
public:
    static KLPlotterPathPtr create() { return std::make_shared<KLPlotterPath>(); }
    KLPlotterPath() = default;
    ~KLPlotterPath();
    KLPlotterPath(const KLPlotterPath &) = delete;
    KLPlotterPath &operator=(const KLPlotterPath &) = delete;

    KLBrushSegment *startSegment() const { return startSegment_; }
    KLBrushSegment *lastSegment() const { return lastSegment_; }
    uint64_t elementCount() const { return elementCount_; }

    // A move segment at the point, appended (meant for an empty path).
    KLBrushSegment *moveToPoint(QPointF point);
    // A straight cubic from the last segment's end to the point; none on an empty path.
    KLBrushSegment *lineToPoint(QPointF point);
    // A straight cubic made but not linked: the plotter smooths before the queue may see it, then
    // links it with appendSegmentNC. The caller owns it until then. None on an empty path.
    std::unique_ptr<KLBrushSegment> makeLineSegment(QPointF point) const;
    // Takes ownership and links the segment at the end.
    KLBrushSegment *appendSegmentNC(std::unique_ptr<KLBrushSegment> segment);
    // Appends a copy of the record; the one passed in stays the caller's.
    KLBrushSegment *appendSegment(const KLBrushSegment &segment);
    // Appends copies of every segment of the other path, first to last.
    void appendPath(const KLPlotterPath &path);

    KLBrushSegment *segmentAtIndex(uint64_t index) const;
    // The end point of that segment; (0, 0) for a refused index.
    QPointF pointAtIndex(uint64_t index) const;
    // A move at the end point of the segment at location, then copies of the next length − 1 segments.
    KLPlotterPathPtr subpathWithRange(uint64_t location, uint64_t length) const;
    void enumerateSegmentsUsingBlock(
        const std::function<void(KLBrushSegment *segment, uint64_t index, bool *stop)> &block) const;
    // Move to the first segment's end, a cubic to every other segment's end through its control points.
    cg::Path bezierPath() const;

    // The path with the points farther than threshold from the chords kept, joined by straight lines.
    // A path of at most one segment is answered as itself (a path not held by a shared pointer as a
    // copy). The threshold is raised to at least 1e-6: at 0 a two-point rest would split for ever.
    KLPlotterPathPtr simplifyWithThreshold(double threshold);

private:
    KLPlotterPathPtr self() const;
    KLPlotterPathPtr copy() const;

    KLBrushSegment *startSegment_ = nullptr;
    KLBrushSegment *lastSegment_ = nullptr;
    uint64_t elementCount_ = 0;
};

// The distance from p to the infinite line through a and b, in single precision; 0 when a and b
// (nearly) coincide.
double KLPlotterPathDistancePointToLine(QPointF p, QPointF a, QPointF b);
