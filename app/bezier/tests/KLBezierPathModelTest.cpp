/*
 * Exercises a bezier path kept as a doubly linked list of segments, each with a type, an index, a
 * start and end point and two control points. Paths are built through moves, lines, curves and
 * closes, then edited, copied, moved or measured, and the resulting list is compared with expected
 * values or with a second path built another way. A segment's start repeats the end before it and
 * a close repeats its run's move, so many checks look at both neighbours of an edit. Later tests
 * compare whole lists through segmentRecords, and also check the links, the kept bounds and the
 * reuse of records across edits and threads.
 */
#include "BezierTestSupport.h"
#include "bezier/KLBezierAnchor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace {

// The last point repeats the first, and polygon closes the run unless told otherwise, so the list
// is move, line, line, line, close: five elements at indexes 0 to 4. The tests below count on
// those indexes.
KLBezierPathRef closedTriangle() {
    return polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
}

} // namespace

// A second move overwrites the one before it instead of following it, so the count stays 1 and the
// end becomes (7, 8). The head has no earlier segment to take its start from, so that start is (0,
// 0) even though the move ends at (5, 5).
TEST(KLBezierPathModel, ConsecutiveMovesCollapseAndTheHeadStartsAtTheOrigin) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({5, 5});
    EXPECT_EQ(p->fhead()->startPoint, QPointF(0, 0));
    p->moveToPoint({7, 8});
    ASSERT_EQ(p->elementCount(), 1u);
    EXPECT_EQ(p->fhead()->endPoint, QPointF(7, 8));
}

TEST(KLBezierPathModel, LineAndCloseOnAnEmptyPathLogAndAddNothing) {
    // The capture has to exist before the calls whose messages it is asked about.
    LogCapture log;
    auto p = KLBezierPath::bezierPath();
    p->lineToPoint({1, 1});
    p->closePath();
    EXPECT_EQ(p->elementCount(), 0u);
    EXPECT_TRUE(log.contains("Could not find last segment in lineToPoint:. Bailing"));
    EXPECT_TRUE(log.contains("Could not find last segment in closePath. Bailing"));
    // Two points and the default close give move, line, close, which is already three elements
    // before the extra closePath.
    auto q = polygon({{0, 0}, {1, 0}});
    q->closePath();
    EXPECT_EQ(q->elementCount(), 3u) << "a second close adds nothing";
}

TEST(KLBezierPathModel, ClosedTriangleHasThreeAnchorsAndMovingTheFirstMovesTheClosingSegment) {
    auto p = closedTriangle();
    // Five segments give only three anchors: the closing line ends on the move's point and the
    // close adds no point of its own, so both belong to anchor 0. That is also why anchor 0 has a
    // line on its left side.
    ASSERT_EQ(p->anchorCount(), 3u);
    EXPECT_EQ(p->locationForAnchorAtIndex(0), QPointF(0, 0));
    EXPECT_EQ(p->locationForAnchorAtIndex(1), QPointF(10, 0));
    EXPECT_EQ(p->locationForAnchorAtIndex(2), QPointF(10, 10));
    auto a0 = p->anchorAtIndex(0);
    EXPECT_TRUE(a0->isFirstAnchorInClosedSegment());
    EXPECT_EQ(a0->leftSegmentType(), KLBezierLineTo);
    // One anchor is stored in several places. Moving anchor 0 must rewrite the move's end, the
    // first line's start, the closing line's end and both ends of the close. Missing one of them
    // would leave a gap in the run.
    p->setLocation({-1, -2}, 0);
    EXPECT_EQ(p->fsegmentAtIndex(0)->endPoint, QPointF(-1, -2));
    EXPECT_EQ(p->fsegmentAtIndex(3)->endPoint, QPointF(-1, -2)) << "last drawing segment";
    EXPECT_EQ(p->fsegmentAtIndex(4)->startPoint, QPointF(-1, -2));
    EXPECT_EQ(p->fsegmentAtIndex(4)->endPoint, QPointF(-1, -2)) << "the close";
    EXPECT_EQ(p->fsegmentAtIndex(1)->startPoint, QPointF(-1, -2));
    LogCapture log;
    // With three anchors, 3 is the first index out of range. It yields an infinite point and a log
    // line rather than a crash or a valid looking location.
    EXPECT_TRUE(isInfinitePoint(p->locationForAnchorAtIndex(3)));
    EXPECT_TRUE(log.contains("Index 3 beyond anchor count"));
}

