/*
 * Draws into small bitmap contexts and then reads the raw bytes back, so layout, orientation and
 * memory ownership are checked at the level other code depends on. A test creates a context, sets
 * its state, draws, and looks either at the context's own rows or at an image taken from it.
 * Drawing coordinates count y from the bottom while memory starts with the top row, so the pixel
 * helpers flip y before indexing. The later tests cover shadows cast by transparency layers and
 * the direction of text.
 */
#include "cg/BitmapContext.h"
#include "cg/ColorConverter.h"
#include "ns/Log.h"

#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>

using namespace cg;

namespace {

// Alpha last in big 32-bit order puts the bytes in memory as R, G, B, A, which is what lets the
// tests use offset 0 for red and 3 for alpha.
const BitmapInfo kRGBA8 = AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;

// The four bytes of pixel (x, y) counted from the bottom-left.
std::array<uint8_t, 4> pixel8(const BitmapContextRef &ctx, size_t x, size_t y) {
    // The row step has to be bytesPerRow(), not width times 4, because rows may be padded. With
    // height 4, y = 0 gives 4 - 1 - 0 = row 3, the last one in memory.
    const uint8_t *p = ctx->constData() + (ctx->height() - 1 - y) * ctx->bytesPerRow() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(BitmapContext, LayoutsReportTheirNumbers) {
    struct Case {
        const char *what;
        size_t bpc;
        ColorSpaceRef space;
        BitmapInfo info;
        size_t bitsPerPixel;
    };
    const Case cases[] = {
        {"RGBA8", 8, ColorSpace::sRGB(), kRGBA8, 32},
        {"ARGB8", 8, ColorSpace::sRGB(), AlphaInfo::PremultipliedFirst | kBitmapByteOrderDefault, 32},
        {"BGRA8", 8, ColorSpace::sRGB(), AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little, 32},
        {"XRGB8", 8, ColorSpace::sRGB(), AlphaInfo::NoneSkipFirst | kBitmapByteOrder32Big, 32},
        {"RGBA8 straight", 8, ColorSpace::sRGB(), AlphaInfo::Last | kBitmapByteOrder32Big, 32},
        {"RGBA16", 16, ColorSpace::sRGB(), AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little, 64},
        {"RGBAh", 16, ColorSpace::sRGB(),
         AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little | kBitmapFloatComponents, 64},
        {"RGBAf", 32, ColorSpace::extendedLinearSRGB(),
         AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little | kBitmapFloatComponents, 128},
        {"grey", 8, ColorSpace::deviceGray(), static_cast<BitmapInfo>(AlphaInfo::None), 8},
        {"grey+alpha", 8, ColorSpace::deviceGray(), static_cast<BitmapInfo>(AlphaInfo::PremultipliedLast),
         16},
        {"grey16", 16, ColorSpace::deviceGray(), static_cast<BitmapInfo>(AlphaInfo::None), 16},
        {"CMYK", 8, ColorSpace::genericCMYK(), static_cast<BitmapInfo>(AlphaInfo::None), 32},
        {"alpha", 8, nullptr, static_cast<BitmapInfo>(AlphaInfo::Only), 8},
    };
    // A row length of 0 leaves the choice to the context. Ten 32-bit pixels need 40 bytes, so the
    // smallest row that passes both row checks is 48; ten grey bytes need at least 16.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BitmapContextRef ctx = BitmapContext::create(nullptr, 10, 7, c.bpc, 0, c.space, c.info);
        ASSERT_TRUE(ctx);
        EXPECT_EQ(ctx->bitsPerComponent(), c.bpc);
        EXPECT_EQ(ctx->bitsPerPixel(), c.bitsPerPixel);
        EXPECT_EQ(ctx->bitmapInfo(), c.info);
        EXPECT_EQ(ctx->width(), 10u);
        EXPECT_EQ(ctx->height(), 7u);
        EXPECT_GE(ctx->bytesPerRow(), 10 * c.bitsPerPixel / 8);
        EXPECT_EQ(ctx->bytesPerRow() % 16, 0u);
        EXPECT_TRUE(ctx->ownsData());
        // Drawing works in every layout and an opaque white fill reads back as white.
        ctx->setFillColor(Color::rgb(1, 1, 1));
        ctx->fillRect(QRectF(0, 0, 10, 7));
        const ImageRef image = ctx->createImage();
        ASSERT_TRUE(image);
        // The alpha-only layout has a null space, so the pointer is tested before model() is
        // called. CMYK is drawn and imaged like the others, but its colour is not compared.
        if (c.space && c.space->model() != ColorSpaceModel::CMYK) {
            const QImage q = image->toQImage(QImage::Format_RGBA8888);
            EXPECT_EQ(q.pixel(3, 3), qRgba(255, 255, 255, 255));
        }
    }
}

// Each refusal is expected to log exactly one line, hence six lines for six calls. The checks are
// EXPECT rather than ASSERT so that a failing one still reaches the line that puts the old sink
// back; the temporary sink refers to the local list and must not outlive it.
TEST(BitmapContext, RefusesBadSizesWithoutAllocating) {
    QStringList lines;
    const auto old = ns::setLogSink([&](const QString &line) { lines << line; });
    ns::Error error;
    EXPECT_FALSE(BitmapContext::create(nullptr, 0, 10, 8, 0, ColorSpace::sRGB(), kRGBA8, &error));
    EXPECT_FALSE(BitmapContext::create(nullptr, 10, 0, 8, 0, ColorSpace::sRGB(), kRGBA8));
    EXPECT_FALSE(
        BitmapContext::create(nullptr, kMaximumBitmapDimension + 1, 1, 8, 0, ColorSpace::sRGB(), kRGBA8));
    // Both sides are at the limit and not over it, so this tries the total size: 16 bytes for each
    // of the maximum squared pixels.
    EXPECT_FALSE(BitmapContext::create(
        nullptr, kMaximumBitmapDimension, kMaximumBitmapDimension, 32, 0, ColorSpace::sRGB(),
        AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little | kBitmapFloatComponents));
    EXPECT_FALSE(BitmapContext::create(nullptr, 10, 10, 8, 4, ColorSpace::sRGB(), kRGBA8)); // rows too short
    EXPECT_FALSE(
        BitmapContext::create(nullptr, 10, 10, 32, 0, ColorSpace::sRGB(), kRGBA8)); // 32-bit integers
    ns::setLogSink(old);
    EXPECT_EQ(lines.size(), 6);
    EXPECT_EQ(error.domain(), "CGBitmapContextErrorDomain");
}

TEST(BitmapContext, CoordinatesAreYUp) {
    const BitmapContextRef ctx = BitmapContext::create(nullptr, 4, 4, 8, 0, ColorSpace::sRGB(), kRGBA8);
    ctx->setFillColor(Color::rgb(1, 0, 0));
    ctx->fillRect(QRectF(0, 0, 1, 1));
    EXPECT_EQ(pixel8(ctx, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    // Memory row 3 is the bottom row.
    EXPECT_EQ(ctx->constData()[3 * ctx->bytesPerRow()], 255);
    EXPECT_EQ(ctx->constData()[0], 0);
    // The translation applies to what is drawn afterwards, so the same unit square now lands on
    // pixel (2, 2), while the earlier one stays where it was.
    ctx->translateCTM(2, 2);
    ctx->fillRect(QRectF(0, 0, 1, 1));
    EXPECT_EQ(pixel8(ctx, 2, 2)[0], 255);
}

TEST(BitmapContext, CallerMemoryAndSnapshots) {
    // Four rows of 16 bytes hold exactly 4 by 4 RGBA pixels. The vector is declared before the
    // context so that it is destroyed after it.
    std::vector<uint8_t> memory(4 * 16, 0);
    const BitmapContextRef ctx =
        BitmapContext::create(memory.data(), 4, 4, 8, 16, ColorSpace::sRGB(), kRGBA8);
    ASSERT_TRUE(ctx);
    EXPECT_FALSE(ctx->ownsData());
    EXPECT_EQ(ctx->data(), memory.data());
    ctx->setFillColor(Color::rgb(0, 0, 1));
    ctx->fillRect(QRectF(0, 0, 4, 4));
    EXPECT_EQ(memory[2], 255);
    // Caller memory can change without the context knowing, so the image must not depend on it:
    // after the clear, memory reads 0 but the snapshot still holds blue.
    const ImageRef snapshot = ctx->createImage();
    ctx->clearRect(QRectF(0, 0, 4, 4));
    EXPECT_EQ(memory[3], 0);
    EXPECT_EQ(snapshot->constData()[2], 255) << "a snapshot keeps its pixels";

    const BitmapContextRef own = BitmapContext::create(nullptr, 4, 4, 8, 0, ColorSpace::sRGB(), kRGBA8);
    own->setFillColor(Color::rgb(0, 1, 0));
    own->fillRect(QRectF(0, 0, 4, 4));
    // For memory the context owns, taking an image copies nothing at first; the next drawing call
    // has to separate the two. Only the difference of the pointers is checked, not which side
    // moved.
    const ImageRef shared = own->createImage();
    EXPECT_EQ(shared->constData(), own->constData()) << "own memory is shared until it changes";
    own->clearRect(QRectF(0, 0, 4, 4));
    EXPECT_NE(shared->constData(), own->constData());
    EXPECT_EQ(shared->constData()[1], 255);
    EXPECT_EQ(own->constData()[1], 0);
}

// A transparency layer drawn while a shadow is set casts one shadow: the layer's alpha blurred, moved
// by the offset (y up, device units) and tinted; a cleared shadow casts none.
TEST(BitmapContextShadow, ALayerCastsItsShadowUnderItAndAClearedShadowNone) {
    const auto make = [] {
        return cg::BitmapContext::create(nullptr, 40, 40, 8, 0, cg::ColorSpace::sRGB(),
                                         cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
    };
    // Alpha at a y-up point.
    const auto alphaAt = [](cg::BitmapContext &c, int x, int y) {
        return c.scanLine(size_t(39 - y))[x * 4 + 3];
    };
    auto c = make();
    // The shadow is set before the layer begins and appears once the layer ends. The square covers
    // x 10 to 20 and y 20 to 30, so its shadow covers x 18 to 28 and y 12 to 22. Point (25, 15) is
    // therefore in the shadow alone, and (15, 25) in the drawing alone.
    c->setShadow(QSizeF(8, -8), 0);
    c->beginTransparencyLayer();
    c->setFillColor(cg::Color::rgb(1, 0, 0));
    c->fillRect(QRectF(10, 20, 10, 10));
    c->endTransparencyLayer();
    EXPECT_EQ(alphaAt(*c, 15, 25), 255);          // the drawing
    EXPECT_NEAR(alphaAt(*c, 25, 15), 255 / 3, 2); // its shadow, 8 right and 8 down
    EXPECT_EQ(alphaAt(*c, 5, 35), 0);
    EXPECT_EQ(c->scanLine(size_t(39 - 15))[25 * 4 + 0], 0); // black

    auto blurred = make();
    // With no offset, only the blur can put alpha outside the square, whose left edge is x = 15.
    // The samples lie two and five pixels out, and the farther one must be fainter.
    blurred->setShadowWithColor(QSizeF(0, 0), 6, cg::Color::rgb(0, 0, 1, 1));
    blurred->beginTransparencyLayer();
    blurred->fillRect(QRectF(15, 15, 10, 10));
    blurred->endTransparencyLayer();
    EXPECT_GT(alphaAt(*blurred, 13, 20), 0); // the blur reaches beyond the edge
    EXPECT_LT(alphaAt(*blurred, 10, 20), alphaAt(*blurred, 13, 20));

    auto cleared = make();
    cleared->setShadow(QSizeF(8, -8), 2);
    // Passing no colour removes the shadow set just before. The sample at (25, 15) would lie
    // inside that shadow if it had survived.
    cleared->setShadowWithColor(QSizeF(), 0, std::nullopt);
    cleared->beginTransparencyLayer();
    cleared->fillRect(QRectF(10, 20, 10, 10));
    cleared->endTransparencyLayer();
    EXPECT_EQ(alphaAt(*cleared, 25, 15), 0);
}

// Text stands upright in y-up space: its ink lies above the baseline point.
TEST(BitmapContextText, AStringIsDrawnUprightAboveItsBaseline) {
    auto c = cg::BitmapContext::create(nullptr, 60, 40, 8, 0, cg::ColorSpace::sRGB(),
                                       cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
    c->setFillColor(cg::Color::rgb(0, 0, 0));
    c->drawString(QStringLiteral("TT"), QPointF(5, 10), QString(), 20);
    int above = 0, below = 0;
    for (int row = 0; row < 40; ++row) {
        // Row 29 is y = 10, the baseline, so rows 30 to 39 count as below it. The threshold of 128
        // leaves out faint edge pixels.
        const int yUp = 39 - row;
        for (int x = 0; x < 60; ++x)
            if (c->scanLine(size_t(row))[x * 4 + 3] > 128) (yUp >= 10 ? above : below)++;
    }
    // Both counts are needed: a call that drew nothing would also leave no ink below the line. The
    // letter T has no descender, so exactly zero is a fair demand.
    EXPECT_GT(above, 20);
    EXPECT_EQ(below, 0);
}
