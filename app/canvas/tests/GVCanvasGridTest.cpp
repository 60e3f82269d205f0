/*
 * Grids are drawn into small bitmap contexts and checked by reading single alpha values back, or
 * by comparing whole bitmaps when two ways of filling must agree. The strip comparison draws every
 * case twice on identical noise, once as one path and once through GVFillRectsInStrips. Two
 * further tests cover where the notch view is placed in the host widget and the defaults of the
 * control background.
 */
#include "CanvasTestSupport.h"

#include "canvas/GVCanvasGrid.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

// Passing no data and 0 bytes per row leaves the memory and the row length to the context, which
// is why alphaAt() asks for bytesPerRow(). Alpha must stay the last component, since alphaAt()
// reads the fourth byte of a pixel.
cg::BitmapContextRef blank(int width, int height) {
    return cg::BitmapContext::create(nullptr, size_t(width), size_t(height), 8, 0, cg::ColorSpace::sRGB(),
                                     cg::BitmapInfo(cg::AlphaInfo::PremultipliedLast));
}

// Counts y from the bottom while the rows are stored from the top: in a bitmap 10 high, y = 1
// reads row 8. Neither coordinate is checked, so both must lie inside the bitmap.
int alphaAt(const cg::BitmapContextRef &context, int x, int y) {
    return context
        ->constData()[size_t(context->height() - 1 - y) * context->bytesPerRow() + size_t(x) * 4 + 3];
}

} // namespace

TEST(GVCanvasGrid, SpacingZeroCountsAsOne) {
    auto context = blank(10, 10);
    GVDrawGridWithSettingsInRect(*context, Qt::black, 0, false, 0, 0, 0, 2, 1, QRectF(0, 0, 10, 10));
    // A painted pixel beside a clear one shows that a spacing of zero neither suppresses the grid
    // nor fills the whole area.
    EXPECT_EQ(alphaAt(context, 2, 1), 255);
    EXPECT_EQ(alphaAt(context, 3, 1), 0);
}

TEST(GVCanvasGrid, LinesNeedTwoPixelsBetweenThem) {
    auto context = blank(100, 100);
    // A step of 10 at scale 0.1 leaves 1 pixel between lines, so nothing is drawn and the result
    // is 0. At scale 0.2 the gap is exactly 2 pixels, which is enough.
    EXPECT_EQ(GVDrawGridWithSettingsInRect2(*context, Qt::black, 0, 10, 0, 0, 0.1f, QRectF(0, 0, 100, 100)),
              0);
    EXPECT_GT(GVDrawGridWithSettingsInRect2(*context, Qt::black, 0, 10, 0, 0, 0.2f, QRectF(0, 0, 100, 100)),
              0);
    EXPECT_EQ(alphaAt(context, 0, 50), 255);
    EXPECT_EQ(alphaAt(context, 1, 51), 0);
}

TEST(GVCanvasGrid, DotsOnADenseScreenAreFourPixelsAndNeedAStepOfEight) {
    auto context = blank(40, 40);
    // The limit applies to the scaled step: 7 × 1 = 7 is too dense, while 4 × 2 = 8 is just wide
    // enough.
    EXPECT_EQ(
        GVDrawDottedGridGridWithSettingsInRect(*context, Qt::black, 7, 0, 0, 1, 2, QRectF(0, 0, 40, 40)), 0);
    EXPECT_GT(
        GVDrawDottedGridGridWithSettingsInRect(*context, Qt::black, 4, 0, 0, 2, 2, QRectF(0, 0, 40, 40)), 0);
    // The dot at (8, 8) covers 6…9 in both directions.
    EXPECT_EQ(alphaAt(context, 6, 6), 255);
    EXPECT_EQ(alphaAt(context, 9, 9), 255);
    // 10 and 5 are the first clear pixels on either side: the dot runs from 8 − 2 up to, but not
    // including, 8 + 2.
    EXPECT_EQ(alphaAt(context, 10, 8), 0);
    EXPECT_EQ(alphaAt(context, 5, 8), 0);
}

