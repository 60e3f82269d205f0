// The path model: the segment list and its building operations, trim and sanitize, element and
// anchor access, the caches, equality and the property-list form. The building operations keep the
// list well formed: consecutive moves collapse, a close ends at its run's move point, and every
// record's start point is its predecessor's end point at the time it was linked in.
#include "bezier/KLBezierPath.h"

#include "bezier/KLBezierAnchor.h"
#include "foundation/GVLog.h"
#include "foundation/GVRotation.h"
#include "foundation/KLGraphicsState.h"
#include "ns/Log.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for "no such point" in the lookups that return a QPointF, since (0, 0) is a valid
// location. Callers must test for it before doing arithmetic with the result.
const double kInfinity = std::numeric_limits<double>::infinity();

// The tolerance applies to each axis by itself, so (0, 0) and (1e-6, 1e-6) still agree. A NaN
// coordinate agrees with nothing, because the comparison is then false.
bool pointsAgree(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) <= 1e-6 && std::abs(a.y() - b.y()) <= 1e-6;
}

// The numbers of a "{x, y}" text (C locale); false unless it holds two finite numbers.
bool pointFromString(const QVariant &value, QPointF *out) {
    // Only a string is read; a number, a list or a missing value fails here. On each failure *out
    // keeps its old value, so the caller's default survives.
    if (!value.isValid() || value.typeId() != QMetaType::QString) return false;
    static const QRegularExpression number(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    double v[2] = {0, 0};
    int n = 0;
    // Braces, commas and blanks are skipped simply because the pattern finds numbers only. "{3,
    // -4.5}" gives 3 and -4.5, "{3}" stops with n at 1 and fails, and numbers after the second are
    // ignored.
    for (auto it = number.globalMatch(value.toString()); it.hasNext() && n < 2;)
        v[n++] = it.next().captured(0).toDouble();
    if (n < 2 || !std::isfinite(v[0]) || !std::isfinite(v[1])) return false;
    *out = QPointF(v[0], v[1]);
    return true;
}

// Values other than 1 and 2, including 0, fall back to a butt cap, so an unknown stored style
// still draws.
cg::LineCap capOf(uint64_t s) {
    return s == 1 ? cg::LineCap::Round : s == 2 ? cg::LineCap::Square : cg::LineCap::Butt;
}

// Values other than 1 and 2 fall back to a miter join, the one case where miterLimit_ has an
// effect.
cg::LineJoin joinOf(uint64_t s) {
    return s == 1 ? cg::LineJoin::Round : s == 2 ? cg::LineJoin::Bevel : cg::LineJoin::Miter;
}

} // namespace

KLBezierPath::KLBezierPath() = default;

// Records are owned by their blocks, not one by one. Going through dropAllRecords() lets full
// blocks reach the thread's cache before the members are destroyed.
KLBezierPath::~KLBezierPath() {
    dropAllRecords();
}

// Hands out the front record of the spare list. When the list is empty it grows by half the
// present length, at least 16, so a path built point by point allocates rarely: at 100 segments it
// asks for 50 more, at 2000 for 1000, which become two full blocks. The record is reset on the way
// out because a recycled one still carries old points and links. It is neither linked nor counted
// yet.
KLBezierSegment *KLBezierPath::takeRecord() {
    if (!spareRecords_) reserveRecords(std::max<uint64_t>(16, segmentCount_ / 2));
    KLBezierSegment *s = spareRecords_;
    spareRecords_ = s->next;
    --spareCount_;
    *s = KLBezierSegment();
    return s;
}

// The spare list is threaded through the records' own next pointers, so a record must be unlinked,
// or its list given up, before it comes here, and the caller must have saved next or previous
// beforehand. The memory stays in its block and will be handed out again, so no pointer to the
// record may be kept.
void KLBezierPath::releaseRecord(KLBezierSegment *record) {
    record->next = spareRecords_;
    record->previous = nullptr;
    spareRecords_ = record;
    ++spareCount_;
}

namespace {

// Records come in blocks of 512 (about 60 KB) once a path needs more than a few hundred. Freed full
// blocks wait in a small cache of the freeing thread for the next path made there: a large block
// handed back to the allocator is returned to the system and faulted in again, page by page, by the
// next copy of a long path, which costs more than the per-record allocations the blocks replace. The
// cache belongs to one thread and a block in it to no path, so nothing is shared.
constexpr uint64_t fullBlock = 512;
// At most 32 blocks of 512, that is 16384 records, wait in one thread; blocks beyond that are
// freed.
constexpr size_t cachedBlockLimit = 32;

// The blocks hold whatever their last path left in them. That does no harm, since reserveRecords()
// rewrites next and takeRecord() resets the whole record before use.
std::vector<std::unique_ptr<KLBezierSegment[]>> &cachedBlocks() {
    thread_local std::vector<std::unique_ptr<KLBezierSegment[]>> blocks;
    return blocks;
}

} // namespace

// The count is the total of spare records wanted, not the number to add. With 10 spare and 200
// asked, left is 190 and one block of exactly 190 is made; with none spare and 1000 asked, two
// blocks of 512 are used and 24 records stay over. Existing records never move, so pointers into
// the list stay valid while it grows.
void KLBezierPath::reserveRecords(uint64_t count) {
    if (spareCount_ >= count) return;
    uint64_t left = count - spareCount_;
    const size_t firstNew = recordBlocks_.size();
    // Small blocks hold at most 256 records and so never have the size of a full block, which is
    // how dropAllRecords() tells the two kinds apart.
    if (left <= fullBlock / 2) {
        recordBlocks_.push_back({std::make_unique<KLBezierSegment[]>(left), left});
    } else {
        auto &cache = cachedBlocks();
        // The min keeps the unsigned counter from wrapping in the last round: 1000 goes to 488 and
        // then to 0.
        for (; left; left -= std::min(left, fullBlock)) {
            if (cache.empty()) {
                recordBlocks_.push_back({std::make_unique<KLBezierSegment[]>(fullBlock), fullBlock});
            } else {
                recordBlocks_.push_back({std::move(cache.back()), fullBlock});
                cache.pop_back();
            }
        }
    }
    // Threaded back to front, so that records are taken in the order they lie in memory.
    for (size_t b = recordBlocks_.size(); b-- > firstNew;) {
        KLBezierSegment *block = recordBlocks_[b].records.get();
        for (uint64_t i = recordBlocks_[b].size; i-- > 0;) {
            block[i].next = spareRecords_;
            spareRecords_ = &block[i];
        }
        spareCount_ += recordBlocks_[b].size;
    }
}

