/*
 * Checks the helpers that create bitmap contexts, read pixels out of them and copy them. Layout
 * tests compare the depth and bitmap info that each creator reports; read tests put known bytes or
 * fills into a context and compare what the point readers answer. Points count from the
 * bottom-left while memory starts with the top row, and stored colours are mostly premultiplied,
 * so the expected values differ from the stored bytes. Bad sizes, points or arguments must give an
 * empty result, in several cases with a log line that LogCapture collects.
 */
#include "foundation/GVBitmapContext.h"
#include "foundation/GVColorSpace.h"
#include "foundation/KLBitmapContext.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>

using namespace cg;

namespace {

// Stores four bytes at pixel (x, y) counted from the bottom-left of an 8-bit, 32-bit-pixel context.
void store(const BitmapContextRef &ctx, size_t x, size_t y, std::array<uint8_t, 4> bytes) {
    // Memory starts with the top row, so y is turned round: in a context of height 2, y = 0 lands
    // at offset bytesPerRow and y = 1 at offset 0. There is no bounds check; the caller must keep
    // x and y inside.
    std::memcpy(ctx->data() + (ctx->height() - 1 - y) * ctx->bytesPerRow() + x * 4, bytes.data(), 4);
}

// Splits a packed pixel from its lowest byte up, by shifts, so the result does not depend on the
// machine's byte order. For the pixel readers below, element 0 is red and element 3 is alpha.
std::array<uint8_t, 4> bytesOf(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

} // namespace

TEST(GVBitmapContext, DepthModesAndFormats) {
    EXPECT_EQ(GVBitDepthModeForBitDepth(8), 0);
    EXPECT_EQ(GVBitDepthModeForBitDepth(16), 1);
    EXPECT_EQ(GVBitDepthModeForBitDepth(32), 2);
    // Depths without a mode fall back to mode 0, and unknown modes such as 9 fall back to 8 bits.
    EXPECT_EQ(GVBitDepthModeForBitDepth(64), 0);
    EXPECT_EQ(GVBitDepthForGVBitDepthMode(1), 16);
    EXPECT_EQ(GVBitDepthForGVBitDepthMode(2), 32);
    EXPECT_EQ(GVBitDepthForGVBitDepthMode(9), 8);
    EXPECT_EQ(GVBitDepthModeForCIFormat(ci::CIFormat::RGBA16), 1);
    EXPECT_EQ(GVBitDepthModeForCIFormat(ci::CIFormat::RGBAf), 2);
    // The way back is not symmetric: RGBA16 maps to mode 1, but 16 bits map to the half-float
    // format, not to the integer one.
    EXPECT_EQ(GVCIFormatForBitsPerComponent(16), ci::CIFormat::RGBAh);
    EXPECT_EQ(GVCIFormatForGVDocumentBitDepthMode(2), ci::CIFormat::RGBAf);

    EXPECT_EQ(GVCIFormatForContext(GVCGBitmapContextCreate(nullptr, 2, 2)), ci::CIFormat::RGBA8);
    EXPECT_EQ(GVCIFormatForContext(GVCGBitmapContextCreate16hf(nullptr, 2, 2)), ci::CIFormat::RGBAh);
    EXPECT_EQ(GVCIFormatForContext(GVCGBitmapContextCreate16l(nullptr, 2, 2)), ci::CIFormat::RGBA16);
    EXPECT_EQ(GVCIFormatForContext(GVCGBitmapFloatContextCreate(nullptr, 2, 2)), ci::CIFormat::RGBAf);
    EXPECT_EQ(GVCIFormatForContext(GVCGBitmapContextCreateLegacy(nullptr, nullptr, 2, 2)),
              ci::CIFormat::ARGB8);
    // Alpha first in a little-endian 32-bit word puts blue at the lowest address, which is why
    // this layout must be recognised as BGRA8 and not as ARGB8.
    const auto bgra = BitmapContext::create(nullptr, 2, 2, 8, 0, ColorSpace::sRGB(),
                                            AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little);
    EXPECT_EQ(GVCIFormatForContext(bgra), ci::CIFormat::BGRA8);
}

TEST(GVBitmapContext, CreatorsReportTheListedLayouts) {
    struct Case {
        const char *what;
        BitmapContextRef ctx;
        size_t bpc;
        BitmapInfo info;
    };
    // An unknown depth mode (7) gives the same layout as the default RGB creator, and so does a
    // request for BGRA8: the format picks the depth here, not the byte order.
    const Case cases[] = {
        {"grey", GVCGBitmapContextCreate(ColorSpace::deviceGray(), 4, 4), 8, 1},
        {"default RGB", GVCGBitmapContextCreate(nullptr, 4, 4), 8, 0x4001},
        {"sRGB", GVCGBitmapContextCreate(ColorSpace::sRGB(), 4, 4), 8, 0x4001},
        {"CMYK", GVCGBitmapContextCreate(ColorSpace::genericCMYK(), 4, 4), 8, 0},
        {"half float", GVCGBitmapContextCreateWithDepth(nullptr, 1, 4, 4), 16, 0x1101},
        {"half float grey", GVCGBitmapContextCreate16hf(ColorSpace::deviceGray(), 4, 4), 16, 0x1100},
        {"16-bit integer", GVCGBitmapContextCreate16l(nullptr, 4, 4), 16, 0x1001},
        {"float", GVCGBitmapContextCreateWithDepth(nullptr, 2, 4, 4), 32, 0x2101},
        {"float grey", GVCGBitmapFloatContextCreate(ColorSpace::deviceGray(), 4, 4), 32, 0x2100},
        {"mode 7", GVCGBitmapContextCreateWithDepth(nullptr, 7, 4, 4), 8, 0x4001},
        {"BGRA8 format", GVCGBitmapContextCreateWithCIFormat(nullptr, ci::CIFormat::BGRA8, 4, 4), 8, 0x4001},
        {"RGBA8 format grey",
         GVCGBitmapContextCreateWithCIFormat(ColorSpace::deviceGray(), ci::CIFormat::RGBA8, 4, 4), 8, 1},
        {"legacy", GVCGBitmapContextCreateLegacy(nullptr, nullptr, 10, 4), 8, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Must be fatal, since the next lines dereference the context. It also ends the whole
        // test, so later rows are not tried after a failed creation.
        ASSERT_TRUE(c.ctx);
        EXPECT_EQ(c.ctx->bitsPerComponent(), c.bpc);
        EXPECT_EQ(c.ctx->bitmapInfo(), c.info);
    }
    // The legacy creator pads its rows to 16 bytes: 10 pixels of 4 bytes are 40, rounded up to 48.
    // One pixel takes 4 bytes and still gets a row of 16.
    EXPECT_EQ(GVCGBitmapContextCreateLegacy(nullptr, nullptr, 10, 4)->bytesPerRow(), 48u);
    // This creator raises a size below one to 1, unlike the 8-bit creator in SizesAreChecked,
    // which refuses a height of 0.9.
    const auto small = GVCGBitmapContextCreateLegacy(nullptr, nullptr, 0.5, 0.5);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 1u);
    EXPECT_EQ(small->bytesPerRow(), 16u);
    // A space that cannot be an output becomes sRGB, with a log line.
    LogCapture log;
    const auto lab = GVCGBitmapContextCreate(ColorSpace::createWithName(ColorSpaceName::GenericLab), 2, 2);
    ASSERT_TRUE(lab);
    EXPECT_TRUE(ColorSpace::equal(lab->colorSpace(), ColorSpace::sRGB()));
    EXPECT_EQ(lab->bitmapInfo(), 0x4001u);
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[1].endsWith("doesn't support output! Moving to sRGB"));
}

