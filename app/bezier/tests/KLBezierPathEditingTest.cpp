/*
 * Checks the operations that change a path in place: removing, inserting and duplicating anchors,
 * cleaning up, rounding, smoothing and transforming. Each test builds a small path, applies an
 * edit and reads the segments back by index, where the move of the first run is element 0. The
 * edits have to leave the segment chain consistent, so the tests look at start points, handles and
 * the closing element as well as at the end points.
 */
#include "BezierTestSupport.h"
#include "bezier/KLBezierAnchor.h"

#include <gtest/gtest.h>

TEST(KLBezierPathEditing, RemovingTheOnlyAnchorOfAClosedCurveRunRemovesTheRun) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({0, 0});
    // The curve ends where the run starts, so the move and the curve share one anchor. Removing it
    // leaves nothing to draw, and the move and the close go too.
    p->curveToPoint({0, 0}, {10, 10}, {-10, 10});
    p->closePath();
    ASSERT_EQ(p->anchorCount(), 1u);
    p->removeAnchorAtIndex(0);
    EXPECT_EQ(p->elementCount(), 0u);
}

TEST(KLBezierPathEditing, RemovingTheFirstAnchorOfAClosedTriangle) {
    auto p = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    // The run had five elements: move, two lines, the line back to (0, 0) and the close. The move
    // passes to the next anchor, (10, 0), and the line back must follow it there, or the run would
    // no longer end at its start.
    p->removeAnchorAtIndex(0);
    ASSERT_EQ(p->elementCount(), 4u);
    EXPECT_EQ(p->fsegmentAtIndex(0)->type, KLBezierMoveTo);
    EXPECT_EQ(p->fsegmentAtIndex(0)->endPoint, QPointF(10, 0));
    ASSERT_EQ(p->anchorCount(), 2u);
    EXPECT_EQ(p->locationForAnchorAtIndex(1), QPointF(10, 10));
    EXPECT_EQ(p->fsegmentAtIndex(2)->endPoint, QPointF(10, 0)) << "the closing line";
    EXPECT_EQ(p->fsegmentAtIndex(3)->type, KLBezierClose);
}

TEST(KLBezierPathEditing, RemovingAMiddleAnchorKeepsTheOuterHandles) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({0, 0});
    p->curveToPoint({10, 0}, {1, 5}, {9, 5});
    p->curveToPoint({20, 0}, {11, -5}, {19, -5});
    // The two curves merge into one from (0, 0) to (20, 0). It keeps the first handle of the first
    // curve and the second handle of the second; the handles at the removed anchor disappear.
    p->removeAnchorAtIndex(1);
    ASSERT_EQ(p->elementCount(), 2u);
    const KLBezierSegment s = p->segmentAtIndex(1);
    EXPECT_EQ(s.cp1, QPointF(1, 5));
    EXPECT_EQ(s.cp2, QPointF(19, -5));
    EXPECT_EQ(s.startPoint, QPointF(0, 0));
    LogCapture log;
    // An index equal to the count is one past the end: it is logged and the path stays as it was.
    p->removeAnchorAtIndex(p->anchorCount());
    EXPECT_TRUE(log.contains("removeAnchorAtIndex: invalid anchor index 2 (count=2)"));
    EXPECT_EQ(p->elementCount(), 2u);
}

TEST(KLBezierPathEditing, InsertingAnchorsIntoLinesCurvesAndTheClose) {
    auto p = polygon({{0, 0}, {10, 0}, {10, 10}});
    // On a line the new anchor is placed on the segment itself, so (5, 0.2) lands at (5, 0).
    EXPECT_EQ(p->insertAnchorAtPoint({5, 0.2}, 1, 1), 1);
    EXPECT_EQ(p->anchorCount(), 3u);
    EXPECT_EQ(p->locationForAnchorAtIndex(1), QPointF(5, 0));
    // The close stands for the line (10, 10)–(0, 0); splitting it draws a line to the split point.
    auto q = polygon({{0, 0}, {10, 0}, {10, 10}});
    const uint64_t before = q->anchorCount();
    EXPECT_EQ(q->insertAnchorAtPoint({5, 5}, 3, 1), 3);
    EXPECT_EQ(q->anchorCount(), before + 1);
    EXPECT_EQ(q->fsegmentAtIndex(3)->type, KLBezierLineTo);
    EXPECT_EQ(q->fsegmentAtIndex(3)->endPoint, QPointF(5, 5));
    EXPECT_EQ(q->fsegmentAtIndex(4)->type, KLBezierClose);
    // The point (8, 2) lies inside the triangle, which shows that splitting the closing edge kept
    // the filled area.
    EXPECT_TRUE(q->containsPoint({8, 2}));
    // With no segment given and none near the point, the answer is -1.
    EXPECT_EQ(q->insertAnchorAtPoint({50, 50}, -1, 1), -1);
    auto c = KLBezierPath::bezierPath();
    c->moveToPoint({0, 0});
    c->curveToPoint({10, 0}, {0, 10}, {10, 10});
    // At t = 0.5 the curve is at x = (3 * 0 + 3 * 10 + 10) / 8 = 5 and y = (3 * 10 + 3 * 10) / 8 =
    // 7.5, so the split falls on the given point.
    EXPECT_EQ(c->insertAnchorAtPoint({5, 7.5}, 1, 0.5), 1);
    EXPECT_EQ(c->elementCount(), 3u);
    EXPECT_NEAR(c->fsegmentAtIndex(1)->endPoint.x(), 5, 1e-5);
}

