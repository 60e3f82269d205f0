// The operations that change a path beyond appending: anchor insertion, duplication and removal,
// the cleanup passes, smoothing, pixel alignment, whole-path transforms and splitting into runs.
// Every operation leaves the caches dropped; anchor objects made before an edit are invalid after it.
#include "bezier/KLBezierAnchor.h"
#include "bezier/KLBezierMath.h"
#include "bezier/KLBezierPath.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVRotation.h"
#include "foundation/GVTracour.h"
#include "ns/Log.h"

#include <cmath>

namespace {

// Changes a path either by editing its linked segment records in place or by building a second
// path and then refilling this one from it. Each record stores its own start beside the end of the
// record before it, so edits must keep the two equal. The second way is used where new points are
// worked out from old ones, as in anchor insertion, averaging and ramp smoothing. Transforms and
// rounding go through mapPoints, which changes the records first and leaves one cache drop for the
// end. The two small helpers here give the smoothing code its handle lengths and directions.
double length(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// From (0, 0) to (3, 4) this gives (0.6, 0.8). Coincident points give the zero vector instead of a
// division by zero, so a handle built on it shrinks onto its anchor.
QPointF unit(QPointF from, QPointF to) {
    const double l = length(from, to);
    return l > 0 ? (to - from) / l : QPointF();
}

} // namespace

// ---- Anchors and segments --------------------------------------------------------------------------

int64_t KLBezierPath::insertAnchorAtPoint(QPointF p, int64_t hint, double tolerance) {
    nspath();
    double t = 0;
    const int64_t e = elementHitByPoint(p, tolerance, &t, nullptr, hint);
    if (GVTracourShouldTrace)
        GVTracour::trace(QStringLiteral("path %1 insertAnchorAtPoint: %2 tolerance: %3 inselem: %4")
                             .arg(QString::asprintf("%p", static_cast<void *>(this)), KLStringFromPoint(p))
                             .arg(tolerance, 0, 'f', 6)
                             .arg(e));
    // Covers a miss and also element 0, which has no element before it to supply a start point for
    // a split.
    if (e < 1) return -1;
    const cg::Path old = nspath();
    cg::Path rebuilt;
    rebuilt.setLineWidth(old.lineWidth());
    QPointF subpathStart;
    for (int i = 0; i < old.elementCount(); ++i) {
        const cg::PathElement &el = old.element(i);
        // Remembered because a close element carries no points of its own, yet splitting it needs
        // the place it returns to.
        if (el.type == cg::PathElementType::MoveTo) subpathStart = el.points[0];
        if (i != e) {
            rebuilt.appendElement(el);
            continue;
        }
        // All elements before e were copied unchanged, so the current point is where element e
        // starts.
        const QPointF start = rebuilt.currentPoint();
        switch (el.type) {
        case cg::PathElementType::CurveTo: {
            const QPointF c[4] = {start, el.points[0], el.points[1], el.points[2]};
            QPointF a[4], b[4];
            // Both halves together trace the old curve. With t = 0.5 on (0, 0), (0, 4), (4, 4),
            // (4, 0) the first half is (0, 0), (0, 2), (1, 3), (2, 3) and the second (2, 3), (3,
            // 3), (4, 2), (4, 0). The shared point a[3] = b[0] is the new anchor.
            GVSubdivideBezierAtT(c, a, b, float(t));
            rebuilt.curveTo(a[1], a[2], a[3]);
            rebuilt.curveTo(b[1], b[2], b[3]);
            break;
        }
        case cg::PathElementType::LineTo:
            // With t = 0.25 on a line from (0, 0) to (10, 0) the new anchor lies at (2.5, 0), and
            // the second line keeps the old end.
            rebuilt.lineTo(GVInterpolate(start, el.points[0], float(t)));
            rebuilt.lineTo(el.points[0]);
            break;
        case cg::PathElementType::Close:
            // The close stands for the line back to the run's start: split that line by drawing to
            // the new anchor, and let the close draw the rest.
            rebuilt.lineTo(GVInterpolate(start, subpathStart, float(t)));
            rebuilt.closePath();
            break;
        case cg::PathElementType::MoveTo:
            rebuilt.appendElement(el);
            break;
        }
    }
    // The old records go only once the rebuilt path is complete. After a split, element e is the
    // first half, so the returned index names the element that ends at the new anchor.
    removeAllPoints();
    appendBezierPath(rebuilt);
    return e;
}

void KLBezierPath::removeAnchorAtIndex(uint64_t index) {
    const uint64_t count = anchorCount();
    if (index == KLBezierNotFound || index >= count) {
        GVLogUp(
            QStringLiteral("removeAnchorAtIndex: invalid anchor index %1 (count=%2)").arg(index).arg(count));
        return;
    }
    const int64_t s = int64_t(segmentIndexForAnchorAtIndex(index));
    KLBezierSegment *S = fsegmentAtIndex(s);
    if (!S) return;
    std::optional<QPointF> previousRight;
    // Read before any record changes. The previous anchor's outgoing handle is put back at the
    // end, so that removing its neighbour does not alter it.
    if (index > 0) previousRight = anchorAtIndex(index - 1)->rightCP();
    if (S->type == KLBezierMoveTo && S->next) {
        KLBezierSegment *N = S->next;
        // Has to be asked before N turns into a move below, because that changes where the run
        // begins.
        const bool closed = KLBezierRunForSegmentIsClosed(S);
        // A closed run with a single drawing segment would have nothing left to draw, so the
        // close, the segment and the move all go. The highest index goes first because each
        // removal shifts the indexes after it: for s = 4 the order is 6, 5, 4.
        if (closed && KLBezierLastDrawingSegmentInRun(S) == N) {
            removeSegmentAtIndex(s + 2);
            removeSegmentAtIndex(s + 1);
            removeSegmentAtIndex(s);
            return;
        }
        if (KLBezierSegmentDraws(N)) {
            // The run now starts at the next anchor: N stops drawing and its end point becomes the
            // new start.
            N->type = KLBezierMoveTo;
            if (closed) {
                KLBezierSegment *L = KLBezierLastDrawingSegmentInRun(N);
                // A closed run must end where it starts, so its last drawing segment is pulled to
                // the new start. It also takes over N's cp2, the handle that arrives at that
                // anchor, since N no longer draws.
                L->endPoint = N->endPoint;
                L->cp2 = N->cp2;
                if (L->next && L->next->type == KLBezierClose) {
                    L->next->startPoint = N->endPoint;
                    L->next->endPoint = N->endPoint;
                }
            }
        }
    }
    removeSegmentAtIndex(s);
    // The anchor is fetched again, as the object used above was made before the removal.
    if (previousRight)
        if (KLBezierAnchorRef previous = anchorAtIndex(index - 1)) previous->setRightCP(*previousRight);
}

void KLBezierPath::removeSegmentAtIndex(int64_t index) {
    // A negative or too large index is ignored. The sign is tested first because the cast would
    // turn -1 into a huge unsigned number.
    KLBezierSegment *s = index >= 0 && uint64_t(index) < segmentCount_ ? fsegmentAtIndex(index) : nullptr;
    if (!s) return;
    // Read before the record is released, since s must not be touched after that.
    KLBezierSegment *next = s->next;
    unlink(s);
    releaseRecord(s);
    // After the unlink, next->previous is the record that stood before s. If that one ends at (1,
    // 1), the follower now starts at (1, 1) and the path stays joined. A new head has no
    // predecessor and starts at (0, 0).
    if (next) next->startPoint = next->previous ? next->previous->endPoint : QPointF();
    segmentWasRemoved();
    clearCache();
}

void KLBezierPath::removeLastSegment() {
    if (segmentCount_) removeSegmentAtIndex(int64_t(segmentCount_) - 1);
}

void KLBezierPath::duplicateAnchorAtIndex(uint64_t index) {
    if (segmentCount_ < 2) return;
    KLBezierAnchorRef a = anchorAtIndex(index);
    if (!a) return;
    const QPointF p = a->location();
    auto *line = takeRecord();
    line->type = KLBezierLineTo;
    // All four points sit on the anchor, so the new line has no length and the following segment's
    // start is still right without a change.
    line->startPoint = line->endPoint = line->cp1 = line->cp2 = p;
    linkAfter(a->segment(), line);
    segmentWasAdded();
    clearCache();
    invalidateLength();
}

void KLBezierPath::deleteAndUnlinkSegmentAtIndex(uint64_t index) {
    KLBezierSegment *s = index < segmentCount_ ? fsegmentAtIndex(int64_t(index)) : nullptr;
    // Turning the segment into a move leaves a gap where it was drawn, whereas
    // removeSegmentAtIndex would join its neighbours. The end point stays as the start of what
    // follows.
    if (s && KLBezierSegmentDraws(s)) s->type = KLBezierMoveTo;
    trim();
}

// ---- Cleanup ---------------------------------------------------------------------------------------

void KLBezierPath::cleanup() {
    // Runs until a full pass removes nothing, as one removal can expose the next. Both inner walks
    // stop right after a removal, because the record they stand on, or its neighbour, has been
    // released.
    for (bool removed = true; removed;) {
        removed = false;
        for (KLBezierSegment *s = head_; s; s = s->next) {
            // A move followed by another move or by a close draws nothing. A move at the very end
            // has no next and is not matched here.
            if (s->type == KLBezierMoveTo && s->next && !KLBezierSegmentDraws(s->next)) {
                removeSegmentAtIndex(int64_t(s->index));
                removed = true;
                break;
            }
        }
        // Searches backwards and looks only at the last close. If the record before it does not
        // draw, that record goes and the close stays: line, close, close becomes line, close. A
        // close with nothing before it goes itself.
        for (KLBezierSegment *s = flastSegment(); s; s = s->previous) {
            if (s->type != KLBezierClose) continue;
            if (!s->previous) {
                removeSegmentAtIndex(int64_t(s->index));
                removed = true;
            } else if (!KLBezierSegmentDraws(s->previous)) {
                removeSegmentAtIndex(int64_t(s->previous->index));
                removed = true;
            }
            break;
        }
    }
    removeEmptyRuns();
    trim();
}

void KLBezierPath::removeEmptyRuns() {}

void KLBezierPath::cleanupStraightSegments() {
    for (KLBezierSegment *s = head_; s; s = s->next) {
        if (s->type != KLBezierCurveTo) continue;
        // A curve counts as straight when its four points share an x or share a y, such as (0, 5),
        // (3, 5), (7, 5), (10, 5). Neighbours are compared in pairs, each within 1e-6. A straight
        // curve at a slant stays a curve.
        const QPointF p[4] = {s->startPoint, s->cp1, s->cp2, s->endPoint};
        bool sameX = true, sameY = true;
        for (int i = 0; i < 3; ++i) {
            sameX = sameX && std::abs(p[i].x() - p[i + 1].x()) <= 1e-6;
            sameY = sameY && std::abs(p[i].y() - p[i + 1].y()) <= 1e-6;
        }
        if (sameX || sameY) {
            s->type = KLBezierLineTo;
            s->cp1 = s->startPoint;
            s->cp2 = s->endPoint;
        }
    }
    clearCache();
}

// Each curve becomes the straight line between its ends. The controls move onto those ends, so no
// old handle remains in the record.
void KLBezierPath::convertAllCurveSegmentsToLineTo() {
    for (KLBezierSegment *s = head_; s; s = s->next) {
        if (s->type != KLBezierCurveTo) continue;
        s->type = KLBezierLineTo;
        s->cp1 = s->startPoint;
        s->cp2 = s->endPoint;
    }
    clearCache();
}

void KLBezierPath::resetAnchors() {
    convertAllCurveSegmentsToLineTo();
}

void KLBezierPath::fixObviouslyClosedSegmentRuns() {
    if (segmentCount_ < 2) return;
    KLBezierSegment *first = fsegmentAtIndex(0);
    if (!first) {
        GVLog(QStringLiteral("Could not fix closed segment runs because the first segment is missing"));
        return;
    }
    const uint64_t q = lastIndexOfContinuousSegmentsStartingWithIndex(0);
    KLBezierSegment *last = fsegmentAtIndex(int64_t(q));
    if (!last) {
        GVLog(QStringLiteral("Could not fix closed segment runs because segment %1 is missing").arg(q));
        return;
    }
    // closePath() works at the end of the path, so it is right only if the first run reaches the
    // last segment. For a move to (0, 0) and lines to (5, 0) and (0, 0), q is 2, q + 1 equals the
    // count of 3, and the run is closed.
    if (last->type != KLBezierClose && last->endPoint == first->endPoint && q + 1 == segmentCount_)
        closePath();
}

// ---- Smoothing -------------------------------------------------------------------------------------

void KLBezierPath::smoothWithBias(double b) {
    // At each joint between P and S both handles are laid along the direction from P's start to
    // S's end, which makes the joint smooth. For points (0, 0), (3, 4), (6, 0) and b = 0.2 the
    // direction is (1, 0) and both lengths are 5, so the joint at (3, 4) gets handles at (2, 4)
    // and (4, 4).
    if (segmentCount_ < 3) return;
    const bool closed = KLBezierRunForSegmentIsClosed(head_);
    for (KLBezierSegment *S = head_; S; S = S->next) {
        KLBezierSegment *P = S->previous;
        // In a closed run the first drawing segment follows the last one, not the move, so P
        // becomes the segment before the close and the seam is smoothed too.
        if (S->index == 1 && closed) {
            KLBezierSegment *last = flastSegment();
            P = last ? last->previous : nullptr;
            if (P && P->type == KLBezierLineTo) {
                // The loop has not reached this last line yet. It must be a curve already, or the
                // test below would skip setting S->cp1 at the seam.
                P->type = KLBezierCurveTo;
                if (P->previous) P->startPoint = P->previous->endPoint;
                P->cp1 = P->startPoint;
                P->cp2 = P->endPoint;
            }
        }
        if (S->type == KLBezierMoveTo || S->type == KLBezierClose || !P) continue;
        S->type = KLBezierCurveTo;
        // A move has no stretch of its own, so its start is set to its point and the angle runs
        // from there to S's end.
        if (P->type == KLBezierMoveTo) P->startPoint = P->endPoint;
        const double theta =
            std::atan2(S->endPoint.y() - P->startPoint.y(), S->endPoint.x() - P->startPoint.x());
        const QPointF dir(std::cos(theta), std::sin(theta));
        if (P->type == KLBezierCurveTo) S->cp1 = S->startPoint + b * length(P->endPoint, S->endPoint) * dir;
        if (P->type == KLBezierLineTo || P->type == KLBezierCurveTo) {
            P->cp2 = S->startPoint - b * length(P->startPoint, P->endPoint) * dir;
            P->type = KLBezierCurveTo;
        }
    }
    clearCache();
}

// Averages the end point with up to n neighbours on each side. Near an end of the path the missing
// ones drop out of both sum and count: for x values 0, 3, 9 and n = 1 the middle gives 4 and the
// last gives 6. The count starts at 1, so the division is always defined.
QPointF KLBezierPath::averageSegment(const KLBezierSegment *S, uint64_t n) const {
    QPointF sum = S->endPoint;
    int count = 1;
    const KLBezierSegment *b = S->previous, *a = S->next;
    for (uint64_t i = 0; i < n; ++i) {
        if (b) {
            sum += b->endPoint;
            ++count;
            b = b->previous;
        }
        if (a) {
            sum += a->endPoint;
            ++count;
            a = a->next;
        }
    }
    return sum / count;
}

void KLBezierPath::movingAverageWithCount(uint64_t n) {
    if (segmentCount_ < n) return;
    // The averages go into a second path because each one must read the original neighbours, not
    // points that were already averaged. Moves keep their place, and closes are not carried over.
    auto p = bezierPath();
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        if (s->type == KLBezierMoveTo)
            p->moveToPoint(s->endPoint);
        else if (KLBezierSegmentDraws(s))
            p->lineToPoint(averageSegment(s, n));
    }
    p->smoothWithBias(1.0 / 3.0);
    removeAllPoints();
    appendKLPath(*p);
    clearCache();
}

