// The plotter path: appending, refused calls, sub-paths and the simplification of its sample points.

#include "brushes/KLPlotterPath.h"
#include "cg/Path.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes one move to the first point and one line for each further point, so n points give n
// elements. The list must not be empty, as its first point is read unchecked.
KLPlotterPathPtr pathThrough(const std::vector<QPointF> &points) {
    auto path = KLPlotterPath::create();
    path->moveToPoint(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path->lineToPoint(points[i]);
    return path;
}

// Gives one point per element, the opening move included. The stop flag is left alone, so the walk
// covers the whole path.
std::vector<QPointF> endPoints(const KLPlotterPath &path) {
    std::vector<QPointF> points;
    path.enumerateSegmentsUsingBlock(
        [&](KLBrushSegment *segment, uint64_t, bool *) { points.push_back(segment->end); });
    return points;
}

// A straight segment has its control points exactly on its two ends; the comparison allows no
// deviation beyond that of QPointF itself.
bool isStraight(const KLBrushSegment &segment) {
    return segment.controlPoint1 == segment.start && segment.controlPoint2 == segment.end;
}

} // namespace

// A move is stored as a segment of no length, with both ends and both control points on one spot.
// Each later segment starts where the one before it ended and points back to it.
TEST(KLPlotterPath, SegmentsChainWithIndexesAndStartsAtThePreviousEnd) {
    auto path = pathThrough({{0, 0}, {4, 1}, {9, 3}, {12, 7}});
    ASSERT_EQ(path->elementCount(), 4u);
    KLBrushSegment *move = path->startSegment();
    EXPECT_EQ(move->start, move->end);
    EXPECT_EQ(move->controlPoint1, move->end);
    EXPECT_EQ(move->controlPoint2, move->end);
    for (uint64_t i = 0; i < path->elementCount(); ++i) {
        KLBrushSegment *segment = path->segmentAtIndex(i);
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->index, i);
        if (i > 0) {
            EXPECT_EQ(segment->start, path->pointAtIndex(i - 1));
            EXPECT_EQ(segment->previous, path->segmentAtIndex(i - 1));
            EXPECT_TRUE(isStraight(*segment));
        }
    }
    EXPECT_EQ(path->pointAtIndex(0), QPointF(0, 0));
    EXPECT_EQ(path->lastSegment()->end, QPointF(12, 7));
}

// A line needs a move before it, so on an empty path it gives null and adds nothing. In the path
// of three elements index 3 is already one too many, and the range (2, 5) runs past the end.
TEST(KLPlotterPath, RefusedCallsLeaveThePathUntouched) {
    auto empty = KLPlotterPath::create();
    EXPECT_EQ(empty->lineToPoint({3, 3}), nullptr);
    EXPECT_EQ(empty->segmentAtIndex(0), nullptr);
    EXPECT_EQ(empty->elementCount(), 0u);
    EXPECT_EQ(empty->startSegment(), nullptr);

    auto path = pathThrough({{0, 0}, {1, 1}, {2, 0}});
    EXPECT_EQ(path->segmentAtIndex(3), nullptr);
    EXPECT_EQ(path->segmentAtIndex(99), nullptr);
    EXPECT_EQ(path->subpathWithRange(1, 0), nullptr);
    EXPECT_EQ(path->subpathWithRange(2, 5), nullptr);
    EXPECT_EQ(path->elementCount(), 3u);
    EXPECT_EQ(endPoints(*path), (std::vector<QPointF>{{0, 0}, {1, 1}, {2, 0}}));
}

// Element 1 was a line from (0, 0) to (1, 1). As the first element of the sub-path it becomes a
// move, so its start shifts to (1, 1) as well.
TEST(KLPlotterPath, SubpathStartsWithAMoveAtTheLocationsEnd) {
    auto path = pathThrough({{0, 0}, {1, 1}, {2, 0}, {3, 5}, {4, 4}});
    auto sub = path->subpathWithRange(1, 3);
    ASSERT_TRUE(sub);
    EXPECT_EQ(endPoints(*sub), (std::vector<QPointF>{{1, 1}, {2, 0}, {3, 5}}));
    EXPECT_EQ(sub->startSegment()->start, QPointF(1, 1));
    EXPECT_EQ(sub->segmentAtIndex(1)->start, QPointF(1, 1));
    // Copies: the original keeps its own segments.
    EXPECT_NE(sub->segmentAtIndex(1), path->segmentAtIndex(2));
}

TEST(KLPlotterPath, AppendPathCopiesEverySegmentInOrder) {
    auto a = pathThrough({{0, 0}, {1, 0}});
    auto b = pathThrough({{5, 5}, {6, 6}});
    a->appendPath(*b);
    EXPECT_EQ(a->elementCount(), 4u);
    EXPECT_EQ(endPoints(*a), (std::vector<QPointF>{{0, 0}, {1, 0}, {5, 5}, {6, 6}}));
    // The appended move keeps its end at (5, 5) but starts at (1, 0), the end of the path it was
    // added to.
    EXPECT_EQ(a->segmentAtIndex(2)->start, QPointF(1, 0));
    // Appending a path to itself must copy just the four elements present at the start; a loop
    // following the growing path would not end.
    a->appendPath(*a);
    EXPECT_EQ(a->elementCount(), 8u);
}

