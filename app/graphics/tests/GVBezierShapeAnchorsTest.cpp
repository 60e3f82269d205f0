// Anchors of bezier shapes on a shape layer: selection and stepping, absolute and relative moves,
// handle drags (a smooth pair, Option, Control), converting, deleting anchors and segments (a lone
// point never stays), the anchor tool's rubber band, the anchor drag, deletion from the layer and the
// pixel alignment command. Paths of a closed square followed by an open run check that anchors are
// never taken for path elements.

#include "ShapeMouseTestSupport.h"
#include "bezier/KLBezierAnchor.h"
#include "foundation/GVGeometry.h"
#include "graphics/GVBezierShape.h"

#include <gtest/gtest.h>

namespace {

// The tool that AnchorFixture starts with. Key steps, alignment and deletion depend on the
// canvas's tool, so some tests switch to another.
constexpr int kAnchorTool = 34;

// Needs at least one point, since it reads front(). A single point gives a path of one MoveTo, and
// a last point equal to the first does not close the path.
KLBezierPathRef openPath(const std::vector<QPointF> &points) {
    KLBezierPathRef p = KLBezierPath::bezierPath();
    p->moveToPoint(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        p->lineToPoint(points[i]);
    return p;
}

// A closed square (anchors 0–3, elements 0–5) followed by an open run (anchors 4–6, elements 6–8).
KLBezierPathRef squareThenRun() {
    KLBezierPathRef p = KLBezierPath::bezierPath();
    p->moveToPoint(QPointF(10, 10));
    p->lineToPoint(QPointF(30, 10));
    p->lineToPoint(QPointF(30, 30));
    p->lineToPoint(QPointF(10, 30));
    // This line back to the start is element 4 and the close is element 5, but neither adds an
    // anchor. From here on an anchor's element index is its own index plus 2: anchor 4 is element
    // 6.
    p->lineToPoint(QPointF(10, 10));
    p->closePath();
    p->moveToPoint(QPointF(50, 10));
    p->lineToPoint(QPointF(70, 10));
    p->lineToPoint(QPointF(90, 10));
    return p;
}

// A smooth anchor 1 between two curves: its handles point opposite ways, 10 and 20 long.
KLBezierPathRef smoothPath() {
    KLBezierPathRef p = KLBezierPath::bezierPath();
    p->moveToPoint(QPointF(0, 50));
    // The end point comes first, then the two control points. So (40, 50) is the left handle of
    // anchor 1, and (70, 50) in the next curve is its right handle.
    p->curveToPoint(QPointF(50, 50), QPointF(10, 30), QPointF(40, 50));
    p->curveToPoint(QPointF(100, 50), QPointF(70, 50), QPointF(90, 30));
    return p;
}

// Puts one selected bezier shape on the layer with the anchor tool active. Unless a test passes
// its own path, the shape is an open line with anchors at x = 10, 30 and 50.
struct AnchorFixture : MouseFixture {
    std::shared_ptr<GVBezierShape> shape = std::make_shared<GVBezierShape>();
    explicit AnchorFixture(const KLBezierPathRef &path = openPath({{10, 10}, {30, 10}, {50, 10}})) {
        canvas->tool = kAnchorTool;
        shape->setKLPath(path);
        layer->insertGraphic(shape, 0);
        layer->selectGraphic(shape);
        // Comes last so that inserting and selecting the shape are not on the undo stack; the
        // first undo in a test then takes back the test's own step.
        undo().removeAllActions();
    }
    // Asks the shape for its committed path on every call, so the tests see the current path after
    // an edit or an undo.
    KLBezierPath &path() const { return *shape->committedPath(); }
    QPointF anchor(uint64_t i) const { return path().locationForAnchorAtIndex(i); }
};

} // namespace

TEST(GVBezierShapeAnchors, SelectingIsOneNamedStepAndSelectingASelectedAnchorAddsNone) {
    AnchorFixture f;
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.shape->selectAnchorAtIndex(1); }));
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Select Anchor"));
    EXPECT_FALSE(recordsStep(f.undo(), [&] { f.shape->selectAnchorAtIndex(1); }));
    // Selecting an anchor is itself undoable. One undo is enough here because the second selection
    // registered nothing.
    f.undo().undo();
    EXPECT_FALSE(f.shape->anchorAtIndexIsSelected(1));
}

