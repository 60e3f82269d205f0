/*
 * Checks path builders and rectangle transforms against coordinates worked out by hand. Paths are
 * examined in two ways: by reading their elements, where exact points matter, and by asking
 * whether a point lies inside, where only the shape matters. The transform test passes one matrix
 * through several calls, each of which replaces what the matrix held before.
 */
#include "foundation/KLControlPaths.h"
#include "foundation/KLNSAffineTransformAdditions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The largest distance of the on-curve points from the centre, and the smallest.
std::pair<double, double> radialRange(const cg::Path &path, QPointF centre) {
    // The extreme start values give way to the first point measured; a path without points would
    // return them unchanged.
    double lo = 1e300, hi = 0;
    for (const cg::PathElement &e : path.elements()) {
        if (e.type == cg::PathElementType::Close) continue;
        // A curve stores its two control points first and its end last, and the control points lie
        // off the circle, so only the third point is measured.
        const QPointF p = e.type == cg::PathElementType::CurveTo ? e.points[2] : e.points[0];
        const double d = std::hypot(p.x() - centre.x(), p.y() - centre.y());
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
}

} // namespace

TEST(KLControlPaths, ARadiusTooLargeForTheRectangleIsHalfTheShorterSide) {
    // The radius of 50 is cut to 40 / 2 = 20, which is why the path starts at height 20 on the
    // left side.
    const cg::Path p = bezierPathWithRoundRectInRect(QRectF(0, 0, 40, 100), 50);
    const QRectF b = p.bounds();
    EXPECT_NEAR(b.width(), 40, 1e-9);
    EXPECT_NEAR(b.height(), 100, 1e-9);
    // The short sides are half circles: the bottom arc passes through (20, 0) from (0, 20).
    EXPECT_NEAR(p.element(0).points[0].x(), 0, 1e-9);
    EXPECT_NEAR(p.element(0).points[0].y(), 20, 1e-9);
    EXPECT_TRUE(p.contains(QPointF(20, 1)));
    // The arc's centre is (20, 20), and (1, 1) is about 26.9 away from it, beyond the radius of
    // 20.
    EXPECT_FALSE(p.contains(QPointF(1, 1)));
}

