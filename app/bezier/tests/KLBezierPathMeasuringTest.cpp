/*
 * Checks what a path answers about its geometry: length, samples, bounds, hits, closest points and
 * sub-paths, and what it paints into a bitmap. Measuring the length stores samples along the path,
 * and these are reused until the length is invalidated. The bounds are likewise remembered and
 * have to follow changes of the outline. Expected values come from small shapes that can be worked
 * out by hand, or from the toolkit's own painter path as an independent measure.
 */
#include "BezierTestSupport.h"
#include "bezier/KLBezierMath.h"
#include "cg/BitmapContext.h"

#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

// An open path of two elements, so the line itself is element 1.
KLBezierPathRef line(QPointF a, QPointF b) {
    return polygon({a, b}, false);
}

} // namespace

TEST(KLBezierPathMeasuring, StraightLineSamplesAtFidelityOne) {
    auto p = line({0, 0}, {10, 0});
    EXPECT_DOUBLE_EQ(p->lengthWithFidelity(1), 10);
    const auto &samples = p->brushPoints();
    ASSERT_EQ(samples.size(), 14u);
    // The samples do not begin at the path's start: the first lies at 0.4296875, and the seventh
    // at the middle.
    EXPECT_DOUBLE_EQ(samples[0].location.x(), 0.4296875);
    EXPECT_DOUBLE_EQ(samples[6].location.x(), 5);
    // Distance 0 therefore answers the first sample rather than (0, 0).
    EXPECT_EQ(p->locationAlongPathAtDistance(0, 1), QPointF(0.4296875, 0));
    EXPECT_EQ(p->locationAlongPathAtDistance(50, 1), QPointF(10, 0)) << "beyond the length: the last anchor";
    // Measuring also records in each segment the distance at which it ends.
    EXPECT_EQ(p->fsegmentAtIndex(1)->distanceEnd, 10);
}

TEST(KLBezierPathMeasuring, SamplingThatCannotStoreItsSamplesAnswersNoLength) {
    auto p = line({0, 0}, {10000, 0});
    const uint64_t saved = KLBezierPath::maximumSampleCount;
    // The limit is static and shared by all paths, so it is put back below. A line of 10000 units
    // at fidelity 1 needs more than 1024 samples.
    KLBezierPath::maximumSampleCount = 1024;
    LogCapture log;
    // When the samples do not fit, nothing partial is kept: the length is 0 and invalid, and the
    // sample list is empty.
    EXPECT_EQ(p->lengthWithFidelity(1), 0);
    EXPECT_FALSE(p->lengthIsValid());
    EXPECT_TRUE(p->brushPoints().empty());
    EXPECT_TRUE(log.contains("Could not store the length samples"));
    KLBezierPath::maximumSampleCount = saved;
    // The failure is not remembered: with the old limit back, the same path measures correctly.
    EXPECT_NEAR(p->lengthWithFidelity(1), 10000, 1e-6);
}

TEST(KLBezierPathMeasuring, CurveStartingVeryFarOutIsMeasuredWithLongerChords) {
    // A line starting 1e25 away: chords of the asked fidelity would need more halvings than double
    // precision allows; the chords grow with the path's length instead, and the length is right.
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint(QPointF(24, 1.1e25));
    p->lineToPoint(QPointF(10, 10));
    // The tolerance of 1e13 is about one part in 1e12 of the length.
    EXPECT_NEAR(p->lengthWithFidelity(4), 1.1e25, 1e13);
    EXPECT_LE(p->brushPoints().size(), KLBezierPath::sampleBudget);
}

