/*
 * Checks the arrow shape's geometry, undo behaviour and property list form against worked-out
 * coordinates. Style 0 gives a closed tapering outline; style 1 gives a bendable line through a
 * bend point, with separate heads sized by the stroke width and the arrow's length. Geometry tests
 * mostly read a bare shape, while undo tests attach one through AttachedGraphic and let
 * recordsStep tell whether a change registered a step. Changes made after beginChangeTransaction
 * end in a commit, which gives at most one undo step, or in a rollback, which puts the earlier
 * state back.
 */
#include "GraphicsTestSupport.h"

#include "bezier/KLBezierPath.h"
#include "graphics/GVArrowShape.h"
#include "layers/GVDrawingContext.h"
#include "ns/tests/LogTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Collects segment end points and skips Close, so a return to the start counts only where the path
// draws it as a segment of its own. Control points of curves are left out.
std::vector<QPointF> corners(const KLBezierPathRef &path) {
    std::vector<QPointF> out;
    for (uint64_t i = 0; i < path->elementCount(); ++i) {
        const KLBezierSegment s = path->segmentAtIndex(i);
        if (s.type != KLBezierClose) out.push_back(s.endPoint);
    }
    return out;
}

// Compares each axis by itself, not the distance. A NaN coordinate makes the comparison false, so
// it cannot pass as near.
bool near(QPointF a, QPointF b, double tolerance = 1e-4) {
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

// Gives null both when the loader refuses the dictionary and when the loaded graphic is of another
// class, so a test for refusal must name the right "Class".
std::shared_ptr<GVArrowShape> load(const QVariantMap &d) {
    registerGraphicClassesOnce();
    return std::dynamic_pointer_cast<GVArrowShape>(
        GVGraphic::graphicWithPropertyListRepresentation(d, nullptr, nullptr));
}

// Sets the two ends and nothing else; the tests rely on the defaults that remain, such as the head
// length of 20, style 0 and an end arrow without a start arrow.
std::shared_ptr<GVArrowShape> arrow(QPointF start, QPointF end) {
    auto a = std::make_shared<GVArrowShape>();
    a->setStart(start);
    a->setEnd(end);
    return a;
}

} // namespace

TEST(GVArrowShape, TheClassicOutlineTapersIntoItsHead) {
    const auto a = arrow(QPointF(0, 0), QPointF(0, 100));
    // Half the shaft's width where it meets the head: 2 at the start, plus 20/3, about 8.67. The
    // head's outer corners lie 15 further out, at about 23.67.
    const double h = 2 + 20.0 / 3;
    const auto c = corners(a->klPath());
    // The head is 20 long, so its base is at y = 100 - 20 = 80. The first corner comes again at
    // the end because the outline draws its last edge before closing.
    const std::vector<QPointF> expected{{-2, 0},      {-h, 80}, {-h - 15, 80}, {0, 100},
                                        {h + 15, 80}, {h, 80},  {2, 0},        {-2, 0}};
    // Has to stop the test on a mismatch, since the loop indexes the expected list by the size of
    // the actual one.
    ASSERT_EQ(c.size(), expected.size());
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_TRUE(near(c[i], expected[i])) << i << ": " << c[i].x() << ", " << c[i].y();
    EXPECT_TRUE(near(a->headControlPoint(), QPointF(0, 80)));
    EXPECT_EQ(a->angle(), 0);
}

TEST(GVArrowShape, AShortArrowUsesAHeadShorterThanItsShaft) {
    const auto a = arrow(QPointF(0, 0), QPointF(10, 0)); // pointing right
    const auto c = corners(a->klPath());
    // The head of length 9 starts 1 unit from the start.
    EXPECT_TRUE(near(c[3], QPointF(10, 0)));
    // Corner 1 is where the shaft meets the head: 10 - 9 = 1. The default head of 20 would put it
    // behind the start, at -10.
    EXPECT_NEAR(c[1].x(), 1, 1e-4);
    // The angle is 0 along +y, so pointing along +x gives -90. The next check has both ends in one
    // place, where there is no direction, and still expects a definite -90.
    EXPECT_EQ(a->angle(), -90);
    EXPECT_EQ(arrow(QPointF(3, 3), QPointF(3, 3))->angle(), -90);
}

