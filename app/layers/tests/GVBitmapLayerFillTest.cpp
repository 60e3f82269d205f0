/*
 * Checks deleting and filling pixels through selections, including soft edges, fill colours taken
 * from corners or averages, and the area saved for undo. Tests fill a layer, set a selection, run
 * the action and read the committed pixels; some also look at the recorded snapshot frames, step
 * counts or action names. Coordinates count upwards from the bottom-left, and pixel values are
 * premultiplied.
 */
#include "BitmapEditingTestSupport.h"
#include "foundation/KLEventAdditions.h"

#include <cmath>

using namespace accumulator_test;

namespace {

// A selection of (10, 10, 10, 10) whose right edge fades over x = 20 … 23.
double featheredLevel(int x, int y) {
    if (y < 10 || y >= 20 || x < 10) return 0;
    if (x < 20) return 1;
    // Falls by a quarter per pixel: 0.75 at x = 20, 0.5 at 21, 0.25 at 22 and 0 at 23.
    return std::max(0.0, 1 - (x - 19) * 0.25);
}

} // namespace

TEST(GVBitmapLayerFill, FeatheredDeleteClearsPartlyAtTheSoftEdgeAndRecordsTheSelectionPlusOne) {
    EditingFixture f(QSizeF(40, 40), QSizeF(40, 40));
    f.fill(QRectF(0, 0, 40, 40), 1, 0, 0);
    f.selectWith(QRectF(10, 10, 14, 10), featheredLevel);
    // The initial fill may have recorded frames of its own, so the list is emptied before the
    // delete.
    f.document->snapshotFrames.clear();
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->deleteAction(); }), 1);
    EXPECT_TRUE(near(committedPixel(*f.layer, 15, 15), kClear));
    // Deletion removes the selected share: the level at x = 21 is 0.5, so half the alpha remains.
    EXPECT_NEAR(committedPixel(*f.layer, 21, 15)[3], 0.5, 0.02);
    EXPECT_TRUE(near(committedPixel(*f.layer, 30, 15), kRed));
    EXPECT_TRUE(near(committedPixel(*f.layer, 15, 25), kRed));
    ASSERT_FALSE(f.document->snapshotFrames.empty());
    // The selection (10, 10, 14, 10) grown by one pixel on every side, which adds 2 to both width
    // and height.
    EXPECT_EQ(f.document->snapshotFrames.back(), QRectF(9, 9, 16, 12));
    EXPECT_EQ(f.document->lastActionName, "Delete");
}

TEST(GVBitmapLayerFill, DeleteWithoutSelectionRecordsExactlyTheOpaquePixels) {
    EditingFixture f(QSizeF(40, 40), QSizeF(40, 40));
    f.fill(QRectF(5, 6, 10, 10), 0, 1, 0);
    f.document->snapshotFrames.clear();
    f.layer->deleteAction();
    ASSERT_EQ(f.document->snapshotFrames.size(), 1u);
    // Without a selection the saved area is the bounding box of the opaque pixels, with no extra
    // margin.
    EXPECT_EQ(f.document->snapshotFrames.front(), QRectF(5, 6, 10, 10));
    EXPECT_TRUE(near(committedPixel(*f.layer, 8, 8), kClear));
    // An empty layer records nothing.
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->deleteAction(); }), 0);
}

TEST(GVBitmapLayerFill, DeleteWithOptionFillsWithThePaletteColourUnlessTheLayerSentIt) {
    EditingFixture f(QSizeF(40, 40), QSizeF(40, 40));
    f.fill(QRectF(0, 0, 40, 40), 1, 0, 0);
    f.select(QRectF(0, 0, 10, 10));
    f.canvas().modifiers = Qt::AltModifier;
    f.layer->deleteAction(nullptr, false);
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 5), kGreen));
    // The modifier is still held, but with the layer itself as the sender the same call clears
    // instead of filling.
    f.layer->deleteAction(f.layer.get(), false);
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 5), kClear));
}