// Very long paths are sampled with chords that grow with their length: the sample count stays within
// the budget (whatever the fidelity asked), the length stays right, and the samples still answer for
// the fidelity asked (asking again does not sample again).
TEST(KLBezierPathMeasuring, VeryLongPathsKeepTheirSamplesWithinTheBudget) {
    const double r = 1e8;
    auto arc = KLBezierPath::bezierPath();
    arc->moveToPoint({r, 0});
    const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1); // a quarter circle as one cubic
    arc->curveToPoint({0, r}, {r, k * r}, {k * r, r});
    auto zigzag = KLBezierPath::bezierPath();
    zigzag->moveToPoint({0, 0});
    // Each step goes 1e6 across and 1e6 up or down, so each segment is sqrt(2) * 1e6 long and 1000
    // of them make about 1.414e9.
    for (int i = 1; i <= 1000; ++i)
        zigzag->lineToPoint({i * 1e6, (i % 2) * 1e6});
    struct Case {
        const char *name;
        KLBezierPathRef path;
        double length, tolerance;
    };
    // The quarter circle's length is pi / 2 * r, about 1.5708e8, raised a little because the cubic
    // runs slightly outside the true circle. The short line has tolerance 0 and must come out as
    // exactly 10.
    const Case cases[] = {
        {"a line of 7e8 units", line({0, 0}, {7e8, 0}), 7e8, 1e-3},
        {"a quarter circle of radius 1e8", arc, M_PI / 2 * r * 1.0002, M_PI / 2 * r * 3e-4},
        {"a zigzag of 1000 segments", zigzag, 1000 * std::sqrt(2.0) * 1e6, 1},
        {"a short line", line({0, 0}, {10, 0}), 10, 0},
    };
    for (const Case &c : cases)
        for (const double fidelity : {0.5, 1.0, 4.0}) {
            // The same path object serves all three fidelities, so the samples of the previous
            // round must be dropped first.
            c.path->invalidateLength();
            EXPECT_NEAR(c.path->lengthWithFidelity(fidelity), c.length, c.tolerance) << c.name;
            const size_t count = c.path->brushPoints().size();
            // The budget may be exceeded by up to one sample per element, which matters for a path
            // of many segments like the zigzag.
            EXPECT_LE(count, KLBezierPath::sampleBudget + c.path->elementCount()) << c.name;
            EXPECT_TRUE(c.path->lengthIsValid());
            c.path->lengthWithFidelity(fidelity);
            EXPECT_EQ(c.path->brushPoints().size(), count) << c.name << ": kept for the fidelity asked";
        }
    // A short path keeps the chords of the fidelity asked.
    auto shortLine = line({0, 0}, {10, 0});
    shortLine->lengthWithFidelity(1);
    EXPECT_EQ(shortLine->brushPoints().size(), 14u);
}

TEST(KLBezierPathMeasuring, BoundsOfEmptyPathAndStrokeExpansion) {
    auto empty = KLBezierPath::bezierPath();
    // An empty path has an infinite origin and no width, so code that reads the origin has to
    // check for emptiness first.
    EXPECT_TRUE(std::isinf(empty->bounds().x()));
    EXPECT_EQ(empty->bounds().width(), 0);
    auto sq = rectPath(0, 0, 100, 100);
    sq->setLineWidth(10);
    sq->setLineJoinStyle(0);
    // Half the line width of 10 is added on every side: the origin goes to -5 and the size to 100
    // + 2 * 5 = 110.
    const QRectF b = sq->boundsWithStroke();
    EXPECT_NEAR(b.x(), -5, 1e-9);
    EXPECT_NEAR(b.y(), -5, 1e-9);
    EXPECT_NEAR(b.width(), 110, 1e-9);
    EXPECT_NEAR(b.height(), 110, 1e-9);
    EXPECT_NEAR(sq->miterExpansion(), 5, 1e-9);
    // Only the mitered join, style 0, gives an expansion in this test; style 1 gives none.
    sq->setLineJoinStyle(1);
    EXPECT_EQ(sq->miterExpansion(), 0);
}

TEST(KLBezierPathMeasuring, CurveBoundsAreTightAndControlBoundsAreNot) {
    auto p = KLBezierPath::bezierPath();
    p->moveToPoint({0, 0});
    // The height of this curve is y = 30 * t * (1 - t), which peaks at 7.5 for t = 0.5, while its
    // handles reach up to 10.
    p->curveToPoint({10, 0}, {0, 10}, {10, 10});
    EXPECT_NEAR(p->bounds().height(), 7.5, 1e-9);
    EXPECT_NEAR(p->controlPointBounds().height(), 10, 1e-9);
    EXPECT_NEAR(p->klBounds().height(), 7.5, 1e-9);
}

