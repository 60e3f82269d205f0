/*
 * Follows an accessory through its life on the canvas: installed by a tool or by hand, asked about
 * a layer change, and cancelled by another tool or by undo. RoadCanvas supplies the canvas,
 * document and window, and RecordingAccessory logs the calls it gets, so most checks compare that
 * log in order. One test covers the holding back of cursor updates instead.
 */
#include "InteractionTestSupport.h"

#include "ns/UndoManager.h"

#include <gtest/gtest.h>

TEST(GVCanvasAccessory, CloneToolInstallsAFreshAccessoryAndAnotherToolCancelsIt) {
    RoadCanvas w;
    w.addRecordingLayer();
    // With tag 30 toolDidChange installs an accessory; with tag 26, used further down, it only
    // removes the one that is there.
    w.road.toolTag = 30;
    w.canvas->toolDidChange(nullptr);
    auto first = std::dynamic_pointer_cast<RecordingAccessory>(w.canvas->currentAccessory());
    ASSERT_TRUE(first);
    w.canvas->toolDidChange(w.document.get());
    auto second = std::dynamic_pointer_cast<RecordingAccessory>(w.canvas->currentAccessory());
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // Even with the tool unchanged the canvas builds a new accessory, and the old one ends in a
    // cancel, not a commit.
    EXPECT_EQ(first->log.join(","), "wasPut,cancel");
    w.road.toolTag = 26;
    w.canvas->toolDidChange(nullptr);
    EXPECT_FALSE(w.canvas->currentAccessory());
    EXPECT_TRUE(second->log.contains("cancel"));
}

TEST(GVCanvasAccessory, InstallingIsOneUndoStepAndTheSameAccessoryOnlyRefreshes) {
    RoadCanvas w;
    w.addRecordingLayer();
    auto accessory = std::make_shared<RecordingAccessory>();
    ns::UndoManager *undo = w.document->undoManager();
    ASSERT_TRUE(undo);
    spinOnce();
    // Drops the steps left by adding the layer, so the undo below can only take back the
    // installation.
    undo->removeAllActions();
    w.canvas->setAccessoryWidget(accessory);
    w.canvas->setAccessoryWidget(accessory);
    spinOnce();
    // A second wasPut would show up here if setting the same accessory again counted as a new
    // installation.
    EXPECT_EQ(accessory->log.join(","), "wasPut");
    EXPECT_EQ(undo->undoActionName(), "Clone");
    undo->undo();
    EXPECT_FALSE(w.canvas->currentAccessory());
    EXPECT_EQ(accessory->log.join(","), "wasPut,cancel");
    // The accessory takes presses before anything else.
    auto other = std::make_shared<RecordingAccessory>();
    w.canvas->setAccessoryWidget(other);
    w.canvas->mouseDown(w.press({5, 5}));
    EXPECT_TRUE(other->log.contains("mouseDown"));
}

TEST(GVCanvasAccessory, SuppressedCursorUpdatesOnlyRecordThatTheyMustRunAgain) {
    struct CountingWindow : RoadWindow {
        int availability = 0;
        void updateToolAvailabilityForCanvas(GVCanvas *) override { ++availability; }
    } window;
    RoadCanvas w;
    w.canvas->setWindowInterface(&window);
    w.canvas->setSuppressCursorUpdates(true);
    w.canvas->updateCursors();
    EXPECT_EQ(window.availability, 0);
    w.canvas->setSuppressCursorUpdates(false);
    // Ending the suppression runs the held-back update at once; the canvas is not asked again.
    EXPECT_EQ(window.availability, 1);
    w.canvas->setWindowInterface(&w.road);
}

TEST(GVCanvasAccessory, ALayerTheAccessoryAcceptsAsksNothing) {
    struct Refusing : RecordingAccessory {
        bool follow = true;
        bool canChangeToLayer(const std::shared_ptr<GVLayer> &) override { return follow; }
        void askToCancelOrCommitOperation(GVCanvas *) override { log << "asked"; }
    };
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    auto accessory = std::make_shared<Refusing>();
    w.canvas->setAccessoryWidget(accessory);
    // Nothing is asked while canChangeToLayer agrees; once `follow` is false, the same call with
    // the same layer brings up the question.
    w.canvas->askToCommitCurrentAccessory(false, layer);
    EXPECT_FALSE(accessory->log.contains("asked"));
    accessory->follow = false;
    w.canvas->askToCommitCurrentAccessory(false, layer);
    EXPECT_TRUE(accessory->log.contains("asked"));
}