// Bottom here means the side with the larger y, as the points at y = 59 show. A point 1 in from a
// rounded corner is 9 away from the arc's centre in both directions, about 12.7 in all, so it
// falls outside a radius of 10.
TEST(KLControlPaths, OneSidedRoundingKeepsTheOtherCornersSquare) {
    const QRectF r(0, 0, 100, 60);
    const struct {
        const char *name;
        cg::Path path;
        QPointF squareCorner, roundCorner;
    } cases[] = {
        {"bottom", bezierPathWithRoundBottomInRect(r, 10), {1, 1}, {1, 59}},
        {"top", bezierPathWithRoundTopInRect(r, 10), {1, 59}, {1, 1}},
        {"left", bezierPathWithRoundLeftRectInRect(r, 10), {99, 1}, {1, 1}},
        {"right", bezierPathWithRoundRightRectInRect(r, 10), {1, 1}, {99, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.path.contains(c.squareCorner));
        EXPECT_FALSE(c.path.contains(c.roundCorner));
    }
}

TEST(KLControlPaths, TheSquircleHasItsControlPointsFortyFiveFromTheSideMiddles) {
    const cg::Path p = bezierPathWithSquircledRect(QRectF(0, 0, 100, 100));
    ASSERT_EQ(p.elementCount(), 6);
    EXPECT_EQ(p.element(0).points[0], QPointF(50, 100));
    const cg::PathElement &first = p.element(1);
    // From the middle of the top side, (50, 100), the first control point is 45 to the right; the
    // second is 45 above the middle of the right side, (100, 50).
    EXPECT_EQ(first.points[0], QPointF(95, 100));
    EXPECT_EQ(first.points[1], QPointF(100, 95));
    EXPECT_EQ(first.points[2], QPointF(100, 50));
}

TEST(KLControlPaths, TheSuperellipseUsesTheExactTableAndLowersItsRadius) {
    // Each corner takes up about 1.5287 times the radius along a side, so two corners fit into 100
    // only if that length is at most 50. The requested radius of 50 is therefore lowered to about
    // 32.7.
    const double r = 50 / 1.52866483;
    EXPECT_NEAR(r, 32.7083, 1e-4);
    const cg::Path p = klbezierPathWithSuperellipseRoundedRect(QRectF(0, 0, 100, 100), 50);
    ASSERT_EQ(p.elementCount(), 22);
    EXPECT_DOUBLE_EQ(p.element(0).points[0].x(), 1.52866483 * r);
    // This factor differs from the one above in its seventh decimal, giving 50.000004 instead of
    // 50. The comparison is tight enough to tell them apart, so the table's constants must not be
    // merged.
    EXPECT_DOUBLE_EQ(p.element(1).points[0].x(), 100 - 1.52866471 * r);
    // Step 5: end (x1 − 0.07491176r, y0 + 0.63149399r), control points from the table.
    const cg::PathElement &five = p.element(4);
    EXPECT_EQ(five.type, cg::PathElementType::CurveTo);
    EXPECT_DOUBLE_EQ(five.points[2].x(), 100 - 0.07491176 * r);
    EXPECT_DOUBLE_EQ(five.points[2].y(), 0.63149399 * r);
    EXPECT_DOUBLE_EQ(five.points[0].x(), 100 - 0.37282392 * r);
    EXPECT_DOUBLE_EQ(five.points[1].y(), 0.37282401 * r);
    // Step 13 carries the slightly different value of its corner.
    EXPECT_DOUBLE_EQ(p.element(12).points[2].x(), 0.66993397 * r);
    EXPECT_EQ(p.element(21).type, cg::PathElementType::Close);
    // A small radius stays as given.
    const cg::Path q = bezierPathWithSuperellipseRoundedRect(QRectF(0, 0, 100, 100), 10);
    // Here the corner needs only about 15.3 of the 50 available.
    EXPECT_DOUBLE_EQ(q.element(0).points[0].x(), 1.52866483 * 10);
}

TEST(KLControlPaths, CirclesAroundAPoint) {
    const cg::Path c = bezierCircleAroundPoint(QPointF(10, 20), 5);
    // When the nearest and the farthest point are both 5 away, every on-curve point lies on the
    // circle.
    const auto [lo, hi] = radialRange(c, QPointF(10, 20));
    EXPECT_NEAR(lo, 5, 1e-9);
    EXPECT_NEAR(hi, 5, 1e-9);
    EXPECT_EQ(gvbezierCircleAroundPoint(QPointF(10, 20), 5), c);
}

TEST(KLControlPaths, ArcsStayOnTheirCircle) {
    cg::Path p;
    // The angles are in degrees and run counterclockwise with y upwards: 270 ends at (0, -10), as
    // checked below.
    KLAppendArcWithCenter(p, QPointF(0, 0), 10, 0, 270);
    ASSERT_GE(p.elementCount(), 4);
    for (const cg::PathElement &e : p.elements()) {
        if (e.type != cg::PathElementType::CurveTo) continue;
        EXPECT_NEAR(std::hypot(e.points[2].x(), e.points[2].y()), 10, 1e-9);
    }
    EXPECT_NEAR(p.currentPoint().x(), 0, 1e-9);
    EXPECT_NEAR(p.currentPoint().y(), -10, 1e-9);
}

TEST(KLRectMapping, TransformsMapOneRectangleOntoAnother) {
    QTransform t;
    // The scale is 60 / 30 = 2 across and 20 / 40 = 0.5 up, so the far corner (40, 60) lands on
    // (60, 20).
    mapFrom(t, QRectF(10, 20, 30, 40), QRectF(0, 0, 60, 20));
    EXPECT_EQ(t.map(QPointF(10, 20)), QPointF(0, 0));
    EXPECT_EQ(t.map(QPointF(40, 60)), QPointF(60, 20));
    scaleBoundsToHeightCenteredDistanceAbovePoint(t, QRectF(0, 0, 20, 10), 30, 5, QPointF(100, 50));
    // Height 10 scaled to 30 (factor 3): 60 wide, centred on x = 100, its bottom 5 above y = 50.
    EXPECT_EQ(t.mapRect(QRectF(0, 0, 20, 10)), QRectF(70, 55, 60, 30));
    scaleBoundsToHeightCenteredAboveOrigin(t, QRectF(0, 0, 20, 10), 30, 5);
    EXPECT_EQ(t.mapRect(QRectF(0, 0, 20, 10)), QRectF(-30, 5, 60, 30));
    // The flip keeps x and mirrors y within the height of 80: 10 becomes 80 - 10 = 70.
    flipVert(t, QRectF(0, 0, 50, 80));
    EXPECT_EQ(t.map(QPointF(3, 10)), QPointF(3, 70));
}
