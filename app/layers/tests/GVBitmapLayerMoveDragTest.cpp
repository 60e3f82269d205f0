/*
 * Feeds scripted mouse events to a layer's move loop and checks the final position, the undo step
 * and what the canvas was told to show. The press, drags and release are queued first, then
 * moveLayer runs the whole drag and returns the number of drag events it handled. The position
 * follows from the distance between the press and the last drag, adjusted by snapping or by the
 * shift key. The canvas records bubbles, redraws and drag-outs for the checks.
 */
#include "DragTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr quint64 kShift = ns::Event::ShiftKeyMask;
constexpr quint64 kAlt = ns::Event::OptionKeyMask;
// Meta in these tests means the mask that the event class calls control.
constexpr quint64 kMeta = ns::Event::ControlKeyMask;

void paintWhole(GVBitmapLayer &layer) {
    paint(layer, layer.bounds(), 1, 0, 0);
    layer.commitFrameOfDrawableAccumulator(layer.bounds());
}

} // namespace

TEST(GVBitmapLayerMoveDrag, ADragIsOneMoveStepWithTheBubbleFollowingIt) {
    DragFixture f;
    paintWhole(*f.layer);
    f.layer->setDrawDelta(QPointF(4, 6));
    // Painting and placing the layer may have left steps behind; with the history empty, the undo
    // below can only revert the drag.
    f.undo().removeAllActions();
    f.canvas->press(QPointF(5.6, 5.2));
    f.canvas->drag(QPointF(9.9, 7.5));
    f.canvas->drag(QPointF(15.7, 8.2));
    f.canvas->release(QPointF(40, 40));
    int count = -1;
    EXPECT_TRUE(recordsStep(f.undo(), [&] { count = f.moveLayer(); }));
    EXPECT_EQ(count, 2);
    // Floored points: (5, 5) to (15, 8); the release's own location does not count.
    EXPECT_EQ(f.layer->drawDelta(), QPointF(14, 9));
    EXPECT_EQ(f.document->lastActionName, "Move");
    // One bubble more than the two drags: the first gives the starting position (4, 6) before
    // anything moves, and each drag then adds a text with position and distance.
    ASSERT_EQ(f.canvas->bubbles.size(), 3);
    EXPECT_EQ(f.canvas->bubbles.front(), QStringLiteral("Δ x: 4 px y: 6 px"));
    EXPECT_EQ(f.canvas->bubbles.back(), QStringLiteral("Pos.\t14 px, 9 px\nΔ\t10 px, 3 px"));
    EXPECT_EQ(f.canvas->bubbleHides, 1);
    EXPECT_EQ(f.canvas->cleanups, 1);
    EXPECT_EQ(f.canvas->sizeLabelUpdates, 2);
    f.undo().undo();
    EXPECT_EQ(f.layer->drawDelta(), QPointF(4, 6));
}

TEST(GVBitmapLayerMoveDrag, ADragEndingWhereItBeganRegistersNothing) {
    DragFixture f;
    paintWhole(*f.layer);
    f.canvas->press(QPointF(5, 5));
    f.canvas->drag(QPointF(25, 15));
    // The floored point is (5, 5) again, so the total distance is 0 although the layer was 20 px
    // away in between. Both drags are still counted, but no step and no action name may remain.
    f.canvas->drag(QPointF(5.5, 5.5));
    f.canvas->release(QPointF(5, 5));
    f.document->lastActionName.clear();
    int count = -1;
    EXPECT_FALSE(recordsStep(f.undo(), [&] { count = f.moveLayer(); }));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(f.layer->drawDelta(), QPointF(0, 0));
    EXPECT_TRUE(f.document->lastActionName.isEmpty());
}

TEST(GVBitmapLayerMoveDrag, AClickWithoutADragCountsNoMove) {
    DragFixture f;
    f.canvas->press(QPointF(5, 5));
    f.canvas->release(QPointF(5, 5));
    EXPECT_EQ(f.moveLayer(), 0);
    EXPECT_EQ(f.layer->drawDelta(), QPointF(0, 0));
}