TEST(GVBitmapContext, SizesAreChecked) {
    LogCapture log;
    EXPECT_FALSE(GVCGBitmapContextCreate(nullptr, 0, 10));
    EXPECT_FALSE(GVCGBitmapContextCreate(nullptr, 10, -3));
    // The byte count for 1e12 by 1e12 pixels does not fit in 64 bits, so the size has to be
    // refused before it is multiplied out in integers.
    EXPECT_FALSE(GVCGBitmapFloatContextCreate(nullptr, 1e12, 1e12));
    // NaN compares false with everything, so a check of the form "smaller than one" alone would
    // let it through.
    EXPECT_FALSE(GVCGBitmapContextCreate16hf(nullptr, std::nan(""), 4));
    EXPECT_FALSE(KLCGBitmapContextCreate8(ColorSpace::sRGB(), 4, 0.9));
    // A lower bound, because a refused call may log more than one line.
    EXPECT_GE(log.lines.size(), 5);
    // Widths are truncated, not rounded.
    const auto ctx = GVCGBitmapContextCreate(nullptr, 3.9, 2.2);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->width(), 3u);
    EXPECT_EQ(ctx->height(), 2u);
}

TEST(GVBitmapContext, UnpremultipliedReads) {
    const auto ctx = GVCGBitmapContextCreate(ColorSpace::sRGB(), 3, 2);
    store(ctx, 0, 0, {64, 32, 0, 128});
    store(ctx, 1, 0, {10, 20, 30, 0});
    store(ctx, 2, 1, {64, 0, 0, 128});
    // Un-premultiplying divides by alpha and rounds: 64 × 255 / 128 = 127.5 becomes 128, and 32 ×
    // 255 / 128 = 63.75 becomes 64.
    EXPECT_EQ(bytesOf(GVPixelForPointInContext(ctx, 0, 0)), (std::array<uint8_t, 4>{128, 64, 0, 128}));
    EXPECT_EQ(bytesOf(KLPixelForPointInContext(ctx, 0, 0)), (std::array<uint8_t, 4>{128, 64, 0, 128}));
    // With alpha 0 there is nothing to divide by, so the stored colour bytes come back unchanged.
    EXPECT_EQ(bytesOf(GVPixelForPointInContext(ctx, 1, 0)), (std::array<uint8_t, 4>{10, 20, 30, 0}));
    EXPECT_EQ(bytesOf(GVPixelForPointInContext(ctx, 2, 1)), (std::array<uint8_t, 4>{128, 0, 0, 128}));
    EXPECT_EQ(bytesOf(GVPremultipliedPixelForPointInContext(ctx, 0, 0)),
              (std::array<uint8_t, 4>{64, 32, 0, 128}));
    // (0, 0) is the bottom-left pixel: the last row in memory.
    EXPECT_EQ(ctx->constData()[ctx->bytesPerRow()], 64);
    // Outside the context: nothing.
    EXPECT_EQ(GVPixelForPointInContext(ctx, 3, 0), 0u);
    // y = 2 is the first row past a height of 2. The address reader answers null there, so its
    // callers must test the pointer before reading.
    EXPECT_EQ(GVPixelAddressForPointInLocalContext(ctx, 0, 2), nullptr);
    // Through an image: the same answer.
    EXPECT_EQ(bytesOf(GVPixelForPointInImage(ctx->createImage(), 0, 0)),
              (std::array<uint8_t, 4>{128, 64, 0, 128}));
}

