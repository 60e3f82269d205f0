/*
 * Exercises the free functions that cut, transform, sample, round, smooth and draw paths, checking
 * geometry directly and drawing through small bitmaps. Small hand-made paths go through one helper
 * at a time, and the result is read back as elements, sampled points or a count of painted pixels.
 * Expected values follow from plain geometry, such as a circle inscribed in a square, so the
 * checks don't depend on how a helper reaches its result. The tests share only the small builders
 * and counters at the top, and anything random is seeded.
 */
#include "bezier/KLNSBezierPathAdditions.h"
#include "cg/BitmapContext.h"
#include "foundation/KLRandomNumberStream.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives five elements: a move, three lines and a close. The fourth side exists only as the close,
// so a helper that works on sides has to count the close as one.
cg::Path square(double side) {
    cg::Path p;
    p.moveTo(QPointF(0, 0));
    p.lineTo(QPointF(side, 0));
    p.lineTo(QPointF(side, side));
    p.lineTo(QPointF(0, side));
    p.closePath();
    return p;
}

// Every on-curve point of the curves of the path lies at the distance from the centre.
void expectCurvesOnCircle(const cg::Path &p, QPointF centre, double radius, int expectedCurves) {
    int curves = 0;
    for (const cg::PathElement &e : p.elements()) {
        if (e.type != cg::PathElementType::CurveTo) continue;
        ++curves;
        // A cubic stores two control points and then its end point, so index 2 is the point on the
        // curve. The control points lie off the circle and are not checked.
        EXPECT_NEAR(std::hypot(e.points[2].x() - centre.x(), e.points[2].y() - centre.y()), radius, 1e-6);
    }
    EXPECT_EQ(curves, expectedCurves);
}

int countOf(const cg::Path &p, cg::PathElementType type) {
    return int(std::count_if(p.elements().begin(), p.elements().end(),
                             [type](const cg::PathElement &e) { return e.type == type; }));
}

// Alpha comes last in each four-byte pixel, and coveredPixels relies on that layout when it reads
// byte 3.
cg::BitmapContextRef context(int w, int h) {
    return cg::BitmapContext::create(nullptr, size_t(w), size_t(h), 8, 0, cg::ColorSpace::sRGB(),
                                     cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
}

int coveredPixels(cg::BitmapContext &c) {
    // Counts a pixel as soon as it has some alpha, so a faint antialiased edge weighs as much as a
    // full pixel. Black paint leaves the colour bytes at 0, which makes alpha the only channel
    // that shows it.
    int n = 0;
    for (size_t y = 0; y < c.height(); ++y)
        for (size_t x = 0; x < c.width(); ++x)
            n += c.scanLine(y)[x * 4 + 3] > 0;
    return n;
}

} // namespace

TEST(KLNSBezierPathAdditions, SegmentsAndElements) {
    cg::Path p;
    p.moveTo(QPointF(0, 0));
    p.curveTo(QPointF(1, 1), QPointF(2, 1), QPointF(3, 0));
    p.lineTo(QPointF(5, 5));
    const auto last = lastSegment(p);
    ASSERT_TRUE(last);
    // The line alone has no start, so the returned piece opens with a move to (3, 0), the end
    // point of the curve before it.
    EXPECT_EQ(last->element(0).points[0], QPointF(3, 0));
    EXPECT_EQ(last->element(1).type, cg::PathElementType::LineTo);
    EXPECT_FALSE(lastSegment(cg::Path()));

    // The path has three elements, so a last argument of 3 is past the final index and gives no
    // path. With 0 and 1 the piece holds the move and the curve; with 2 and 1 it still holds one
    // element rather than none.
    EXPECT_FALSE(bezierCurveWithSegmentStart(p, 0, p.elementCount()));
    const auto part = bezierCurveWithSegmentStart(p, 0, 1);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->elementCount(), 2);
    EXPECT_EQ(bezierCurveWithSegmentStart(p, 2, 1)->elementCount(), 1);

    // A curve element yields its two control points and its end point; a line yields its end point
    // alone.
    EXPECT_EQ(associatedPointsAtIndex(p, 1).size(), 3u);
    EXPECT_EQ(associatedPointsAtIndex(p, 2).size(), 1u);

    int calls = 0;
    enumerateElementsUsingBlock(p, [&](cg::PathElementType, const QPointF *, int index, bool *stop) {
        ++calls;
        *stop = index == 1;
    });
    // The block sets stop at index 1, so indexes 0 and 1 are visited and the line at index 2 is
    // not.
    EXPECT_EQ(calls, 2);
}

