/*
 * Checks the cursors that GVToolPaletteController makes for a brush: their size, hot spot and
 * name, when a cursor is reused, and the pixels drawn. The screen measurements behind them are
 * global, so the fixture sets them before each test and resets them afterwards. Tests that look at
 * pixels pass a context pointer, which receives the drawing the cursor was made from, and read its
 * image through pixelAt.
 */
#include "window/GVBrushCursor.h"
#include "foundation/KLDrawContext.h"
#include "foundation/NSCursorAdditions.h"
#include "window/GVToolPaletteController.h"

#include <gtest/gtest.h>

namespace {

using Palette = GVToolPaletteController;

// The outline cursors; null for the tiny brush cursor.
GVBrushCursorPtr brush(const GVBrushCursorPtr &cursor) {
    // A null cursor gives null as well, so a false result alone does not prove that the tiny
    // cursor was made.
    return cursor && cursor->name() != QStringLiteral("cursor-tiny-brush") ? cursor : nullptr;
}

// With a width of 2560 and a divider of 1, none of the sizes used under these defaults reaches the
// screen limit. A test that needs other measurements sets them itself.
class BrushCursorTest : public ::testing::Test {
protected:
    void SetUp() override { GVBrushCursorSetMeasurements(2560, 1.0); }
    void TearDown() override { GVBrushCursorSetMeasurements(0, 1.0); }
};

// At 1x the cursor is the brush size plus 6 points: 40 gives 46, 41 gives 47 and 4 gives 10. At 2x
// the 46 becomes 23 points. The hot spot is not simply half the size: 47 points give 23, and at 2x
// y is 10.5 while x is 11.5.
TEST_F(BrushCursorTest, RingSizesAndHotSpotsFollowTheBrushZoomAndScreen) {
    struct Case {
        const char *name;
        double size, retina;
        QSizeF points;
        QPointF hotSpot;
    } cases[] = {
        {"40 at 1x", 40, 1, {46, 46}, {23, 23}},
        {"40 at 2x", 40, 2, {23, 23}, {11.5, 10.5}},
        {"41 at 1x", 41, 1, {47, 47}, {23, 23}},
        {"4 at 1x", 4, 1, {10, 10}, {5, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto cursor = brush(Palette::cursorWithBrushSize(c.size, 1, c.retina, false, false));
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->pointSize(), c.points);
        EXPECT_DOUBLE_EQ(cursor->exactHotSpot().x(), c.hotSpot.x());
        EXPECT_DOUBLE_EQ(cursor->exactHotSpot().y(), c.hotSpot.y());
    }
}

// What counts is the size after division by the screen's scale: 4 at 2x is 2 and gives the tiny
// cursor, as 2 at 1x does, while 4 at 1x still gets an outline. A negative size falls to the tiny
// cursor too.
TEST_F(BrushCursorTest, SmallBrushesGiveTheTinyCursor) {
    EXPECT_FALSE(brush(Palette::cursorWithBrushSize(4, 1, 2, false, false)));
    EXPECT_FALSE(brush(Palette::cursorWithBrushSize(2, 1, 1, false, false)));
    EXPECT_FALSE(brush(Palette::cursorWithBrushSize(2, 1, 2, false, false)));
    EXPECT_FALSE(brush(Palette::cursorWithBrushSize(-5, 1, 1, false, false)));
    EXPECT_EQ(Palette::cursorWithBrushSize(2, 1, 1, false, false)->hotSpot(), QPoint(8, 8));
}

TEST_F(BrushCursorTest, TheDividerHalvesEveryRingAndTheScreenLimitsIt) {
    GVBrushCursorSetMeasurements(2560, 2.0);
    // The divider halves the brush but not the margin: 40 / 2 + 6 = 26.
    EXPECT_EQ(brush(Palette::cursorWithBrushSize(40, 1, 1, false, false))->pointSize(), QSizeF(26, 26));
    GVBrushCursorSetMeasurements(1800, 1.0);
    // By the plus 6 rule, 1200 would measure 1206, so even the smallest of these sizes is already
    // held at the limit of 1205.
    for (double size : {1200.0, 1500.0, 5000.0})
        EXPECT_EQ(brush(Palette::cursorWithBrushSize(size, 1, 1, false, false))->pointSize(),
                  QSizeF(1205, 1205));
}

TEST_F(BrushCursorTest, TheLastCursorIsCachedUnlessTheDrawingContextIsAskedFor) {
    auto a = Palette::cursorWithBrushSize(30, 1, 1, false, false);
    EXPECT_EQ(a, Palette::cursorWithBrushSize(30, 1, 1, false, false));
    std::shared_ptr<KLDrawContext> context;
    auto b = Palette::cursorWithBrushSize(30, 1, 1, false, false, true, &context);
    auto c = Palette::cursorWithBrushSize(30, 1, 1, false, false, true, &context);
    // Equal arguments give a new cursor each time once a context is asked for, because a cached
    // cursor would leave the caller's context unfilled.
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->size(), QSizeF(36, 36));
}

TEST_F(BrushCursorTest, CrossedOutGivesTheCrossOutIcon) {
    auto cursor = brush(Palette::cursorWithBrushSize(40, 1, 1, true, false));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->name(), QStringLiteral("crossout_icon"));
    // The icon has its own hot spot; a ring of this size would have it at (23, 23).
    EXPECT_EQ(cursor->exactHotSpot(), QPointF(12, 12));
    EXPECT_FALSE(cursor->image().isNull());
}

