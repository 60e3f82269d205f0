/*
 * Checks the arithmetic of two families of rectangle helpers that share QRectF but disagree on
 * what an empty rectangle means. The KLCG functions keep a null rectangle apart from a zero-sized
 * one and read a negative size as the same area measured from the opposite corner. The KLNS
 * functions take a zero or negative size as nothing, and their union, intersection and integral
 * results are then all zero. RectIs takes the expected x, y, width and height in that order.
 */
#include "foundation/KLGeometry.h"

#include "GeometryExpect.h"

#include <cmath>

TEST(KLGeometry, NullAndInfiniteRectangles) {
    EXPECT_TRUE(KLCGRectIsNull(KLCGRectNull()));
    EXPECT_TRUE(KLCGRectIsEmpty(KLCGRectNull()));
    EXPECT_FALSE(KLCGRectIsNull(QRectF(0, 0, 0, 0)));
    EXPECT_TRUE(KLCGRectIsEmpty(QRectF(3, 4, 0, 5)));
    // A negative width is not empty in this family: starting at x = 3, a width of -1 covers 2 to
    // 3. KLNSIsEmptyRect gives the opposite answer for such a size.
    EXPECT_FALSE(KLCGRectIsEmpty(QRectF(3, 4, -1, 5)));
    EXPECT_TRUE(KLCGRectIsInfinite(KLCGRectInfinite()));
    EXPECT_FALSE(KLCGRectIsEmpty(KLCGRectInfinite()));
    EXPECT_TRUE(KLCGRectContainsPoint(KLCGRectInfinite(), QPointF(-1e300, 1e300)));
    EXPECT_TRUE(KLCGRectContainsRect(KLCGRectInfinite(), QRectF(-1e6, 5, 1e7, 3)));
}

TEST(KLGeometry, StandardizeFlipsNegativeSizes) {
    EXPECT_TRUE(RectIs(KLCGRectStandardize(QRectF(10, 10, -4, -6)), 6, 4, 4, 6));
    EXPECT_EQ(KLCGRectGetMinX(QRectF(10, 0, -4, 1)), 6);
    EXPECT_EQ(KLCGRectGetMaxX(QRectF(10, 0, -4, 1)), 10);
    EXPECT_TRUE(KLCGRectIsNull(KLCGRectStandardize(KLCGRectNull())));
    EXPECT_TRUE(KLCGRectEqualToRect(QRectF(10, 10, -4, -6), QRectF(6, 4, 4, 6)));
}

TEST(KLGeometry, GraphicsUnionIgnoresOnlyNull) {
    const QRectF r(10, 10, 5, 5);
    EXPECT_TRUE(RectIs(KLCGRectUnion(KLCGRectNull(), r), 10, 10, 5, 5));
    EXPECT_TRUE(RectIs(KLCGRectUnion(r, KLCGRectNull()), 10, 10, 5, 5));
    // A zero-sized rectangle still has a position, so its corner at 0, 0 stretches the union to 0
    // through 15. Only null is skipped.
    EXPECT_TRUE(RectIs(KLCGRectUnion(QRectF(0, 0, 0, 0), r), 0, 0, 15, 15));
    EXPECT_TRUE(RectIs(KLCGRectUnion(QRectF(20, 20, -5, -5), r), 10, 10, 10, 10));
    EXPECT_TRUE(KLCGRectIsInfinite(KLCGRectUnion(r, KLCGRectInfinite())));
}

TEST(KLGeometry, GraphicsIntersection) {
    const QRectF a(0, 0, 10, 10);
    EXPECT_TRUE(RectIs(KLCGRectIntersection(a, QRectF(5, 5, 10, 10)), 5, 5, 5, 5));
    EXPECT_TRUE(KLCGRectIsNull(KLCGRectIntersection(a, QRectF(20, 0, 5, 5))));
    EXPECT_FALSE(KLCGRectIntersectsRect(a, QRectF(20, 0, 5, 5)));
    // Touching rectangles share a zero-width strip, which is not null.
    const QRectF touch = KLCGRectIntersection(a, QRectF(10, 2, 5, 5));
    EXPECT_TRUE(RectIs(touch, 10, 2, 0, 5));
    EXPECT_TRUE(KLCGRectIsEmpty(touch));
    EXPECT_TRUE(KLCGRectIsNull(KLCGRectIntersection(KLCGRectNull(), a)));
    EXPECT_TRUE(RectIs(KLCGRectIntersection(KLCGRectInfinite(), QRectF(4, 4, -2, 2)), 2, 4, 2, 2));
}