TEST(GVBezierShapeAnchors, SteppingWrapsByAnchorCount) {
    struct Case {
        const char *name;
        KLBezierPathRef path;
        int64_t from;
        int step;
        int64_t expected;
    };
    // Five points, but the last lies on the first and the path is then closed, so there are four
    // anchors and a step forward from 3 wraps to 0.
    KLBezierPathRef square = openPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    square->closePath();
    // With the square and the run, the step from 3 goes on to 4, across the two elements that have
    // no anchor, and the step from 6 wraps because there are seven anchors, not nine.
    const Case cases[] = {
        {"forward from the last of an open path", openPath({{0, 0}, {10, 0}, {20, 0}}), 2, 1, 0},
        {"back from 0", openPath({{0, 0}, {10, 0}, {20, 0}}), 0, -1, 0},
        {"closed square forward from 3", square, 3, 1, 0},
        {"square then run: 3 to 4", squareThenRun(), 3, 1, 4},
        {"square then run: forward from the last", squareThenRun(), 6, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AnchorFixture f(c.path);
        f.shape->selectAnchorAtIndex(c.from);
        // With false the step replaces the selection, so a single index is expected.
        f.shape->selectAnchorInDirection(c.step, false);
        EXPECT_EQ(f.shape->selectedAnchors(), std::vector<int64_t>{c.expected});
    }
    AnchorFixture f;
    f.shape->selectAnchorAtIndex(0);
    // With Shift the full stop key steps forward and keeps the old anchor, which leaves both 0 and
    // 1 selected.
    f.layer->keyDownInCanvasWithEvent(ns::Event::keyEvent(
        ns::Event::KeyDown, QPointF(), ns::Event::ShiftKeyMask, 0, nullptr, ".", ".", false, 47));
    EXPECT_EQ(f.shape->selectedAnchors(), (std::vector<int64_t>{0, 1}));
}

TEST(GVBezierShapeAnchors, AbsoluteMovesStartFromTheTransactionsBeginningAndAllKeysSnapToWholePoints) {
    AnchorFixture f;
    f.shape->selectAnchorAtIndex(1);
    f.shape->beginChangeTransaction();
    f.shape->absoluteMoveSelectedAnchorsBy(QPointF(10, 0));
    // The same offset again changes nothing, because both calls measure from the position at the
    // start of the transaction: 30 + 10 = 40, not 50.
    f.shape->absoluteMoveSelectedAnchorsBy(QPointF(10, 0));
    f.shape->commitChangeTransaction();
    EXPECT_EQ(f.anchor(1), QPointF(40, 10));

    AnchorFixture g(openPath({{10.2, 10.3}, {30.1, 10.2}}));
    g.shape->selectAnchorAtIndex(0);
    g.shape->selectAnchorAtIndex(1);
    // With the three keys held the moved anchors land on whole points: 10.2 + 0.4 = 10.6 gives 11,
    // and 30.1 + 0.4 = 30.5 gives 31.
    g.shape->moveSelectedAnchorsBy(QPointF(0.4, 0.4), ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask |
                                                          ns::Event::OptionKeyMask);
    EXPECT_EQ(g.anchor(0), QPointF(11, 11));
    EXPECT_EQ(g.anchor(1), QPointF(31, 11));
    // The undo must bring back the fractional position, not a rounded one.
    g.undo().undo();
    EXPECT_EQ(g.anchor(0), QPointF(10.2, 10.3));
}

TEST(GVBezierShapeAnchors, DraggingOneHandleOfASmoothPairTurnsTheOtherKeepingItsLengthUnlessAltIsHeld) {
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "with Alt" : "plain");
        AnchorFixture f(smoothPath());
        // Mirrored here means opposite directions only, since the two handles are 10 and 20 long.
        ASSERT_TRUE(f.path().controlsForAnchorAtIndexAreMirrored(1));
        const quint64 flags = alt ? quint64(ns::Event::OptionKeyMask) : 0;
        // The drag and release are queued first, because the call that handles the drag takes its
        // mouse events from the canvas until the release and returns only then.
        f.canvas->drag(QPointF(50, 80), flags);
        f.canvas->release(QPointF(50, 80));
        EXPECT_TRUE(recordsStep(
            f.undo(), [&] { f.shape->beginMovingControlPoint(12, 1, QPointF(70, 50), flags, *f.canvas); }));
        const KLBezierAnchorRef a = f.path().anchorAtIndex(1);
        EXPECT_EQ(a->rightCP(), QPointF(50, 80));
        // With Option the pair is broken: the dragged handle moves and the left one stays at (40,
        // 50).
        if (alt) {
            EXPECT_EQ(a->leftCP(), QPointF(40, 50));
        } else {
            // The right handle now points from (50, 50) along +y, so the left one must point along
            // -y with its old length: 50 - 10 = 40. The tolerance allows for rounding in the turn.
            EXPECT_NEAR(a->leftCP().x(), 50, 1e-3);
            EXPECT_NEAR(a->leftCP().y(), 40, 1e-3); // straight up, 10 long as before
        }
        EXPECT_FALSE(f.shape->inChangeTransaction());
    }
}