TEST(KLBezierPathModel, AnchorSidesOfAnOpenRun) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({0, 0});
    p->curveToPoint({10, 0}, {0, 5}, {10, 5});
    p->lineToPoint({20, 0});
    // An anchor's left side is the segment that arrives at it and its right side the one that
    // leaves. In an open run the first anchor therefore has no left side and the last has no right
    // side. The curve's second control point is the left handle of anchor 1 and its first is the
    // right handle of anchor 0. Where nothing leaves, as at anchor 2, rightCP falls back to the
    // anchor's own point, (20, 0).
    EXPECT_EQ(p->anchorAtIndex(2)->rightSegmentType(), KLBezierNotFound);
    EXPECT_FALSE(p->anchorAtIndex(0)->hasLeftSegment());
    EXPECT_EQ(p->anchorAtIndex(1)->leftCP(), QPointF(10, 5));
    EXPECT_EQ(p->anchorAtIndex(0)->rightCP(), QPointF(0, 5));
    EXPECT_EQ(p->anchorAtIndex(2)->rightCP(), QPointF(20, 0));
    // Mirrored handles: left (5, 0) and right (15, 0) around (10, 0).
    auto q = KLBezierPath::bezierPath();
    q->moveToPoint({0, 0});
    q->curveToPoint({10, 0}, {2, 2}, {5, 0});
    q->curveToPoint({20, 0}, {15, 0}, {18, 2});
    EXPECT_TRUE(q->controlsForAnchorAtIndexAreMirrored(1));
    EXPECT_EQ(KLBezierPath::mirroredControlPoint(11, *q->anchorAtIndex(1)), QPointF(5, 0));
    // Anchor 1 of the first path has a handle at (10, 5) on its left but a straight line on its
    // right, so there is no opposite handle to mirror it.
    EXPECT_FALSE(p->controlsForAnchorAtIndexAreMirrored(1));
}

TEST(KLBezierPathModel, EqualityToleratesOneTenMillionthButNotOneHundredThousandth) {
    auto a = KLBezierPath::bezierPath();
    a->moveToPoint({1, 1});
    a->curveToPoint({5, 5}, {2, 3}, {4, 4});
    // Only the x of the first control point differs, by d. The 1e-6 in the expectation merely
    // separates the two tried values: 1e-7 has to compare equal and 1e-5 has to compare different.
    for (double d : {1e-7, 1e-5}) {
        auto b = KLBezierPath::bezierPath();
        b->moveToPoint({1, 1});
        b->curveToPoint({5, 5}, {2 + d, 3}, {4, 4});
        EXPECT_EQ(a->isEqualToPath(*b), d < 1e-6) << d;
    }
}

TEST(KLBezierPathModel, SegmentAtIndexOutsideThePathHasAllBitsSetType) {
    auto p = closedTriangle();
    // elementCount() is one past the last index, the nearest miss, while 99 is far outside. Both
    // report the not-found type, so a caller must test the type before using the other fields.
    EXPECT_EQ(p->segmentAtIndex(p->elementCount()).type, KLBezierNotFound);
    EXPECT_EQ(p->elementAtIndex(99), KLBezierNotFound);
    QPointF pts[3];
    EXPECT_EQ(p->elementAtIndex(4, pts), KLBezierClose);
    EXPECT_EQ(pts[0], QPointF(0, 0)) << "a close gives its run's move point";
    // The two accessors differ for a close: elementAtIndex fills in the point the run returns to,
    // while pointOfElementAtIndex gives an infinite point.
    EXPECT_TRUE(isInfinitePoint(p->pointOfElementAtIndex(4)));
}

