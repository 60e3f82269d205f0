/*
 * Checks paths at three levels: the stored elements, the geometry computed from them, and the
 * pixels they produce in a bitmap context. Bounds get the closest look: each path is measured by
 * Path itself and again through QPainterPath, and where an exact answer is known, against that
 * too. Small builders supply shapes with known winding or angles, so the expected numbers can be
 * worked out by hand. Ready-made rounded rectangles and ovals are checked by their element layout
 * as well as their extent.
 */
#include "cg/Path.h"
#include "cg/BitmapContext.h"

#include <QPainterPath>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace cg;

namespace {

// Two squares, the second inside the first and drawn in the same direction.
Path nestedSquares() {
    // The squares span 0 to 10 and 2 to 8. With equal directions the inner area has winding number
    // 2: filled under the non-zero rule, a hole under even-odd. Reversing one square would make
    // both rules agree.
    Path p;
    for (double o : {0.0, 2.0}) {
        const double s = 10 - 2 * o;
        p.moveTo({o, o});
        p.lineTo({o + s, o});
        p.lineTo({o + s, o + s});
        p.lineTo({o, o + s});
        p.closePath();
    }
    return p;
}

// An open polyline with a corner of the given angle at (0, 0).
Path corner(double degrees) {
    // One arm runs along the positive x axis and the other leaves at the given angle, each 10
    // long. The path stays open, so a stroke has two capped ends and a single join at the origin.
    const double a = degrees * M_PI / 180;
    Path p;
    p.moveTo({10, 0});
    p.lineTo({0, 0});
    p.lineTo({10 * std::cos(a), 10 * std::sin(a)});
    return p;
}

// Counts y from the bottom although rows are stored from the top, and reads the fourth byte of the
// pixel, so the context must have alpha last.
uint8_t alphaAt(const BitmapContextRef &ctx, size_t x, size_t y) {
    return ctx->constData()[(ctx->height() - 1 - y) * ctx->bytesPerRow() + x * 4 + 3];
}

} // namespace

TEST(Path, KeepsOneElementPerSegmentWithExplicitClose) {
    Path p;
    p.moveTo({0, 0});
    p.curveTo({0, 10}, {10, 10}, {10, 0});
    p.quadTo({15, 5}, {20, 0});
    p.closePath();
    ASSERT_EQ(p.elementCount(), 4);
    QPointF pts[3];
    EXPECT_EQ(p.elementAtIndex(2, pts), int(PathElementType::CurveTo));
    // The quadratic is kept as a cubic. Its first control lies two thirds of the way from the
    // start (10, 0) to the control (15, 5): 10 + 10/3 and 10/3.
    EXPECT_NEAR(pts[0].x(), 10 + 10.0 / 3, 1e-12);
    EXPECT_NEAR(pts[0].y(), 10.0 / 3, 1e-12);
    EXPECT_EQ(p.elementAtIndex(3), int(PathElementType::Close));
    EXPECT_EQ(p.elementAtIndex(4), -1);
    // Closing moves the current point back to the start of the subpath, not to the end of its last
    // segment.
    EXPECT_EQ(p.currentPoint(), QPointF(0, 0));
    Path triangle;
    triangle.moveTo({0, 0});
    triangle.curveTo({0, 10}, {10, 10}, {10, 0});
    // The line back to the start is written out because QPainterPath has no close element: the way
    // back can recognise closure only by the end meeting the start, and equality needs the same
    // elements on both sides.
    triangle.lineTo({0, 0});
    triangle.closePath();
    EXPECT_EQ(Path::fromQPainterPath(triangle.toQPainterPath()), triangle)
        << "a subpath that returns to its start comes back closed";
}

TEST(Path, BoundsAreExactAndControlBoundsIncludeControls) {
    Path p;
    // An empty path answers with an infinite origin, which can't be mistaken for a dot at (0, 0).
    EXPECT_TRUE(std::isinf(p.bounds().x()));
    p.moveTo({0, 0});
    p.curveTo({0, 10}, {10, 10}, {10, 0});
    // The height along the curve is 30t(1 − t), at most 7.5 at t = 0.5, while the control points
    // reach 10.
    EXPECT_NEAR(p.bounds().height(), 7.5, 1e-9);
    EXPECT_NEAR(p.controlPointBounds().height(), 10, 1e-12);
    p.transform(QTransform::fromTranslate(5, 5));
    EXPECT_NEAR(p.bounds().y(), 5, 1e-9);
}