TEST(GVBitmapLayerFill, FillsCompositeOverThePixelsAndHonourTheSelectionWhenAsked) {
    EditingFixture f(QSizeF(20, 20), QSizeF(20, 20));
    f.fill(QRectF(0, 0, 20, 20), 1, 0, 0);
    f.select(QRectF(0, 0, 5, 5));
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->fillWithColor(QColor(0, 0, 255, 128), true); }), 1);
    EXPECT_EQ(f.document->lastActionName, "Fill");
    // Blue at alpha 128 over opaque red keeps 127/255 of the red and adds 128 of blue, while alpha
    // stays full.
    const Pixel mixed = committedPixel(*f.layer, 2, 2);
    EXPECT_NEAR(mixed[0] * 255, 127, 1.5);
    EXPECT_NEAR(mixed[2] * 255, 128, 1.5);
    EXPECT_NEAR(mixed[3] * 255, 255, 1);
    EXPECT_TRUE(near(committedPixel(*f.layer, 10, 10), kRed));
    // Without clipping the selection is ignored.
    f.layer->fillWithColor(QColor(0, 255, 0), false);
    EXPECT_TRUE(near(committedPixel(*f.layer, 10, 10), kGreen));
    // A default QColor is invalid, and the fill reports that by returning false.
    EXPECT_FALSE(f.layer->fillWithColor(QColor(), false));
}

TEST(GVBitmapLayerFill, CornerFillUsesTheCornerPixelOrTheMeanOfTheCorners) {
    struct Case {
        const char *name;
        Pixel corners[4]; // top-left, bottom-left, top-right, bottom-right
        Pixel expected;   // stored (premultiplied) fill over a transparent pixel
    };
    // In the second case two reds, a blue and a clear corner average to red 0.5, blue 0.25 and
    // alpha 0.75. Premultiplying by that alpha gives 0.5 × 0.75 = 0.375 and 0.25 × 0.75 = 0.1875.
    const Case cases[] = {
        {"identical", {kBlue, kBlue, kBlue, kBlue}, kBlue},
        {"differing", {kRed, kRed, kBlue, kClear}, Pixel{0.375f, 0, 0.1875f, 0.75f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditingFixture f(QSizeF(20, 20), QSizeF(20, 20));
        // The same order as the corners array. The selection covers pixels 2 to 11, so 11 is the
        // last one inside, and the larger y is the top.
        const QPoint at[4] = {{2, 11}, {2, 2}, {11, 11}, {11, 2}};
        for (int i = 0; i < 4; ++i)
            if (c.corners[i][3] > 0)
                f.fill(QRectF(at[i], QSizeF(1, 1)), c.corners[i][0], c.corners[i][1], c.corners[i][2]);
        f.select(QRectF(2, 2, 10, 10));
        f.layer->uiFillSelection();
        // This pixel was empty before the fill, so it shows the fill colour itself without
        // anything beneath.
        EXPECT_TRUE(near(committedPixel(*f.layer, 6, 6), c.expected, 0.02f));
        EXPECT_EQ(f.document->lastActionName, "UI Fill Selection");
    }
}

TEST(GVBitmapLayerFill, CornersBeyondThePixelsReadAsTransparent) {
    EditingFixture f(QSizeF(10, 10), QSizeF(20, 20));
    f.fill(QRectF(0, 0, 10, 10), 1, 0, 0);
    // The selection reaches beyond the canvas, where the grown layer has no pixels.
    f.select(QRectF(5, 5, 30, 30));
    // The bottom-left corner at (5, 5) lies on red. The other three have an x or y of 34, past the
    // 20 by 20 canvas.
    f.layer->uiFillSelection();
    // One red corner of four: a quarter-strength red.
    EXPECT_NEAR(committedPixel(*f.layer, 15, 15)[3], 0.25, 0.02);
}

TEST(GVBitmapLayerFill, AverageColourFillIsOpaque) {
    EditingFixture f(QSizeF(20, 20), QSizeF(20, 20));
    // Half-transparent on purpose: the average keeps its blue, but the fill must come out with
    // full alpha.
    f.fill(QRectF(0, 0, 20, 20), 0, 0, 1, 0.5);
    f.select(QRectF(0, 0, 10, 10));
    f.layer->fillSelectionWithAverageSelectedColor();
    const Pixel p = committedPixel(*f.layer, 5, 5);
    EXPECT_NEAR(p[3], 1, 0.01);
    // A loose lower bound, which holds whether the blue averages to about 0.5 or to 1.
    EXPECT_GT(p[2], 0.4f);
}