TEST(KLGeometry, GraphicsIntegralInsetOffset) {
    // Edges move outward rather than to the nearest integer: x runs from 0.2 to 1.8 and becomes 0
    // to 2, y runs from 0.7 to 0.9 and becomes 0 to 1.
    EXPECT_TRUE(RectIs(KLCGRectIntegral(QRectF(0.2, 0.7, 1.6, 0.2)), 0, 0, 2, 1));
    EXPECT_TRUE(RectIs(KLCGRectIntegral(QRectF(2.5, 2.5, -1, -1)), 1, 1, 2, 2));
    EXPECT_TRUE(KLCGRectIsNull(KLCGRectIntegral(KLCGRectNull())));
    EXPECT_TRUE(KLCGRectIsInfinite(KLCGRectIntegral(KLCGRectInfinite())));
    EXPECT_TRUE(RectIs(KLCGRectInset(QRectF(0, 0, 10, 10), 2, 3), 2, 3, 6, 4));
    EXPECT_TRUE(RectIs(KLCGRectInset(QRectF(0, 0, 10, 10), -1, -1), -1, -1, 12, 12));
    EXPECT_TRUE(RectIs(KLCGRectInset(QRectF(0, 0, 10, 10), 5, 5), 5, 5, 0, 0));
    // An inset of 5 on each side still leaves a zero-sized rectangle, but 6 would leave a width of
    // 10 - 12 = -2, which turns into null instead of a flipped rectangle.
    EXPECT_TRUE(KLCGRectIsNull(KLCGRectInset(QRectF(0, 0, 10, 10), 6, 0)));
    EXPECT_TRUE(RectIs(KLCGRectOffset(QRectF(5, 5, -2, 2), 1, 1), 4, 6, 2, 2));
}

TEST(KLGeometry, GraphicsContainment) {
    const QRectF r(0, 0, 10, 10);
    EXPECT_TRUE(KLCGRectContainsPoint(r, QPointF(0, 0)));
    // The minimum edges belong to the rectangle and the maximum edges do not, so neighbours that
    // touch never both contain a point on the shared edge.
    EXPECT_FALSE(KLCGRectContainsPoint(r, QPointF(10, 5)));
    EXPECT_FALSE(KLCGRectContainsPoint(KLCGRectNull(), QPointF(0, 0)));
    EXPECT_TRUE(KLCGRectContainsRect(r, QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(KLCGRectContainsRect(r, KLCGRectNull()));
    EXPECT_FALSE(KLCGRectContainsRect(r, QRectF(5, 5, 6, 1)));
}

TEST(KLGeometry, FrameworkFamilyTreatsEmptyAsNothing) {
    const QRectF r(10, 10, 5, 5);
    EXPECT_TRUE(KLNSIsEmptyRect(QRectF(0, 0, -1, 5)));
    EXPECT_TRUE(KLNSIsEmptyRect(QRectF(0, 0, 5, 0)));
    EXPECT_TRUE(RectIs(KLNSUnionRect(QRectF(0, 0, 0, 0), r), 10, 10, 5, 5));
    EXPECT_TRUE(RectIs(KLNSUnionRect(QRectF(0, 0, 0, 0), QRectF(3, 3, 0, 3)), 0, 0, 0, 0));
    EXPECT_TRUE(RectIs(KLNSUnionRect(QRectF(0, 0, 1, 1), r), 0, 0, 15, 15));
    // Touching rectangles give all zeros here, where KLCGRectIntersection keeps the position of
    // the shared edge.
    EXPECT_TRUE(RectIs(KLNSIntersectionRect(QRectF(0, 0, 10, 10), QRectF(10, 0, 5, 5)), 0, 0, 0, 0));
    EXPECT_TRUE(RectIs(KLNSIntersectionRect(QRectF(0, 0, 10, 10), QRectF(8, 9, 5, 5)), 8, 9, 2, 1));
    EXPECT_FALSE(KLNSIntersectsRect(QRectF(0, 0, 10, 10), QRectF(5, 0, 0, 10)));
    EXPECT_FALSE(KLNSIntersectsRect(QRectF(0, 0, 10, 10), QRectF(10, 0, 5, 5)));
    EXPECT_TRUE(KLNSIntersectsRect(QRectF(0, 0, 10, 10), QRectF(9, 9, 5, 5)));
    EXPECT_TRUE(RectIs(KLNSIntegralRect(QRectF(0.2, 0.7, 1.6, 0.2)), 0, 0, 2, 1));
    EXPECT_TRUE(RectIs(KLNSIntegralRect(QRectF(0.5, 0.5, 0, 3)), 0, 0, 0, 0));
    // The inset is not clamped: 4 - 2 * 3 leaves a width of -2, which this family then counts as
    // empty.
    EXPECT_TRUE(RectIs(KLNSInsetRect(QRectF(0, 0, 4, 4), 3, 1), 3, 1, -2, 2));
    EXPECT_TRUE(KLNSPointInRect(QPointF(0, 0), QRectF(0, 0, 1, 1)));
    EXPECT_FALSE(KLNSPointInRect(QPointF(1, 0.5), QRectF(0, 0, 1, 1)));
    EXPECT_TRUE(KLNSContainsRect(QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10)));
    EXPECT_FALSE(KLNSContainsRect(QRectF(0, 0, 10, 10), QRectF(1, 1, 0, 1)));
}

TEST(KLGeometry, InfiniteRectangleHasFiniteEdges) {
    // The edges are large but finite and symmetric about zero, so the width, their difference,
    // must not overflow to infinity either.
    const QRectF inf = KLCGRectInfinite();
    EXPECT_TRUE(std::isfinite(inf.width()));
    EXPECT_TRUE(std::isfinite(KLCGRectGetMaxX(inf)));
    EXPECT_EQ(KLCGRectGetMaxX(inf), -KLCGRectGetMinX(inf));
    EXPECT_TRUE(KLCGRectContainsPoint(inf, QPointF(1e307, -1e307)));
}