// Gives up the whole list at once, without walking it. Every KLBezierSegment pointer into this
// path is dead afterwards. The platform, bounds and length caches are not touched here, so the
// caller has to clear or replace them.
void KLBezierPath::dropAllRecords() {
    head_ = tail_ = nullptr;
    segmentCount_ = 0;
    spareRecords_ = nullptr;
    spareCount_ = 0;
    auto &cache = cachedBlocks();
    for (RecordBlock &block : recordBlocks_)
        if (block.size == fullBlock && cache.size() < cachedBlockLimit)
            cache.push_back(std::move(block.records));
    // Frees the small blocks and the full ones the cache had no room for; for the blocks moved
    // into the cache only an empty pointer is left to destroy.
    recordBlocks_.clear();
}

KLBezierPathRef KLBezierPath::bezierPath() {
    return std::make_shared<KLBezierPath>();
}

// A null path gives a null result rather than an empty path. The sanitize step adds the closing
// lines that a platform path leaves implied by its close elements.
KLBezierPathRef KLBezierPath::KLBezierPathWithPath(const cg::Path *path) {
    if (!path) return nullptr;
    auto p = bezierPath();
    p->appendBezierPath(*path);
    p->sanitize();
    return p;
}

KLBezierPathRef KLBezierPath::KLBezierPathWithDictionary(const QVariantMap &dictionary) {
    auto p = bezierPath();
    p->loadDictionary(dictionary);
    return p;
}

// The result has its own records and shares no segment with this path, so either can be edited
// without the other noticing.
KLBezierPathRef KLBezierPath::copy() const {
    auto p = bezierPath();
    p->assignCopyOf(*this);
    return p;
}

KLBezierPathRef KLBezierPath::copyWithoutCaches() const {
    auto p = bezierPath();
    p->assignCopyOf(*this, false);
    return p;
}

// Makes this path equal to the source in segments, line style and, if asked, caches. It writes
// this path without a lock, so no other thread may use it meanwhile. Pointers to its former
// segments become invalid, as their records are reused or dropped.
void KLBezierPath::assignCopyOf(const KLBezierPath &source, bool withCaches) {
    if (&source == this) return;
    // The records this path held go back to the spare list and are taken again, so that a copy into a
    // path of the same length allocates nothing; a shortfall is made up with one block.
    if (source.segmentCount_ > segmentCount_ + spareCount_) {
        dropAllRecords();
    } else {
        // Back to front, so that the records are taken again in their old order.
        for (KLBezierSegment *s = tail_; s;) {
            // Read before releaseRecord(), which overwrites both links of the record.
            KLBezierSegment *p = s->previous;
            releaseRecord(s);
            s = p;
        }
        head_ = tail_ = nullptr;
        segmentCount_ = 0;
    }
    // Does nothing after the release branch, where the spare list already covers the source's
    // length. After dropAllRecords() it makes all records at once, so takeRecord() never has to
    // grow in the loop below.
    reserveRecords(source.segmentCount_);
    auto record = [this]() { return takeRecord(); };
    // What appendKLPath builds on an empty path (a move after a move replaces its end, a close after a
    // close and a line or curve with nothing before are dropped, starts and the points of moves, lines
    // and closes are made anew), without its snapshot and per-segment cache upkeep: the copy never
    // reads its own segments while it is made and has no caches yet.
    const KLBezierSegment *runMove = nullptr;
    for (const KLBezierSegment *s = source.head_; s; s = s->next) {
        KLBezierSegment *last = tail_;
        switch (s->type) {
        case KLBezierMoveTo:
            if (last && last->type == KLBezierMoveTo) {
                // The record stays the run's move, so runMove, if it points here, sees the new end
                // point without being set again.
                last->endPoint = s->endPoint;
                continue;
            }
            break;
        case KLBezierLineTo:
            if (!last) {
                ns::log(QStringLiteral("Could not find last segment in lineToPoint:. Bailing"));
                continue;
            }
            break;
        case KLBezierCurveTo:
            if (!last) {
                ns::log(QStringLiteral(
                    "Could not find last segment in curveToPoint:controlPoint1:controlPoint2:. Bailing"));
                continue;
            }
            break;
        case KLBezierClose:
            if (!last) {
                ns::log(QStringLiteral("Could not find last segment in closePath. Bailing"));
                continue;
            }
            if (last->type == KLBezierClose) continue;
            break;
        default:
            continue;
        }
        QPointF end = s->endPoint;
        // The nearest move at or before the last record: the last move made.
        if (s->type == KLBezierClose) end = runMove ? runMove->endPoint : QPointF();
        // The start point comes from the last kept record, not from the source, so it is right
        // even when segments between the two were dropped.
        KLBezierSegment *made = newSegmentAfterLast(s->type, end, record());
        made->cp1 = s->type == KLBezierCurveTo ? s->cp1 : made->startPoint;
        made->cp2 = s->type == KLBezierCurveTo ? s->cp2 : made->endPoint;
        if (s->type == KLBezierMoveTo) runMove = made;
    }
    lineWidth_ = source.lineWidth_;
    miterLimit_ = source.miterLimit_;
    lineCapStyle_ = source.lineCapStyle_;
    lineJoinStyle_ = source.lineJoinStyle_;
    if (withCaches) {
        // Only the source is locked: its const methods, such as nspath(), may be filling these
        // caches from another thread. Without the lock a half-built path could be copied.
        std::lock_guard guard(source.cacheLock_);
        cache_ = source.cache_;
        boundsCache_ = source.boundsCache_;
        outlineCache_ = source.outlineCache_;
        strokedBoundsCache_ = source.strokedBoundsCache_;
    } else {
        cache_.reset();
        boundsCache_.reset();
        outlineCache_.reset();
        strokedBoundsCache_.reset();
    }
    // Length samples are never copied, even with caches, because the new records start with their
    // distances unset. They are built again when needed.
    dropLengthSamples();
}