TEST(KLNSBezierPathAdditions, StrokeUpToPercentStrokesTheFirstElements) {
    cg::Path p;
    p.moveTo(QPointF(5, 5));
    p.lineTo(QPointF(35, 5));
    p.lineTo(QPointF(35, 35));
    p.lineTo(QPointF(5, 35));
    p.closePath();
    p.setLineWidth(2);
    auto half = context(40, 40), whole = context(40, 40);
    half->setStrokeColor(cg::Color::rgb(0, 0, 0));
    whole->setStrokeColor(cg::Color::rgb(0, 0, 0));
    strokeUpToPercent(p, 0.5, *half); // ⌊5 × 0.5⌋ = 2 elements: the move and one line
    cg::Path two;
    two.moveTo(QPointF(5, 5));
    two.lineTo(QPointF(35, 5));
    two.setLineWidth(2);
    two.stroke(*whole);
    // Equal coverage shows that the share is taken by element count and not by length: the one
    // line drawn is a quarter of the outline although 0.5 was asked for.
    EXPECT_EQ(coveredPixels(*half), coveredPixels(*whole));
    EXPECT_GT(coveredPixels(*half), 0);
    auto none = context(40, 40);
    // 5 × 0.1 = 0.5 rounds down to 0 elements, so nothing is painted.
    strokeUpToPercent(p, 0.1, *none);
    EXPECT_EQ(coveredPixels(*none), 0);
}

TEST(KLNSBezierPathAdditions, RotationAndPointRounding) {
    cg::Path p = square(10);
    cg::Path turned = p;
    rotateByDegrees(turned, 360);
    // The loop leaves out the last element, the close, because it carries no point to compare.
    for (int i = 0; i < p.elementCount() - 1; ++i) {
        EXPECT_NEAR(turned.element(i).points[0].x(), p.element(i).points[0].x(), 1e-9);
        EXPECT_NEAR(turned.element(i).points[0].y(), p.element(i).points[0].y(), 1e-9);
    }
    cg::Path still = p;
    // Turning by 1e-8 degrees would shift a corner by roughly 1e-9. The equality demands that so
    // small an angle leaves the path as it was.
    rotateByDegrees(still, 1e-8);
    EXPECT_EQ(still, p);
    cg::Path quarter = p;
    rotateAroundPoint(quarter, QPointF(0, 0), 90);
    // A positive angle turns the x axis towards the y axis: (10, 0) goes to (0, 10).
    EXPECT_NEAR(quarter.element(1).points[0].x(), 0, 1e-9);
    EXPECT_NEAR(quarter.element(1).points[0].y(), 10, 1e-9);

    cg::Path q;
    q.moveTo(QPointF(2.7, -0.5));
    // Rounding goes down and not towards zero, so -0.5 becomes -1 while 2.7 becomes 2. The points
    // are now whole, which is why ceilPoints changes nothing afterwards.
    floorPoints(q);
    EXPECT_EQ(q.element(0).points[0], QPointF(2, -1));
    ceilPoints(q);
    EXPECT_EQ(q.element(0).points[0], QPointF(2, -1));
    translatePointsByPoint(q, QPointF(0.5, 0.25));
    EXPECT_EQ(q.element(0).points[0], QPointF(2.5, -0.75));
}

TEST(KLNSBezierPathAdditions, SamplingReportsPointsAtLeastTheDistanceApart) {
    cg::Path line;
    line.moveTo(QPointF(0, 0));
    line.lineTo(QPointF(10, 0));
    std::vector<QPointF> points;
    enumeratePointsAlongCurveWithDistance(line, 3, [&](int index, QPointF p, double angle, bool *) {
        EXPECT_EQ(index, int(points.size()));
        EXPECT_NEAR(angle, 0, 1e-9);
        points.push_back(p);
    });
    ASSERT_FALSE(points.empty());
    // The start of the path is not reported; the first sample is already a full distance of 3 away
    // from it.
    EXPECT_GE(points.front().x(), 3 - 1e-9);
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_GE(points[i].x() - points[i - 1].x(), 3 - 1e-9);
    int calls = 0;
    // A distance of 0 must still report a sample, and the stop flag must end the walk after that
    // first one.
    enumeratePointsAlongCurveWithDistance(line, 0, [&](int, QPointF, double, bool *stop) {
        ++calls;
        *stop = true;
    });
    EXPECT_EQ(calls, 1);
}