TEST(GVArrowShape, SwitchingToBendableCentresOnlyAnUnsetBendPoint) {
    const auto fresh = arrow(QPointF(0, 0), QPointF(40, 20));
    fresh->setArrowShapeStyle(1);
    // The midpoint of the two ends: (0 + 40) / 2 = 20 and (0 + 20) / 2 = 10.
    EXPECT_EQ(fresh->bendPoint(), QPointF(20, 10));
    // A bendable arrow is a stroked line, so the switch leaves it without a fill and with a
    // centred stroke.
    EXPECT_FALSE(fresh->drawsFill());
    EXPECT_EQ(fresh->strokeAlignStyle(), 0);
    const auto placed = arrow(QPointF(0, 0), QPointF(40, 20));
    // Must come before the style change: the switch fills in the midpoint only while no bend point
    // has been set.
    placed->setBendPoint(QPointF(5, 30));
    placed->setArrowShapeStyle(1);
    EXPECT_EQ(placed->bendPoint(), QPointF(5, 30));
}

TEST(GVArrowShape, TheBendableLineEndsShortOfItsHeads) {
    // The cut is measured on length samples of the line at a fidelity of 2 units.
    struct Case {
        double width;
        int cap;
        double length, cut, tolerance;
    };
    for (const Case &c : {Case{1, 0, 100, 0, 1e-6}, Case{2, 2, 100, 6, 2}, Case{2, 0, 100, 3, 2},
                          Case{2, 2, 12.5, 0, 1e-6}}) {
        // Packs the case into one number for the failure message; width 2, cap 2 and length 12.5
        // give 20 + 2 + 1250 = 1272.
        SCOPED_TRACE(c.width * 10 + c.cap + c.length * 100);
        const auto a = arrow(QPointF(0, 0), QPointF(0, c.length));
        a->setArrowShapeStyle(1);
        // The end arrow is on by default. The start arrow is needed as well, or the line would
        // have no head to stop short of at its top.
        a->setHasStartArrow(true);
        a->setStrokeWidth(c.width);
        a->setLineCapStyle(c.cap);
        // The arrow runs down from y = 0, so the top of the bounds is the gap at the start, and
        // the length less the bottom is the gap at the end.
        const QRectF b = a->bendableKLPath()->bounds();
        EXPECT_NEAR(b.top(), c.cut, c.tolerance);
        EXPECT_NEAR(b.bottom(), c.length - c.cut, c.tolerance);
        if (c.cut > 0) {
            EXPECT_GT(b.top(), 1);
        }
    }
}

TEST(GVArrowShape, BendableHeadsFollowTheStrokeAndTheLength) {
    struct Case {
        double width, length, head;
    };
    // The sizes fit 4.5 times the stroke width (10 gives 45), no less than 10 (width 2 would give
    // 9) and no more than a third of the length (60 gives 20).
    for (const Case &c : {Case{2, 300, 10}, Case{10, 300, 45}, Case{10, 60, 20}}) {
        SCOPED_TRACE(c.width * 1000 + c.length);
        const auto a = arrow(QPointF(0, 0), QPointF(c.length, 0));
        a->setArrowShapeStyle(1);
        a->setStrokeWidth(c.width);
        std::optional<cg::Path> startHead, endHead;
        // Fills both heads in one call; the optional for an end without an arrow stays empty.
        a->getStartArrow(&startHead, &endHead);
        EXPECT_FALSE(startHead);
        ASSERT_TRUE(endHead);
        const QRectF b = endHead->bounds();
        EXPECT_NEAR(b.width(), c.head, 0.05);
        EXPECT_NEAR(b.height(), c.head, 0.05);
        // The tip sits on the end point itself, so a larger head grows back along the line and not
        // past the end.
        EXPECT_NEAR(b.right(), c.length, 1e-6);
    }
}