// Brings this path in place into the form assignCopyOf() would give a copy, saving the allocation
// and the copying. The check runs fully before the first write, so a false result leaves the path
// exactly as it was. An empty path passes and returns true.
bool KLBezierPath::takeCopiedForm() {
    // Only a list whose every record a copy keeps: no move after a move, nothing but a move first, no
    // close after a close.
    const KLBezierSegment *last = nullptr;
    for (const KLBezierSegment *s = head_; s; last = s, s = s->next) {
        switch (s->type) {
        case KLBezierMoveTo:
            if (last && last->type == KLBezierMoveTo) return false;
            break;
        case KLBezierLineTo:
        case KLBezierCurveTo:
            if (!last) return false;
            break;
        case KLBezierClose:
            if (!last || last->type == KLBezierClose) return false;
            break;
        default:
            return false;
        }
    }
    // Then each record gets what the copy makes anew; the platform caches never read these points
    // (starts, closes' ends and the control points of moves, lines and closes) and stay.
    uint64_t index = 0;
    KLBezierSegment *previous = nullptr, *move = nullptr;
    // The forward order matters: a close gets its new end point in its own step, before the next
    // record takes that point as its start. With a move to (0, 0), a line to (10, 0), a close and
    // a line, the last line starts at (0, 0).
    for (KLBezierSegment *s = head_; s; previous = s, s = s->next, ++index) {
        if (s->type == KLBezierMoveTo) move = s;
        s->startPoint = previous ? previous->endPoint : QPointF();
        if (s->type == KLBezierClose) s->endPoint = move ? move->endPoint : QPointF();
        if (s->type != KLBezierCurveTo) {
            s->cp1 = s->startPoint;
            s->cp2 = s->endPoint;
        }
        s->distanceStart = s->distanceEnd = 0;
        s->distanceStartIndex = 0;
        s->index = index;
        s->previous = previous;
    }
    tail_ = previous;
    segmentCount_ = index;
    dropLengthSamples();
    return true;
}

// Goes further than invalidateLength(): it also forgets the samples, the fidelity they were made
// with and an earlier sampling failure, so that the next measurement starts from nothing.
void KLBezierPath::dropLengthSamples() {
    brushPts_.clear();
    brushPts_.shrink_to_fit();
    samplingFailed_ = false;
    lastDistancedFidelity_ = 0;
    lastDistance_ = 0;
    lastDistanceIsValid_ = false;
    debugP_ = false;
}

// ---- Linking ---------------------------------------------------------------------------------------

void KLBezierPath::linkAfter(KLBezierSegment *after, KLBezierSegment *s) {
    // Covers the empty list too: there both after and tail_ are null, so s becomes the tail as
    // well as the head. For an insertion at the head of a filled list the test fails and the tail
    // stays.
    if (after == tail_) tail_ = s;
    s->previous = after;
    if (after) {
        s->next = after->next;
        if (after->next) after->next->previous = s;
        after->next = s;
    } else {
        s->next = head_;
        if (head_) head_->previous = s;
        head_ = s;
    }
}

// Takes s out of the list but neither counts it off nor recycles it; callers follow with
// releaseRecord() and segmentWasRemoved(). Both links of s are null afterwards, so a loop must
// fetch its neighbour first.
void KLBezierPath::unlink(KLBezierSegment *s) {
    if (s == tail_) tail_ = s->previous;
    if (s->previous)
        s->previous->next = s->next;
    else
        head_ = s->next;
    if (s->next) s->next->previous = s->previous;
    s->next = s->previous = nullptr;
}

// Appends a record that starts where the list ended, or at (0, 0) in an empty list. The control
// points are left for the caller to set. Count and index are already done here, so calling
// segmentWasAdded() as well would count the segment twice.
KLBezierSegment *KLBezierPath::newSegmentAfterLast(uint64_t type, QPointF end, KLBezierSegment *record) {
    KLBezierSegment *last = flastSegment();
    auto *s = record ? record : takeRecord();
    s->type = type;
    s->startPoint = last ? last->endPoint : QPointF();
    s->endPoint = end;
    linkAfter(last, s);
    // Appended at the end: only the new record needs its index.
    s->index = segmentCount_++;
    return s;
}

// Extends an existing platform path by the same element instead of throwing it away, so that
// drawing while a path grows does not rebuild it each time. This holds only if cache_ matched the
// list before the append. If there is no cache, nothing is built until nspath() asks. Bounds and
// outline can't be extended this way and are dropped.
void KLBezierPath::appendToCache(const cg::PathElement &element) {
    if (cache_) cache_->appendElement(element);
    boundsCache_.reset();
    outlineCache_.reset();
    strokedBoundsCache_.reset();
    invalidateLength();
}

// ---- Building --------------------------------------------------------------------------------------

void KLBezierPath::moveToPoint(QPointF p) {
    KLBezierSegment *last = flastSegment();
    if (last && last->type == KLBezierMoveTo) {
        last->endPoint = p;
        // A point already in the platform path has changed, which appending can't express, so the
        // cached path has to be rebuilt.
        clearCache();
        return;
    }
    KLBezierSegment *s = newSegmentAfterLast(KLBezierMoveTo, p);
    s->cp1 = s->startPoint;
    s->cp2 = p;
    appendToCache({cg::PathElementType::MoveTo, {p, {}, {}}});
}

// A line needs a current point, so it is refused on an empty path; a move must come first. The
// control points are set to the two ends, the form the copying code also gives to lines.
void KLBezierPath::lineToPoint(QPointF p) {
    if (!flastSegment()) {
        ns::log(QStringLiteral("Could not find last segment in lineToPoint:. Bailing"));
        return;
    }
    KLBezierSegment *s = newSegmentAfterLast(KLBezierLineTo, p);
    s->cp1 = s->startPoint;
    s->cp2 = p;
    appendToCache({cg::PathElementType::LineTo, {p, {}, {}}});
}

