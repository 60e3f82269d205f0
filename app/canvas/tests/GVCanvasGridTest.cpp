#include "CanvasTestSupport.h"

#include "canvas/GVCanvasGrid.h"

#include <gtest/gtest.h>

namespace {

cg::BitmapContextRef blank(int width, int height) {
    return cg::BitmapContext::create(nullptr, size_t(width), size_t(height), 8, 0, cg::ColorSpace::sRGB(),
                                     cg::BitmapInfo(cg::AlphaInfo::PremultipliedLast));
}

int alphaAt(const cg::BitmapContextRef &context, int x, int y) {
    return context
        ->constData()[size_t(context->height() - 1 - y) * context->bytesPerRow() + size_t(x) * 4 + 3];
}

} // namespace

TEST(GVCanvasGrid, SpacingZeroCountsAsOne) {
    auto context = blank(10, 10);
    GVDrawGridWithSettingsInRect(*context, Qt::black, 0, false, 0, 0, 0, 2, 1, QRectF(0, 0, 10, 10));
    EXPECT_EQ(alphaAt(context, 2, 1), 255);
    EXPECT_EQ(alphaAt(context, 3, 1), 0);
}

TEST(GVCanvasGrid, LinesNeedTwoPixelsBetweenThem) {
    auto context = blank(100, 100);
    EXPECT_EQ(GVDrawGridWithSettingsInRect2(*context, Qt::black, 0, 10, 0, 0, 0.1f, QRectF(0, 0, 100, 100)),
              0);
    EXPECT_GT(GVDrawGridWithSettingsInRect2(*context, Qt::black, 0, 10, 0, 0, 0.2f, QRectF(0, 0, 100, 100)),
              0);
    EXPECT_EQ(alphaAt(context, 0, 50), 255);
    EXPECT_EQ(alphaAt(context, 1, 51), 0);
}

TEST(GVCanvasGrid, DotsOnADenseScreenAreFourPixelsAndNeedAStepOfEight) {
    auto context = blank(40, 40);
    EXPECT_EQ(
        GVDrawDottedGridGridWithSettingsInRect(*context, Qt::black, 7, 0, 0, 1, 2, QRectF(0, 0, 40, 40)), 0);
    EXPECT_GT(
        GVDrawDottedGridGridWithSettingsInRect(*context, Qt::black, 4, 0, 0, 2, 2, QRectF(0, 0, 40, 40)), 0);
    // The dot at (8, 8) covers 6…9 in both directions.
    EXPECT_EQ(alphaAt(context, 6, 6), 255);
    EXPECT_EQ(alphaAt(context, 9, 9), 255);
    EXPECT_EQ(alphaAt(context, 10, 8), 0);
    EXPECT_EQ(alphaAt(context, 5, 8), 0);
}

TEST(GVCanvasNotch, HangsBelowTheTopOfTheCanvasArea) {
    CanvasWindow w(QSizeF(40, 30), QSize(400, 300));
    auto *notch = new GVCanvasNotchView;
    notch->resize(120, 30);
    w.canvas->pushNotchController(notch);
    const QPoint top = w.scrollView->mapTo(w.host.get(), QPoint(0, 0));
    EXPECT_EQ(notch->geometry(), QRect(top + QPoint(140, 10), QSize(120, 30)));
    {
        ScopedPreference newer(QStringLiteral("canvasLayout"), 1);
        w.scrollView->setRulersVisible(true);
        w.canvas->recenterNotch();
        EXPECT_EQ(notch->geometry().y() - top.y(), 10 + 46 + int(GVCanvasScrollView::rulerThickness()));
    }
    w.canvas->popNotchController();
    EXPECT_FALSE(w.canvas->currentNotchController());
    delete notch;
}

TEST(GVCanvasControlBackground, DefaultsAndOpacity) {
    GVCanvasControlBackgroundView view;
    EXPECT_TRUE(view.shouldDraw());
    EXPECT_EQ(view.cornerRadius(), 6);
    EXPECT_EQ(view.drawOpacity(), 1);
    view.setDrawOpacity(0.5);
    EXPECT_EQ(view.drawOpacity(), 0.5);
}
