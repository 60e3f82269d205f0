/*
 * Pins the geometry helpers to literal numbers, mostly on the inputs where rounding, empty
 * rectangles, negative sizes or non-finite values decide the result. The helpers are called as
 * plain functions with no state between calls, so the cases are independent and can be reordered.
 * Callers may depend on the uneven results recorded here, such as a negative width or a tolerance
 * on one side, so a tidier formula that changes one is a change in behaviour.
 */
#include "foundation/GVGeometry.h"

#include "GeometryExpect.h"

#include <cmath>
#include <limits>

TEST(GVGeometry, IntegralRectSnapsThenCoversWithWholePixels) {
    struct Case {
        QRectF in;
        double x, y, w, h;
    };
    // The origin goes down and the far edge goes up. For example, x -0.5 with width 1 ends at 0.5,
    // so the result runs from -1 to 1 and is 2 wide.
    const Case cases[] = {
        {QRectF(0.2, 0.7, 1.6, 0.2), 0, 0, 2, 1},
        {QRectF(3.0000000000001, 0, 2, 2), 3, 0, 2, 2}, // noise below 1e-11 is snapped away
        {QRectF(4, -7, 12, 3), 4, -7, 12, 3},           // already integral
        {QRectF(-0.5, -1.25, 1, 0.5), -1, -2, 2, 2},
        {QRectF(9.999999999997, 0, 0.000000000001, 1), 9, 0, 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(RectIs(GVIntegralRect(c.in), c.x, c.y, c.w, c.h)) << c.in.x() << "," << c.in.y();
        EXPECT_TRUE(RectIs(KLIntegralRect(c.in), c.x, c.y, c.w, c.h));
    }
}

TEST(GVGeometry, RoundingPoints) {
    // Each coordinate moves to the middle of its unit cell, floor plus 0.5: 3.0 gives 3.5, and
    // -0.2 gives -0.5 because its floor is -1.
    EXPECT_TRUE(PointIs(GVNearByHalfIntPoint(QPointF(3.0, 2.5)), 3.5, 2.5));
    EXPECT_TRUE(PointIs(GVNearByHalfIntPoint(QPointF(3.7, -0.2)), 3.5, -0.5));
    EXPECT_TRUE(PointIs(GVDrawFriendlyPoint(QPointF(3.9, -0.1)), 3.5, -0.5));
    // Ties go to the even neighbour, so 2.5 drops to 2 while 3.5 rises to 4.
    EXPECT_TRUE(PointIs(KLBankersRoundPoint(QPointF(2.5, 3.5)), 2, 4));
    EXPECT_TRUE(PointIs(KLBankersRoundPoint(QPointF(-2.5, 0.6)), -2, 1));
    EXPECT_EQ(GVNearByIntSize(QSizeF(0.5, 1.5)), QSizeF(0, 2));
    // The arguments are low, high, value. With reversed bounds the low one wins: min(1, 3) is 1,
    // then max(5, 1) is 5.
    EXPECT_EQ(KLClampLHX(5, 1, 3), 5);
    EXPECT_EQ(KLClampLHX(1, 5, 7), 5);
    EXPECT_EQ(KLClampLHX(1, 5, -7), 1);
    // The point is divided by the scale and floored: -5 / 2 is -2.5, which gives -3 and not -2.
    EXPECT_TRUE(PointIs(GVIFScalePoint(QPointF(5, -5), 2), 2, -3));
}

TEST(GVGeometry, PreciseExtentForCI) {
    // The origin rounds to the nearest integer with halves away from zero, so -2.5 gives -3 and
    // 2.5 gives 3. A height of 0.2 still yields 1, which keeps a thin extent from becoming empty.
    EXPECT_TRUE(RectIs(GVPreciseExtentForCI(QRectF(-2.5, 0.4, 0.3, 10.5)), -3, 0, 1, 11));
    EXPECT_TRUE(RectIs(GVPreciseExtentForCI(QRectF(-2.3, 2.5, 4.4, 0.2)), -2, 3, 4, 1));
}

TEST(GVGeometry, UnionsAndClipping) {
    // An empty rectangle still contributes its origin here, stretching the union to 0,0.
    // GVUnionRectAdd below differs: it ignores a rectangle with zero width and returns the other
    // one unchanged.
    EXPECT_TRUE(RectIs(GVUnionRect(QRectF(0, 0, 0, 0), QRectF(10, 10, 5, 5)), 0, 0, 15, 15));
    const QRectF r(10.25, 10, 5, 5);
    EXPECT_TRUE(RectIs(GVUnionRectAdd(QRectF(3, 3, 0, 9), r), 10.25, 10, 5, 5));
    EXPECT_TRUE(RectIs(GVUnionRectAdd(QRectF(0, 0, 1, 1), r), 0, 0, 15.25, 15));
    EXPECT_TRUE(RectIs(GVUnionRectPoint(QPointF(20, 0), QRectF(10, 10, 5, 5)), 10, 0, 10, 15));
    // Rectangles that merely share an edge clip to the zero rectangle, not to a zero-width strip
    // at x 10.
    EXPECT_TRUE(RectIs(KLClipRectInRect(QRectF(0, 0, 10, 10), QRectF(10, 0, 5, 5)), 0, 0, 0, 0));
    EXPECT_TRUE(RectIs(KLClipRectInRect(QRectF(0, 0, 10, 10), QRectF(5, -5, 10, 10)), 5, 0, 5, 5));
    EXPECT_TRUE(RectIs(GVFitInRect(QRectF(-5, 2, 10, 20), QRectF(0, 0, 8, 8)), 0, 2, 5, 6));
    // Edges are clamped one by one with no overlap check: left stays 20, right becomes min(25, 8)
    // = 8, so the width is -12. Callers have to expect a negative size when the rectangles are
    // apart.
    EXPECT_TRUE(RectIs(GVFitInRect(QRectF(20, 0, 5, 5), QRectF(0, 0, 8, 8)), 20, 0, -12, 5));
    EXPECT_TRUE(RectIs(GVKeepInRect(QRectF(-5, 7, 4, 4), QRectF(0, 0, 10, 10)), 0, 6, 4, 4));
    // This helper moves without resizing. When the rectangle is too wide the right edge takes
    // priority: 10 - 20 puts x at -10, beyond the left bound.
    EXPECT_TRUE(RectIs(GVKeepInRect(QRectF(3, 3, 20, 2), QRectF(0, 0, 10, 10)), -10, 3, 20, 2));
    EXPECT_TRUE(PointIs(GVFitPointInRect(QPointF(-1, 20), QRectF(0, 0, 10, 10)), 0, 10));
    EXPECT_TRUE(RectIs(GVABSRect(QRectF(10, 10, -4, 3)), 6, 10, 4, 3));
    EXPECT_TRUE(RectIs(GVExpandRect(QRectF(1, 1, 2, 2), 1), 0, 0, 4, 4));
    EXPECT_TRUE(RectIs(GVCenterRectInRect(QRectF(0, 0, 3, 3), QRectF(0, 0, 10, 10)), 3.5, 3.5, 3, 3));
    // The size is floored on its own and not derived from the far edge: y from -0.5 to 2.7 becomes
    // 0 to 3.
    EXPECT_TRUE(RectIs(GVShrinkRectToIntegral(QRectF(0.5, -0.5, 3.7, 3.2)), 1, 0, 3, 3));
}

TEST(GVGeometry, ScalingToFit) {
    // Fitted by width although the scaled height still exceeds the bounds.
    EXPECT_TRUE(
        RectIs(GVScaleDownToFitInRect(QRectF(0, 0, 200, 150), QRectF(0, 0, 100, 10)), 0, -65, 100, 75));
    // A rectangle that already fits is never enlarged; the next case scales by 100 / 400, and its
    // width of 12.5 comes out as 12.
    EXPECT_TRUE(RectIs(GVScaleDownToFitInRect(QRectF(0, 0, 50, 50), QRectF(0, 0, 100, 100)), 0, 0, 50, 50));
    EXPECT_TRUE(RectIs(GVScaleDownToFitInRect(QRectF(0, 0, 50, 400), QRectF(0, 0, 100, 100)), 0, 0, 12, 100));
    // The smaller ratio, 100 / 20 = 5, applies to the origin as well as the size, so 1,1 moves to
    // 5,5.
    EXPECT_TRUE(RectIs(GVScaleToFitRect(QRectF(1, 1, 10, 20), QRectF(0, 0, 100, 100)), 5, 5, 50, 100));
}

TEST(GVGeometry, ShapeHighlightKeepsAnchoredEdge) {
    const QRectF r(1.3, 1.3, 2.4, 0.1);
    // Scaling 1.3 by 2 gives 2.6. A false flag takes that edge to 3 and a true flag to 2, each on
    // its own axis, while the size stays 6 by 2.
    EXPECT_TRUE(RectIs(GVScaleRectForShapeHighlight(r, 2, false, false), 3, 3, 6, 2));
    EXPECT_TRUE(RectIs(GVScaleRectForShapeHighlight(r, 2, true, false), 2, 3, 6, 2));
    EXPECT_TRUE(RectIs(GVScaleRectForShapeHighlight(r, 2, false, true), 3, 2, 6, 2));
}

TEST(GVGeometry, RectanglesFromPoints) {
    EXPECT_TRUE(RectIs(GVRectFromPoints(QPointF(5, 1), QPointF(2, 4)), 2, 1, 3, 3));
    EXPECT_TRUE(RectIs(GVRectFromPointsWithCenter(QPointF(10, 10), QPointF(13, 14), false), 7, 6, 6, 8));
    // The square uses the smaller offset from the centre, min(3, 4) = 3, so each side is 6.
    EXPECT_TRUE(RectIs(GVRectFromPointsWithCenter(QPointF(10, 10), QPointF(13, 14), true), 7, 7, 6, 6));
    // The signed minimum, not the smaller magnitude.
    EXPECT_TRUE(RectIs(GVRectFromPointsWithCenter(QPointF(0, 0), QPointF(-2, 5), true), -2, -2, 4, 4));
    struct Case {
        QPointF b;
        double x, y;
    };
    // The side is the larger absolute offset and the square grows towards the second point: 4,-2
    // gives side 4 and y -4. A zero offset counts as positive, so 0,-3 keeps x at 0.
    const Case squares[] = {
        {{4, 2}, 0, 0}, {{4, -2}, 0, -4}, {{-4, -2}, -4, -4}, {{-2, 4}, -4, 0}, {{0, -3}, 0, -3}};
    for (const Case &c : squares)
        EXPECT_TRUE(RectIs(GVMakeSquareFromPoints(QPointF(0, 0), c.b), c.x, c.y,
                           std::max(std::abs(c.b.x()), std::abs(c.b.y())),
                           std::max(std::abs(c.b.x()), std::abs(c.b.y()))));
    // The point is floored to 10,3 and a side of 8 × 2 = 16 is centred on it. Zoom then divides
    // the side: 16 / 4 = 4 in the next case.
    EXPECT_TRUE(RectIs(GVHandleRectForPointWithScale(QPointF(10.7, 3.2), 2), 2, -5, 16, 16));
    EXPECT_TRUE(RectIs(GVHandleRectForPointWithScaleAndZoom(QPointF(10, 10), 2, 4), 8, 8, 4, 4));
}

TEST(GVGeometry, FlippingAndKnobs) {
    // Only the height of the bounds matters, not their origin: 10 - 4 = 6 although the bounds
    // start at 100.
    EXPECT_TRUE(PointIs(GVFlipPointInRect(QPointF(3, 4), QRectF(100, 100, 10, 10)), 3, 6));
    EXPECT_TRUE(RectIs(KLFlipRectInRect(QRectF(1, 2, 3, 4), QRectF(50, 50, 10, 10)), 1, 4, 3, 4));
    EXPECT_TRUE(PointIs(GVFlipPointAroundPoint(QPointF(1, 1), QPointF(3, 0)), 5, -1));
    // Indexed by knob number. Flipping twice returns knobs 1 to 8 to themselves, and numbers
    // outside that range give 0.
    const int horizontal[] = {0, 3, 2, 1, 5, 4, 8, 7, 6, 0, 0, 0};
    const int vertical[] = {0, 6, 7, 8, 4, 5, 1, 2, 3, 0, 0, 0};
    for (int knob = 0; knob < 12; ++knob) {
        EXPECT_EQ(GVFlipKnob(knob, true), horizontal[knob]);
        EXPECT_EQ(GVFlipKnob(knob, false), vertical[knob]);
    }
    EXPECT_EQ(GVFlipKnob(-1, true), 0);
    EXPECT_EQ(GVFlipKnob(99, false), 0);
}

TEST(GVGeometry, TolerantHitTests) {
    // Zero width or height still counts as a hit, unlike in QRectF::intersects, which lets thin
    // lines and points be found.
    EXPECT_TRUE(GVIntersectsRect(QRectF(5, -5, 0, 20), QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(GVIntersectsRect(QRectF(5, 5, 0, 0), QRectF(0, 0, 10, 10)));
    EXPECT_FALSE(GVIntersectsRect(QRectF(20, 5, 0, 0), QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(GVContainsRect(QRectF(0, 0, 10, 10), QRectF(5, 5, 0, 2)));
    // The tolerance is not symmetric: -1 is inside on the low side, but 11 is outside on the high
    // side.
    EXPECT_TRUE(GVNSPointInRect(QPointF(-1, 10.5), QRectF(0, 0, 10, 10)));
    EXPECT_FALSE(GVNSPointInRect(QPointF(11, 5), QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(GVInBetween(QPointF(0, 10), QPointF(0, 5), QPointF(10, 0)));
    EXPECT_FALSE(GVInBetween(QPointF(0, 0), QPointF(11, 5), QPointF(10, 10)));
    EXPECT_TRUE(GVEqualPointsWithSlop(QPointF(1, 1), QPointF(1 + 8e-9, 1)));
    EXPECT_FALSE(GVEqualPointsWithSlop(QPointF(1, 1), QPointF(1, 1 + 1e-8)));
}

TEST(GVGeometry, Validity) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    EXPECT_TRUE(GVIsValidExtentForCIImage(QRectF(0, 0, 0, 5)));
    EXPECT_FALSE(GVIsValidExtentForCIImage(QRectF(0, 0, 0, 0)));
    EXPECT_FALSE(GVIsValidExtentForCIImage(QRectF(0, 0, inf, 5)));
    EXPECT_FALSE(GVIsValidExtentForCIImage(QRectF(0, nan, 1, 5)));
    // A negative infinite origin passes for a CI extent but not for drawing, so the two checks are
    // not interchangeable.
    EXPECT_TRUE(GVIsValidExtentForCIImage(QRectF(-inf, 0, 1, 5)));
    EXPECT_FALSE(KLIsValidRectForDrawing(QRectF(-inf, 0, 1, 5)));
    EXPECT_TRUE(KLIsValidRectForDrawing(QRectF(-3, 0, 1, 0)));
    // One positive side is enough, so a width of -1 passes with height 3 and fails with height -3.
    EXPECT_TRUE(GVIsValidBoundsForBezier(QRectF(0, 0, -1, 3)));
    EXPECT_FALSE(GVIsValidBoundsForBezier(QRectF(0, 0, -1, -3)));
    EXPECT_FALSE(GVIsValidBoundsForBezier(QRectF(0, 0, nan, 3)));
}

TEST(GVGeometry, DebugStringsTruncate) {
    EXPECT_EQ(GVStringMakeRect(QRectF(1.9, -2.7, 3, 4.5)), "NSMakeRect(1, -2, 3, 4)");
    EXPECT_EQ(GVStringMakeSize(QSizeF(-0.5, 7.99)), "NSMakeSize(0, 7)");
}

TEST(GVGeometry, StrokeWidthRoundsUpOddOnlyForFiniteOddWholeNumbers) {
    // The width is rounded up before the parity test: 0.2 becomes 1 and 2.5 becomes 3. Huge and
    // non-finite widths must be caught first, because converting an out-of-range double to an
    // integer is undefined in C++.
    const struct {
        double width;
        bool odd;
    } cases[] = {
        {1.0, true},
        {0.2, true},
        {2.0, false},
        {2.5, true},
        {3.0, true},
        {0.0, false},
        {-1.0, false},
        {1e10, false},
        {8.02862e18, false},
        {1e300, false},
        {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GVStrokeWidthRoundsUpOdd(c.width), c.odd) << c.width;
}