KLBezierPathRef KLBezierPath::smoothOutForCurvesRamp(double b) const {
    if (segmentCount_ <= 2) return copy();
    std::vector<const KLBezierSegment *> el;
    for (const KLBezierSegment *s = head_; s; s = s->next)
        el.push_back(s);
    std::vector<QPointF> P;
    for (const KLBezierSegment *s : el)
        P.push_back(s->endPoint);
    auto out = bezierPath();
    out->setLineWidth(lineWidth_);
    const size_t n = el.size();
    for (size_t i = 0; i < n; ++i) {
        if (el[i]->type == KLBezierMoveTo) {
            out->moveToPoint(P[i]);
            continue;
        }
        if (el[i]->type == KLBezierClose) continue;
        // Curves are written one step late: at index i the curve to P[i - 1] is added, since its
        // second handle depends on P[i]. With a move and three lines, i = 2 writes the curve to
        // P[1], and i = 3 writes those to P[2] and P[3].
        if (i == 2) {
            out->curveToPoint(P[1], P[1] - b * length(P[0], P[1]) * unit(P[0], P[2]), P[1]);
        } else if (i > 2) {
            // Each handle is parallel to the chord between the neighbours of its anchor and b
            // times as long as the segment itself, so the curves on both sides of an anchor share
            // a direction.
            out->curveToPoint(P[i - 1], P[i - 2] + b * length(P[i - 2], P[i - 1]) * unit(P[i - 3], P[i - 1]),
                              P[i - 1] - b * length(P[i - 2], P[i - 1]) * unit(P[i - 2], P[i]));
        }
        // The last point has no follower to take a direction from, so the second control rests on
        // the point itself.
        if (i == n - 1 && i >= 2)
            out->curveToPoint(P[i], P[i - 1] + b * length(P[i - 1], P[i]) * unit(P[i - 2], P[i]), P[i]);
    }
    return out;
}