// The end point comes first here, while a platform curve element holds both control points first
// and the end last; the append and enumeration code has to reorder them.
void KLBezierPath::curveToPoint(QPointF end, QPointF c1, QPointF c2) {
    if (!flastSegment()) {
        ns::log(QStringLiteral(
            "Could not find last segment in curveToPoint:controlPoint1:controlPoint2:. Bailing"));
        return;
    }
    KLBezierSegment *s = newSegmentAfterLast(KLBezierCurveTo, end);
    s->cp1 = c1;
    s->cp2 = c2;
    appendToCache({cg::PathElementType::CurveTo, {c1, c2, end}});
}

// The close record stores the point it returns to, so a following relative segment or line starts
// there. A second close in a row is ignored, and one without a move in its run ends at (0, 0).
void KLBezierPath::closePath() {
    KLBezierSegment *last = flastSegment();
    if (!last) {
        ns::log(QStringLiteral("Could not find last segment in closePath. Bailing"));
        return;
    }
    if (last->type == KLBezierClose) return;
    KLBezierSegment *move = KLBezierFirstMoveToSegmentInRun(last);
    KLBezierSegment *s = newSegmentAfterLast(KLBezierClose, move ? move->endPoint : QPointF());
    s->cp1 = s->startPoint;
    s->cp2 = s->endPoint;
    appendToCache({cg::PathElementType::Close, {}});
}

// Closes the run with a real segment back to its move point when the gap is over 1e-5, of the same
// kind as the last segment. If the last segment is a move, or the gap is smaller, it does the same
// as closePath().
void KLBezierPath::closePathWithStitch() {
    KLBezierSegment *last = flastSegment();
    if (!last) {
        ns::log(QStringLiteral("Could not find last segment in closePathWithStitch. Bailing"));
        return;
    }
    if (last->type == KLBezierClose) return;
    if (segmentCount_ > 1) {
        KLBezierSegment *move = KLBezierFirstMoveToSegmentInRun(last);
        if (move && std::hypot(last->endPoint.x() - move->endPoint.x(),
                               last->endPoint.y() - move->endPoint.y()) > 1e-5) {
            const QPointF m = move->endPoint;
            if (last->type == KLBezierCurveTo) {
                // Each new handle is the reflection of the neighbouring one, so the curve passes
                // both joints without a corner. If the last curve ends at (10, 0) with cp2 at (8,
                // 2), c1 is (12, -2); if the run starts at (0, 0) with a curve whose cp1 is (1,
                // 3), c2 is (-1, -3). Where the run starts with something other than a curve, c2
                // lies on the move point.
                const QPointF c1 = 2 * last->endPoint - last->cp2;
                const KLBezierSegment *first = move->next;
                const QPointF c2 = first && first->type == KLBezierCurveTo ? 2 * m - first->cp1 : m;
                curveToPoint(m, c1, c2);
            } else if (last->type == KLBezierLineTo) {
                lineToPoint(m);
            }
        }
    }
    closePath();
}

// The offset counts from the last end point, which after a close is the run's move point. After a
// move it shifts that move instead of adding one: a move to (5, 5) and an offset of (1, 0) leave a
// single move to (6, 5).
void KLBezierPath::relativeMoveToPoint(QPointF d) {
    KLBezierSegment *last = flastSegment();
    if (!last) {
        ns::log(QStringLiteral("Could not find last segment in relativeMoveToPoint:. Bailing"));
        return;
    }
    moveToPoint(last->endPoint + d);
}

void KLBezierPath::relativeLineToPoint(QPointF d) {
    KLBezierSegment *last = flastSegment();
    if (!last) {
        ns::log(QStringLiteral("Could not find last segment in relativeLineToPoint:. Bailing"));
        return;
    }
    lineToPoint(last->endPoint + d);
}

// Both control points and the end are offsets from the same current point, not from each other.
void KLBezierPath::relativeCurveToPoint(QPointF end, QPointF c1, QPointF c2) {
    KLBezierSegment *last = flastSegment();
    if (!last) {
        ns::log(QStringLiteral(
            "Could not find last segment in relativeCurveToPoint:controlPoint1:controlPoint2:. Bailing"));
        return;
    }
    const QPointF o = last->endPoint;
    curveToPoint(o + end, o + c1, o + c2);
}

void KLBezierPath::appendKLPath(const KLBezierPath &other) {
    // A snapshot first: appending a path to itself must not chase its own new segments.
    std::vector<KLBezierSegment> records;
    records.reserve(other.segmentCount_);
    for (const KLBezierSegment *s = other.head_; s; s = s->next)
        records.push_back(*s);
    // Replaying through the building operations links the first new segment to the present end and
    // merges a leading move with a trailing one. Line style is not taken over from the other path.
    for (const KLBezierSegment &s : records) {
        switch (s.type) {
        case KLBezierMoveTo:
            moveToPoint(s.endPoint);
            break;
        case KLBezierLineTo:
            lineToPoint(s.endPoint);
            break;
        case KLBezierCurveTo:
            curveToPoint(s.endPoint, s.cp1, s.cp2);
            break;
        case KLBezierClose:
            closePath();
            break;
        default:
            break;
        }
    }
}

void KLBezierPath::appendBezierPath(const cg::Path &path) {
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            moveToPoint(e.points[0]);
            break;
        case cg::PathElementType::LineTo:
            lineToPoint(e.points[0]);
            break;
        case cg::PathElementType::CurveTo:
            curveToPoint(e.points[2], e.points[0], e.points[1]);
            break;
        case cg::PathElementType::Close:
            closePath();
            break;
        }
    }
    // A move at the very end is removed again unless it is the only segment, so a move meant for
    // later segments has to be made after this call.
    trim();
    clearCache();
}

// Removes the segments and all caches but keeps line width, miter limit, cap and join.
void KLBezierPath::removeAllPoints() {
    dropAllRecords();
    updateIndexes();
    clearCache();
}