TEST(KLBezierPathMeasuring, HairlineContainsPointsJustBesideIt) {
    auto p = line({0, 0}, {10, 0});
    // A line encloses no area, yet a point half a unit beside it counts as contained; one two
    // units away does not.
    EXPECT_TRUE(p->containsPoint({5, 0.5}));
    EXPECT_FALSE(p->containsPoint({5, 2}));
    auto sq = rectPath(0, 0, 10, 10);
    EXPECT_TRUE(sq->containsPoint({5, 5}));
    EXPECT_FALSE(sq->containsPoint({15, 5}));
    sq->setLineWidth(4);
    // A stroke of width 4 would reach to x = 12, but for a shape with an area the line width does
    // not widen the hit region.
    EXPECT_FALSE(sq->containsPoint({10.5, 5}));
}

TEST(KLBezierPathMeasuring, RectangleTests) {
    auto p = line({0, 0}, {10, 10});
    EXPECT_TRUE(p->intersectsWithRect(QRectF(0, 5, 10, 0))) << "a rectangle of height 0 grows";
    // Where x runs from 8 to 10 the diagonal is at y 8 to 10, far from this rectangle, although
    // the rectangle lies within the line's bounds.
    EXPECT_FALSE(p->intersectsWithRect(QRectF(8, 0, 2, 2)));
    // A curve that passes through a small rectangle between samples is still found.
    auto c = KLBezierPath::bezierPath();
    c->moveToPoint({0, 0});
    // The crest is at t = 0.5: x = (90 + 210 + 100) / 8 = 50 and y = (180 + 180) / 8 = 45. The
    // first rectangle holds that point. The second starts at y = 60, where only the handles reach.
    c->curveToPoint({100, 0}, {30, 60}, {70, 60});
    EXPECT_TRUE(c->intersectsWithRect(QRectF(48, 40, 4, 10)));
    EXPECT_FALSE(c->intersectsWithRect(QRectF(48, 60, 4, 10)));
}

TEST(KLBezierPathMeasuring, FirstYForXAndClosestPoints) {
    auto p = line({0, 0}, {10, 10});
    bool found = true;
    // Left of the path there is no y to report: the answer is infinite and the flag is cleared.
    EXPECT_TRUE(std::isinf(p->firstYForX(-1, 1, &found)));
    EXPECT_FALSE(found);
    EXPECT_NEAR(p->firstYForX(5, 1, &found), 5, 0.5);
    EXPECT_TRUE(found);
    QPointF curvePoint;
    // The closest point is (5, 5), which lies sqrt(50), about 7.07, from the start of the line.
    EXPECT_NEAR(p->distanceOnPathClosestToPoint({10, 0}, 1, &curvePoint), std::sqrt(50.0), 1);
    // The starting value is no valid index here, so the check below shows that the call wrote it.
    int64_t segment = 7;
    const QPointF q = p->locationOnPathClosestToPoint({6, 4}, 1, 2, &segment);
    EXPECT_EQ(segment, 1);
    EXPECT_NEAR(q.x(), 5, 1e-3);
    EXPECT_NEAR(q.y(), 5, 1e-3);
    EXPECT_EQ(p->indexOfAnchorClosestToPoint({10, 10}, 0), 1);
    // With a tolerance of 0 only an exact match counts; an offset of 0.1 already gives -1.
    EXPECT_EQ(p->indexOfAnchorClosestToPoint({10, 10.1}, 0), -1);
}

TEST(KLBezierPathMeasuring, SubPathFromZeroBeyondTheLengthStartsAtTheFirstSample) {
    auto p = polygon({{0, 0}, {10, 0}, {10, 10}}, false);
    // The path is 20 long, so an end at 100 means its end. The start falls on the first sample,
    // which cuts the first line and turns it into a curve, while the untouched second line stays a
    // line.
    auto sub = p->subPathWithStartAtLengthLocation(0, 100, 1);
    ASSERT_GE(sub->elementCount(), 3u);
    EXPECT_NEAR(sub->fsegmentAtIndex(0)->endPoint.x(), 0.4296875, 1e-3);
    EXPECT_EQ(sub->fsegmentAtIndex(1)->type, KLBezierCurveTo);
    EXPECT_EQ(sub->fsegmentAtIndex(1)->endPoint, QPointF(10, 0));
    EXPECT_EQ(sub->fsegmentAtIndex(2)->type, KLBezierLineTo);
    EXPECT_EQ(sub->fsegmentAtIndex(2)->endPoint, QPointF(10, 10));
}