TEST(GVBezierShapeAnchors, ControlInvertsPixelSnappingDuringAHandleDrag) {
    AnchorFixture f(smoothPath());
    f.canvas->flags(ns::Event::ControlKeyMask);
    f.canvas->drag(QPointF(60.6, 70.7));
    f.canvas->release(QPointF(60.6, 70.7));
    f.shape->beginMovingControlPoint(12, 1, QPointF(70, 50), ns::Event::OptionKeyMask, *f.canvas);
    // Without snapping the handle would stop at (60.6, 70.7). The snap goes down to the whole
    // point; rounding to the nearest would give (61, 71).
    EXPECT_EQ(f.path().anchorAtIndex(1)->rightCP(), QPointF(60, 70));
}

TEST(GVBezierShapeAnchors, ConvertingTheLastAnchorPullsOutItsLeftHandle) {
    AnchorFixture f;
    f.canvas->drag(QPointF(60, 20));
    f.canvas->release(QPointF(60, 20));
    // The last anchor of an open path has no segment after it, so the drag pulls out the handle on
    // the left and turns the line into the anchor into a curve.
    f.shape->beginConvertingAnchorAtIndex(2, QPointF(50, 10), 0, f.canvas.get());
    const KLBezierAnchorRef a = f.path().anchorAtIndex(2);
    EXPECT_EQ(a->leftSegmentType(), KLBezierCurveTo);
    EXPECT_EQ(a->leftCP(), QPointF(60, 20));
    // Converting also selects the anchor, which the test had not done beforehand.
    EXPECT_TRUE(f.shape->anchorAtIndexIsSelected(2));
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Convert Anchor"));
}

TEST(GVBezierShapeAnchors, DeletingLeavesNoLonePoint) {
    {
        // A path of one point: deleting its only anchor leaves nothing to draw, so the shape
        // leaves the layer.
        AnchorFixture f(openPath({{10, 10}}));
        f.shape->selectAnchorAtIndex(0);
        f.shape->deleteSelectedAnchors();
        EXPECT_EQ(f.layer->graphicCount(), 0u);
    }
    {
        // One of two anchors: decided on the path after the removal, the shape goes.
        AnchorFixture f(openPath({{10, 10}, {30, 10}}));
        f.shape->selectAnchorAtIndex(1);
        f.shape->deleteSelectedAnchors();
        EXPECT_EQ(f.layer->graphicCount(), 0u);
        // The transaction must be closed even though the shape has been taken off the layer in the
        // course of it.
        EXPECT_FALSE(f.shape->inChangeTransaction());
        // One undo brings back the shape together with both anchors; removing the anchor and
        // removing the shape are not separate steps.
        f.undo().undo();
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        EXPECT_EQ(f.path().anchorCount(), 2u);
    }
    {
        // Three anchors less one leaves two, still a line, so the shape stays.
        AnchorFixture f;
        f.shape->selectAnchorAtIndex(1);
        f.shape->deleteSelectedAnchors();
        EXPECT_EQ(f.layer->graphicCount(), 1u);
        EXPECT_EQ(f.path().anchorCount(), 2u);
    }
}

TEST(GVBezierShapeAnchors, DeletingSegmentsWithOnlyAnchorZeroSelectedChangesNothing) {
    AnchorFixture f;
    f.shape->selectAnchorAtIndex(0);
    // A segment goes with the anchor it ends at. Nothing leads into anchor 0 of an open path, so
    // there is nothing to delete and no step may appear.
    EXPECT_FALSE(recordsStep(f.undo(), [&] { f.shape->deleteSelectedSegments(); }));
    EXPECT_EQ(f.path().elementCount(), 3u);
}