// Removes moves that draw nothing: those at the end, then all but the last of each group in a row.
// Move, move, line, move becomes move, line. A path that consists of moves only keeps one, since
// the first loop needs a predecessor.
void KLBezierPath::trim() {
    if (!head_) return;
    for (KLBezierSegment *last = flastSegment(); last && last->type == KLBezierMoveTo && last->previous;
         last = flastSegment()) {
        unlink(last);
        releaseRecord(last);
        segmentWasRemoved();
        clearCache();
    }
    for (KLBezierSegment *s = head_; s && s->next;) {
        if (s->type == KLBezierMoveTo && s->next->type == KLBezierMoveTo) {
            // Saved first, because unlink() clears the links of s and releaseRecord() reuses next
            // for the spare list.
            KLBezierSegment *n = s->next;
            unlink(s);
            releaseRecord(s);
            segmentWasRemoved();
            s = n;
        } else {
            s = s->next;
        }
    }
    clearCache();
}

// Makes closing lines explicit, so that a close record has no length of its own. Move (0, 0), line
// (10, 0), line (10, 10), close has a gap of about 14.1 and becomes five segments with a line to
// (0, 0) before the close. A second call finds no gap and adds nothing.
void KLBezierPath::sanitize() {
    trim();
    if (!head_) return;
    // A run starts at the head, after a close, and at every move: a close returns to its own run's
    // move, never to an earlier subpath's start.
    KLBezierSegment *runFirst = head_;
    for (KLBezierSegment *s = head_; s; s = s->next) {
        if (s->type == KLBezierMoveTo) runFirst = s;
        if (s->type != KLBezierClose) continue;
        KLBezierSegment *prev = s->previous;
        if (prev && runFirst && GVDistanceBetweenPoints(prev->endPoint, runFirst->endPoint) > 1e-5) {
            auto *line = takeRecord();
            line->type = KLBezierLineTo;
            line->startPoint = prev->endPoint;
            line->endPoint = runFirst->endPoint;
            line->cp1 = line->startPoint;
            line->cp2 = line->endPoint;
            linkAfter(prev, line);
            // The close now follows the new line, so its start must move from the old last point
            // to the line's end.
            s->startPoint = line->endPoint;
            segmentWasAdded();
            invalidateLength();
            clearCache();
        }
        runFirst = s->next;
    }
}

// ---- Elements --------------------------------------------------------------------------------------

KLBezierSegment *KLBezierPath::fsegmentAtIndex(int64_t index) const {
    if (index < 0) return nullptr;
    if (uint64_t(index) >= segmentCount_) {
        ns::log(QStringLiteral("Requested segment at index %1, but path only has %2 elements")
                    .arg(index)
                    .arg(qint64(segmentCount_)));
        return nullptr;
    }
    if (!head_) {
        ns::log(QStringLiteral("Missing segment head for path with %1 elements").arg(qint64(segmentCount_)));
        return nullptr;
    }
    KLBezierSegment *s = head_;
    int64_t i = 0;
    for (; i < index && s; ++i)
        s = s->next;
    if (!s) {
        ns::log(QStringLiteral("Could not find segment at index %1 of %2 (currentIndex %3)")
                    .arg(index)
                    .arg(qint64(segmentCount_))
                    .arg(i));
        return nullptr;
    }
    return s;
}

KLBezierSegment *KLBezierPath::flastSegment() const {
    return tail_;
}

// Compares addresses, not contents, and counts as it goes rather than using the record's index
// field. A segment of another path therefore gives -1 instead of a plausible number.
int64_t KLBezierPath::indexOfFSegment(const KLBezierSegment *segment) const {
    int64_t i = 0;
    for (const KLBezierSegment *s = head_; s; s = s->next, ++i)
        if (s == segment) return i;
    return -1;
}

uint64_t KLBezierPath::elementAtIndex(uint64_t index) const {
    return elementAtIndex(index, nullptr);
}

// The points array needs room for three entries, since a curve and a miss write all of them. Other
// elements write only points[0] and leave the rest as the caller had it.
uint64_t KLBezierPath::elementAtIndex(uint64_t index, QPointF *points) const {
    const KLBezierSegment *s = index < segmentCount_ ? fsegmentAtIndex(int64_t(index)) : nullptr;
    if (!s) {
        if (points) points[0] = points[1] = points[2] = QPointF();
        return KLBezierNotFound;
    }
    if (points) {
        if (s->type == KLBezierCurveTo) {
            points[0] = s->cp1;
            points[1] = s->cp2;
            points[2] = s->endPoint;
        } else {
            points[0] = s->endPoint;
        }
    }
    return s->type;
}

void KLBezierPath::setAssociatedPoints(const QPointF *, uint64_t) {
    clearCache();
}

// A close reports an infinite point here, as it has no point of its own;
// locationOfElementAtIndex() returns the point it goes back to instead.
QPointF KLBezierPath::pointOfElementAtIndex(uint64_t index) const {
    const KLBezierSegment *s = index < segmentCount_ ? fsegmentAtIndex(int64_t(index)) : nullptr;
    if (!s || s->type == KLBezierClose) return QPointF(kInfinity, kInfinity);
    return s->endPoint;
}

QPointF KLBezierPath::locationOfElementAtIndex(uint64_t index) const {
    const KLBezierSegment *s = index < segmentCount_ ? fsegmentAtIndex(int64_t(index)) : nullptr;
    return s ? s->endPoint : QPointF(kInfinity, kInfinity);
}

// Returns a detached copy without links, index or distances, so changing it does not change the
// path; setSegment() writes it back. A miss is marked by the type KLBezierNotFound.
KLBezierSegment KLBezierPath::segmentAtIndex(uint64_t index) const {
    KLBezierSegment copy;
    const KLBezierSegment *s = index < segmentCount_ ? fsegmentAtIndex(int64_t(index)) : nullptr;
    if (!s) {
        copy.type = KLBezierNotFound;
        return copy;
    }
    copy.startPoint = s->startPoint;
    copy.endPoint = s->endPoint;
    copy.cp1 = s->cp1;
    copy.cp2 = s->cp2;
    copy.type = s->type;
    return copy;
}