namespace {

// The bounds as the toolkit's painter path measures the same elements (with a move and a close, a
// dot, counted as its point): what Path::bounds answered before it measured the elements itself.
QRectF toolkitBounds(const Path &path) {
    const QPainterPath qp = path.toQPainterPath();
    QRectF r = qp.boundingRect();
    // A lone move is measured as a rectangle of no size at its own point.
    if (qp.elementCount() == 1) r = QRectF(qp.elementAt(0).x, qp.elementAt(0).y, 0, 0);
    const auto &elements = path.elements();
    // Writing i + 1 on the left keeps an empty list out of the loop. Subtracting 1 from an
    // unsigned size of 0 would wrap round.
    for (size_t i = 0; i + 1 < elements.size(); ++i) {
        if (elements[i].type != PathElementType::MoveTo || elements[i + 1].type != PathElementType::Close)
            continue;
        const QPointF p = elements[i].points[0];
        // The edges are widened by hand because QRectF::united ignores a rectangle of zero width
        // and height, which is just what a dot is.
        r = QRectF(QPointF(std::min(r.left(), p.x()), std::min(r.top(), p.y())),
                   QPointF(std::max(r.right(), p.x()), std::max(r.bottom(), p.y())));
    }
    return r;
}

void expectSameBounds(const Path &path, const QRectF &expected, const char *what) {
    const QRectF b = path.bounds();
    // The tolerance grows with the coordinates, as rounding errors do, and never falls below 1e-9.
    // Near (1e6, 1e6) it is about 0.002.
    const double tolerance =
        1e-9 * std::max(1.0, std::max(std::abs(expected.left()), std::abs(expected.right())) +
                                 std::max(std::abs(expected.top()), std::abs(expected.bottom())));
    EXPECT_NEAR(b.left(), expected.left(), tolerance) << what;
    EXPECT_NEAR(b.top(), expected.top(), tolerance) << what;
    EXPECT_NEAR(b.right(), expected.right(), tolerance) << what;
    EXPECT_NEAR(b.bottom(), expected.bottom(), tolerance) << what;
}

} // namespace

// Curves whose extrema lie between their end points (so the end points alone fall short and the
// control points overshoot), measured from the elements and by the toolkit.
TEST(Path, BoundsOfCurvesWithExtremaBetweenTheirEndsMatchTheToolkits) {
    struct Case {
        const char *what;
        QPointF start, c1, c2, end;
        QRectF exact; // empty when only the toolkit's answer is known
    };
    // The exact boxes follow from the midpoint. The arch to the left has x = −24t(1 − t), which
    // reaches −6 at t = 0.5; the raised quadratic has its control at (10, 20) and peaks at half
    // that height, 10.
    const Case cases[] = {
        {"an arch up", {0, 0}, {0, 10}, {10, 10}, {10, 0}, QRectF(0, 0, 10, 7.5)},
        {"an arch left", {0, 0}, {-8, 2}, {-8, 8}, {0, 10}, QRectF(-6, 0, 6, 10)},
        {"an S on both axes", {0, 0}, {30, -20}, {-20, 40}, {10, 20}, QRectF()},
        {"a loop", {0, 0}, {40, 30}, {-30, 30}, {10, 0}, QRectF()},
        {"extrema on both axes at once", {5, 5}, {-10, 20}, {30, 30}, {20, -5}, QRectF()},
        {"a cusp", {0, 0}, {10, 10}, {0, 10}, {10, 0}, QRectF()},
        {"nearly a line with a bulge", {0, 0}, {33.3333, 1e-9}, {66.6667, -1e-9}, {100, 0}, QRectF()},
        {"far from the origin",
         {1e6, 1e6},
         {1e6 + 3, 1e6 - 4},
         {1e6 + 7, 1e6 + 9},
         {1e6 + 10, 1e6},
         QRectF()},
        {"a quadratic raised to a cubic",
         {0, 0},
         {20.0 / 3, 40.0 / 3},
         {40.0 / 3, 40.0 / 3},
         {20, 0},
         QRectF(0, 0, 20, 10)},
    };
    for (const Case &c : cases) {
        Path p;
        p.moveTo(c.start);
        p.curveTo(c.c1, c.c2, c.end);
        expectSameBounds(p, toolkitBounds(p), c.what);
        if (!c.exact.isEmpty()) expectSameBounds(p, c.exact, c.what);
        // End points often lie on the very edge of the bounds, so a hair's breadth is added to
        // keep rounding from putting them outside.
        const QRectF loose = p.bounds().adjusted(-1e-9, -1e-9, 1e-9, 1e-9);
        EXPECT_TRUE(loose.contains(c.start) && loose.contains(c.end)) << c.what;
    }
    // Many curves joined, closed and in several subpaths, against the toolkit.
    std::mt19937 random(76);
    // The generator above starts from a constant, so a failing round comes back when the same
    // program runs again.
    std::uniform_real_distribution<double> coordinate(-500, 500);
    const auto point = [&] { return QPointF(coordinate(random), coordinate(random)); };
    // The remainders combine the variations in different ways. Round 0 splits the path and adds a
    // last curve without closing first, so that curve just continues from the last point. Round 45
    // has everything: a split, a line, a close and a curve after it.
    for (int round = 0; round < 200; ++round) {
        Path p;
        p.moveTo(point());
        for (int i = 0; i < 6; ++i) {
            if (i == 3 && round % 3 == 0) {
                p.closePath();
                p.moveTo(point());
            }
            if (round % 4 == 1 && i == 2)
                p.lineTo(point());
            else
                p.curveTo(point(), point(), point());
        }
        if (round % 2) p.closePath();
        if (round % 5 == 0) p.curveTo(point(), point(), point()); // from the closed subpath's start
        expectSameBounds(p, toolkitBounds(p), "random path");
    }
}