TEST(GVBezierShapeAnchors, AnchorsAreMappedToTheirOwnElementsAfterAClosedRun) {
    // Nudging anchor 4 (the open run's first point, element 6) moves that point, not the square's.
    {
        AnchorFixture f(squareThenRun());
        f.shape->selectAnchorAtIndex(4);
        f.layer->keyDownInCanvasWithEvent(ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), 0, 0, nullptr,
                                                              QString(), QString(), false, 124));
        EXPECT_EQ(f.anchor(4), QPointF(51, 10));
        // Element 4 is the square's line back to its start. It would have moved if the anchor
        // index had been used as an element index.
        EXPECT_EQ(f.path().segmentAtIndex(4).endPoint, QPointF(10, 10));
        EXPECT_EQ(f.anchor(0), QPointF(10, 10));
    }
    // With pixel snapping the nudge reads the anchor's own point.
    {
        KLBezierPathRef p = squareThenRun();
        // Moved before the fixture takes the path, so the half-point position is part of the
        // set-up and not an edit of the shape.
        p->moveAnchorAtIndex(4, QPointF(50.5, 10), false);
        AnchorFixture f(p);
        f.shape->setSnapToPixels(true);
        f.shape->setStrokeWidth(2);
        f.shape->selectAnchorAtIndex(4);
        f.shape->moveSelectedElementsByDelta(QPointF(1, 0));
        // From 50.5 the nudge of 1 leads to 51.5, which ends on the whole point 51. Starting from
        // element 4 at x = 10 would give a different result.
        EXPECT_EQ(f.anchor(4), QPointF(51, 10));
    }
    // Deleting the segment into anchor 5 splits the open run there and leaves the square alone.
    {
        AnchorFixture f(squareThenRun());
        // Anchor 5 is element 7, the line from (50, 10) to (70, 10).
        f.shape->selectAnchorAtIndex(5);
        f.shape->deleteSelectedSegments();
        // The run's first point is left alone (a lone point is dropped): the run starts at (70, 10).
        EXPECT_TRUE(f.path().runForSegmentAtIndexIsClosed(0));
        EXPECT_EQ(f.path().segmentAtIndex(4).type, KLBezierLineTo);
        // Nine elements become eight: the square keeps its six, the old start at (50, 10) goes,
        // and the run is now a MoveTo to (70, 10) and a line to (90, 10).
        ASSERT_EQ(f.path().elementCount(), 8u);
        EXPECT_EQ(f.path().segmentAtIndex(6).type, KLBezierMoveTo);
        EXPECT_EQ(f.path().segmentAtIndex(6).endPoint, QPointF(70, 10));
    }
    // Aligning anchor 4 aligns that point.
    {
        KLBezierPathRef p = squareThenRun();
        p->moveAnchorAtIndex(4, QPointF(50.4, 10.4), false);
        AnchorFixture f(p);
        f.shape->selectAnchorAtIndex(4);
        f.canvas->tool = kAnchorTool;
        f.layer->pixelAlignAllBezierAnchors();
        EXPECT_EQ(f.anchor(4), QPointF(50, 10));
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Anchor Pixel Align"));
    }
    // Every anchor selected (7 of 9 elements): delete removes the shape.
    {
        AnchorFixture f(squareThenRun());
        f.shape->selectAllAnchors();
        // Must compare the selection with the seven anchors; measured against the nine elements it
        // could not be complete.
        EXPECT_TRUE(f.shape->allAnchorsAreSelected());
        f.layer->deleteAction();
        EXPECT_EQ(f.layer->graphicCount(), 0u);
        // The anchor tool's name for the step; the deletion with tool 16 further down expects
        // "Delete Anchor" instead.
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Anchor Delete"));
    }
    // Dragging anchor 4 moves the open run's point.
    {
        AnchorFixture f(squareThenRun());
        f.shape->selectAnchorAtIndex(4);
        f.canvas->drag(QPointF(55, 20));
        f.canvas->release(QPointF(55, 20));
        // The drag starts on anchor 4 at (50, 10) and is released at (55, 20), so the anchor moves
        // by (5, 10) while the square stays.
        f.layer->beginMovingSelectedAnchors(QPointF(50, 10), 0, 4, f.shape, *f.canvas);
        EXPECT_EQ(f.anchor(4), QPointF(55, 20));
        EXPECT_EQ(f.anchor(0), QPointF(10, 10));
    }
}