KLBezierSegment KLBezierPath::lastSegment() const {
    // On an empty path the subtraction wraps to the largest uint64_t, which fails the range test
    // in segmentAtIndex() and yields a KLBezierNotFound segment.
    return segmentAtIndex(segmentCount_ - 1);
}

// Replaces points and type but keeps the record's place in the list. Neighbours are not adjusted:
// after changing an end point, the caller has to set the next segment's start point as well.
void KLBezierPath::setSegment(const KLBezierSegment &segment, uint64_t index) {
    KLBezierSegment *s = index < segmentCount_ ? fsegmentAtIndex(int64_t(index)) : nullptr;
    if (!s) return;
    s->startPoint = segment.startPoint;
    s->endPoint = segment.endPoint;
    s->cp1 = segment.cp1;
    s->cp2 = segment.cp2;
    s->type = segment.type;
    clearCache();
}

std::shared_ptr<KLBezierSegmentTrampoline> KLBezierPath::segmentTAtIndex(uint64_t index) const {
    return KLBezierSegmentTrampoline::segmentWithSegment(
        index < segmentCount_ ? fsegmentAtIndex(int64_t(index)) : nullptr);
}

// Finds the first move or close strictly after the index, or else the last segment; an empty path
// gives 0. For move, line, line, close, move, line the index 1 gives 3, index 3 gives 4 and index
// 4 gives 5.
uint64_t KLBezierPath::lastIndexOfContinuousSegmentsStartingWithIndex(uint64_t index) const {
    uint64_t i = 0;
    for (const KLBezierSegment *s = head_; s; s = s->next, ++i)
        if (i > index && (s->type == KLBezierMoveTo || s->type == KLBezierClose)) return i;
    return segmentCount_ ? segmentCount_ - 1 : 0;
}

// Also accepts a close with exactly one segment behind it, provided the path has more than two. In
// move, line, close, move both index 2 and index 3 count as last.
bool KLBezierPath::isIndexLast(uint64_t index) const {
    if (index + 1 == segmentCount_) return true;
    return segmentCount_ > 2 && segmentCount_ == index + 2 && elementAtIndex(index) == KLBezierClose;
}

// Only a close with something after it begins a new run. Move, line, close, move, line gives 2,
// while two open subpaths in a row count as one, and an empty path gives 1.
uint64_t KLBezierPath::runCount() const {
    uint64_t n = 1;
    for (const KLBezierSegment *s = head_; s; s = s->next)
        if (s->type == KLBezierClose && s->next) ++n;
    return n;
}

KLBezierSegment *KLBezierPath::lastDrawingSegmentInRun(KLBezierSegment *segment) const {
    return KLBezierLastDrawingSegmentInRun(segment);
}

bool KLBezierPath::runForSegmentAtIndexIsClosed(uint64_t index) const {
    return KLBezierRunForSegmentIsClosed(index < segmentCount_ ? fsegmentAtIndex(int64_t(index)) : nullptr);
}

// The search starts before the given segment, so the segment itself is never the answer, and it
// can cross into earlier runs.
KLBezierSegment *KLBezierPath::previousSegmentOfType(uint64_t type, KLBezierSegment *segment) const {
    for (KLBezierSegment *s = segment ? segment->previous : nullptr; s; s = s->previous)
        if (s->type == type) return s;
    return nullptr;
}

// ---- Anchors ---------------------------------------------------------------------------------------

uint64_t KLBezierPath::anchorCount() const {
    uint64_t n = 0;
    for (const KLBezierSegment *s = head_; s; s = s->next)
        if (isAnchor(s)) ++n;
    return n;
}

// Anchor indexes count only the segments that isAnchor() accepts, so they can differ from segment
// indexes. The result is read from the record's index field, which is why each insertion and
// removal has to renumber the list.
uint64_t KLBezierPath::segmentIndexForAnchorAtIndex(uint64_t index) const {
    uint64_t n = 0;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        if (!isAnchor(s)) continue;
        if (n++ == index) return s->index;
    }
    return KLBezierNotFound;
}

KLBezierAnchorRef KLBezierPath::anchorAtIndex(uint64_t index) {
    uint64_t n = 0;
    for (KLBezierSegment *s = head_; s; s = s->next) {
        if (!isAnchor(s)) continue;
        if (n++ == index) return std::make_shared<KLBezierAnchor>(this, s, KLBezierRunForSegmentIsClosed(s));
    }
    return nullptr;
}

KLBezierAnchorRef KLBezierPath::lastAnchor() {
    // Testing for zero first keeps n - 1 from wrapping on a path without anchors.
    const uint64_t n = anchorCount();
    return n ? anchorAtIndex(n - 1) : nullptr;
}

QList<KLBezierAnchorRef> KLBezierPath::anchors() {
    QList<KLBezierAnchorRef> list;
    for (KLBezierSegment *s = head_; s; s = s->next)
        if (isAnchor(s))
            list.append(std::make_shared<KLBezierAnchor>(this, s, KLBezierRunForSegmentIsClosed(s)));
    return list;
}

void KLBezierPath::enumerateAnchorTsUsingBlock(
    const std::function<void(const KLBezierAnchorRef &, uint64_t, bool *)> &block, bool shouldClearCache) {
    bool stop = false;
    // The anchors are gathered before the first call, so the block sees a fixed set even if it
    // adds segments. It must not remove segments whose anchors are still to come.
    const QList<KLBezierAnchorRef> all = anchors();
    for (qsizetype i = 0; i < all.size() && !stop; ++i)
        block(all[i], uint64_t(i), &stop);
    if (shouldClearCache) clearCache();
}

QPointF KLBezierPath::locationForAnchorAtIndex(uint64_t index) const {
    if (index >= anchorCount()) {
        ns::log(QStringLiteral("Index %1 beyond anchor count").arg(qint64(index)));
        return QPointF(kInfinity, kInfinity);
    }
    // The range check above guarantees that an anchor and therefore a segment is found, so the
    // pointer can be used without a test.
    return fsegmentAtIndex(int64_t(segmentIndexForAnchorAtIndex(index)))->endPoint;
}