// The points the toolkit counts besides curves: moves collapse, a move and a close is a dot, a lone
// move is a point, a path drawn without a move starts at the origin, elements with a coordinate that is
// not finite are dropped.
TEST(Path, BoundsCountTheSamePointsAsTheToolkit) {
    const double nan = std::nan("");
    struct Case {
        const char *what;
        std::vector<PathElement> elements;
        QRectF expected;
    };
    using T = PathElementType;
    // Only a move directly followed by another move is forgotten: (−50, −50) leaves no trace, but
    // the trailing (9, 1) widens the box to 9. A leading line brings in the origin, while a
    // leading close does not.
    const Case cases[] = {
        {"a lone move", {{T::MoveTo, {QPointF(3, 4)}}}, QRectF(3, 4, 0, 0)},
        {"a move then a move",
         {{T::MoveTo, {QPointF(-50, -50)}}, {T::MoveTo, {QPointF(1, 1)}}, {T::LineTo, {QPointF(2, 3)}}},
         QRectF(1, 1, 1, 2)},
        {"a trailing move counts",
         {{T::MoveTo, {QPointF(0, 0)}}, {T::LineTo, {QPointF(2, 2)}}, {T::MoveTo, {QPointF(9, 1)}}},
         QRectF(0, 0, 9, 2)},
        {"a dot before another subpath",
         {{T::MoveTo, {QPointF(-5, 0)}},
          {T::Close, {}},
          {T::MoveTo, {QPointF(0, 0)}},
          {T::LineTo, {QPointF(1, 1)}}},
         QRectF(-5, 0, 6, 1)},
        {"a dot after a drawn subpath",
         {{T::MoveTo, {QPointF(0, 0)}},
          {T::LineTo, {QPointF(1, 1)}},
          {T::Close, {}},
          {T::MoveTo, {QPointF(7, -2)}},
          {T::Close, {}},
          {T::MoveTo, {QPointF(0, 0)}},
          {T::LineTo, {QPointF(1, 0)}}},
         QRectF(0, -2, 7, 3)},
        {"drawn without a move", {{T::LineTo, {QPointF(4, 5)}}}, QRectF(0, 0, 4, 5)},
        {"a close first, then a move",
         {{T::Close, {}}, {T::MoveTo, {QPointF(4, 5)}}, {T::LineTo, {QPointF(6, 6)}}},
         QRectF(4, 5, 2, 1)},
        {"a line that is not finite",
         {{T::MoveTo, {QPointF(1, 1)}}, {T::LineTo, {QPointF(nan, 3)}}, {T::LineTo, {QPointF(2, 2)}}},
         QRectF(1, 1, 1, 1)},
        {"a curve after a close starts at the subpath's start",
         {{T::MoveTo, {QPointF(0, 0)}},
          {T::LineTo, {QPointF(10, 0)}},
          {T::Close, {}},
          {T::CurveTo, {QPointF(0, 10), QPointF(10, 10), QPointF(10, 0)}}},
         QRectF(0, 0, 10, 7.5)},
    };
    for (const Case &c : cases) {
        Path p;
        // Elements are appended raw, which allows sequences such as a close at the very beginning.
        for (const PathElement &e : c.elements)
            p.appendElement(e);
        expectSameBounds(p, c.expected, c.what);
        // Comparing with the toolkit as well confirms that toolkitBounds, the reference for the
        // random paths, agrees with the boxes written out by hand.
        expectSameBounds(p, toolkitBounds(p), c.what);
    }
}