TEST(GVBitmapLayerMoveDrag, TheOpaquePartSnapsToAGuideInReachUnlessMetaIsHeld) {
    struct Case {
        const char *name;
        bool metaHeld;
        bool documentDisables;
        double expectedX;
    };
    // The layer's pixels span x 5..15 of its 20; a guide at x 33 is 2 px from their left edge at 31.
    const Case cases[] = {{"snaps", false, false, 28},
                          {"meta held", true, false, 26},
                          {"document disables snapping", false, true, 26}};
    for (const Case &c : cases) {
        DragFixture f;
        paint(*f.layer, QRectF(5, 0, 10, 10), 0, 0, 1);
        f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
        f.canvas->shape->guides = {33};
        f.canvas->snappingDisabled = c.documentDisables;
        f.canvas->press(QPointF(0, 0));
        if (c.metaHeld) f.canvas->flags(kMeta);
        f.canvas->drag(QPointF(26, 0), c.metaHeld ? kMeta : 0);
        f.canvas->release(QPointF(26, 0));
        f.moveLayer();
        EXPECT_EQ(f.layer->drawDelta(), QPointF(c.expectedX, 0)) << c.name;
        // Pressing meta during the drag clears the snapping marks once. With snapping disabled by
        // the document, no such clearing takes place.
        EXPECT_EQ(f.canvas->ornamentClears, c.metaHeld ? 1 : 0) << c.name;
    }
}

TEST(GVBitmapLayerMoveDrag, AltStartsADragOutAndAltWithMetaMoves) {
    {
        DragFixture f;
        f.canvas->press(QPointF(2, 2), kAlt);
        f.canvas->drag(QPointF(12, 2), kAlt);
        f.canvas->release(QPointF(12, 2), kAlt);
        EXPECT_FALSE(recordsStep(f.undo(), [&] { f.moveLayer(); }));
        ASSERT_EQ(f.canvas->dragOuts.size(), 1u);
        EXPECT_EQ(f.canvas->dragOuts.front(), f.layer);
        // The choice is made from the press alone: the layer is handed over for dragging out
        // before the move loop asks for a single event.
        EXPECT_EQ(f.canvas->eventRequests, 0);
        EXPECT_EQ(f.layer->drawDelta(), QPointF(0, 0));
    }
    {
        DragFixture f;
        f.canvas->press(QPointF(2, 2), kAlt | kMeta);
        f.canvas->drag(QPointF(12, 2), kAlt | kMeta);
        f.canvas->release(QPointF(12, 2));
        f.moveLayer();
        EXPECT_TRUE(f.canvas->dragOuts.empty());
        EXPECT_EQ(f.layer->drawDelta(), QPointF(10, 0));
    }
}

TEST(GVBitmapLayerMoveDrag, ShiftKeepsTheMoveOnFortyFiveDegreeSteps) {
    DragFixture f;
    f.canvas->press(QPointF(10, 10));
    f.canvas->drag(QPointF(30, 13), kShift);
    f.canvas->release(QPointF(30, 13));
    f.moveLayer();
    // The drag of (20, 3) is about 9 degrees off the horizontal, so it snaps to 0 degrees and
    // loses its 3 px of height.
    EXPECT_EQ(f.layer->drawDelta(), QPointF(20, 0));
    DragFixture g;
    g.canvas->press(QPointF(10, 10));
    g.canvas->drag(QPointF(21, 19), kShift);
    g.canvas->release(QPointF(21, 19));
    g.moveLayer();
    const QPointF moved = g.layer->drawDelta();
    // The drag of (11, 9) is at about 39 degrees and snaps to 45, so both distances must be equal.
    // Their exact length is left open.
    EXPECT_EQ(moved.x(), moved.y());
    EXPECT_GT(moved.x(), 0);
}

TEST(GVBitmapLayerMoveDrag, TheSelectionMaskMovesWithoutABubble) {
    DragFixture f;
    f.layer->setIsSelectionMask(true);
    f.canvas->press(QPointF(0, 0));
    f.canvas->drag(QPointF(3, 4));
    f.canvas->release(QPointF(3, 4));
    EXPECT_EQ(f.moveLayer(), 1);
    EXPECT_EQ(f.layer->drawDelta(), QPointF(3, 4));
    EXPECT_TRUE(f.canvas->bubbles.isEmpty());
    // As no bubble was shown, none is hidden either, unlike in an ordinary move.
    EXPECT_EQ(f.canvas->bubbleHides, 0);
}