TEST(GVBezierShapeAnchors, TheAnchorToolsRubberBandSelectsAnchorsAndAClickSelectsNothing) {
    AnchorFixture f;
    auto other = std::make_shared<GVBezierShape>();
    other->setKLPath(openPath({{10, 60}, {30, 60}}));
    f.layer->insertGraphic(other, 0);
    f.layer->clearSelection();
    // A band over the first shape's two first anchors.
    f.canvas->drag(QPointF(20, 20));
    f.canvas->drag(QPointF(35, 20));
    f.canvas->release(QPointF(35, 20));
    // The band runs from (5, 5) to (35, 20). It takes in the anchors at x = 10 and 30 and misses
    // the one at x = 50.
    f.press(QPointF(5, 5));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{f.shape});
    EXPECT_EQ(f.shape->selectedAnchors(), (std::vector<int64_t>{0, 1}));
    // Anchors marked while the band is being drawn are provisional; after the release no such
    // state may remain.
    EXPECT_FALSE(f.shape->hasProvisionalSelection());
    // With Shift a band over the other shape keeps the first selected.
    f.canvas->drag(QPointF(35, 65), ns::Event::ShiftKeyMask);
    f.canvas->release(QPointF(35, 65));
    f.press(QPointF(5, 55), ns::Event::ShiftKeyMask);
    EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
    EXPECT_EQ(other->selectedAnchors(), (std::vector<int64_t>{0, 1}));
    // A click without a drag on empty canvas clears and selects nothing.
    f.canvas->release(QPointF(100, 80));
    // Only a release was queued, so the press is a click with no band. Without Shift it drops the
    // two shapes selected above.
    f.press(QPointF(100, 80));
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
}

TEST(GVBezierShapeAnchors, AnAnchorDragIsOneStepShiftKeeps45DegreesAndAClickLeavesNoStep) {
    {
        AnchorFixture f;
        f.shape->selectAnchorAtIndex(1);
        f.canvas->release(QPointF(30, 10));
        EXPECT_FALSE(f.press(QPointF(30, 10)));
        EXPECT_FALSE(f.shape->inChangeTransaction());
        EXPECT_EQ(f.anchor(1), QPointF(30, 10));
    }
    {
        AnchorFixture f;
        // No anchor is selected first here: pressing on anchor 1 is enough to pick it up and drag
        // it.
        f.canvas->drag(QPointF(40, 13), ns::Event::ShiftKeyMask);
        f.canvas->release(QPointF(40, 13));
        EXPECT_TRUE(f.press(QPointF(30, 10), ns::Event::ShiftKeyMask));
        // The offset (10, 3) is about 17 degrees from the horizontal, nearest to 0 among the
        // multiples of 45, so y stays at 10 and x still follows the mouse to 40.
        EXPECT_EQ(f.anchor(1), QPointF(40, 10));
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Move Anchor"));
        f.undo().undo();
        EXPECT_EQ(f.anchor(1), QPointF(30, 10));
    }
}

TEST(GVBezierShapeAnchors, TwoOfFiveAnchorsDeletedKeepTheShapeAndWithAltTheRunsBecomeShapes) {
    const std::vector<QPointF> five = {{10, 10}, {30, 10}, {50, 10}, {70, 10}, {90, 10}};
    {
        AnchorFixture f(openPath(five));
        f.canvas->tool = 16;
        f.shape->selectAnchorAtIndex(1);
        f.shape->selectAnchorAtIndex(3);
        f.layer->deleteAction();
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        // The neighbours of the removed anchors are joined up, so five less two leaves one path of
        // three anchors.
        EXPECT_EQ(f.path().anchorCount(), 3u);
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Delete Anchor"));
    }
    {
        AnchorFixture f(openPath(five));
        f.canvas->tool = 16;
        f.shape->selectAnchorAtIndex(2);
        f.shape->selectAnchorAtIndex(4);
        // Delete arrives as a command without an event to carry modifier flags, so Option is set
        // as a key held on the canvas.
        f.canvas->heldKeys = Qt::AltModifier;
        f.layer->deleteAction();
        // Cut before anchors 2 and 4: the runs 0–1, 2–3 and the lone 4 (dropped).
        ASSERT_EQ(f.layer->graphicCount(), 2u);
        // Both shapes made by the cut are selected afterwards.
        EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
        for (const GVGraphicPtr &g : f.layer->graphics())
            EXPECT_EQ(std::dynamic_pointer_cast<GVBezierShape>(g)->committedPath()->anchorCount(), 2u);
    }
}

TEST(GVBezierShapeAnchors, SelectAllWithTheAnchorToolThenDeleteRemovesTheBezierShapesOnly) {
    AnchorFixture f;
    f.layer->insertGraphic(rectangleAt(QRectF(60, 40, 20, 20), cg::Color::rgb(1, 0, 0)), 0);
    // With the anchor tool this selects the anchors of the bezier shape, so the delete below acts
    // on anchors and leaves the rectangle, which has none.
    f.layer->selectAll();
    EXPECT_TRUE(f.shape->allAnchorsAreSelected());
    f.layer->deleteAction();
    ASSERT_EQ(f.layer->graphicCount(), 1u);
    EXPECT_EQ(f.layer->firstGraphic()->className(), QStringLiteral("Rectangle"));
}

