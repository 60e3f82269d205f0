/*
 * Checks the plane geometry helpers for angles, rotation, snapping, circles, segment crossings and
 * transforms against values worked out by hand. The tests share no state and call free functions
 * directly. Many helpers come in a GV and a KL form that differ in angle range, precision or
 * threshold, and the tests fix those differences so that one form is not swapped for the other.
 * Where the expected result is exact the comparison is too, and elsewhere a small tolerance is
 * given.
 */
#include "foundation/GVRotation.h"
#include "foundation/KLNSAffineTransformAdditions.h"

#include "GeometryExpect.h"

#include <cmath>

TEST(GVRotation, AnglesBetweenPoints) {
    struct Case {
        QPointF to;
        double gv, kl;
    };
    // The GV angle runs from 0 up to 360 and the KL angle from -180 to 180, so they part below the
    // axis: (0, -1) is 270 in one and -90 in the other. Two equal points have no direction and
    // give 0.
    const Case cases[] = {
        {{0, 0}, 0, 0},      {{1, 0}, 0, 0},        {{0, 1}, 90, 90},
        {{-1, 0}, 180, 180}, {{0, -1}, 270, -90},   {{1, 1}, 45, 45},
        {{-1, 1}, 135, 135}, {{-1, -1}, 225, -135}, {{1, -1}, 315, -45},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(GVAngleBetweenPoints(QPointF(0, 0), c.to), c.gv, 1e-12) << c.to.x() << "," << c.to.y();
        EXPECT_NEAR(KLGetAngleBetweenPoints(QPointF(0, 0), c.to), c.kl, 1e-12) << c.to.x() << "," << c.to.y();
    }
    EXPECT_NEAR(GVRadianToDegrees(GVDegreesToRadian(33)), 33, 1e-12);
}

TEST(GVRotation, ClampAngle) {
    EXPECT_EQ(KLClampAngle(720), 0);
    // The sign survives clamping: -370 becomes -10 here, while the positive form below turns it
    // into 350.
    EXPECT_EQ(KLClampAngle(-370), -10);
    EXPECT_EQ(KLClampAngle(370), 10);
    EXPECT_EQ(KLClampAngle(-90), -90);
    // An angle within a hair of a full turn falls to exactly 0, from either side, so rounding
    // noise does not leave nearly 360 behind.
    EXPECT_EQ(KLClampAngle(359.99999999), 0);
    EXPECT_EQ(KLClampAngle(-359.99999999), 0);
    EXPECT_EQ(KLClampToPositiveAngle(-10), 350);
    EXPECT_EQ(KLClampToPositiveAngle(-370), 350);
    EXPECT_EQ(KLClampToPositiveAngle(45), 45);
}

TEST(GVRotation, RotationThresholds) {
    // The offset from the centre is (1, 0). A turn by 90 makes it (0, 1), giving (1, 2), and a
    // turn by -90 makes it (0, -1), giving (1, 0).
    EXPECT_TRUE(
        PointIs(GVRotatePointAroundCenterPointWithAngle(QPointF(2, 1), QPointF(1, 1), 90), 1, 2, 1e-12));
    EXPECT_TRUE(
        PointIs(KLRotatePointAroundCenterPointWithAngle(QPointF(2, 1), QPointF(1, 1), -90), 1, 0, 1e-12));
    // Below each function's threshold the point comes back untouched; between the two only the
    // second generation rotates.
    const QPointF p(100, 0), c(0, 0);
    // Had the point been turned by a millionth of a degree, y would be about 1.7e-6 at radius 100,
    // far enough from 0 for these checks to see.
    EXPECT_EQ(GVRotatePointAroundCenterPointWithAngle(p, c, 1e-6), p);
    EXPECT_NE(KLRotatePointAroundCenterPointWithAngle(p, c, 1e-6).y(), 0);
    EXPECT_EQ(KLRotatePointAroundCenterPointWithAngle(p, c, 1e-7).y(), 0);
}