TEST(GVCanvasNotch, HangsBelowTheTopOfTheCanvasArea) {
    CanvasWindow w(QSizeF(40, 30), QSize(400, 300));
    auto *notch = new GVCanvasNotchView;
    notch->resize(120, 30);
    w.canvas->pushNotchController(notch);
    const QPoint top = w.scrollView->mapTo(w.host.get(), QPoint(0, 0));
    // Centred across the 400 wide area, (400 − 120) / 2 = 140, and 10 below its top. The origin is
    // mapped to the host first because the notch's geometry is compared in the host's coordinates.
    EXPECT_EQ(notch->geometry(), QRect(top + QPoint(140, 10), QSize(120, 30)));
    {
        // The preference holds for this block only. With it and the rulers on, the notch moves
        // down by a further 46 plus the ruler's thickness.
        ScopedPreference newer(QStringLiteral("canvasLayout"), 1);
        w.scrollView->setRulersVisible(true);
        w.canvas->recenterNotch();
        EXPECT_EQ(notch->geometry().y() - top.y(), 10 + 46 + int(GVCanvasScrollView::rulerThickness()));
    }
    w.canvas->popNotchController();
    EXPECT_FALSE(w.canvas->currentNotchController());
    // Popping leaves the view alive, so the test deletes it.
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

namespace {

// A background with every byte value in use, so that any difference in blending shows.
cg::BitmapContextRef noisy(int width, int height, cg::BitmapInfo info) {
    auto context =
        cg::BitmapContext::create(nullptr, size_t(width), size_t(height), 8, 0, cg::ColorSpace::sRGB(), info);
    // The fixed seed gives the same bytes on each call. The comparison depends on it, because both
    // ways of drawing start from their own copy of the background.
    std::mt19937 random(7);
    uint8_t *data = context->data();
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        // Alpha is chosen first because premultiplied colour may not exceed it: with alpha 100 the
        // components fall in 0…100. Byte 3 holds alpha in both layouts used, RGBA and
        // little-endian ARGB.
        const uint8_t a = uint8_t(random() % 256);
        for (int c = 0; c < 3; ++c)
            data[i * 4 + size_t(c)] = uint8_t(random() % (a + 1));
        data[i * 4 + 3] = a;
    }
    return context;
}

// Vertical lines come first, then horizontal ones, so they cross and overlap. The thin side starts
// on a whole pixel, but the length stays fractional: a height of 270.7 starting at 0 ends inside
// row 270.
std::vector<QRectF> gridRects(double step, const QRectF &area) {
    std::vector<QRectF> rects;
    for (double x = area.left(); x <= area.right(); x += step)
        rects.emplace_back(std::floor(x), std::floor(area.top()), 1, area.height());
    for (double y = area.top(); y <= area.bottom(); y += step)
        rects.emplace_back(area.left(), std::floor(y), area.width(), 1);
    return rects;
}

// Two of three rectangles are 1.01 to 3 wide, the others 0.2 to 40. Positions start at −10, so
// some rectangles begin outside the bitmap.
std::vector<QRectF> randomRects(int count, const QSizeF &size) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-10, size.width()), y(-10, size.height()), w(0.2, 40);
    std::vector<QRectF> rects;
    for (int i = 0; i < count; ++i)
        rects.emplace_back(x(random), y(random), i % 3 ? 1.0 + w(random) / 20 : w(random), w(random) * 4);
    return rects;
}

// Here dot is half the side: 1.5 gives 3 × 3 squares reaching from −1.5 to 1.5 around a whole
// position, so each edge cuts a pixel in half.
std::vector<QRectF> dotRects(double step, double dot, const QRectF &area) {
    std::vector<QRectF> rects;
    for (double y = area.top(); y <= area.bottom(); y += step)
        for (double x = area.left(); x <= area.right(); x += step)
            rects.emplace_back(std::floor(x) - dot, std::floor(y) - dot, 2 * dot, 2 * dot);
    return rects;
}

} // namespace