TEST(GVArrowShape, ConversionGetsTheFilledOutlineAndEverythingElseTheCentreLine) {
    AttachedGraphic<GVArrowShape> a;
    a.graphic->setStart(QPointF(10, 10));
    a.graphic->setEnd(QPointF(10, 70));
    a.graphic->setArrowShapeStyle(1);
    a.graphic->setHasStartArrow(true);
    a.graphic->setStrokeWidth(4);
    const KLBezierPathRef line = a.graphic->klBezierPath();
    EXPECT_LT(line->bounds().width(), 1e-6);
    {
        // The flag on the pushed context changes what klBezierPath returns. The pop must follow
        // before other paths are asked for, or they would come out as filled outlines too.
        const auto context = GVDrawingContext::push();
        context->setIsConvertingShapeToBeizer(true);
        const KLBezierPathRef outline = a.graphic->klBezierPath();
        GVDrawingContext::pop();
        const QRectF b = outline->bounds();
        EXPECT_NEAR(b.top(), 10, 0.1);
        EXPECT_NEAR(b.bottom(), 70, 0.1);
        EXPECT_NEAR(b.width(), 18, 0.1); // the heads are 18 wide
        EXPECT_TRUE(outline->containsPoint(QPointF(10, 40)));
        // The point is 5 from the axis: outside the stroke, which reaches 2 to each side, but
        // within the 9 that a head reaches. It shows that the outline is wide only at the heads.
        EXPECT_FALSE(outline->containsPoint(QPointF(15, 40)));
    }
}

TEST(GVArrowShape, AnUnchangedHeadLengthRegistersNothing) {
    AttachedGraphic<GVArrowShape> a;
    a.graphic->setStart(QPointF(0, 0));
    a.graphic->setEnd(QPointF(0, 50));
    // Differs from the default 20 by one ten-millionth, which the setter must take as no change. A
    // transaction with nothing in it must not leave a step either.
    EXPECT_FALSE(recordsStep(a.undo(), [&] { a.graphic->setPointLength(20.0000001); }));
    EXPECT_FALSE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        a.graphic->commitChangeTransaction();
    }));
    ASSERT_TRUE(recordsStep(a.undo(), [&] { a.graphic->setPointLength(12); }));
    a.undo().undo();
    EXPECT_EQ(a.graphic->pointLength(), 20);
}

TEST(GVArrowShape, ADragIsOneUndoStep) {
    AttachedGraphic<GVArrowShape> a;
    a.graphic->setStart(QPointF(0, 0));
    a.graphic->setEnd(QPointF(0, 50));
    a.graphic->setArrowShapeStyle(1);
    ASSERT_TRUE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        // Each moveBy in a transaction counts from where the transaction began, so the second call
        // replaces the first: the start ends at (10, 5), not at (13, 9).
        a.graphic->moveBy(QPointF(3, 4), false);
        a.graphic->moveBy(QPointF(10, 5), false);
        a.graphic->commitChangeTransaction();
    }));
    EXPECT_EQ(a.graphic->start(), QPointF(10, 5));
    EXPECT_EQ(a.graphic->end(), QPointF(10, 55));
    // The switch to style 1 put the bend point at the middle, (0, 25); it travels with the ends by
    // (10, 5).
    EXPECT_EQ(a.graphic->bendPoint(), QPointF(10, 30));
    a.undo().undo();
    EXPECT_EQ(a.graphic->start(), QPointF(0, 0));
    EXPECT_EQ(a.graphic->bendPoint(), QPointF(0, 25));
    // A drag given up leaves the bounds where they were.
    const QRectF before = a.graphic->bounds();
    a.graphic->beginChangeTransaction();
    a.graphic->moveBy(QPointF(40, 0), false);
    EXPECT_EQ(a.graphic->bounds(), before.translated(40, 0));
    a.graphic->rollbackTransaction();
    EXPECT_EQ(a.graphic->bounds(), before);
}

