/*
 * Checks the free geometry functions on curves small enough to work out by hand, with no state
 * shared between the tests. The nearest-point and subdivision functions take bare arrays of four
 * points, while the root, intersection and box functions take segment records, which curve() fills
 * in. Where an answer is a parameter, some tests evaluate the curve there and check the point
 * instead.
 */
#include "bezier/KLBezierMath.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

KLBezierSegment curve(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
    KLBezierSegment s;
    s.type = KLBezierCurveTo;
    s.startPoint = p0;
    s.cp1 = p1;
    s.cp2 = p2;
    s.endPoint = p3;
    return s;
}

} // namespace

TEST(KLBezierMath, NearestPointOnCurveAtTheEnds) {
    const QPointF c[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    double t = -1;
    EXPECT_EQ(GVNearestPointOnCurve(c, &t, {12, -5}), QPointF(10, 0));
    EXPECT_EQ(t, 1);
    EXPECT_EQ(GVNearestPointOnCurve(c, &t, {0, 0}), QPointF(0, 0));
    EXPECT_EQ(t, 0);
    // An interior point: the top of the symmetric arch.
    const QPointF top = GVNearestPointOnCurve(c, &t, {5, 20});
    // At t = 0.5 the height is (3 · 10 + 3 · 10) / 8 = 7.5; the arch never reaches its control
    // points at 10.
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_NEAR(top.y(), 7.5, 1e-6);
}

TEST(KLBezierMath, NearestPointOnLines) {
    // Both ends coincide, so there is no direction to project on: the answers are that single
    // point and parameter 0.
    EXPECT_EQ(GVNearestPointOnLine({3, 4}, {1, 1}, {1, 1}), QPointF(1, 1));
    EXPECT_EQ(GVRelPoint({3, 4}, {1, 1}, {1, 1}), 0.0f);
    EXPECT_EQ(GVNearestPointOnLine({5, 3}, {0, 0}, {10, 0}), QPointF(5, 0));
    // The foot of the perpendicular, x = -5, lies before the start, so the answer is clamped to
    // the end point.
    EXPECT_EQ(GVNearestPointOnLine({-5, 3}, {0, 0}, {10, 0}), QPointF(0, 0));
    EXPECT_FLOAT_EQ(GVRelPoint({5, 0}, {0, 0}, {10, 0}), 0.5f);
}

TEST(KLBezierMath, ClosestParameterSampleCount) {
    // These values fit 8 / argument + 1 with a floor of 65: 0.01 gives 801, and 0.125 lands
    // exactly on 65.
    EXPECT_EQ(KLBClosestTOnCubicSampleCount(1), 65);
    EXPECT_EQ(KLBClosestTOnCubicSampleCount(0.125), 65);
    EXPECT_EQ(KLBClosestTOnCubicSampleCount(0.01), 801);
    const double t = KLBClosestTOnCubic({0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 20}, 1);
    EXPECT_NEAR(t, 0.5, 1e-6);
}

TEST(KLBezierMath, CrossingsOfAHorizontalLine) {
    EXPECT_TRUE(KLFindCubicRootsForBezierSegment(0, curve({0, 0}, {3, 0}, {7, 0}, {10, 0})).empty());
    // Here y - 5 is 5(2t - 1)^3, a triple root at t = 0.5, so the number of roots reported is left
    // open.
    const KLBezierSegment s = curve({0, 0}, {3, 10}, {6, 0}, {10, 10});
    const auto roots = KLFindCubicRootsForBezierSegment(5, s);
    ASSERT_FALSE(roots.empty());
    for (double t : roots)
        EXPECT_NEAR(KLPointForTInBezierSegment(s, t).y(), 5, 1e-3);
    KLBezierSegment line;
    line.type = KLBezierLineTo;
    line.startPoint = {0, 0};
    line.endPoint = {10, 10};
    const auto hits = KLFindLineAndCurveIntersections(line, curve({0, 10}, {3, 10}, {6, 0}, {10, 0}));
    ASSERT_FALSE(hits.empty());
    // The hit is a parameter on the second argument, the curve; on the line y = x both coordinates
    // agree.
    const QPointF p = KLPointForTInBezierSegment(curve({0, 10}, {3, 10}, {6, 0}, {10, 0}), hits[0]);
    EXPECT_NEAR(p.x(), p.y(), 1e-2);
}

TEST(KLBezierMath, SegmentCrossingOnlyTheLeftEdgeIsFound) {
    // Enters the rectangle (10, 0, 20, 20) through its left edge only and ends inside.
    EXPECT_TRUE(
        KLBezierSegmentIntersectsRectP(curve({0, 10}, {4, 12}, {8, 8}, {15, 10}), QRectF(10, 0, 20, 20)));
    EXPECT_FALSE(
        KLBezierSegmentIntersectsRectP(curve({0, 30}, {4, 32}, {8, 28}, {15, 30}), QRectF(10, 0, 20, 20)));
}

TEST(KLBezierMath, QuickBoxesAndRecordTransforms) {
    KLBezierSegment move;
    move.type = KLBezierMoveTo;
    EXPECT_TRUE(std::isinf(KLConvexHullForBezierSegment(move).x()));
    // The box spans the control points, not the curve itself: x from -1 to 3 and y from 0 to 7.
    EXPECT_EQ(KLConvexHullForBezierSegment(curve({0, 0}, {-1, 5}, {3, 7}, {2, 2})), QRectF(-1, 0, 4, 7));
    KLBezierSegment s = curve({1, 0}, {0, 1}, {1, 1}, {2, 0});
    KLRotateBezierSegment(&s, 90);
    EXPECT_NEAR(s.startPoint.x(), 0, 1e-12);
    EXPECT_NEAR(s.startPoint.y(), 1, 1e-12);
    KLTranslateBezierSegment(&s, 1, 1);
    EXPECT_NEAR(s.startPoint.x(), 1, 1e-12);
    EXPECT_DOUBLE_EQ(KLAngleForPoints({0, 0}, {0, 1}), 90);
}

TEST(KLBezierMath, SubdivisionKeepsTheCurve) {
    const QPointF c[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    QPointF a[4], b[4];
    GVSubdivideBezierAtT(c, a, b, 0.25f);
    EXPECT_EQ(a[3], b[0]);
    const QPointF mid = KLCubicPoint(c[0], c[1], c[2], c[3], 0.25);
    EXPECT_NEAR(a[3].x(), mid.x(), 1e-12);
    // The second part covers 0.25 to 1, so its middle is 0.25 + 0.5 · 0.75 = 0.625 on the whole
    // curve.
    EXPECT_NEAR(KLCubicPoint(b[0], b[1], b[2], b[3], 0.5).x(),
                KLCubicPoint(c[0], c[1], c[2], c[3], 0.625).x(), 1e-9);
}

TEST(KLBezierMath, OvalStartsOnTheLeftAndRisesFirst) {
    const cg::Path oval = KLBNSBezierOvalWithBounds(QRectF(0, 0, 100, 50));
    ASSERT_EQ(oval.elementCount(), 6);
    EXPECT_EQ(oval.element(0).points[0], QPointF(0, 25));
    EXPECT_EQ(oval.element(1).points[2], QPointF(50, 50));
    EXPECT_EQ(oval.element(5).type, cg::PathElementType::Close);
}