TEST(Path, ContainmentUnderBothRules) {
    const Path p = nestedSquares();
    EXPECT_TRUE(p.contains({5, 5}, FillRule::NonZero));
    EXPECT_FALSE(p.contains({5, 5}, FillRule::EvenOdd));
    // (1, 1) lies in the outer square only, so it is crossed once and counts as inside under
    // even-odd too.
    EXPECT_TRUE(p.contains({1, 1}, FillRule::EvenOdd));
    EXPECT_FALSE(p.contains({11, 1}, FillRule::NonZero));
}

TEST(Path, StrokeOutlineBevelsBelowTheMiterLimitTheWayThePlatformDoes) {
    // A 60-degree corner has a miter length of 1 / sin(30°) = 2 widths: limit 1.9 bevels, 2.1 mitres.
    const Path c = corner(60);
    const double bevelled = c.strokedOutline(2, LineCap::Butt, LineJoin::Miter, 1.9).bounds().left();
    const double mitred = c.strokedOutline(2, LineCap::Butt, LineJoin::Miter, 2.1).bounds().left();
    // The half-width is 1, so the tip is 1 / sin(30°) = 2 from the corner. It points away from the
    // arms along the 30-degree bisector, which gives x = −2 cos(30°) = −√3.
    EXPECT_NEAR(mitred, -std::sqrt(3.0), 1e-6) << "the miter tip lies two half-widths out on the bisector";
    // A bevel joins the outer offsets (0, −1) and about (−0.87, 0.5), so its left edge is near
    // −0.87. The bound of −1.5 separates it clearly from the mitre at −1.73.
    EXPECT_GT(bevelled, -1.5);
    // Nothing to stroke, or a width of zero, gives an empty outline and not a hairline.
    EXPECT_TRUE(Path().strokedOutline(2, LineCap::Butt, LineJoin::Miter, 10).isEmpty());
    EXPECT_TRUE(c.strokedOutline(0, LineCap::Butt, LineJoin::Miter, 10).isEmpty());
    const Path round = c.strokedOutline(2, LineCap::Round, LineJoin::Round, 10);
    // The arm ends at x = 10 and the cap adds a radius of 1, so 10.9 is covered. A butt end would
    // stop at 10.
    EXPECT_TRUE(round.contains({10.9, 0}, FillRule::NonZero)) << "round cap";
}