// Image rows are top first; drawing coordinates y up.
QRgb pixelAt(const QImage &image, int x, int yUp) {
    // In the ring's 46 rows, yUp 23 is row 46 - 1 - 23 = 22.
    return image.pixel(x, image.height() - 1 - yUp);
}

TEST_F(BrushCursorTest, TheRingIsTranslucentWhiteOverABlackShadow) {
    std::shared_ptr<KLDrawContext> context;
    Palette::cursorWithBrushSize(40, 1, 1, false, false, false, &context);
    ASSERT_TRUE(context);
    // ARGB32 keeps colours apart from their alpha, so translucent white still reads as a high red
    // value.
    const QImage image = context->NSImage().convertToFormat(QImage::Format_ARGB32);
    // Centre (23, 23), outline radius 20.5: the rightmost column of the ring is x = 43.
    const QRgb ring = pixelAt(image, 43, 23);
    EXPECT_GT(qAlpha(ring), 150) << "alpha " << qAlpha(ring);
    EXPECT_GT(qRed(ring), 150);
    // Column 45 is the last of the 46 and lies beyond the outline's edge at 43.5, so only the
    // shadow can paint it. The shadow is faint there, hence a check for some alpha rather than a
    // high one.
    const QRgb shadow = pixelAt(image, 45, 23);
    EXPECT_GT(qAlpha(shadow), 0);
    EXPECT_LT(qRed(shadow), 60);
    EXPECT_EQ(qAlpha(pixelAt(image, 23, 23)), 0) << "the inside is not painted without fill";
}

TEST_F(BrushCursorTest, TheSquareEraserOutlinesItsSquare) {
    std::shared_ptr<KLDrawContext> context;
    auto cursor = brush(Palette::cursorWithBrushSize(20, 1, 1, false, true, false, &context));
    ASSERT_TRUE(cursor && context);
    const QImage image = context->NSImage().convertToFormat(QImage::Format_ARGB32);
    // Inner square (2, 3) 20 × 20, outline grown by 0.5: the left edge lies on x = 1.5.
    EXPECT_GT(qAlpha(pixelAt(image, 1, 12)), 150);
    EXPECT_GT(qRed(pixelAt(image, 1, 12)), 150);
    // The inner square spans x 2 to 22 and y 3 to 23, so (12, 12) is well inside it.
    EXPECT_EQ(qAlpha(pixelAt(image, 12, 12)), 0);
    // Offset (-1, 1): ((-1 + 13) / 1, (1 + 13) / 1).
    EXPECT_EQ(cursor->exactHotSpot(), QPointF(12, 14));
}

} // namespace