TEST(KLBezierPathEditing, StraightSegmentCleanup) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({0, 0});
    p->curveToPoint({10, 0}, {3, 0}, {7, 0});
    p->curveToPoint({20, 10}, {13, 3}, {17, 7});
    // The handles of both curves lie on their chords, the second on y = x - 10. Only the
    // horizontal curve is expected to become a line; the slanted one stays a curve.
    p->cleanupStraightSegments();
    EXPECT_EQ(p->fsegmentAtIndex(1)->type, KLBezierLineTo);
    EXPECT_EQ(p->fsegmentAtIndex(1)->cp1, QPointF(0, 0));
    EXPECT_EQ(p->fsegmentAtIndex(2)->type, KLBezierCurveTo);
}

TEST(KLBezierPathEditing, ObviouslyClosedRunsGetAClose) {
    auto p = polygon({{0, 0}, {10, 0}, {0, 0}}, false);
    p->fixObviouslyClosedSegmentRuns();
    EXPECT_EQ(p->flastSegment()->type, KLBezierClose);
    // A gap of 1e-9 is already too large: the run counts as closed only when its end meets its
    // start more closely than that.
    auto q = polygon({{0, 0}, {10, 0}, {0, 1e-9}}, false);
    q->fixObviouslyClosedSegmentRuns();
    EXPECT_EQ(q->flastSegment()->type, KLBezierLineTo);
}

TEST(KLBezierPathEditing, HalfIntegerAlignment) {
    auto p = polygon({{2.0, 2.3}, {2.7, 2.0}}, false);
    // Coordinates go to the middle of their unit cell, not to the nearest integer: 2.0, 2.3 and
    // 2.7 all become 2.5.
    p->nearByIntHalfAllPoints();
    EXPECT_EQ(p->fsegmentAtIndex(0)->endPoint, QPointF(2.5, 2.5));
    EXPECT_EQ(p->fsegmentAtIndex(1)->endPoint, QPointF(2.5, 2.5));
    auto q = polygon({{2.5, 3.5}}, false);
    q->nearByIntAllPoints();
    EXPECT_EQ(q->fsegmentAtIndex(0)->endPoint, QPointF(2, 4)) << "ties to even";
}

TEST(KLBezierPathEditing, SmoothingWithBiasZeroKeepsHandlesOnTheEnds) {
    auto p = polygon({{0, 0}, {10, 0}, {20, 10}, {30, 0}}, false);
    // With bias 0 the handles have no length: the segments become curves by type but still draw
    // the same straight lines.
    p->smoothWithBias(0);
    for (uint64_t i = 1; i < p->elementCount(); ++i) {
        const KLBezierSegment s = p->segmentAtIndex(i);
        EXPECT_EQ(s.type, KLBezierCurveTo);
        EXPECT_EQ(s.cp1, s.startPoint) << i;
        EXPECT_EQ(s.cp2, s.endPoint) << i;
    }
    auto q = polygon({{0, 0}, {10, 0}, {20, 10}, {30, 0}}, false);
    q->smoothWithBias(1.0 / 3.0);
    // The interior anchor (10, 0) gets handles along the direction from (0, 0) to (20, 10).
    const KLBezierSegment a = q->segmentAtIndex(1), b = q->segmentAtIndex(2);
    const QPointF in = a.cp2 - a.endPoint, out = b.cp1 - b.startPoint;
    // A cross product of zero means that the two handles at the anchor are parallel, so the curve
    // passes through it without a corner.
    EXPECT_NEAR(in.x() * out.y() - in.y() * out.x(), 0, 1e-9);
}

TEST(KLBezierPathEditing, RampCurveOfTwoElementsIsACopyAndLongerRampsPassThroughThePoints) {
    auto p = polygon({{0, 0}, {255, 255}}, false);
    // A ramp of one line has no interior point to smooth.
    EXPECT_TRUE(p->smoothOutForCurvesRamp(1.0 / 3.0)->isEqualToPath(*p));
    auto r = polygon({{0, 0}, {64, 100}, {128, 128}, {255, 255}}, false);
    auto s = r->smoothOutForCurvesRamp(1.0 / 3.0);
    ASSERT_EQ(s->elementCount(), 4u);
    EXPECT_EQ(s->fsegmentAtIndex(1)->endPoint, QPointF(64, 100));
    EXPECT_EQ(s->fsegmentAtIndex(3)->endPoint, QPointF(255, 255));
    // Unlike smoothOutForCurvesRamp, which returns a new path, this changes the path itself. The
    // walk below starts after the head because the move has no handles to check; each first handle
    // must stay within the x range of its segment.
    r->smoothOutForRamp();
    for (const KLBezierSegment *g = r->fhead()->next; g; g = g->next) {
        EXPECT_GE(g->cp1.x(), g->startPoint.x());
        EXPECT_LE(g->cp1.x(), g->endPoint.x());
    }
}

