/*
 * Tests SVG path data in both directions, from text to a path and from a path back to flipped
 * text. The helper parse runs the whole conversion, while generated stops at the platform path,
 * where elements and control points can be checked one by one before the bezier path is made. Bad
 * input is checked by its null or empty result and by the logged message, so the log capture is
 * created before the parsing.
 */
#include "svg/GVSVGPath.h"
#include "bezier/KLBezierPathData.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

KLBezierPathRef parse(const QString &d) {
    return GVSVGPath::KLBezierPathFromDAttribute(d, QRectF());
}

// The platform path the parser builds, before it becomes a bezier path.
cg::Path generated(const QString &d) {
    // Unreadable tokens also give an empty path here, so emptiness alone does not tell a failed
    // parse from commands that drew nothing.
    GVSVGPath parser;
    const auto tokens = parser.parsePath(d);
    return tokens ? parser.generatePath(*tokens) : cg::Path();
}

} // namespace

TEST(GVSVGPath, TriangleWithAndWithoutBlanks) {
    auto a = parse("M10,10L20,10L20,20Z");
    auto b = parse("M 10 , 10 L 20 , 10 L 20 , 20 Z");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isEqualToPath(*b));
    EXPECT_EQ(a->flastSegment()->type, KLBezierClose);
    EXPECT_EQ(a->anchorCount(), 3u) << "sanitize added the closing line";
    // The minus sign starts a new number without any separator.
    auto m = parse("M10-5");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->fhead()->endPoint, QPointF(10, -5));
}

TEST(GVSVGPath, CommandsWithAnotherCountOfNumbersDrawNothing) {
    LogCapture log;
    // Extra pairs are not read as further lines: M with four numbers is dropped whole. In the same
    // way the L below is dropped and only its move remains.
    const cg::Path p = generated("M0,0 1e-5,2");
    EXPECT_TRUE(p.isEmpty());
    EXPECT_TRUE(log.contains("4 parameters for M command, expected 2"));
    const cg::Path q = generated("M10,10 L20,20 30,30");
    ASSERT_EQ(q.elementCount(), 1);
    EXPECT_EQ(q.element(0).type, cg::PathElementType::MoveTo);
    EXPECT_FALSE(parse("L10,10"));
    EXPECT_TRUE(log.contains("*** GVSVGPath Error: Attempting to add line to empty path."));
    // A tab is no separator: "10\t20" is one token read as 10, so the move lacks a number.
    EXPECT_TRUE(generated("M10\t20").isEmpty());
}

TEST(GVSVGPath, SmoothCurvesReflectTheLastControlPoint) {
    const cg::Path s = generated("M0,0 C0,10 10,10 10,0 S20,-10 20,0");
    ASSERT_EQ(s.elementCount(), 3);
    // The last control point (10, 10) mirrored about the current point (10, 0) is (10, -10).
    EXPECT_EQ(s.element(2).points[0], QPointF(10, -10));
    const cg::Path q = generated("M0,0 Q10,10 20,0 T40,0");
    ASSERT_EQ(q.elementCount(), 3);
    // The quadratic curve is stored as a cubic one. Its first control lies 2/3 of the way from (0,
    // 0) to (10, 10), at 20/3, and its second 2/3 of the way from the end (20, 0) to (10, 10), at
    // x = 20 - 20/3 = 40/3.
    EXPECT_NEAR(q.element(1).points[0].x(), 20.0 / 3, 1e-12);
    EXPECT_NEAR(q.element(1).points[0].y(), 20.0 / 3, 1e-12);
    EXPECT_NEAR(q.element(1).points[1].x(), 40.0 / 3, 1e-12);
    // T uses the reflected control point (30, -10): its first control is (20, 0) + 2/3 (10, -10).
    EXPECT_NEAR(q.element(2).points[0].x(), 20 + 20.0 / 3, 1e-12);
    EXPECT_NEAR(q.element(2).points[0].y(), -20.0 / 3, 1e-12);
}

TEST(GVSVGPath, ArcsAreSkippedAndTheRestIsDrawn) {
    LogCapture log;
    const cg::Path p = generated("M0,0 A5,5 0 0 1 10,0 L20,0");
    EXPECT_TRUE(log.contains("Cannot process command : 'A'"));
    // The arc's seven numbers are skipped with it, leaving the move and the line.
    ASSERT_EQ(p.elementCount(), 2);
    EXPECT_EQ(p.element(1).points[0], QPointF(20, 0));
}

TEST(GVSVGPath, UnreadableDataFails) {
    LogCapture log;
    EXPECT_FALSE(parse("X10"));
    EXPECT_TRUE(
        log.contains("Path string parse error: found float where expecting command at token 0 in path X10."));
    EXPECT_FALSE(parse(""));
    EXPECT_TRUE(log.contains("Path string is empty of tokens"));
    EXPECT_FALSE(parse("M0,0 L1,abc"));
    EXPECT_TRUE(log.contains("expected float or command at token"));
    EXPECT_FALSE(parse("M0,0 L1,inf")) << "no infinite coordinate gets in";
    // 1e39 fits a double but exceeds the largest float, about 3.4e38.
    EXPECT_FALSE(parse("M0,0 L1e39,0")) << "beyond single precision";
}

TEST(GVSVGPath, WritesFlippedDataWithSixDecimals) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({10, 20});
    p->lineToPoint({30, 20});
    p->closePath();
    // Only the height of the rectangle enters the flip: y = 100 - 20 = 80, although the rectangle
    // starts at 5.
    EXPECT_EQ(GVSVGPath::flippedSVGDataForPath(*p, QRectF(5, 5, 100, 100)),
              "M10.000000,80.000000 L30.000000,80.000000 Z ");
    EXPECT_EQ(GVSVGPath::flippedSVGDataForPath(*KLBezierPath::bezierPath(), QRectF(0, 0, 1, 1)), "");
    auto c = KLBezierPath::bezierPath();
    c->moveToPoint({0, 0});
    c->curveToPoint({3, 4}, {1, 2}, {2, 3});
    // With height 0 the flip only negates y, so 4 is written as -4; flipping the parsed path in
    // empty bounds restores it.
    auto back = parse(GVSVGPath::flippedSVGDataForPath(*c, QRectF(0, 0, 0, 0)));
    ASSERT_TRUE(back);
    back->flipInBounds(QRectF());
    EXPECT_TRUE(back->isEqualToPath(*c));
}

TEST(GVSVGPath, RegistrationInstallsTheCoderAndTheSVGDocumentUsesIt) {
    GVSVGRegisterPathData();
    ASSERT_TRUE(KLBezierPathDataCoderInstalled());
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({10.2, 20.7});
    p->lineToPoint({15.2, 25.7});
    // The size is the far corner rounded up, (15.2, 25.7) to 16 × 26, and y is flipped in that
    // height: 26 - 20.7 = 5.3.
    const QString svg = p->SVGDocument();
    EXPECT_TRUE(svg.startsWith("<svg width=\"16px\" height=\"26px\" xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(svg.contains("<path d=\"M10.200000,5.300000 L15.200000,0.300000 \" />"));
    EXPECT_TRUE(svg.endsWith("</g></svg>"));
    EXPECT_EQ(p->flippedPaperPathDataInBounds(QRectF(0, 0, 100, 100)),
              "M10.200000,79.300000 L15.200000,74.300000 ");
}