void KLBezierPath::smoothOutForRamp() {
    if (segmentCount_ <= 2) {
        // Too short to smooth: the controls just move onto the ends.
        for (KLBezierSegment *s = head_; s; s = s->next) {
            s->cp1 = s->startPoint;
            s->cp2 = s->endPoint;
        }
        clearCache();
        return;
    }
    KLBezierPathRef smooth = smoothOutForCurvesRamp(1.0 / 3.0);
    removeAllPoints();
    appendKLPath(*smooth);
    for (KLBezierSegment *s = head_; s; s = s->next) {
        double x = s->cp1.x(), y = s->cp1.y();
        // Keeps the first handle from overshooting: from (0, 0) to (10, 5) a cp1 at (12, 7) is
        // pulled back to (10, 5). The test also protects std::clamp, which needs its lower bound
        // not above the upper one; level and falling segments keep their y.
        if (s->endPoint.y() > s->startPoint.y()) y = std::clamp(y, s->startPoint.y(), s->endPoint.y());
        x = x > s->endPoint.x() ? s->endPoint.x() : std::max(x, s->startPoint.x());
        s->cp1 = QPointF(x, y);
    }
    clearCache();
}

// ---- Alignment and transforms ----------------------------------------------------------------------

namespace {

// Applies f to each stored point. A segment's start and its predecessor's end are equal before and
// go through the same f, so they stay equal. With the flag set, the controls of moves, lines and
// closes are left alone.
template <typename F> void mapPoints(KLBezierSegment *head, F f, bool controlsOfCurvesOnly) {
    for (KLBezierSegment *s = head; s; s = s->next) {
        s->startPoint = f(s->startPoint);
        s->endPoint = f(s->endPoint);
        if (!controlsOfCurvesOnly || s->type == KLBezierCurveTo) {
            s->cp1 = f(s->cp1);
            s->cp2 = f(s->cp2);
        }
    }
}

} // namespace