TEST(Path, FillStrokeAndClipIntoABitmapContext) {
    const auto ctx = BitmapContext::create(nullptr, 20, 20, 8, 0, ColorSpace::sRGB(),
                                           AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big);
    ASSERT_TRUE(ctx);
    Path p = nestedSquares();
    // The rule is stored in the path and fill picks it up from there. Under the non-zero rule the
    // inner square would be painted as well.
    p.setWindingRule(FillRule::EvenOdd);
    ctx->setFillColor(Color::rgb(1, 0, 0));
    p.fill(*ctx);
    EXPECT_EQ(alphaAt(ctx, 1, 1), 255);
    EXPECT_EQ(alphaAt(ctx, 5, 5), 0) << "even-odd leaves the inner square empty";
    // This has to be read before the stroke below, which paints the whole of row 15.
    EXPECT_EQ(alphaAt(ctx, 15, 15), 0);
    Path line;
    // A line of width 1 centred on 15.5 covers exactly y from 15 to 16, so the row is fully
    // opaque. At 15 it would be split between two rows.
    line.moveTo({0, 15.5});
    line.lineTo({20, 15.5});
    line.setLineWidth(1);
    ctx->setStrokeColor(Color::rgb(0, 0, 1));
    line.stroke(*ctx);
    EXPECT_EQ(alphaAt(ctx, 10, 15), 255);
    ctx->saveGState();
    Path clip;
    clip.moveTo({12, 0});
    clip.lineTo({20, 0});
    clip.lineTo({20, 8});
    clip.lineTo({12, 8});
    clip.closePath();
    // The clip stays in force until the state is restored, hence the save before it. The fill
    // covers the whole canvas, so whatever remains unpainted shows the clip at work.
    clip.clip(*ctx);
    ctx->fillRect(QRectF(0, 0, 20, 20));
    ctx->restoreGState();
    // This point lies outside both squares and the line, so its alpha can come only from the
    // clipped fill.
    EXPECT_EQ(alphaAt(ctx, 14, 4), 255);
    EXPECT_EQ(alphaAt(ctx, 5, 5), 0) << "outside the clip";
}

TEST(CGPath, RoundedRectanglesLimitEachRadiusToHalfItsSide) {
    struct Case {
        double rx, ry;
        // Half the sides are 5 and 3, and each axis is limited by itself: (50, 1) becomes (5, 1),
        // without scaling the other radius. If either radius is zero or negative, all corners are
        // square.
        double expectX, expectY; // 0: square corners
    } cases[] = {{2, 1, 2, 1}, {50, 50, 5, 3}, {50, 1, 5, 1}, {0, 2, 0, 0}, {-1, 2, 0, 0}};
    const QRectF rect(10, 20, 10, 6);
    for (const Case &c : cases) {
        const cg::Path path = cg::Path::bezierPathWithRoundedRect(rect, c.rx, c.ry);
        EXPECT_NEAR(path.bounds().left(), 10, 1e-9);
        EXPECT_NEAR(path.bounds().bottom(), 26, 1e-9);
        if (c.expectX == 0) {
            EXPECT_EQ(path, cg::Path::bezierPathWithRect(rect));
            continue;
        }
        // The count holds even at the limit: with radii 5 and 3 the straight lines shrink to no
        // length but are still stored.
        EXPECT_EQ(path.elementCount(), 10); // move, four lines, four quarter curves, close
        EXPECT_EQ(path.element(0).points[0], QPointF(10 + c.expectX, 20));
        EXPECT_EQ(path.element(2).points[2], QPointF(20, 20 + c.expectY));
        // The corner curve passes through the quarter ellipse's midpoint.
        const QPointF mid = 0.125 * (path.element(1).points[0] + 3 * path.element(2).points[0] +
                                     3 * path.element(2).points[1] + path.element(2).points[2]);
        EXPECT_NEAR(mid.x(), 20 - c.expectX + c.expectX * std::sqrt(0.5), 1e-3);
        EXPECT_NEAR(mid.y(), 20 + c.expectY - c.expectY * std::sqrt(0.5), 1e-3);
    }
}

TEST(CGPath, OvalInRectangle) {
    const cg::Path oval = cg::Path::bezierPathWithOvalInRect(QRectF(0, 0, 8, 4));
    // A move, four quarter curves and a close. The outline begins at the middle of the right side.
    ASSERT_EQ(oval.elementCount(), 6);
    EXPECT_EQ(oval.element(0).points[0], QPointF(8, 2));
    const QRectF bounds = oval.bounds();
    EXPECT_NEAR(bounds.width(), 8, 1e-9);
    EXPECT_NEAR(bounds.height(), 4, 1e-9);
    EXPECT_TRUE(oval.contains(QPointF(4, 2)));
    // Within the bounding box but outside the ellipse: (3.7 / 4)² + (1.7 / 2)² is about 1.58, more
    // than 1. A plain test against the bounds would accept it.
    EXPECT_FALSE(oval.contains(QPointF(0.3, 0.3)));
}
