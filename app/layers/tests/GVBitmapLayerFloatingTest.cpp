/*
 * Exercises moving with the keyboard: nudging selected pixels, which lifts them into a floating
 * image, and moving the whole layer with the arrow commands. Nudges shift the floating frame while
 * the committed pixels stay as the lift left them, until clearing the selection merges the float
 * back. Modifier keys are read from the fixture's canvas, so they must be set before the call.
 */
#include "BitmapEditingTestSupport.h"

using namespace accumulator_test;

namespace {

// Runs the change as one undo group (one event), as the canvas does for each nudge.
template <class F> void asOneEvent(ns::UndoManager &undo, F &&change) {
    // Events still pending run first, so that what they do stays out of the group opened next.
    QCoreApplication::processEvents();
    undo.beginUndoGrouping();
    change();
    undo.endUndoGrouping();
}

} // namespace

TEST(GVBitmapLayerFloating, ANudgeLiftsTheSelectedPixelsOrACopyWithOption) {
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        EditingFixture f(QSizeF(20, 20), QSizeF(20, 20));
        f.fill(QRectF(0, 0, 20, 20), 1, 0, 0);
        f.select(QRectF(5, 5, 4, 4));
        f.canvas().modifiers = option ? Qt::AltModifier : Qt::NoModifier;
        f.layer->canvasSelectionWillNudgeByOffset(QPointF(0, 1));
        ASSERT_TRUE(f.layer->floatImage());
        EXPECT_EQ(f.layer->floatImageFrame(), QRectF(5, 6, 4, 4));
        EXPECT_EQ(f.layer->floatImage()->undoIdentifier(), "nowritefloat");
        // This pixel lies inside the float's frame, yet it reads clear after a plain lift: the
        // float is not part of the committed pixels. With option the source stays in place, so it
        // reads red.
        EXPECT_TRUE(near(committedPixel(*f.layer, 6, 6), option ? kRed : kClear));
    }
}

TEST(GVBitmapLayerFloating, ClearingTheSelectionPlacesThePixelsAsOnePixelStep) {
    EditingFixture f(QSizeF(20, 20), QSizeF(20, 20));
    f.fill(QRectF(5, 5, 4, 4), 1, 0, 0);
    f.select(QRectF(5, 5, 4, 4));
    asOneEvent(f.undo(), [&] { f.layer->canvasSelectionWillNudgeByOffset(QPointF(0, 1)); });
    asOneEvent(f.undo(), [&] { f.layer->canvasSelectionWillNudgeByOffset(QPointF(0, 1)); });
    EXPECT_EQ(f.layer->floatImageFrame(), QRectF(5, 7, 4, 4));
    // Undo walks the floating frame back one nudge at a time.
    QCoreApplication::processEvents();
    f.undo().undo();
    EXPECT_EQ(f.layer->floatImageFrame(), QRectF(5, 6, 4, 4));

    // Emptied here so that the count below covers the merge alone.
    f.document->snapshotFrames.clear();
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->canvasSelectionWillClear(); }), 1);
    EXPECT_EQ(f.document->snapshotFrames.size(), 1u);
    EXPECT_FALSE(f.layer->floatImage());
    // The 4 px square now starts at y 6, one above its old place: row 9 is newly covered and row 5
    // is left empty.
    EXPECT_TRUE(near(committedPixel(*f.layer, 6, 9), kRed));
    EXPECT_TRUE(near(committedPixel(*f.layer, 6, 5), kClear));
}

TEST(GVBitmapLayerFloating, ArrowKeysMoveTheLayerOneOrTenPixels) {
    struct Case {
        const char *name;
        void (GVBitmapLayer::*move)();
        bool shift;
        QPointF delta;
    };
    const Case cases[] = {
        {"up", &GVBitmapLayer::moveUp, false, {0, 1}},
        {"shift up", &GVBitmapLayer::moveUp, true, {0, 10}},
        {"down", &GVBitmapLayer::moveDown, false, {0, -1}},
        {"shift left", &GVBitmapLayer::moveLeft, true, {-10, 0}},
        {"right", &GVBitmapLayer::moveRight, false, {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditingFixture f(QSizeF(10, 10));
        f.layer->setDrawDelta(QPointF(20, 20));
        f.canvas().modifiers = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        // The member pointer needs the raw pointer, because shared_ptr has no ->* operator.
        EXPECT_EQ(stepsOf(f.undo(), [&] { (f.layer.get()->*c.move)(); }), 1);
        EXPECT_EQ(f.layer->drawDelta(), QPointF(20, 20) + c.delta);
    }
}