// nearbyint follows the current rounding mode. In the default mode halves go to the even
// neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
void KLBezierPath::nearByIntAllPoints() {
    mapPoints(
        head_, [](QPointF p) { return QPointF(std::nearbyint(p.x()), std::nearbyint(p.y())); }, true);
    clearCache();
}

void KLBezierPath::nearByIntHalfAllPoints() {
    mapPoints(
        head_, [](QPointF p) { return GVNearByHalfIntPoint(p); }, true);
    clearCache();
}

void KLBezierPath::translatePointsByPoint(QPointF d) {
    mapPoints(
        head_, [d](QPointF p) { return p + d; }, false);
    clearCache();
}

void KLBezierPath::transformUsingAffineTransform(const QTransform &t) {
    // What QTransform::map computes for each kind of map, in its order of operations (so the same
    // numbers), without a call and a switch on the map's kind per point.
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    switch (t.type()) {
    case QTransform::TxNone:
        break;
    case QTransform::TxTranslate:
        mapPoints(
            head_, [=](QPointF p) { return QPointF(p.x() + dx, p.y() + dy); }, false);
        break;
    case QTransform::TxScale:
        mapPoints(
            head_, [=](QPointF p) { return QPointF(m11 * p.x() + dx, m22 * p.y() + dy); }, false);
        break;
    case QTransform::TxRotate:
    case QTransform::TxShear:
        mapPoints(
            head_,
            [=](QPointF p) {
                // QTransform multiplies the point as a row vector, so x takes m11 and m21 while y
                // takes m12 and m22. Swapping m12 and m21 would reverse a rotation.
                return QPointF(m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy);
            },
            false);
        break;
    default:
        // A projective map also divides by a third coordinate, which the direct formulas above
        // leave out, so map() does it.
        mapPoints(
            head_, [&t](QPointF p) { return t.map(p); }, false);
        break;
    }
    clearCache();
}