TEST(KLBezierPathModel, SanitizeInsertsTheMissingClosingLineOnce) {
    // The run stops at (10, 10) and is then closed, giving four elements. Sanitizing puts a line
    // from (10, 10) to (0, 0) at index 3 and pushes the close to index 4. In the second polygon
    // the last point is 1e-6 away from the move, which counts as already there, so its five
    // elements stay five.
    auto p = polygon({{0, 0}, {10, 0}, {10, 10}});
    p->sanitize();
    ASSERT_EQ(p->elementCount(), 5u);
    EXPECT_EQ(p->fsegmentAtIndex(3)->type, KLBezierLineTo);
    EXPECT_EQ(p->fsegmentAtIndex(3)->startPoint, QPointF(10, 10));
    EXPECT_EQ(p->fsegmentAtIndex(3)->endPoint, QPointF(0, 0));
    auto q = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 1e-6}});
    q->sanitize();
    EXPECT_EQ(q->elementCount(), 5u) << "within 1e-5 nothing is inserted";
}

// A close returns to the move of its own subpath: an open subpath before it does not change where the
// closing line goes, and a subpath of a move and a close alone gains no line.
TEST(KLBezierPathModel, SanitizeClosesEachSubpathToItsOwnMove) {
    cg::Path path;
    path.moveTo({0, 0});
    path.lineTo({10, 10});
    path.moveTo({20, 20});
    path.lineTo({30, 20});
    path.closePath();
    path.moveTo({50, 50});
    path.lineTo({60, 60});
    path.moveTo({70, 70});
    path.closePath();
    // No sanitize call is made here: the conversion itself yields the closing line. Nine elements
    // go in and ten come out, the added one being the line to (20, 20) ahead of the first close.
    auto p = KLBezierPath::KLBezierPathWithPath(path);
    QStringList kinds;
    for (const KLBezierSegment *s = p->fhead(); s; s = s->next)
        kinds << QString::number(s->type) +
                     QStringLiteral("@%1,%2").arg(s->endPoint.x()).arg(s->endPoint.y());
    // Each arg call fills the lowest numbered marker wherever it occurs, so %1 becomes the move
    // type, %2 the line type and %3 the close type. One string comparison then covers order, kinds
    // and end points together.
    EXPECT_EQ(kinds.join(u' ').toStdString(),
              QStringLiteral(
                  "%1@0,0 %2@10,10 %1@20,20 %2@30,20 %2@20,20 %3@20,20 %1@50,50 %2@60,60 %1@70,70 %3@70,70")
                  .arg(int(KLBezierMoveTo))
                  .arg(int(KLBezierLineTo))
                  .arg(int(KLBezierClose))
                  .toStdString());
}

TEST(KLBezierPathModel, TrimDropsLeadingAndTrailingMoves) {
    auto q = KLBezierPath::bezierPath();
    q->moveToPoint({0, 0});
    q->lineToPoint({5, 5});
    q->moveToPoint({1, 1});
    q->lineToPoint({2, 2});
    q->moveToPoint({3, 3});
    // Turn the line (0,0)-(5,5) into a move so that two moves follow each other.
    KLBezierSegment s = q->segmentAtIndex(1);
    s.type = KLBezierMoveTo;
    q->setSegment(s, 1);
    q->removeSegmentAtIndex(0);
    ASSERT_EQ(q->elementCount(), 4u); // move, move, line, move
    // Of two leading moves the last one wins, because the line to (2, 2) starts from (1, 1). The
    // trailing move to (3, 3) draws nothing and goes too.
    q->trim();
    ASSERT_EQ(q->elementCount(), 2u);
    EXPECT_EQ(q->fsegmentAtIndex(0)->type, KLBezierMoveTo);
    EXPECT_EQ(q->fsegmentAtIndex(0)->endPoint, QPointF(1, 1));
    EXPECT_EQ(q->fsegmentAtIndex(1)->type, KLBezierLineTo);
}

