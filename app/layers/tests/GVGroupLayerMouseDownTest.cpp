/*
 * Runs a group layer's mouse tracking against a scripted canvas and checks the children's
 * positions, the undo stack and the palette selection. A test first scripts the press, drags and
 * release on the canvas; `run()` then hands the press to `mouseDown`, which works through the rest
 * in one call. The script therefore has to be complete before `run()`, and expectations come after
 * it.
 */
#include "DragTestSupport.h"
#include "foundation/KLAlert.h"

#include <gtest/gtest.h>

namespace {

// A group of two painted bitmap children (left half and right half of a 20 × 10 strip) on a
// DragCanvas document.
struct GroupDrag {
    // Building the tree registers undo actions of its own. Pending events are run first and the
    // stack is emptied afterwards, so a later `recordsStep` sees just what the drag recorded.
    GroupDrag() : f(QSizeF(20, 10)) {
        group = GVGroupLayer::layerWithSize(QSizeF(), f.document);
        f.document->base->addLayer(group);
        left = child(QRectF(0, 0, 10, 10));
        right = child(QRectF(10, 0, 10, 10));
        QCoreApplication::processEvents();
        f.undo().removeAllActions();
    }
    // Pixels are painted at the layer's own origin and committed before the draw delta moves them
    // into place. Each new child goes on top of the earlier ones.
    std::shared_ptr<GVBitmapLayer> child(const QRectF &rect) {
        auto layer = GVBitmapLayer::layerWithSize(rect.size(), f.document);
        paint(*layer, layer->bounds(), 0, 1, 0);
        layer->commitFrameOfDrawableAccumulator(layer->bounds());
        layer->setDrawDelta(rect.topLeft());
        group->addLayer(layer);
        return layer;
    }
    void run() { group->mouseDown(f.canvas->pressEvent, *f.canvas); }

    DragFixture f;
    std::shared_ptr<GVGroupLayer> group;
    std::shared_ptr<GVBitmapLayer> left, right;
};

} // namespace

TEST(GVGroupLayerMouseDown, ADragMovesEveryChildAsOneStepAndSnaps) {
    GroupDrag g;
    // The group's pixels span x 0..20 (the layer f.layer is empty); a guide at 33 is 2 px from
    // their right edge after a move of 11.
    g.f.canvas->shape->guides = {33};
    // From (5, 5) to the release at (16, 7) the pointer travels (11, 2). The right edge reaches 20
    // + 11 = 31, the guide at 33 pulls it 2 further, and x becomes 13 while y stays 2.
    g.f.canvas->press(QPointF(5, 5));
    g.f.canvas->drag(QPointF(9, 6));
    g.f.canvas->drag(QPointF(16.4, 7.9));
    g.f.canvas->release(QPointF(16, 7));
    EXPECT_TRUE(recordsStep(g.f.undo(), [&] { g.run(); }));
    EXPECT_EQ(g.left->drawDelta(), QPointF(13, 2));
    EXPECT_EQ(g.right->drawDelta(), QPointF(23, 2));
    EXPECT_FALSE(g.group->inChangeTransaction());
    EXPECT_EQ(g.f.canvas->cleanups, 1);
    EXPECT_TRUE(g.f.canvas->paletteSelections.empty());
    g.f.undo().undo();
    EXPECT_EQ(g.left->drawDelta(), QPointF(0, 0));
    EXPECT_EQ(g.right->drawDelta(), QPointF(10, 0));
}

TEST(GVGroupLayerMouseDown, AClickSelectsTheTopMostVisibleUnlockedLayerUnderThePointer) {
    GroupDrag g;
    auto hidden = g.child(QRectF(0, 0, 20, 10));
    hidden->setVisible(false);
    auto locked = g.child(QRectF(0, 0, 20, 10));
    locked->setLocked(true);
    g.f.canvas->press(QPointF(3, 3));
    g.f.canvas->release(QPointF(3, 3));
    EXPECT_FALSE(recordsStep(g.f.undo(), [&] { g.run(); }));
    ASSERT_EQ(g.f.canvas->paletteSelections.size(), 1u);
    EXPECT_EQ(g.f.canvas->paletteSelections.front(), g.left);
    EXPECT_EQ(g.left->drawDelta(), QPointF(0, 0));
}

TEST(GVGroupLayerMouseDown, ShiftKeepsFortyFiveDegreeStepsBetweenConsecutivePoints) {
    GroupDrag g;
    // Guides and other snapping would shift the result and hide the angle rule.
    g.f.canvas->snappingDisabled = true;
    g.f.canvas->press(QPointF(0, 0));
    g.f.canvas->drag(QPointF(20, 3), ns::Event::ShiftKeyMask);  // horizontal from the press: (20, 0)
    // From (20, 0) the pointer is at (10, 12), about 50 degrees, so it goes to the diagonal.
    // Measured from the press it would be about 22 degrees and flatten to (30, 0).
    g.f.canvas->drag(QPointF(30, 12), ns::Event::ShiftKeyMask); // diagonal from (20, 0): (30, 10)
    g.f.canvas->release(QPointF(30, 12));
    g.run();
    EXPECT_EQ(g.left->drawDelta(), QPointF(30, 10));
}

TEST(GVGroupLayerMouseDown, ALockedGroupAlertsAtTheFirstDragAndMovesNothing) {
    GroupDrag g;
    g.group->setLocked(true);
    QStringList titles;
    KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        titles << request.messageText;
        return KLAlert::Response{KLAlert::FirstButtonReturn, false};
    });
    g.f.canvas->press(QPointF(5, 5));
    g.f.canvas->drag(QPointF(15, 5));
    g.f.canvas->drag(QPointF(25, 5));
    g.f.canvas->release(QPointF(25, 5));
    const bool recorded = recordsStep(g.f.undo(), [&] { g.run(); });
    // The responder is shared by the process and refers to the local `titles`, so it is taken away
    // before the test ends.
    KLAlert::setAutomaticResponder({});
    EXPECT_FALSE(recorded);
    // Two drags were scripted, yet one title is expected: the first alert ends the tracking.
    EXPECT_EQ(titles, QStringList{"Group Locked"});
    EXPECT_EQ(g.left->drawDelta(), QPointF(0, 0));
    EXPECT_FALSE(g.group->inChangeTransaction());
    EXPECT_TRUE(g.f.canvas->paletteSelections.empty());
}