// The strips give the pixels of one path of all the rectangles, byte for byte: grids with ends and
// crossings inside pixels, overlapping rectangles with fractional edges and dots, in translucent and
// opaque colours, blend modes drawn by the toolkit and by the context itself, with a clip and moves.
TEST(GVCanvasGrid, FillingRectanglesInStripsGivesThePixelsOfOnePath) {
    struct Case {
        const char *name;
        std::vector<QRectF> rects;
        cg::BlendMode mode;
        QColor color;
        // A null rectangle means that no clip is set.
        QRectF clip;
        QTransform ctm;
        // Whether more than one fill is expected, rather than a single path.
        bool strips;
    };
    const QRectF area(0.6, 0.3, 380.45, 270.7);
    // The moved case shifts by 3 across and 0.5 along y and still expects strips, whereas scaling
    // and the Copy mode each expect one path.
    const std::vector<Case> cases = {
        {"grid",
         gridRects(7.2, area),
         cg::BlendMode::Normal,
         QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f),
         {},
         {},
         true},
        {"grid, opaque", gridRects(5.3, area), cg::BlendMode::Normal, Qt::red, {}, {}, true},
        {"grid, multiply, clipped",
         gridRects(7.2, area),
         cg::BlendMode::Multiply,
         QColor::fromRgbF(0.1f, 0.6f, 0.9f, 0.7f),
         QRectF(20.5, 10.25, 300.3, 200.6),
         {},
         true},
        {"grid, own mode",
         gridRects(9.1, area),
         cg::BlendMode::Hue,
         QColor::fromRgbF(0.9f, 0.3f, 0.1f, 0.8f),
         {},
         {},
         true},
        {"grid, moved by whole pixels",
         gridRects(7.2, area),
         cg::BlendMode::Normal,
         QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f),
         {},
         QTransform::fromTranslate(3, 0.5),
         true},
        {"grid, scaled: one path",
         gridRects(7.2, area),
         cg::BlendMode::Normal,
         Qt::blue,
         {},
         QTransform::fromScale(1.3, 1.3),
         false},
        {"grid, copy: one path", gridRects(7.2, area), cg::BlendMode::Copy, Qt::blue, {}, {}, false},
        {"overlapping",
         randomRects(600, QSizeF(400, 300)),
         cg::BlendMode::Normal,
         QColor::fromRgbF(0.5f, 0.1f, 0.7f, 0.6f),
         {},
         {},
         true},
        {"dots",
         dotRects(9, 1.5, area),
         cg::BlendMode::Normal,
         QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f),
         {},
         {},
         true},
    };
    // The canvas overlay's layout (the toolkit's own 32-bit road) and 8-bit RGBA.
    const cg::BitmapInfo layouts[] = {cg::BitmapInfo(cg::AlphaInfo::PremultipliedFirst) |
                                          cg::kBitmapByteOrder32Little,
                                      cg::BitmapInfo(cg::AlphaInfo::PremultipliedLast)};
    for (const Case &c : cases)
        for (const cg::BitmapInfo layout : layouts) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(unsigned(layout));
            // Draws the case on a fresh background and returns the bitmap with the number of
            // fills, which is 1 for the single path. The transform is applied before the clip, so
            // the clip is read in transformed coordinates.
            auto draw = [&](bool inStrips) {
                auto context = noisy(400, 300, layout);
                context->concatCTM(c.ctm);
                if (!c.clip.isNull()) context->clipToRect(c.clip);
                context->setBlendMode(c.mode);
                context->setFillColor(cg::Color::fromQColor(c.color));
                int fills = 1;
                if (inStrips) {
                    fills = GVFillRectsInStrips(*context, c.rects);
                } else {
                    context->beginPath();
                    for (const QRectF &r : c.rects)
                        context->addRect(r);
                    context->fillPath();
                }
                return std::make_pair(context, fills);
            };
            const auto [onePath, one] = draw(false);
            const auto [strips, fills] = draw(true);
            // Without this check a case that fell back to one path would pass the byte comparison
            // without testing the strips at all.
            EXPECT_EQ(fills > 1, c.strips) << fills;
            const size_t bytes = onePath->bytesPerRow() * onePath->height();
            ASSERT_EQ(std::memcmp(onePath->constData(), strips->constData(), bytes), 0);
        }
}