TEST(KLBezierPathMeasuring, ElementHitsOnTheCachedPath) {
    auto p = polygon({{0, 0}, {10, 0}, {10, 10}});
    double t = -1;
    QPointF nearest;
    EXPECT_EQ(p->elementHitByPoint({5, 1}, 2, &t, &nearest, 1), 1);
    // Without a hint the first element whose box holds the point is tried: here the closing line.
    EXPECT_EQ(p->elementHitByPoint({5, 1}, 2, nullptr, nullptr, -1), -1);
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_EQ(nearest, QPointF(5, 0));
    EXPECT_EQ(p->elementHitByPoint({5, 5}, 0.5, &t, &nearest, 3), 3) << "the close is a line to the start";
    EXPECT_EQ(p->elementHitByPoint({50, 50}, 1, nullptr, nullptr, -1), -1);
    EXPECT_EQ(p->subpathStartingElementForElement(3), 0);
}

TEST(KLBezierPathMeasuring, FillAndClearInAContext) {
    const auto ctx = cg::BitmapContext::create(nullptr, 20, 20, 8, 0, cg::ColorSpace::sRGB(),
                                               cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    ASSERT_TRUE(ctx);
    const auto alpha = [&](size_t x, size_t y) {
        // The first row in memory is the top of the image while y grows upwards, hence 19 - y. A
        // pixel is four bytes, with alpha last.
        return ctx->constData()[(19 - y) * ctx->bytesPerRow() + x * 4 + 3];
    };
    ctx->setFillColor(cg::Color::rgb(0, 0, 0));
    ctx->fillRect(QRectF(0, 0, 20, 20));
    auto triangle = polygon({{0, 0}, {20, 0}, {0, 20}});
    // The slanted edge is x + y = 20: (2, 2) lies below it and is cleared, while (18, 18) lies
    // beyond it.
    triangle->clearInContext(*ctx);
    EXPECT_EQ(alpha(2, 2), 0) << "inside the path is cleared";
    EXPECT_EQ(alpha(18, 18), 255) << "inside the bounds but outside the path stays";
    rectPath(10, 10, 5, 5)->fill(*ctx);
    EXPECT_EQ(alpha(12, 12), 255);
}

// The bounds are measured once per outline and follow every change of it: growing, moving, turning,
// clearing; a copy starts with the same bounds and changes on its own.
TEST(KLBezierPathMeasuring, BoundsFollowEveryChangeOfTheOutline) {
    auto path = KLBezierPath::bezierPath();
    path->moveToPoint(QPointF(0, 0));
    path->lineToPoint(QPointF(10, 5));
    EXPECT_EQ(path->bounds(), QRectF(0, 0, 10, 5));
    EXPECT_EQ(path->bounds(), QRectF(0, 0, 10, 5)) << "asked again";
    path->lineToPoint(QPointF(20, -5));
    EXPECT_EQ(path->bounds(), QRectF(0, -5, 20, 10)) << "a segment appended";
    const KLBezierPathRef copy = path->copy();
    path->translatePointsByPoint(QPointF(100, 0));
    EXPECT_EQ(path->bounds(), QRectF(100, -5, 20, 10)) << "moved";
    EXPECT_EQ(copy->bounds(), QRectF(0, -5, 20, 10)) << "the copy stays";
    path->transformUsingAffineTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(path->bounds(), QRectF(200, -10, 40, 20)) << "scaled";
    // The curve starts at (20, -5). At t = 0.5 its y is -5 / 8 + 3 * 40 / 8 + 3 * 40 / 8 = 29.375,
    // so the height grows from 10 to more than 34.
    copy->curveToPoint(QPointF(0, 0), QPointF(0, 40), QPointF(0, 40));
    EXPECT_GT(copy->bounds().height(), 20) << "the copy grew by a curve";
    path->removeAllPoints();
    EXPECT_TRUE(path->bounds().isNull() || path->bounds().isEmpty());
}

TEST(KLBezierPathMeasuring, StrokedBoundsOfAWidthMatchAStrokedCopyAndFollowChanges) {
    // A sharp wedge, so that joins and widths show in the bounds.
    auto wedge = polygon({{0, 0}, {100, 10}, {0, 20}}, false);
    for (uint64_t join : {0u, 1u, 2u})
        for (double width : {0.0, 1.0, 6.0, 12.5}) {
            wedge->setLineJoinStyle(join);
            auto copy = wedge->copy();
            copy->setLineWidth(width);
            // A copy starts with the bounds already measured, so they are dropped to make the
            // comparison measure afresh.
            copy->clearCache();
            EXPECT_EQ(wedge->boundsWithStrokeOfWidth(width), copy->boundsWithStroke())
                << "join " << join << " width " << width;
        }
    // Measured again once the path changes.
    wedge->setLineJoinStyle(0);
    const QRectF before = wedge->boundsWithStrokeOfWidth(6);
    wedge->lineToPoint(QPointF(200, 50));
    const QRectF after = wedge->boundsWithStrokeOfWidth(6);
    EXPECT_GT(after.right(), 199) << before.right();
    EXPECT_GT(after.bottom(), 49);
}

// The bounds are measured from the segments themselves: on a path of curves whose extrema lie between
// their end points, with closed and open runs, they match the toolkit's bounds of the platform path the
// segments make, and so do the bounds of each segment alone.
TEST(KLBezierPathMeasuring, BoundsFromTheSegmentsMatchTheToolkitsBoundsOfThePlatformPath) {
    auto path = KLBezierPath::bezierPath();
    path->moveToPoint({0, 0});
    path->curveToPoint({10, 0}, {-8, 12}, {12, 14}); // bulges left and up past both ends
    path->curveToPoint({20, 5}, {30, -20}, {40, 30});
    path->lineToPoint({40, 0});
    path->closePath();
    path->moveToPoint({100, 100});
    path->curveToPoint({50, 100}, {140, 60}, {180, 120});
    // This curve starts and ends at y = 100 and has handles at 200 and 160. Near t = 0.45 it
    // reaches about 160.9, so bounds taken from end points or from handles would both be wrong.
    path->curveToPoint({110, 100}, {250, 200}, {150, 160});
    const QRectF toolkit = path->nspath().toQPainterPath().boundingRect();
    const QRectF measured = path->bounds();
    EXPECT_NEAR(measured.left(), toolkit.left(), 1e-9);
    EXPECT_NEAR(measured.top(), toolkit.top(), 1e-9);
    EXPECT_NEAR(measured.right(), toolkit.right(), 1e-9);
    EXPECT_NEAR(measured.bottom(), toolkit.bottom(), 1e-9);
    EXPECT_LT(measured.left(), 0) << "the first curve's extremum counts";
    EXPECT_GT(measured.bottom(), 160) << "the last curve's extremum counts";
    for (uint64_t i = 0; i < path->elementCount(); ++i) {
        const KLBezierSegment s = path->segmentAtIndex(i);
        if (s.type != KLBezierCurveTo) continue;
        // A segment carries its own start point, so it can be measured without its neighbours.
        QPainterPath one(s.startPoint);
        one.cubicTo(s.cp1, s.cp2, s.endPoint);
        const QRectF expected = one.boundingRect(), own = KLBezierPath::boundsForSegment(s);
        EXPECT_NEAR(own.left(), expected.left(), 1e-9) << "segment " << i;
        EXPECT_NEAR(own.top(), expected.top(), 1e-9) << "segment " << i;
        EXPECT_NEAR(own.right(), expected.right(), 1e-9) << "segment " << i;
        EXPECT_NEAR(own.bottom(), expected.bottom(), 1e-9) << "segment " << i;
    }
    // The control point bounds include the handles, so they are compared with the platform path's
    // own control bounds rather than with the tight rectangle above.
    EXPECT_EQ(path->controlPointBounds(), path->nspath().controlPointBounds());
}