void KLBezierPath::rotateAroundPoint(QPointF c, double angle) {
    // Angles are in degrees; a turn of at most 1e-6 returns early and keeps the caches.
    if (std::abs(angle) <= 1e-6) return;
    const double a = angle * M_PI / 180.0, cs = std::cos(a), sn = std::sin(a);
    mapPoints(
        head_,
        [&](QPointF p) {
            const QPointF d = p - c;
            // Turns the offset from c and adds c back. For c = (1, 1), p = (3, 1) and 90 degrees,
            // the offset (2, 0) becomes (0, 2) and the result is (1, 3).
            return c + QPointF(d.x() * cs - d.y() * sn, d.x() * sn + d.y() * cs);
        },
        false);
    clearCache();
}

// Mirrors y about half the height of r: with a height of 100, y = 30 becomes 70. A second call
// with the same height restores the points.
void KLBezierPath::flipInBounds(const QRectF &r) {
    mapPoints(
        head_, [&r](QPointF p) { return QPointF(p.x(), r.height() - p.y()); }, false);
    clearCache();
}

// Pulls points outside r onto its nearest edge. The inner std::max keeps the upper bound from
// falling below the lower one when a width or height is negative, which std::clamp does not allow;
// the coordinate then ends on r's origin.
void KLBezierPath::iRenameThisPleaseButFixTheXYUpTo(const QRectF &r) {
    mapPoints(
        head_,
        [&r](QPointF p) {
            return QPointF(std::clamp(p.x(), r.x(), std::max(r.x(), r.x() + r.width())),
                           std::clamp(p.y(), r.y(), std::max(r.y(), r.y() + r.height())));
        },
        true);
    clearCache();
}