TEST(KLNSBezierPathAdditions, SamplingKeepsEverySampleOfALongPath) {
    // 1 500 000 units of line: more than 1 048 576 one-unit chords.
    cg::Path line;
    line.moveTo(QPointF(0, 0));
    line.lineTo(QPointF(1500000, 0));
    QPointF last;
    enumeratePointsAlongCurveWithDistance(line, 100000, [&](int, QPointF p, double, bool *) { last = p; });
    // Samples 100 000 apart should reach the last stretch of the line. If sampling ended after 1
    // 048 576 chords, the last point would stay near x = 1 048 576 and fall short of 1 400 000.
    EXPECT_GE(last.x(), 1400000);
}

TEST(KLNSBezierPathAdditions, RoundingCornersClampsTheRadiusToTheSegments) {
    cg::Path same = square(100);
    EXPECT_EQ(bezierPathByRoundingCornersToRadius(same, 0), same);

    const cg::Path ten = bezierPathByRoundingCornersToRadius(square(100), 10);
    EXPECT_EQ(countOf(ten, cg::PathElementType::CurveTo), 4);
    EXPECT_TRUE(ten.contains(QPointF(5, 50)));
    // The corner arc has its centre at (10, 10). The point (1, 1) is 9 × √2 ≈ 12.7 away from it,
    // beyond the radius of 10, so it is cut off.
    EXPECT_FALSE(ten.contains(QPointF(1, 1)));

    // Radius 80 is lowered to 50: the arcs meet at the side middles and the result is a circle.
    const cg::Path circle = bezierPathByRoundingCornersToRadius(square(100), 80);
    expectCurvesOnCircle(circle, QPointF(50, 50), 50, 4);

    // The equilateral triangle of side 60 gets 30 × tan 30° at each corner.
    cg::Path triangle;
    triangle.moveTo(QPointF(0, 0));
    triangle.lineTo(QPointF(60, 0));
    triangle.lineTo(QPointF(30, 60 * std::sqrt(3.0) / 2));
    triangle.closePath();
    const double expected = 30 * std::tan(M_PI / 6);
    EXPECT_NEAR(expected, 17.32, 0.01);
    // The corner comes first, followed by the middles of its two sides, each 30 away. Half the
    // corner angle is 30 degrees, so the largest radius that fits is 30 × tan 30° ≈ 17.32, and the
    // requested 100 is lowered to it.
    EXPECT_NEAR(KLBRCClampedRadius(QPointF(60, 0), QPointF(30, 0), QPointF(45, 60 * std::sqrt(3.0) / 4), 100),
                expected, 1e-9);
    // With its tangent points at the side middles, each arc lies on the incircle (radius 17.32 about
    // the centroid); the turn of 120 degrees at a corner takes two cubics.
    const cg::Path rounded = bezierPathByRoundingCornersToRadius(triangle, 100);
    expectCurvesOnCircle(rounded, QPointF(30, expected), expected, 6);
}

TEST(KLNSBezierPathAdditions, RoundingCornersOfOpenAndMixedPaths) {
    cg::Path single;
    single.moveTo(QPointF(0, 0));
    single.lineTo(QPointF(10, 0));
    // A lone line has no corner, so it comes back as a move and a line with its end in place.
    const cg::Path sameLine = bezierPathByRoundingCornersToRadius(single, 5);
    ASSERT_EQ(sameLine.elementCount(), 2);
    EXPECT_EQ(sameLine.element(1).points[0], QPointF(10, 0));

    cg::Path polyline;
    polyline.moveTo(QPointF(0, 0));
    polyline.lineTo(QPointF(50, 0));
    polyline.lineTo(QPointF(50, 50));
    const cg::Path roundedPolyline = bezierPathByRoundingCornersToRadius(polyline, 10);
    // Only the inner point (50, 0) is a corner. Both ends of an open path stay where they are.
    EXPECT_EQ(countOf(roundedPolyline, cg::PathElementType::CurveTo), 1);
    EXPECT_EQ(roundedPolyline.currentPoint(), QPointF(50, 50));

    cg::Path mixed;
    mixed.moveTo(QPointF(0, 0));
    mixed.lineTo(QPointF(20, 0));
    mixed.curveTo(QPointF(30, 10), QPointF(40, 10), QPointF(50, 0));
    mixed.lineTo(QPointF(70, 0));
    const cg::Path sharp = bezierPathByRoundingCornersToRadius(mixed, 5);
    // The single curve counted is the one already in the path. Joints between a line and a curve
    // stay sharp, so the first line still ends at (20, 0) and is not shortened by the radius.
    ASSERT_EQ(countOf(sharp, cg::PathElementType::CurveTo), 1);
    EXPECT_EQ(sharp.element(1).points[0], QPointF(20, 0));
    EXPECT_EQ(sharp.currentPoint(), QPointF(70, 0));

    // A zero-length segment before a corner gives it radius 0.
    EXPECT_EQ(KLBRCClampedRadius(QPointF(5, 5), QPointF(5, 5), QPointF(10, 5), 3), 0);
    // Both neighbours lie in the same direction from the corner, an angle of 0, and the result is
    // NaN rather than 0.
    EXPECT_TRUE(std::isnan(KLBRCClampedRadius(QPointF(0, 0), QPointF(-5, 0), QPointF(-5, 0), 3)));
}