void KLBezierPath::setLocation(QPointF location, uint64_t anchorIndex) {
    if (anchorIndex >= anchorCount()) {
        ns::log(QStringLiteral("Index %1 beyond anchor count").arg(qint64(anchorIndex)));
        return;
    }
    moveAnchorAtIndex(int64_t(anchorIndex), location, true);
}

void KLBezierPath::moveAnchorAtIndex(int64_t index, QPointF location, bool moveControls) {
    KLBezierAnchorRef a = index >= 0 ? anchorAtIndex(uint64_t(index)) : nullptr;
    if (!a) return;
    const QPointF delta = location - a->location();
    // Both handles are read before setLocation() and written after it, so they end up moved by
    // exactly delta whatever the setter does to them. Moving an anchor from (10, 10) to (15, 10)
    // takes a left handle at (8, 10) to (13, 10).
    const QPointF l = a->leftCP() + delta, r = a->rightCP() + delta;
    a->setLocation(location);
    if (moveControls) {
        a->setLeftCP(l);
        a->setRightCP(r);
    }
}

void KLBezierPath::offsetPointAtIndex(int64_t index, QPointF delta, bool moveControls) {
    // Any negative index means the last anchor. Without anchors this gives 0 - 1 = -1, which the
    // next line turns into a null anchor and an early return.
    if (index < 0) index = int64_t(anchorCount()) - 1;
    KLBezierAnchorRef a = index >= 0 ? anchorAtIndex(uint64_t(index)) : nullptr;
    if (!a) return;
    moveAnchorAtIndex(index, a->location() + delta, moveControls);
}

bool KLBezierPath::controlsForAnchorAtIndexAreMirrored(uint64_t index) {
    KLBezierAnchorRef a = anchorAtIndex(index);
    return a && a->controlPointsAreMirrored();
}

// Only sides that exist and are not curves yet are changed, so the handles of an existing curve
// are kept.
void KLBezierPath::convertAnchorAtIndexToCurve(uint64_t index) {
    KLBezierAnchorRef a = anchorAtIndex(index);
    if (!a) return;
    if (a->hasLeftSegment() && a->leftSegmentType() != KLBezierCurveTo)
        a->setLeftSegmentType(KLBezierCurveTo);
    if (a->hasRightSegment() && a->rightSegmentType() != KLBezierCurveTo)
        a->setRightSegmentType(KLBezierCurveTo);
    clearCache();
}

// Reflects the opposite handle through the anchor, taking over both its direction and its length.
// For side 11 the right handle is the source, otherwise the left: with the anchor at (10, 10) and
// the right handle at (14, 12), side 11 gives (6, 8).
QPointF KLBezierPath::mirroredControlPoint(int side, const KLBezierAnchor &anchor) {
    const QPointF l = anchor.location();
    return side == 11 ? 2 * l - anchor.rightCP() : 2 * l - anchor.leftCP();
}

namespace {

// Takes the length from the handle itself and only the direction from the other one. A point at
// that length to the right of the anchor is rotated to the angle opposite the other handle: with
// the anchor at (0, 0), a handle at (3, 4) and the other at (2, 0), the length is 5 and the result
// (-5, 0).
QPointF mirrorKeepingLength(QPointF handle, QPointF anchor, QPointF otherHandle) {
    const double distance = GVDistanceBetweenPoints(anchor, handle);
    const double angle = GVAngleBetweenPoints(anchor, otherHandle) + 180.0;
    return GVRotatePointAroundCenterPointWithAngle(anchor + QPointF(distance, 0), anchor, angle);
}

} // namespace

QPointF KLBezierPath::mirroredControlPointAngle(int side, const KLBezierAnchor &anchor) {
    if (side == 11) return mirrorKeepingLength(anchor.leftCP(), anchor.location(), anchor.rightCP());
    return mirrorKeepingLength(anchor.rightCP(), anchor.location(), anchor.leftCP());
}

// ---- Enumeration -----------------------------------------------------------------------------------

void KLBezierPath::enumeratefSegmentsUsingBlock(
    const std::function<void(KLBezierSegment *, uint64_t, bool *)> &block, bool shouldClearCache, bool) {
    bool stop = false;
    uint64_t i = 0;
    // The next pointer is read after the block returns, so a segment linked in behind s is visited
    // too. The block must not release s itself, or the walk would continue in the spare list.
    for (KLBezierSegment *s = head_; s && !stop; s = s->next)
        block(s, i++, &stop);
    // The block may have edited records directly, which no cache notices. A caller passing false
    // must leave the segments unchanged or call clearCache() itself.
    if (shouldClearCache) clearCache();
}

// Ignores both flags and clears nothing, though the block still receives writable segments. Use it
// for reading only, or the caches go stale.
void KLBezierPath::enumeratefSegmentsUsingBlock(
    const std::function<void(KLBezierSegment *, uint64_t, bool *)> &block, bool, bool) const {
    bool stop = false;
    uint64_t i = 0;
    for (KLBezierSegment *s = head_; s && !stop; s = s->next)
        block(s, i++, &stop);
}

void KLBezierPath::enumerateSegmentsUsingBlock(
    const std::function<void(KLBezierSegment, uint64_t, bool *)> &block) const {
    bool stop = false;
    // The block gets copies, and index and count are looked up anew each round. Each lookup walks
    // from the head, so 100 segments cost 4950 steps; the pointer enumeration above takes one step
    // per segment.
    for (uint64_t i = 0; i < segmentCount_ && !stop; ++i)
        block(segmentAtIndex(i), i, &stop);
}

// ---- Platform path ---------------------------------------------------------------------------------

const cg::Path &KLBezierPath::nspath() const {
    std::lock_guard guard(cacheLock_);
    return nspathLocked();
}