TEST(KLBezierPathModel, PropertyListRoundTripsAndSkipsUnreadableElements) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({0.1, 2});
    p->curveToPoint({0.1, 2}, {5, 6}, {-7.25, 1e-9});
    p->closePath();
    const QVariantMap plist = p->propertyListRepresentation();
    EXPECT_EQ(plist.value("v").toInt(), 1);
    const QVariantList elements = plist.value("elements").toList();
    ASSERT_EQ(elements.size(), 3);
    EXPECT_EQ(elements[2].toMap(), (QVariantMap{{"type", "close"}}));
    // The 17 significant digits are what lets a double such as 0.1 be read back as the same value.
    // A shorter text could shift points slightly with each save and load.
    EXPECT_EQ(elements[0].toMap().value("ep").toString(), "{0.10000000000000001, 2}");
    auto back = KLBezierPath::KLBezierPathWithDictionary(plist);
    EXPECT_TRUE(back->isEqualToPath(*p));

    LogCapture log;
    // Three of the five entries are unusable: one has no end point, one has an infinite coordinate
    // and one has an unknown type. Each is skipped on its own, so reading goes on and the line to
    // (3, 4) lands at index 1. An accepted infinity would show up in the width of the bounds
    // checked below.
    QVariantList bad = {QVariantMap{{"type", "moveto"}, {"ep", "{0, 0}"}}, QVariantMap{{"type", "lineto"}},
                        QVariantMap{{"type", "lineto"}, {"ep", "{inf, 1}"}},
                        QVariantMap{{"type", "arc"}, {"ep", "{1, 1}"}},
                        QVariantMap{{"type", "lineto"}, {"ep", "{3, 4}"}}};
    auto q = KLBezierPath::KLBezierPathWithDictionary({{"elements", bad}});
    ASSERT_EQ(q->elementCount(), 2u);
    EXPECT_EQ(q->fsegmentAtIndex(1)->endPoint, QPointF(3, 4));
    EXPECT_TRUE(std::isfinite(q->bounds().width()));
    EXPECT_TRUE(log.contains("Unknown element type: arc"));
    EXPECT_TRUE(log.contains("without a readable end point"));
}

TEST(KLBezierPathModel, StitchingMirrorsTheLastHandle) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({0, 0});
    p->curveToPoint({10, 10}, {0, 5}, {8, 12});
    p->closePathWithStitch();
    ASSERT_EQ(p->elementCount(), 4u);
    // The stitch is a curve back to the start whose handles continue the existing ones through
    // each end. At (10, 10) the handle (8, 12) reflects to (20 - 8, 20 - 12) = (12, 8), and at (0,
    // 0) the handle (0, 5) reflects to (0, -5).
    const KLBezierSegment s = p->segmentAtIndex(2);
    EXPECT_EQ(s.type, KLBezierCurveTo);
    EXPECT_EQ(s.cp1, QPointF(12, 8));
    EXPECT_EQ(s.cp2, QPointF(0, -5));
    EXPECT_EQ(s.endPoint, QPointF(0, 0));
    // This open polygon already ends 1e-6 from its start, so there is no gap to stitch, and move,
    // line, line gain just the close.
    auto q = polygon({{0, 0}, {10, 0}, {0, 1e-6}}, false);
    q->closePathWithStitch();
    EXPECT_EQ(q->elementCount(), 4u) << "only the close";
}

TEST(KLBezierPathModel, CopyKeepsAttributesAndRunsCount) {
    auto p = closedTriangle();
    p->setLineWidth(3);
    p->setLineJoinStyle(1);
    p->moveToPoint({20, 20});
    p->lineToPoint({30, 20});
    auto c = p->copy();
    EXPECT_TRUE(c->isEqualToPath(*p));
    EXPECT_EQ(c->lineWidth(), 3);
    EXPECT_EQ(c->lineJoinStyle(), 1u);
    EXPECT_EQ(p->runCount(), 2u);
    // An empty path reports one run, not zero, so the count cannot serve as a test for emptiness.
    EXPECT_EQ(KLBezierPath::bezierPath()->runCount(), 1u);
    EXPECT_EQ(p->nspath().elementCount(), int(p->elementCount()));
}