TEST(GVBitmapContext, ReadsHonourAlphaFirstLayouts) {
    // The same straight pixel (200, 100, 50, 128) stored in alpha-first layouts reads back the same.
    struct Case {
        const char *what;
        BitmapInfo info;
        std::array<uint8_t, 4> memory;
    };
    // The premultiplied rows hold 200, 100 and 50 scaled by 128 / 255, which rounds to 100, 50 and
    // 25. The last row is stored straight and must not be divided again.
    const Case cases[] = {
        {"ARGB", AlphaInfo::PremultipliedFirst | kBitmapByteOrderDefault, {128, 100, 50, 25}},
        {"BGRA", AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little, {25, 50, 100, 128}},
        {"RGBA", AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big, {100, 50, 25, 128}},
        {"ARGB straight", AlphaInfo::First | kBitmapByteOrderDefault, {128, 200, 100, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto ctx = BitmapContext::create(nullptr, 1, 1, 8, 0, ColorSpace::sRGB(), c.info);
        ASSERT_TRUE(ctx);
        store(ctx, 0, 0, c.memory);
        const auto p = bytesOf(KLPixelForPointInContext(ctx, 0, 0));
        // Premultiplying to eight bits loses precision: 100 × 255 / 128 = 199.2, so red can come
        // back as 199. Alpha takes no part in the division and is compared exactly.
        EXPECT_NEAR(p[0], 200, 1);
        EXPECT_NEAR(p[1], 100, 1);
        EXPECT_NEAR(p[2], 50, 1);
        EXPECT_EQ(p[3], 128);
        EXPECT_EQ(GVPremultipliedAlphaForPointInBitmapContext(ctx, 0, 0), 128 / 255.0);
        const auto value = KLPixelValueForPointInContext(ctx, 0, 0);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->pixel8A(), 128);
    }
}

TEST(GVBitmapContext, WideReadsUnpremultiply) {
    const auto half = GVCGBitmapContextCreate16hf(nullptr, 2, 2);
    half->setFillColor(Color::rgb(1, 0.5, 0, 0.5, half->colorSpace()));
    half->setBlendMode(BlendMode::Copy);
    half->fillRect(QRectF(0, 0, 2, 2));
    const KLPixel16F h = KLPixelForPointInContext16F(half, 1, 1);
    // The fill is stored premultiplied, so red 1 at alpha 0.5 sits in memory as 0.5 and the read
    // divides it back to 1.
    EXPECT_NEAR(float(h.r), 1.0f, 1e-3);
    EXPECT_NEAR(float(h.g), 0.5f, 1e-3);
    EXPECT_NEAR(float(h.a), 0.5f, 1e-3);
    const auto value = KLPixelValueForPointInContext(half, 0, 0);
    ASSERT_TRUE(value);
    // The boxed value keeps the context's component type instead of narrowing it to eight bits.
    EXPECT_TRUE(value->is16FBit());

    const auto f = GVCGBitmapFloatContextCreate(nullptr, 2, 2);
    f->setFillColor(Color::rgb(0.2, 0.4, 0.6, 0.5, f->colorSpace()));
    f->setBlendMode(BlendMode::Copy);
    f->fillRect(QRectF(0, 0, 2, 2));
    const KLPixel32 p = KLPixelForPointInContext32F(f, 0, 0);
    EXPECT_NEAR(p.b, 0.6f, 1e-5);
    // The premultiplied reader skips the division: 0.6 × 0.5 = 0.3.
    EXPECT_NEAR(GVPremultipliedPixelForPointInContext32(f, 0, 0).b, 0.3f, 1e-5);

    const auto ints = GVCGBitmapContextCreate16l(nullptr, 1, 1);
    ints->setFillColor(Color::rgb(1, 0, 0, 0.5, ints->colorSpace()));
    ints->setBlendMode(BlendMode::Copy);
    ints->fillRect(QRectF(0, 0, 1, 1));
    // Exact, because red and alpha are stored as the same number: whichever way 0.5 × 65535 =
    // 32767.5 was rounded, their quotient is 1. The premultiplied read below does show that
    // rounding, hence its tolerance of 1.
    EXPECT_EQ(KLPixelForPointInContext16(ints, 0, 0).r, 65535);
    EXPECT_NEAR(GVPremultipliedPixelForPointInContext16(ints, 0, 0) & 0xFFFF, 32768, 1);
}

TEST(GVBitmapContext, AlphaAndColourAtPoints) {
    const auto ctx = GVCGBitmapContextCreate(ColorSpace::sRGB(), 2, 2);
    store(ctx, 0, 0, {0, 0, 128, 128});
    // Fractional points are truncated to a pixel, so (0.5, 0.5) reads pixel (0, 0).
    EXPECT_DOUBLE_EQ(GVPremultipliedAlphaForPointInBitmapContext(ctx, 0.5, 0.5), 128 / 255.0);
    EXPECT_EQ(GVPremultipliedAlphaForPointInBitmapContext(ctx, 2, 0), 0.0);
    const Color c = GVColorForPointInBitmapContext(ctx, 0, 0);
    ASSERT_EQ(c.numberOfComponents(), 4u);
    EXPECT_NEAR(c.components()[2], 1.0, 1e-6);
    EXPECT_NEAR(c.alpha(), 128 / 255.0, 1e-6);
    LogCapture log;
    // A point outside and a null context both answer a colour with alpha 0. Each logs a single
    // line, so the two lines below follow the order of these calls.
    EXPECT_EQ(GVColorForPointInBitmapContext(ctx, 5, 0).alpha(), 0.0);
    EXPECT_EQ(GVColorForPointInBitmapContext(nullptr, 0, 0).alpha(), 0.0);
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_EQ(log.lines[0], "GVColorForPointInBitmapContext: {5, 0} outside of context bounds");
    EXPECT_TRUE(log.lines[1].startsWith("Empty context passed in GVColorForPointInBitmapContext."));
    // Half-float contexts answer the same colour.
    const auto half = GVCGBitmapContextCreate16hf(ColorSpace::sRGB(), 3, 3);
    half->setFillColor(Color::rgb(0.25, 0.5, 0.75));
    // Only the middle pixel of the nine is filled, so a read that is off by one in any direction
    // finds a clear neighbour.
    half->fillRect(QRectF(1, 1, 1, 1));
    const Color h = GVColorForPointInBitmapContext(half, 1, 1);
    EXPECT_NEAR(h.components()[0], 0.25, 1e-3);
    EXPECT_NEAR(h.components()[2], 0.75, 1e-3);
}

TEST(GVBitmapContext, FramesCopiesAndMasks) {
    const auto ctx = GVCGBitmapContextCreate16hf(ColorSpace::sRGB(), 8, 8);
    ctx->setFillColor(Color::rgb(1, 0, 0));
    ctx->fillRect(QRectF(4, 4, 4, 4));
    // The frame's origin becomes (0, 0) of the new context, so its pixel (0, 0) is (4, 4) of the
    // source, the first red one. The depth of 16 bits is kept.
    const auto frame = GVCGBitmapContextCreateContextFromFrame(ctx, QRectF(4, 4, 4, 4));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->bitsPerComponent(), 16u);
    EXPECT_EQ(frame->width(), 4u);
    EXPECT_NEAR(float(KLPixelForPointInContext16F(frame, 0, 0).a), 1.0f, 1e-3);
    // Unlike the frame copy, the local copy converts to eight bits per component.
    const auto local = GVCGBitmapContextCopyLocal(ctx);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->bitsPerComponent(), 8u);
    EXPECT_EQ(bytesOf(GVPixelForPointInContext(local, 5, 5)), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(GVPixelForPointInContext(local, 0, 0), 0u);

    LogCapture log;
    GVCGContextCopyImage(local, nullptr);
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_EQ(log.lines[1], "No image to draw!");

    // The inverted mask of a grey context paints where the context is white.
    const auto grey = BitmapContext::create(nullptr, 2, 1, 8, 0, ColorSpace::deviceGray(), 0);
    // Only the left pixel is made white; the right one stays black and must leave the target
    // clear.
    grey->data()[0] = 255;
    const ImageRef mask = GVCreateInvertedMaskFromContext(grey);
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->isMask());
    // An image mask normally paints where its samples are 0. The reversed decode array turns that
    // round, so sample 255 paints and sample 0 does not.
    EXPECT_EQ(mask->decode(), (std::vector<double>{1, 0}));
    const auto target = GVCGBitmapContextCreate(ColorSpace::sRGB(), 2, 1);
    target->setFillColor(Color::rgb(0, 1, 0));
    target->drawImage(QRectF(0, 0, 2, 1), mask);
    EXPECT_EQ(bytesOf(GVPixelForPointInContext(target, 0, 0))[3], 255);
    EXPECT_EQ(bytesOf(GVPixelForPointInContext(target, 1, 0))[3], 0);

    // Paints the context white and then asks for it again. Pixels do not survive the next call, so
    // a caller must read its result before anyone asks for the context again.
    const auto one = GVStatic1by1Context();
    one->setFillColor(Color::rgb(1, 1, 1));
    one->fillRect(QRectF(0, 0, 1, 1));
    EXPECT_EQ(GVPixelForPointInContext(GVStatic1by1Context(), 0, 0), 0u) << "cleared on every call";

    const auto skip = GVCGBitmapContextCreateFromImageForSavingSkipAlpha(ctx->createImage());
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->bitmapInfo(), 5u);
}