// The caller must already hold cacheLock_. Line style is not part of what clearCache() tracks: it
// is compared and applied on each call, so a changed width or cap reaches the platform path
// without rebuilding its elements.
const cg::Path &KLBezierPath::nspathLocked() const {
    if (!cache_) {
        cg::Path p;
        p.reserve(size_t(segmentCount_));
        for (const KLBezierSegment *s = head_; s; s = s->next) {
            switch (s->type) {
            case KLBezierMoveTo:
                p.moveTo(s->endPoint);
                break;
            case KLBezierLineTo:
                p.lineTo(s->endPoint);
                break;
            case KLBezierCurveTo:
                p.curveTo(s->cp1, s->cp2, s->endPoint);
                break;
            case KLBezierClose:
                p.closePath();
                break;
            default:
                break;
            }
        }
        cache_ = std::move(p);
        boundsCache_.reset();
        strokedBoundsCache_.reset();
    }
    // Written only when they differ, so that the cached path of a shared, unchanged path is only read.
    if (cache_->lineJoin() != joinOf(lineJoinStyle_)) cache_->setLineJoin(joinOf(lineJoinStyle_));
    if (cache_->miterLimit() != miterLimit_) cache_->setMiterLimit(miterLimit_);
    if (cache_->lineCap() != capOf(lineCapStyle_)) cache_->setLineCap(capOf(lineCapStyle_));
    if (cache_->lineWidth() != lineWidth_) cache_->setLineWidth(lineWidth_);
    return *cache_;
}

void KLBezierPath::fill(cg::Context &context) const {
    nspath().fill(context);
}

void KLBezierPath::stroke(cg::Context &context) const {
    nspath().stroke(context);
}

void KLBezierPath::fill() const {
    // Without a current graphics context nothing is drawn, and the platform path is not built
    // either.
    if (auto ctx = GVCurrentCGContext()) fill(*ctx);
}

void KLBezierPath::stroke() const {
    if (auto ctx = GVCurrentCGContext()) stroke(*ctx);
}

// ---- Caches ----------------------------------------------------------------------------------------

void KLBezierPath::clearCache() {
    cache_.reset();
    boundsCache_.reset();
    outlineCache_.reset();
    strokedBoundsCache_.reset();
    brushPts_.clear();
    brushPts_.shrink_to_fit();
    invalidateLength();
}

// Marks only the measured length as stale; the samples in brushPts_ stay until clearCache() or
// dropLengthSamples() removes them.
void KLBezierPath::invalidateLength() {
    lastDistanceIsValid_ = false;
}

void KLBezierPath::updateIndexes() {
    uint64_t i = 0;
    for (KLBezierSegment *s = head_; s; s = s->next)
        s->index = i++;
}

// To be called after linkAfter(), once per record. All indexes are renumbered, since an insertion
// in the middle shifts every later one; plain appends avoid this walk through
// newSegmentAfterLast().
void KLBezierPath::segmentWasAdded() {
    ++segmentCount_;
    updateIndexes();
}

void KLBezierPath::segmentWasRemoved() {
    --segmentCount_;
    updateIndexes();
}

// Compares what is drawn, in order and within 1e-6 per axis. Start points, line style and the
// stored points of closes are left out, so two paths of different width can be equal.
bool KLBezierPath::isEqualToPath(const KLBezierPath &other) const {
    if (segmentCount_ != other.segmentCount_) return false;
    for (const KLBezierSegment *a = head_, *b = other.head_; a && b; a = a->next, b = b->next) {
        if (a->type != b->type) return false;
        if (a->type == KLBezierClose) continue;
        if (!pointsAgree(a->endPoint, b->endPoint)) return false;
        if (a->type == KLBezierCurveTo && (!pointsAgree(a->cp1, b->cp1) || !pointsAgree(a->cp2, b->cp2)))
            return false;
    }
    return true;
}

// ---- Property list ---------------------------------------------------------------------------------

QVariantMap KLBezierPath::propertyListRepresentation() const {
    QVariantList elements;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        QVariantMap e;
        e.insert(QStringLiteral("type"), KLBezierSegmentDescriptionFromType(s->type));
        if (s->type != KLBezierClose) e.insert(QStringLiteral("ep"), KLStringFromPoint(s->endPoint));
        if (s->type == KLBezierCurveTo) {
            e.insert(QStringLiteral("cp1"), KLStringFromPoint(s->cp1));
            e.insert(QStringLiteral("cp2"), KLStringFromPoint(s->cp2));
        }
        elements.append(e);
    }
    QVariantMap plist;
    plist.insert(QStringLiteral("v"), 1);
    plist.insert(QStringLiteral("elements"), elements);
    return plist;
}

// Replaces the present segments; line style stays. A dictionary without an "elements" list gives
// an empty path. Since the elements pass through the building operations, a segment after a
// skipped one starts at the last kept end point, and lines or curves before the first readable
// move are dropped.
void KLBezierPath::loadDictionary(const QVariantMap &dictionary) {
    removeAllPoints();
    const QVariantList elements = dictionary.value(QStringLiteral("elements")).toList();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QVariantMap e = elements[i].toMap();
        const QString type = e.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("close")) {
            closePath();
            continue;
        }
        if (type != QLatin1String("moveto") && type != QLatin1String("lineto") &&
            type != QLatin1String("curveto")) {
            ns::log(QStringLiteral("Unknown element type: %1").arg(type));
            continue;
        }
        // An element without a readable end point is left out: no infinite point may reach bounds,
        // drawing or files.
        QPointF ep;
        if (!pointFromString(e.value(QStringLiteral("ep")), &ep)) {
            ns::log(QStringLiteral("Skipping path element %1 (%2) without a readable end point")
                        .arg(i)
                        .arg(type));
            continue;
        }
        if (type == QLatin1String("moveto")) {
            moveToPoint(ep);
        } else if (type == QLatin1String("lineto")) {
            lineToPoint(ep);
        } else {
            // A missing control point stays at (0, 0), while one that is present but unreadable
            // causes the whole curve to be skipped.
            QPointF c1, c2;
            const QVariant v1 = e.value(QStringLiteral("cp1")), v2 = e.value(QStringLiteral("cp2"));
            if ((v1.isValid() && !pointFromString(v1, &c1)) || (v2.isValid() && !pointFromString(v2, &c2))) {
                ns::log(QStringLiteral("Skipping path element %1 (curveto) with an unreadable control point")
                            .arg(i));
                continue;
            }
            curveToPoint(ep, c1, c2);
        }
    }
    // Run once at the end, because trailing moves and closing gaps can be judged only when all
    // elements are in place.
    sanitize();
}