namespace {

// Every field of every segment (the length fields aside), for comparing two paths exactly.
std::vector<std::vector<double>> segmentRecords(const KLBezierPath &path) {
    // Follows the next links instead of counting to elementCount, so callers compare the count
    // separately. The values are compared exactly, with no tolerance, because a copy is expected
    // to repeat the same doubles.
    std::vector<std::vector<double>> records;
    for (const KLBezierSegment *s = path.fhead(); s; s = s->next)
        records.push_back({double(s->type), double(s->index), s->startPoint.x(), s->startPoint.y(),
                           s->endPoint.x(), s->endPoint.y(), s->cp1.x(), s->cp1.y(), s->cp2.x(), s->cp2.y()});
    return records;
}

KLBezierSegment segmentOf(uint64_t type, QPointF end, QPointF cp1 = {}, QPointF cp2 = {}) {
    KLBezierSegment s;
    s.type = type;
    s.endPoint = end;
    s.cp1 = cp1;
    s.cp2 = cp2;
    return s;
}

} // namespace

// The copy builds its segments in one pass; they must be exactly those that appending the path to an
// empty one gives, also for lists the building calls never make (edited segment by segment).
TEST(KLBezierPathModel, ACopyHasTheSegmentsThatAppendingToAnEmptyPathGives) {
    struct Case {
        const char *name;
        std::vector<KLBezierSegment> segments;
        bool keepsEveryRecord; // the copy drops and merges nothing
    };
    const std::vector<Case> cases = {
        {"curves and a close",
         {segmentOf(KLBezierMoveTo, {1, 2}), segmentOf(KLBezierCurveTo, {9, 3}, {3, 7}, {6, -4}),
          segmentOf(KLBezierLineTo, {4, 8}), segmentOf(KLBezierClose, {0, 0})},
         true},
        {"two moves in a row",
         {segmentOf(KLBezierMoveTo, {1, 1}), segmentOf(KLBezierMoveTo, {5, 5}),
          segmentOf(KLBezierLineTo, {9, 1})},
         false},
        {"a line before any move",
         {segmentOf(KLBezierLineTo, {3, 3}), segmentOf(KLBezierMoveTo, {1, 1}),
          segmentOf(KLBezierLineTo, {2, 7})},
         false},
        {"two closes and a second run",
         {segmentOf(KLBezierMoveTo, {0, 0}), segmentOf(KLBezierLineTo, {4, 0}),
          segmentOf(KLBezierClose, {7, 7}), segmentOf(KLBezierClose, {8, 8}),
          segmentOf(KLBezierMoveTo, {10, 10}), segmentOf(KLBezierCurveTo, {12, 10}, {10, 12}, {12, 12}),
          segmentOf(KLBezierClose, {})},
         false},
        {"a close first",
         {segmentOf(KLBezierClose, {}), segmentOf(KLBezierMoveTo, {2, 2}), segmentOf(KLBezierLineTo, {3, 2})},
         false},
        {"starts that do not match",
         {segmentOf(KLBezierMoveTo, {0, 0}), segmentOf(KLBezierLineTo, {5, 0}),
          segmentOf(KLBezierLineTo, {5, 5})},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A path of the right length, then each record written over as it is.
        auto source = KLBezierPath::bezierPath();
        // The list is first given its length with plain lines, since building the odd cases
        // directly would merge or refuse some of their elements. Overwriting by index keeps each
        // record as written.
        source->moveToPoint({0, 0});
        for (size_t i = 1; i < c.segments.size(); ++i)
            source->lineToPoint({double(i), 0});
        for (size_t i = 0; i < c.segments.size(); ++i) {
            KLBezierSegment s = c.segments[i];
            // A start that matches no end in the cases, so a copy that carried over stored starts,
            // where appending works them out, would differ in the comparison.
            s.startPoint = QPointF(-1, -1);
            source->setSegment(s, i);
        }
        source->setLineWidth(2.5);
        LogCapture log;
        auto appended = KLBezierPath::bezierPath();
        appended->appendKLPath(*source);
        // Appending has to run before the copy: its messages are saved here, and whatever the log
        // holds past that length came from the copy.
        const QStringList appendLog = log.lines;
        const KLBezierPathRef copy = source->copy();
        EXPECT_EQ(segmentRecords(*copy), segmentRecords(*appended));
        EXPECT_EQ(copy->elementCount(), appended->elementCount());
        EXPECT_EQ(log.lines.mid(appendLog.size()), appendLog) << "the same complaints";
        EXPECT_EQ(copy->lineWidth(), 2.5);
        EXPECT_EQ(copy->nspath().elementCount(), int(copy->elementCount()));

        // A copy into a path that already has records (fewer, as many, more) is the same copy.
        for (const size_t held : {size_t(1), copy->elementCount(), copy->elementCount() + 3}) {
            SCOPED_TRACE(held);
            auto target = KLBezierPath::bezierPath();
            target->moveToPoint({-7, -7});
            for (size_t i = 1; i < held; ++i)
                target->curveToPoint({double(i), 9}, {1, 2}, {3, 4});
            target->setLineWidth(9);
            // Measuring first fills the length and the brush samples. Without it, the checks that
            // assignCopyOf drops them would pass on a path that never had them.
            target->lengthWithFidelity(0.5);
            target->assignCopyOf(*source);
            EXPECT_EQ(segmentRecords(*target), segmentRecords(*copy));
            EXPECT_EQ(target->elementCount(), copy->elementCount());
            EXPECT_EQ(target->lineWidth(), 2.5);
            EXPECT_FALSE(target->lengthIsValid());
            EXPECT_TRUE(target->brushPoints().empty());
            EXPECT_EQ(target->nspath().elementCount(), int(target->elementCount()));
            EXPECT_EQ(target->bounds(), copy->bounds());
        }

        // A list whose every record the copy keeps takes the copy's form in place; any other stays.
        const std::vector<std::vector<double>> before = segmentRecords(*source);
        // The call is all or nothing. When it returns false the list must equal the snapshot taken
        // just before, with no record half converted.
        const bool took = source->takeCopiedForm();
        EXPECT_EQ(took, c.keepsEveryRecord);
        EXPECT_EQ(segmentRecords(*source), took ? segmentRecords(*copy) : before);
    }
}

// A copy moved or mapped as a whole, or measured, takes its copy's form again (the head's start goes
// back to the origin, the samples go) and keeps its platform path.
TEST(KLBezierPathModel, AMovedOrMeasuredCopyTakesTheFormOfItsOwnCopy) {
    auto p = closedTriangle();
    p->moveToPoint({20, 20});
    p->curveToPoint({30, 25}, {22, 30}, {28, 18});
    p->translatePointsByPoint({0.1, -3});
    p->transformUsingAffineTransform(QTransform().rotate(17).scale(1.5, -2));
    p->lengthWithFidelity(0.5);
    const cg::Path drawn = p->nspath();
    const QRectF bounds = p->bounds();
    const KLBezierPathRef copy = p->copy();
    // Guards the test itself: the translation and the transform have moved the head's start off
    // the origin, so the path and its copy must differ here, or taking the copied form would prove
    // nothing.
    EXPECT_NE(segmentRecords(*copy), segmentRecords(*p));
    ASSERT_TRUE(p->takeCopiedForm());
    EXPECT_EQ(segmentRecords(*copy), segmentRecords(*p));
    EXPECT_FALSE(p->lengthIsValid());
    EXPECT_TRUE(p->brushPoints().empty());
    // segmentRecords leaves the length fields out, so the distances set by measuring need their
    // own check.
    for (const KLBezierSegment *s = p->fhead(); s; s = s->next)
        EXPECT_EQ(s->distanceEnd, 0);
    EXPECT_EQ(p->nspath(), drawn);
    EXPECT_EQ(p->bounds(), bounds);
}

// The bounds are measured once and kept with the platform path: every change that drops or extends
// that path measures again, and a copy carries them.
TEST(KLBezierPathModel, KeptBoundsFollowEveryChangeOfThePath) {
    auto p = rectPath(0, 0, 10, 10);
    // Asking for the bounds between changes matters: it makes the path keep a value, which a
    // change that forgot to drop it would then hand back. For example, (5, 0, 20, 10) scaled by 2
    // in x must read (10, 0, 40, 10).
    EXPECT_EQ(p->bounds(), QRectF(0, 0, 10, 10));
    p->lineToPoint({20, 5});
    EXPECT_EQ(p->bounds(), QRectF(0, 0, 20, 10)) << "appended";
    p->translatePointsByPoint({5, 0});
    EXPECT_EQ(p->bounds(), QRectF(5, 0, 20, 10)) << "moved";
    p->transformUsingAffineTransform(QTransform::fromScale(2, 1));
    EXPECT_EQ(p->bounds(), QRectF(10, 0, 40, 10)) << "transformed";
    KLBezierSegment s = p->segmentAtIndex(1);
    s.endPoint = QPointF(100, 0);
    p->setSegment(s, 1);
    EXPECT_EQ(p->bounds().right(), 100) << "a segment replaced";
    const KLBezierPathRef copy = p->copy();
    EXPECT_EQ(copy->bounds(), p->bounds());
    copy->translatePointsByPoint({1, 1});
    EXPECT_EQ(copy->bounds(), p->bounds().translated(1, 1)) << "the copy's change is its own";
    EXPECT_EQ(p->bounds().right(), 100);
    p->removeAllPoints();
    EXPECT_TRUE(p->bounds().isNull() || p->bounds().isEmpty()) << "emptied";
}

namespace {

// A wavy closed run of `count` curves.
KLBezierPathRef longCurvePath(int count, double shift) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({shift, 0});
    // Gives count + 2 segments with the move and the close. A count of 0 leaves out the curves,
    // which the reuse test relies on for its smallest target. Different shifts give different
    // coordinates, so leftovers of an earlier path can be told apart.
    for (int i = 1; i <= count; ++i)
        p->curveToPoint({shift + i, std::sin(i * 0.1)}, {shift + i - 0.7, 1}, {shift + i - 0.3, -1});
    p->closePath();
    return p;
}

// The links run both ways and the indexes count up.
void expectWellLinked(const KLBezierPath &path) {
    uint64_t index = 0;
    const KLBezierSegment *previous = nullptr;
    // The step runs left to right: previous must take s before s moves on. For an empty path
    // previous stays null, so the last segment must be null and the count 0.
    for (const KLBezierSegment *s = path.fhead(); s; previous = s, s = s->next, ++index) {
        EXPECT_EQ(s->previous, previous);
        EXPECT_EQ(s->index, index);
    }
    EXPECT_EQ(index, path.elementCount());
    EXPECT_EQ(path.flastSegment(), previous);
}

} // namespace

