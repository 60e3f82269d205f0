/*
 * Tests how the view tracks areas to redraw for several drawables in rotation, how its setting
 * decides on first clicks, and when drawNow reaches the draw delegate. Plain shared integers stand
 * for the textures, so no graphics device is set up here.
 */
#include "canvas/GVCIMTKView.h"

#include <gtest/gtest.h>

TEST(GVCIMTKView, EveryDrawableLearnsWhatItMissed) {
    GVCIMTKView view;
    view.resize(100, 80);
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
    // First sight of each drawable: the whole view.
    for (const auto &texture : {a, b, c})
        EXPECT_EQ(view.updateRectForTexture(texture), QRectF(0, 0, 100, 80));
    // Rounded outward to whole units: x runs from 10.2 to 15.2 and y from 10.7 to 15.7, so both
    // become 10 to 16.
    view.setNeedsDisplayInRect(QRectF(10.2, 10.7, 5, 5));
    EXPECT_EQ(view.currentUpdateRect(), QRectF(10, 10, 6, 6));
    EXPECT_EQ(view.updateRectForTexture(a), QRectF(10, 10, 6, 6));
    view.resetDisplayRect();
    // The other two get the rectangle on their next turn, though it is no longer current.
    EXPECT_EQ(view.updateRectForTexture(b), QRectF(10, 10, 6, 6));
    EXPECT_EQ(view.updateRectForTexture(c), QRectF(10, 10, 6, 6));
    // A width of -1 means this drawable has missed nothing.
    EXPECT_EQ(view.updateRectForTexture(a).width(), -1);
    // A freed drawable's record goes.
    c.reset();
    // The reset dropped the last reference to c; after this call only the records of a and b
    // remain.
    view.updateRectForTexture(a);
    EXPECT_EQ(view.textureLastUpateArray().size(), 2u);
}

TEST(GVCIMTKView, FirstClickPolicy) {
    GVCIMTKView view;
    EXPECT_FALSE(view.acceptsFirstMouse(false));
    EXPECT_TRUE(view.acceptsFirstMouse(true));
    // Setting 2 refuses even when the argument is true; setting 1 accepts even when it is false.
    view.setCIMTKViewAcceptsFirstResponder(2);
    EXPECT_FALSE(view.acceptsFirstMouse(true));
    view.setCIMTKViewAcceptsFirstResponder(1);
    EXPECT_TRUE(view.acceptsFirstMouse(false));
}

namespace {
struct Recorder : GVCIMTKViewDrawDelegate {
    std::vector<QRectF> rects;
    void drawInGVCIMTKView(GVCIMTKView *, const QRectF &rect) override { rects.push_back(rect); }
};
} // namespace

TEST(GVCIMTKView, HaltedViewsAskNothing) {
    GVCIMTKView view;
    view.resize(50, 40);
    Recorder recorder;
    view.setDrawDelegate(&recorder);
    view.setHaltDelegateDrawCalls(true);
    EXPECT_FALSE(view.drawNow());
    view.setHaltDelegateDrawCalls(false);
    // The halted call did not use up the pending redraw.
    EXPECT_TRUE(view.drawNow());
    EXPECT_FALSE(view.drawNow()); // nothing marked since
    view.setNeedsDisplayInRect(QRectF(1, 2, 3, 4));
    EXPECT_TRUE(view.drawNow());
    ASSERT_EQ(recorder.rects.size(), 2u);
    EXPECT_EQ(recorder.rects.back().size(), QSizeF(3, 4) * view.devicePixelRatioF());
}