TEST(KLBezierPathEditing, TransformsAndRuns) {
    auto p = polygon({{0, 10}, {10, 10}});
    p->moveToPoint({20, 20});
    p->lineToPoint({30, 20});
    // Here y becomes the rectangle's height minus y, so 10 turns into 100 - 10 = 90. The
    // rectangle's origin of 5 does not enter.
    p->flipInBounds(QRectF(5, 5, 100, 100));
    EXPECT_EQ(p->fsegmentAtIndex(0)->endPoint, QPointF(0, 90));
    // The angle is in degrees and turns +x towards +y: (10, 90) is 10 to the right of the centre
    // and ends 10 above it in y, at (0, 100).
    p->rotateAroundPoint({0, 90}, 90);
    EXPECT_NEAR(p->fsegmentAtIndex(1)->endPoint.x(), 0, 1e-9);
    EXPECT_NEAR(p->fsegmentAtIndex(1)->endPoint.y(), 100, 1e-9);
    const auto runs = p->contiguousPaths();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0]->elementCount(), 3u);
    EXPECT_EQ(p->countOfMoveToSegments(), 2u);
    auto q = polygon({{-5, 50}, {500, -3}}, false);
    // Each coordinate is clamped to the rectangle on its own: -5 becomes 0, 500 becomes 255 and -3
    // becomes 0, while 50 stays.
    q->iRenameThisPleaseButFixTheXYUpTo(QRectF(0, 0, 255, 255));
    EXPECT_EQ(q->fsegmentAtIndex(0)->endPoint, QPointF(0, 50));
    EXPECT_EQ(q->fsegmentAtIndex(1)->endPoint, QPointF(255, 0));
}

TEST(KLBezierPathEditing, DuplicateUnlinkAndCleanup) {
    auto p = polygon({{0, 0}, {10, 0}, {10, 10}}, false);
    p->duplicateAnchorAtIndex(1);
    EXPECT_EQ(p->anchorCount(), 4u);
    EXPECT_EQ(p->locationForAnchorAtIndex(2), QPointF(10, 0));
    p->deleteAndUnlinkSegmentAtIndex(3);
    EXPECT_EQ(p->fsegmentAtIndex(3), nullptr) << "the trailing move is trimmed";
    auto q = KLBezierPath::bezierPath();
    q->moveToPoint({0, 0});
    q->closePath();
    q->moveToPoint({1, 1});
    q->lineToPoint({2, 2});
    // The first run is a move and a close that draw nothing, so both go and the second run moves
    // up to index 0.
    q->cleanup();
    EXPECT_EQ(q->elementCount(), 2u);
    EXPECT_EQ(q->fsegmentAtIndex(0)->endPoint, QPointF(1, 1));
}

// A transform maps every point of the path to exactly what the toolkit's transform maps it to, for
// every kind of map.
TEST(KLBezierPathEditing, ATransformMapsEveryPointAsTheToolkitDoes) {
    // The keystone has perspective terms, so its points are also divided by w: for (0.3, 0.7), w =
    // 0.3 * 0.001 + 0.7 * 0.002 + 1 = 1.0017. A shortcut that applies only the affine part would
    // fail there.
    const std::pair<const char *, QTransform> maps[] = {
        {"identity", QTransform()},
        {"translation", QTransform::fromTranslate(0.1, -7.3)},
        {"scale", QTransform(1.7, 0, 0, -0.3, 12.25, 3.1)},
        {"rotation", QTransform().translate(5, 5).rotate(33).translate(-5, -5)},
        {"shear", QTransform(1, 0.4, -0.2, 1.3, 0.5, 0.25)},
        {"keystone", QTransform(1, 0, 0.001, 0, 1, 0.002, 3, 4, 1)},
    };
    // Bit for bit (QPointF's own comparison allows a little).
    const auto same = [](QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); };
    for (const auto &[name, map] : maps) {
        auto p = KLBezierPath::bezierPath();
        p->moveToPoint({0.3, 0.7});
        p->curveToPoint({10.1, 3.3}, {1.9, 8.2}, {6.6, -4.4});
        p->lineToPoint({-3.5, 2.25});
        p->closePath();
        // Despite its name, this copy keeps the points from before the transform; the loop maps
        // them one by one to get the expected values.
        auto expected = p->copy();
        p->transformUsingAffineTransform(map);
        for (uint64_t i = 0; i < p->elementCount(); ++i) {
            const KLBezierSegment before = expected->segmentAtIndex(i), after = p->segmentAtIndex(i);
            EXPECT_TRUE(same(after.endPoint, map.map(before.endPoint))) << name << " segment " << i;
            EXPECT_TRUE(same(after.startPoint, map.map(before.startPoint))) << name << " segment " << i;
            if (before.type == KLBezierCurveTo) {
                EXPECT_TRUE(same(after.cp1, map.map(before.cp1))) << name << " segment " << i;
                EXPECT_TRUE(same(after.cp2, map.map(before.cp2))) << name << " segment " << i;
            }
        }
    }
}