// Paths keep their segment records in blocks and reuse removed ones: copies into paths of every size
// around the block size, edits that remove and add segments, and paths emptied and rebuilt give the
// records a fresh path gives.
TEST(KLBezierPathModel, ReusedSegmentRecordsGiveWhatFreshRecordsGive) {
    for (const int count : {3, 255, 256, 257, 511, 512, 513, 1500}) {
        SCOPED_TRACE(count);
        const KLBezierPathRef source = longCurvePath(count, 0);
        auto fresh = KLBezierPath::bezierPath();
        fresh->appendKLPath(*source);
        for (const int held : {0, 1, count / 2, count + 2, 2 * count + 700}) {
            SCOPED_TRACE(held);
            const KLBezierPathRef target = longCurvePath(held, 5);
            target->lengthWithFidelity(0.5);
            target->assignCopyOf(*source);
            EXPECT_EQ(segmentRecords(*target), segmentRecords(*fresh));
            expectWellLinked(*target);
            // Twice more over its own records, once from a shorter path.
            target->assignCopyOf(*longCurvePath(count / 3, 9));
            target->assignCopyOf(*source);
            EXPECT_EQ(segmentRecords(*target), segmentRecords(*fresh));
            expectWellLinked(*target);
        }

        // Removed segments come back as new ones, with no trace of what they held.
        const KLBezierPathRef edited = source->copy();
        // Measuring before the removals leaves distances in the records that are about to be given
        // up, so a reused record that was not reset would show them in the loop below.
        edited->lengthWithFidelity(0.5);
        // Removing index 1 again and again takes the curves from the front, as each removal shifts
        // the next one down, and keeps the move at the head.
        for (int i = 0; i < count / 2; ++i)
            edited->removeSegmentAtIndex(1);
        edited->removeLastSegment();
        for (int i = 0; i < count; ++i)
            edited->lineToPoint({-double(i), 3});
        edited->duplicateAnchorAtIndex(1);
        expectWellLinked(*edited);
        // The last count segments are the lines just added, because the duplicated anchor sits
        // near the front. A fresh line has its first control point on its start and zero
        // distances.
        for (const KLBezierSegment *s = edited->fsegmentAtIndex(int64_t(edited->elementCount()) - count); s;
             s = s->next) {
            EXPECT_EQ(s->type, KLBezierLineTo);
            EXPECT_EQ(s->cp1, s->startPoint);
            EXPECT_EQ(s->distanceStart, 0);
            EXPECT_EQ(s->distanceEnd, 0);
            EXPECT_EQ(s->distanceStartIndex, 0u);
        }
        auto rebuilt = KLBezierPath::bezierPath();
        rebuilt->appendKLPath(*edited);
        EXPECT_EQ(segmentRecords(*edited->copy()), segmentRecords(*rebuilt));

        edited->removeAllPoints();
        EXPECT_EQ(edited->fhead(), nullptr);
        edited->appendKLPath(*source);
        EXPECT_EQ(segmentRecords(*edited), segmentRecords(*fresh));
        expectWellLinked(*edited);
    }
}