// Called without a transaction, setting the width or height and turning run in a transaction of their
// own: one undo step that gives the points the change gives inside the caller's transaction.
TEST(GVArrowShape, WidthHeightAndTurnsWithoutATransactionAreOneUndoStep) {
    const std::vector<std::pair<const char *, std::function<void(GVArrowShape &)>>> changes{
        {"width set", [](GVArrowShape &g) { g.setWidth(30); }},
        {"height set", [](GVArrowShape &g) { g.setHeight(80); }},
        {"turned", [](GVArrowShape &g) { g.rotateAroundPoint(QPointF(10, 10), 40); }},
    };
    // The bend point lies off the middle of the line, which is (5, 25), so a change that merely
    // centred it again would give itself away.
    const auto setUp = [](GVArrowShape &g) {
        g.setStart(QPointF(0, 0));
        g.setEnd(QPointF(10, 50));
        g.setArrowShapeStyle(1);
        g.setBendPoint(QPointF(8, 20));
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        // The reference arrow: the same change made inside a transaction that the caller opens and
        // commits.
        AttachedGraphic<GVArrowShape> inCallers;
        setUp(*inCallers.graphic);
        ASSERT_TRUE(recordsStep(inCallers.undo(), [&] {
            inCallers.graphic->beginChangeTransaction();
            change(*inCallers.graphic);
            inCallers.graphic->commitChangeTransaction();
        }));
        const GVArrowShape &expected = *inCallers.graphic;
        // Makes sure that the change moved the end. If it did nothing, both arrows would agree and
        // the comparisons below would prove nothing.
        ASSERT_NE(expected.end(), QPointF(10, 50));

        AttachedGraphic<GVArrowShape> a;
        setUp(*a.graphic);
        const QRectF before = a.graphic->bounds();
        ASSERT_TRUE(recordsStep(a.undo(), [&] { change(*a.graphic); })) << "no undo step";
        // The transaction that the setter opened for itself must be closed again when it returns.
        EXPECT_FALSE(a.graphic->inChangeTransaction());
        EXPECT_TRUE(near(a.graphic->start(), expected.start()));
        EXPECT_TRUE(near(a.graphic->end(), expected.end()));
        EXPECT_TRUE(near(a.graphic->bendPoint(), expected.bendPoint()));
        EXPECT_TRUE(sameRect(a.graphic->bounds(), expected.bounds(), 1e-4));
        a.undo().undo();
        EXPECT_EQ(a.graphic->start(), QPointF(0, 0));
        EXPECT_EQ(a.graphic->end(), QPointF(10, 50));
        EXPECT_EQ(a.graphic->bendPoint(), QPointF(8, 20));
        EXPECT_EQ(a.graphic->bounds(), before);
        a.undo().redo();
        EXPECT_TRUE(near(a.graphic->end(), expected.end()));
    }
}

TEST(GVArrowShape, TheBendPointKeepsItsPlaceAlongTheLineWhenAnEndMoves) {
    GVArrowShape a;
    a.setStart(QPointF(0, 0));
    a.setEnd(QPointF(100, 0));
    a.setArrowShapeStyle(1);
    a.setBendPoint(QPointF(25, 10));
    a.beginChangeTransaction();
    a.setDirectEnd(QPointF(200, 0));
    // The argument says which end moved; false stands for the end. The call comes after the end
    // has its new position.
    a.directPointDidMoveWasStart(false);
    // The bend point was 25 along a line of 100, a quarter of the way. On a line of 200 that is
    // 50, and its distance of 10 from the line is kept.
    EXPECT_TRUE(near(a.bendPoint(), QPointF(50, 10)));
    a.rollbackTransaction();
}