// In a curve element points[0] and points[1] are the control points and points[2] is the end.
TEST(KLPlotterPath, BezierPathMovesToTheFirstEndAndCurvesThroughTheControlPoints) {
    auto path = pathThrough({{0, 0}, {10, 0}});
    path->lastSegment()->controlPoint1 = QPointF(3, 4);
    cg::Path bezier = path->bezierPath();
    ASSERT_EQ(bezier.elements().size(), 2u);
    EXPECT_EQ(bezier.elements()[0].type, cg::PathElementType::MoveTo);
    EXPECT_EQ(bezier.elements()[1].type, cg::PathElementType::CurveTo);
    EXPECT_EQ(bezier.elements()[1].points[0], QPointF(3, 4));
    EXPECT_EQ(bezier.elements()[1].points[2], QPointF(10, 0));
}

// The distance is measured to the endless line through a and b. When the ends are 1e-8 apart the
// line has no usable direction: taken literally it would give 6 for (7, 9), but the result must be
// 0, as for equal ends.
TEST(KLPlotterPath, DistanceToALineIsPerpendicularAndZeroForCoincidingEnds) {
    struct Case {
        const char *name;
        QPointF p, a, b;
        double expected;
    } cases[] = {
        {"above a horizontal line", {5, 3}, {0, 0}, {10, 0}, 3},
        {"beyond the segment's end, the line goes on", {20, 4}, {0, 0}, {10, 0}, 4},
        {"on the line", {2, 2}, {0, 0}, {1, 1}, 0},
        {"coinciding ends", {7, 9}, {3, 3}, {3, 3}, 0},
        {"ends nearly coinciding", {7, 9}, {3, 3}, {3 + 1e-8, 3}, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(KLPlotterPathDistancePointToLine(c.p, c.a, c.b), c.expected, 1e-5) << c.name;
}

// A point exactly at the threshold is kept: (5, 3) is 3 from the line, so it stays at 3 and goes
// at 3.1. With two points equally far, splitting at (2, 4) leaves (8, 4) about 2.7 from the
// remaining line, so both stay. At -4 the path splits at (2, 2), and (1, 1), lying on the line to
// it, is still dropped.
TEST(KLPlotterPath, SimplificationKeepsThePointsFartherThanTheThreshold) {
    struct Case {
        const char *name;
        std::vector<QPointF> points;
        double threshold;
        std::vector<QPointF> kept;
    } cases[] = {
        {"three collinear points", {{0, 0}, {5, 5}, {10, 10}}, 0.5, {{0, 0}, {10, 10}}},
        {"split at the middle at 3", {{0, 0}, {5, 3}, {10, 0}}, 3, {{0, 0}, {5, 3}, {10, 0}}},
        {"one line at 3.1", {{0, 0}, {5, 3}, {10, 0}}, 3.1, {{0, 0}, {10, 0}}},
        {"two points as far as each other",
         {{0, 0}, {2, 4}, {8, 4}, {10, 0}},
         1,
         {{0, 0}, {2, 4}, {8, 4}, {10, 0}}},
        {"a zero threshold ends", {{0, 0}, {5, 3}, {10, 0}, {12, 0}}, 0, {{0, 0}, {5, 3}, {10, 0}, {12, 0}}},
        {"a negative threshold ends", {{0, 0}, {1, 1}, {2, 2}, {3, 1}}, -4, {{0, 0}, {2, 2}, {3, 1}}},
    };
    for (const Case &c : cases) {
        auto simplified = pathThrough(c.points)->simplifyWithThreshold(c.threshold);
        ASSERT_TRUE(simplified) << c.name;
        EXPECT_EQ(endPoints(*simplified), c.kept) << c.name;
        simplified->enumerateSegmentsUsingBlock([&](KLBrushSegment *segment, uint64_t i, bool *) {
            if (i > 0) EXPECT_TRUE(isStraight(*segment)) << c.name << " segment " << i;
        });
    }
}

// With no point between the two ends there is nothing to measure, so the threshold makes no
// difference. The bulging control points are not carried over, and the result is a new path, not
// the one passed in.
TEST(KLPlotterPath, AMoveAndOneCurveSimplifyToAStraightLine) {
    auto path = pathThrough({{0, 0}, {10, 0}});
    path->lastSegment()->controlPoint1 = QPointF(2, 8);
    path->lastSegment()->controlPoint2 = QPointF(8, -8);
    for (double threshold : {0.001, 1.0, 50.0}) {
        auto simplified = path->simplifyWithThreshold(threshold);
        ASSERT_EQ(simplified->elementCount(), 2u);
        EXPECT_NE(simplified, path);
        EXPECT_EQ(endPoints(*simplified), (std::vector<QPointF>{{0, 0}, {10, 0}}));
        EXPECT_TRUE(isStraight(*simplified->lastSegment()));
    }
}

// With fewer than two elements the same object is returned, not a copy, so changing the result
// also changes the original.
TEST(KLPlotterPath, AMoveAloneComesBackUnchanged) {
    auto path = pathThrough({{4, 4}});
    EXPECT_EQ(path->simplifyWithThreshold(10), path);
    auto empty = KLPlotterPath::create();
    EXPECT_EQ(empty->simplifyWithThreshold(10), empty);
}