// Paths made on one thread, copied on others and freed on yet others (their blocks then wait in the
// freeing thread's cache) keep their segments: every thread's copies match the source.
TEST(KLBezierPathModel, PathsCopiedAndFreedOnOtherThreadsKeepTheirSegments) {
    const KLBezierPathRef source = longCurvePath(2000, 0);
    const std::vector<std::vector<double>> expected = segmentRecords(*source);
    std::vector<KLBezierPathRef> handed(4);
    for (KLBezierPathRef &path : handed)
        path = source->copy();
    std::vector<int> mismatches(handed.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < handed.size(); ++t)
        threads.emplace_back([&, t] {
            // The path made here is freed here; the handed one, made on the main thread, too.
            for (int round = 0; round < 5; ++round) {
                KLBezierPathRef copy = handed[t]->copy();
                if (segmentRecords(*copy) != expected) ++mismatches[t];
                // Replacing the slot lets go of the previous path on this thread: in round 0 that
                // is the one made on the main thread, afterwards the thread's own copy of the
                // round before.
                handed[t] = std::move(copy);
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    for (size_t t = 0; t < handed.size(); ++t) {
        EXPECT_EQ(mismatches[t], 0) << t;
        EXPECT_EQ(segmentRecords(*handed[t]), expected);
    }
    handed.clear(); // freed on the main thread, from blocks the other threads made
    EXPECT_EQ(segmentRecords(*source->copy()), expected);
}