TEST(GVArrowShape, ScalingAndFlipping) {
    GVArrowShape a;
    a.setStart(QPointF(0, 0));
    a.setEnd(QPointF(0, 100));
    a.setStrokeWidth(2);
    // Scaling reaches the stroke width (2 to 4) and the head length (20 to 40) as well as the
    // points.
    a.scaleXBy(2, 2);
    EXPECT_EQ(a.end(), QPointF(0, 200));
    EXPECT_EQ(a.strokeWidth(), 4);
    EXPECT_DOUBLE_EQ(a.pointLength(), 40);
    // Mirrors the arrow within its own extent, so the ends at y = 0 and y = 200 change places.
    a.flipVertically();
    EXPECT_EQ(a.start(), QPointF(0, 200));
    EXPECT_EQ(a.end(), QPointF(0, 0));
    a.setAngle(90);
    EXPECT_NEAR(a.angle(), 90, 1e-9);
}

TEST(GVArrowShape, ArchiveReadsItsPointsAndRefusesUnreadableOnes) {
    const auto full = load({{"Class", "ArrowShape"},
                            {"StartPoint", "{1, 2}"},
                            {"EndPoint", "{30, 40}"},
                            {"PointLength", 15.0},
                            {"ShapeStyle", 1},
                            {"BendPoint", "{7, 9}"},
                            {"HasStartArrow", true},
                            {"HasEndArrow", false}});
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->bendPoint(), QPointF(7, 9));
    EXPECT_TRUE(full->hasStartArrow());
    EXPECT_FALSE(full->hasEndArrow());

    LogCapture log;
    // A bend point of the wrong type does not refuse the arrow, unlike a bad end point or head
    // length: it is logged and replaced by the midpoint (15, 20).
    const auto numberBend = load({{"Class", "ArrowShape"},
                                  {"StartPoint", "{0, 0}"},
                                  {"EndPoint", "{30, 40}"},
                                  {"PointLength", 15.0},
                                  {"ShapeStyle", 1},
                                  {"BendPoint", 12}});
    ASSERT_NE(numberBend, nullptr);
    EXPECT_EQ(numberBend->bendPoint(), QPointF(15, 20));
    EXPECT_TRUE(log.contains("Invalid data for GVArrowBendablePointKey: 12. Placing it in the middle."));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One fault in each: no start point, a start point that is a number, a NaN head length and a
    // NaN coordinate.
    for (const QVariantMap &bad :
         {QVariantMap{{"EndPoint", "{1, 1}"}, {"PointLength", 3}},
          QVariantMap{{"StartPoint", 5}, {"EndPoint", "{1, 1}"}, {"PointLength", 3}},
          QVariantMap{{"StartPoint", "{0, 0}"}, {"EndPoint", "{1, 1}"}, {"PointLength", nan}},
          QVariantMap{{"StartPoint", "{0, 0}"}, {"EndPoint", "{nan, 1}"}, {"PointLength", 3}}}) {
        QVariantMap d = bad;
        // Added to each case so that a null result comes from the bad value and not from a missing
        // class.
        d.insert("Class", "ArrowShape");
        EXPECT_EQ(load(d), nullptr);
    }
}

TEST(GVArrowShape, RoundTripsItsPropertyListAndThroughACopy) {
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        GVArrowShape a;
        a.setStart(QPointF(1.5, 2.25));
        a.setEnd(QPointF(80, -40));
        a.setArrowShapeStyle(style);
        a.setPointLength(17.5);
        a.setHasStartArrow(true);
        a.setStrokeWidth(3);
        a.setDrawsStroke(true);
        const QVariantMap stored = a.propertyListRepresentation();
        const auto loaded = load(stored);
        ASSERT_NE(loaded, nullptr);
        // Compares the whole dictionaries, so a key that is lost, added or rounded on the way
        // through loading shows up.
        EXPECT_EQ(loaded->propertyListRepresentation(), stored);
        EXPECT_EQ(a.copy()->propertyListRepresentation(), stored);
    }
}