void KLBezierPath::offsetPathByLength(double d) {
    // Has to come first: distanceStartIndex points into these samples, and the angles below are
    // read from them, not from the points being moved.
    updateBrushPointsWithFidelity(1);
    // Gives the angle at the sample where the segment begins. Past the last segment, or past the
    // samples, the last sample's angle is used, and 0 when there are none.
    const auto firstAngle = [&](const KLBezierSegment *s) -> double {
        if (!s) return brushPts_.empty() ? 0 : brushPts_.back().angle;
        return s->distanceStartIndex < brushPts_.size() ? brushPts_[s->distanceStartIndex].angle
                                                        : (brushPts_.empty() ? 0 : brushPts_.back().angle);
    };
    const auto moved = [d](QPointF p, double angle) {
        // Places a point d to the right of p and turns it about p, so the shift has length d
        // whatever the angle.
        return GVRotatePointAroundCenterPointWithAngle(p + QPointF(d, 0), p, angle);
    };
    for (KLBezierSegment *s = head_; s; s = s->next) {
        if (!KLBezierSegmentDraws(s)) continue;
        // The end uses the angle at which the next segment begins. That segment moves its own
        // start by the same angle, so the two stay joined.
        const double a = firstAngle(s), g = firstAngle(s->next);
        s->startPoint = moved(s->startPoint, a);
        s->cp1 = moved(s->cp1, a);
        s->endPoint = moved(s->endPoint, g);
        s->cp2 = moved(s->cp2, g);
        // The move before a drawing segment follows its shifted start, otherwise the run would
        // begin at the old place.
        if (s->previous && s->previous->type == KLBezierMoveTo)
            s->previous->startPoint = s->previous->endPoint = s->startPoint;
    }
    clearCache();
}

// ---- Runs ------------------------------------------------------------------------------------------

QList<KLBezierPathRef> KLBezierPath::contiguousPaths() const {
    QList<KLBezierPathRef> paths;
    KLBezierPathRef current;
    for (const KLBezierSegment *s = head_; s; s = s->next) {
        if (s->type == KLBezierMoveTo) {
            current = bezierPath();
            current->moveToPoint(s->endPoint);
            // The list holds the same object as current, so the segments added afterwards show up
            // in the listed path.
            paths.append(current);
            continue;
        }
        // Records ahead of the first move belong to no run and are dropped.
        if (!current) continue;
        if (s->type == KLBezierLineTo)
            current->lineToPoint(s->endPoint);
        else if (s->type == KLBezierCurveTo)
            current->curveToPoint(s->endPoint, s->cp1, s->cp2);
        else if (s->type == KLBezierClose)
            current->closePath();
    }
    return paths;
}

// One per run, so the result equals the number of paths contiguousPaths() returns, including runs
// that hold nothing but their move.
uint64_t KLBezierPath::countOfMoveToSegments() const {
    uint64_t n = 0;
    for (const KLBezierSegment *s = head_; s; s = s->next)
        if (s->type == KLBezierMoveTo) ++n;
    return n;
}