TEST(KLNSBezierPathAdditions, SmoothingAPolylineGivesCurvesThroughItsPoints) {
    cg::Path p;
    p.moveTo(QPointF(0, 0));
    p.lineTo(QPointF(10, 10));
    p.lineTo(QPointF(20, 0));
    p.lineTo(QPointF(30, 10));
    const cg::Path s = smoothCurve(p);
    // Four points make three stretches, and each line becomes one curve that ends at the same
    // point. A path of only two points comes back unchanged.
    EXPECT_EQ(countOf(s, cg::PathElementType::CurveTo), 3);
    EXPECT_EQ(s.currentPoint(), QPointF(30, 10));
    cg::Path two;
    two.moveTo(QPointF(0, 0));
    two.lineTo(QPointF(1, 1));
    EXPECT_EQ(smoothCurve(two), two);
}

TEST(KLNSBezierPathAdditions, InspectWritesAPrivateFileAndOpensIt) {
    QString opened;
    KLSetInspectOpener([&](const QString &file) { opened = file; });
    const QString file = kf_inspect(square(20));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(opened, file);
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("bezierPath "));
    // The file sits in a directory of its own below or beside the shared temporary directory, not
    // directly in it.
    EXPECT_NE(QFileInfo(file).absolutePath(), QDir::tempPath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    // The installed opener writes to a local variable by reference, so it is taken out before that
    // variable goes away.
    KLSetInspectOpener(nullptr);
}

TEST(KLNSBezierPathAdditions, InverseClipKeepsOnlyTheOutside) {
    auto c = context(40, 40);
    c->saveGState();
    kl_addInverseClip(cg::Path::bezierPathWithRect(QRectF(10, 10, 20, 20)), *c);
    c->setFillColor(cg::Color::rgb(0, 0, 0));
    c->fillRect(QRectF(0, 0, 40, 40));
    c->restoreGState();
    // The rectangle lies on whole pixels, so no edge pixel is partly covered and the count is
    // exact: 1600 - 400 = 1200.
    EXPECT_EQ(coveredPixels(*c), 40 * 40 - 20 * 20);
}

TEST(KLNSBezierPathAdditions, DebugLabelsFindFreePlacesAndDraw) {
    KLRandomNumberStream stream;
    // A fixed seed makes the search for a free place repeat from run to run.
    stream.setSeed(1974);
    std::vector<QPointF> used;
    const QPointF first = nextDebugPoint(QPointF(10.7, 20.2), used, stream);
    EXPECT_EQ(first, QPointF(10, 20));
    // This point also rounds down to (10, 20), which the first call has put into the used list.
    // The search therefore has to move at least 5 away, and it records the new place as well.
    const QPointF second = nextDebugPoint(QPointF(10.2, 20.9), used, stream);
    EXPECT_GE(std::hypot(second.x() - first.x(), second.y() - first.y()), 5);
    EXPECT_EQ(used.size(), 2u);

    cg::Path p;
    p.moveTo(QPointF(5, 5));
    p.curveTo(QPointF(10, 30), QPointF(30, 30), QPointF(35, 5));
    p.lineTo(QPointF(20, 2));
    auto c = context(40, 40);
    drawDebugLines(p, *c);
    EXPECT_GT(coveredPixels(*c), 0);
}