TEST(GVBezierShapeAnchors, WithTheRectangleToolAlignToPixelAlignsEveryAnchor) {
    AnchorFixture f(openPath({{10.3, 10.3}, {30.4, 10.2}, {50.2, 10.4}}));
    f.shape->selectAnchorAtIndex(1);
    f.canvas->tool = 2;
    // The selected anchor does not narrow the command with this tool: all three anchors go to the
    // nearest whole points, for example 30.4 to 30.
    f.layer->pixelAlignAllBezierAnchors();
    EXPECT_EQ(f.anchor(0), QPointF(10, 10));
    EXPECT_EQ(f.anchor(1), QPointF(30, 10));
    EXPECT_EQ(f.anchor(2), QPointF(50, 10));
}

TEST(GVBezierShapeAnchors, TheAlignmentItemsNameTheSelectedAnchorsOnlyWhenOnlyThoseAreAligned) {
    AnchorFixture f(openPath({{10.3, 10.3}, {30.4, 10.2}, {50.2, 10.4}}));
    const QString pixel = QStringLiteral("pixelAlignAllBezierAnchors:");
    const QString half = QStringLiteral("halfPixelAlignAllBezierAnchors:");
    struct Case {
        int tool;
        bool anchorSelected;
        const char *pixelTitle, *halfTitle;
    };
    // The titles speak of selected anchors only when the tool is 34 or 31 and an anchor is
    // selected; if either condition fails, they speak of all anchors.
    const Case cases[] = {
        {34, true, "Align Selected Anchors to Pixel", "Align Selected Anchors to Half Pixel"},
        {31, true, "Align Selected Anchors to Pixel", "Align Selected Anchors to Half Pixel"},
        {34, false, "Align All Anchors to Pixels", "Align All Anchors to Half Pixels"},
        {2, true, "Align All Anchors to Pixels", "Align All Anchors to Half Pixels"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        f.canvas->tool = c.tool;
        // One fixture serves all the cases, so an anchor selected by the previous case must be
        // cleared before this one sets its own state.
        f.shape->clearSelectedAnchors();
        if (c.anchorSelected) f.shape->selectAnchorAtIndex(1);
        EXPECT_EQ(f.layer->menuItemTitle(pixel), QString::fromUtf8(c.pixelTitle));
        EXPECT_EQ(f.layer->menuItemTitle(half), QString::fromUtf8(c.halfTitle));
        EXPECT_TRUE(f.layer->validateMenuItem(half));
    }
    // For a command whose title does not depend on the anchors the layer gives an empty string.
    EXPECT_TRUE(f.layer->menuItemTitle(QStringLiteral("bringToFront:")).isEmpty());
    f.layer->clearSelection();
    // Alignment needs a selected graphic; with the layer's selection cleared the item is disabled.
    EXPECT_FALSE(f.layer->validateMenuItem(half)) << "nothing selected";
}

TEST(GVBezierShapeAnchors, ThePeriodAndCommaKeysStepTheAnchorSelectionWithTheAnchorTool) {
    AnchorFixture f;
    f.shape->selectAnchorAtIndex(0);
    // Every event carries the same key code, 47, for both the full stop and the comma, so the
    // step's direction must come from the characters.
    auto key = [](const char *characters, quint64 flags = 0) {
        return ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), flags, 0, nullptr,
                                   QString::fromLatin1(characters), QString::fromLatin1(characters), false,
                                   47);
    };
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(key(".")));
    EXPECT_EQ(f.shape->selectedAnchors(), (std::vector<int64_t>{1}));
    EXPECT_TRUE(f.layer->keyDownInCanvasWithEvent(key(",")));
    EXPECT_EQ(f.shape->selectedAnchors(), (std::vector<int64_t>{0}));
    // With another tool the keys are not the layer's.
    f.canvas->tool = 16;
    // False tells the caller that the layer did not handle the key, and the anchor selection must
    // be left as it was.
    EXPECT_FALSE(f.layer->keyDownInCanvasWithEvent(key(".")));
    EXPECT_EQ(f.shape->selectedAnchors(), (std::vector<int64_t>{0}));
}