TEST(GVRotation, SnapLineTo45Degrees) {
    struct Case {
        QPointF end;
        double x, y;
    };
    // The end (10, 3) lies nearer the horizontal and loses its y. The end (10, 8) lies nearer the
    // diagonal, and both coordinates take the shorter length, 8. Signs are kept, so (8, -10)
    // becomes (8, -8).
    const Case cases[] = {
        {{10, 3}, 10, 0},    {{10, 8}, 8, 8},   {{3, 10}, 0, 10}, {{8, 10}, 8, 8},  {{-10, 8}, -8, 8},
        {{-10, -8}, -8, -8}, {{8, -10}, 8, -8}, {{0, -4}, 0, -4}, {{-5, 1}, -5, 0}, {{5, 5}, 5, 5},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(PointIs(GVSnapLine(QPointF(0, 0), c.end), c.x, c.y)) << c.end.x() << "," << c.end.y();
}

TEST(GVRotation, RotatedBounds) {
    const QRectF r(0, 0, 2, 2);
    // With no rotation the rectangle comes back exactly, even though the centre lies outside it.
    EXPECT_TRUE(RectIs(GVBoundsForRotatedRectAroundPointWithAngle(r, QPointF(7, 7), 0), 0, 0, 2, 2));
    // The square turns about its own middle, so its corners end up half a diagonal, the root of 2,
    // away from (1, 1) along each axis.
    const QRectF b = GVBoundsForRotatedRectAroundPointWithAngle(r, QPointF(1, 1), 45);
    const double s = std::sqrt(2.0);
    EXPECT_NEAR(b.x(), 1 - s, 1e-12);
    EXPECT_NEAR(b.y(), 1 - s, 1e-12);
    EXPECT_NEAR(b.width(), 2 * s, 1e-12);
    EXPECT_NEAR(b.height(), 2 * s, 1e-12);
}

TEST(GVRotation, DistancesAndCircles) {
    // This distance carries single precision: the expected value is the float root widened to
    // double, which differs from the double root that the next function returns.
    EXPECT_EQ(GVDistanceBetweenPoints(QPointF(0, 0), QPointF(1, 1)), static_cast<double>(std::sqrt(2.0f)));
    EXPECT_EQ(GVDistance2D(QPointF(0, 0), QPointF(1, 1)), std::sqrt(2.0));
    EXPECT_EQ(KLDistanceBetweenPoints(QPointF(1, 1), QPointF(4, 5)), 5);
    // The radius is half the diagonal of the rectangle: the root of 36 + 64 is 10, and half of it
    // is 5.
    EXPECT_EQ(GVRadiusOfRect(QRectF(0, 0, 6, 8)), 5);
    EXPECT_FALSE(GVPointIsInCircle(QPointF(3, 4), QPointF(0, 0), 5)); // on the circle
    EXPECT_TRUE(GVPointIsInCircle(QPointF(3, 3.9), QPointF(0, 0), 5));

    // A point outside moves to the rim along its line from the centre, and one inside stays
    // exactly where it is.
    EXPECT_TRUE(PointIs(GVFitPointInCircle(QPointF(10, 0), QPointF(0, 0), 5), 5, 0, 1e-9));
    EXPECT_TRUE(PointIs(GVFitPointInCircle(QPointF(1, -10), QPointF(1, 0), 5), 1, -5, 1e-9));
    EXPECT_TRUE(PointIs(GVFitPointInCircle(QPointF(1, 1), QPointF(0, 0), 5), 1, 1));

    bool pushed = false;
    EXPECT_TRUE(
        PointIs(KLPushPointFromCircleWithRadius(&pushed, QPointF(0, 1), QPointF(0, 0), 5), 0, 5, 1e-9));
    EXPECT_TRUE(pushed);
    // The flag is cleared because the true left by the call above would fail the check for a point
    // that needs no push.
    pushed = false;
    EXPECT_TRUE(PointIs(KLPushPointFromCircleWithRadius(&pushed, QPointF(0, 9), QPointF(0, 0), 5), 0, 9));
    EXPECT_FALSE(pushed);
    // The flag is optional, and the point is pushed the same way without it.
    EXPECT_TRUE(
        PointIs(KLPushPointFromCircleWithRadius(nullptr, QPointF(-1, 0), QPointF(0, 0), 2), -2, 0, 1e-9));
}

TEST(GVRotation, SegmentCrossing) {
    QPointF at;
    EXPECT_TRUE(KLLinesIntersectAtPoint(QLineF(0, 0, 10, 10), QLineF(0, 10, 10, 0), &at));
    EXPECT_TRUE(PointIs(at, 5, 5));
    EXPECT_FALSE(KLLinesIntersectAtPoint(QLineF(0, 0, 10, 0), QLineF(0, 1, 10, 1), &at)); // parallel
    EXPECT_FALSE(KLLinesIntersectAtPoint(QLineF(0, 0, 4, 4), QLineF(0, 10, 10, 0), &at)); // falls short
    // A crossing at the first segment's start counts only with a positive determinant.
    EXPECT_TRUE(KLLinesIntersectAtPoint(QLineF(0, 0, 10, 0), QLineF(0, -5, 0, 5), nullptr));
    // The segments are those of the line above with the second one reversed, which turns the
    // determinant from 100 to -100.
    EXPECT_FALSE(KLLinesIntersectAtPoint(QLineF(0, 0, 10, 0), QLineF(0, 5, 0, -5), nullptr));
    // The crossing point truncates toward zero along the second segment.
    EXPECT_TRUE(KLLinesIntersectAtPoint(QLineF(0, 0, 3, 3), QLineF(0.5, 3, 3.5, 0), &at));
    // The lines really meet at (1.75, 1.75), which is (1.25, -1.25) from the second segment's
    // start. Cut to whole numbers that offset is (1, -1), and added to (0.5, 3) it gives (1.5, 2).
    EXPECT_TRUE(PointIs(at, 1.5, 2));
}

TEST(GVRotation, SegmentCrossingOnLargeCanvases) {
    // Products of coordinate differences beyond 46341 overflow 32 bits.
    QPointF at;
    EXPECT_TRUE(KLLinesIntersectAtPoint(QLineF(0, 0, 200000, 200000), QLineF(0, 200000, 200000, 0), &at));
    EXPECT_TRUE(PointIs(at, 100000, 100000));
    // The second segment ends at (90000, 110000), short of the meeting point at (100000, 100000).
    // An overflowing product could report a crossing here.
    EXPECT_FALSE(
        KLLinesIntersectAtPoint(QLineF(0, 0, 200000, 200000), QLineF(0, 200000, 90000, 110000), &at));
    // The differences are 4e9, already above the signed 32-bit limit of 2147483647, and the
    // crossing must still land exactly on the origin.
    EXPECT_TRUE(KLLinesIntersectAtPoint(QLineF(-2e9, 0, 2e9, 0), QLineF(0, -2e9, 0, 2e9), &at));
    EXPECT_TRUE(PointIs(at, 0, 0));
    // Beyond the 32-bit range the differences are clamped rather than overflowing.
    EXPECT_NO_FATAL_FAILURE(
        KLLinesIntersectAtPoint(QLineF(-1e300, 0, 1e300, 0), QLineF(0, -1e20, 0, 1e20), &at));
}

TEST(GVRotation, LineThroughRectangle) {
    const QRectF r(0, 0, 10, 10);
    EXPECT_TRUE(KLLineIntersectsRect(QLineF(-5, 5, 15, 5), r));
    // The segment starts inside and leaves through one edge. Crossing an edge is what counts,
    // which is why the wholly inside segment below gives false.
    EXPECT_TRUE(KLLineIntersectsRect(QLineF(5, 5, 5, 50), r));
    EXPECT_FALSE(KLLineIntersectsRect(QLineF(2, 2, 8, 8), r)); // wholly inside
    EXPECT_FALSE(KLLineIntersectsRect(QLineF(20, 0, 20, 10), r));
}

TEST(KLNSAffineTransformAdditions, RectStrokeTranslateRotate) {
    QTransform flip;
    flip.scale(-1, 2);
    // Mirroring turns the x range 1 to 3 into -3 to -1. The result starts at the new smaller edge,
    // so the width stays positive.
    EXPECT_TRUE(RectIs(klTransformRect(flip, QRectF(1, 1, 2, 3)), -3, 2, 2, 6));
    QTransform shift = QTransform::fromTranslate(10, 0);
    EXPECT_TRUE(RectIs(klTransformRect(shift, QRectF(1, 1, 2, 3)), 11, 1, 2, 3));

    // The width grows by the root of 2 times 8, which is 4, and not by the mean of the scales, 5.
    // A mirrored axis gives the same width, so the sign of the scale does not matter.
    EXPECT_EQ(klTransformStroke(QTransform::fromScale(2, 8), 3), 12);
    EXPECT_EQ(klTransformStroke(QTransform::fromScale(-2, 8), 3), 12);

    QTransform t = QTransform::fromScale(2, 2);
    klTranslateByPoint(t, QPointF(1, 3));
    // The translation is applied before the scale already in the transform, so (1, 3) arrives
    // doubled.
    EXPECT_TRUE(PointIs(t.map(QPointF(0, 0)), 2, 6));

    EXPECT_EQ(klUniformRotateDegrees(QTransform()), 0);
    QTransform rotated;
    rotated.rotate(30);
    EXPECT_NEAR(klUniformRotateDegrees(rotated), 30, 1e-9);
    // The off-diagonal 1e-8 would be an angle of about 6e-7 degrees, and it is reported as exactly
    // 0.
    QTransform tiny(1, 1e-8, -1e-8, 1, 0, 0);
    EXPECT_EQ(klUniformRotateDegrees(tiny), 0);
}
