/*
 * Checks the scans that look for alpha, bounds and trim boxes in bitmap contexts and images, over
 * 8-bit, 16-bit, half-float and float pixels. Expected answers come from a slow pixel-by-pixel
 * scan of the stored values, from a second function that must agree, or from pictures small enough
 * to work out by hand. Coordinates run upwards from the bottom row, while memory row 0 is the top
 * one, so code that touches bytes directly flips y. Tests that capture the log put the former sink
 * back before their first assertion.
 */
#include "foundation/GVPixelScan.h"
#include "foundation/KLOpaqueInnerBounds.h"
#include "foundation/KLPixelTrim.h"

#include "GeometryExpect.h"
#include "PixelTestSupport.h"
#include "ns/Log.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using namespace pixeltest;

namespace {

const Depth kDepths[] = {Depth::D8, Depth::D16U, Depth::D16F, Depth::D32F};

testing::AssertionResult SameRect(const QRectF &got, const QRectF &expected) {
    return RectIs(got, expected.x(), expected.y(), expected.width(), expected.height());
}

// Stored alpha of a pixel as a float, whatever the depth.
float storedAlpha(cg::BitmapContext &c, size_t x, size_t y) {
    // Alpha is the fourth component, so it starts at byte 3, 6 or 12 for 8, 16 or 32 bits per
    // component. The wider values are copied out with memcpy, which avoids reading the byte buffer
    // through a pointer of another type.
    const uint8_t *p = pixelAddress(c, x, y);
    if (c.bitsPerComponent() == 8) return p[3] / 255.0f;
    if (c.bitsPerComponent() == 32) {
        float a;
        std::memcpy(&a, p + 12, 4);
        return a;
    }
    uint16_t bits;
    std::memcpy(&bits, p + 6, 2);
    // Sixteen bits can hold a half float or an integer; only the bitmap info tells them apart.
    // Full alpha gives 1.0 both ways, as 65535 / 65535 for the integer.
    if (cg::isFloatInfo(c.bitmapInfo())) return float(std::bit_cast<qfloat16>(bits));
    return bits / 65535.0f;
}

// Works as storedAlpha does, for component i from 0 to 3. The offset is i times the component
// size: i = 2 at 16 bits reads bytes 4 and 5.
float storedChannel(cg::BitmapContext &c, size_t x, size_t y, int i) {
    const uint8_t *p = pixelAddress(c, x, y);
    if (c.bitsPerComponent() == 8) return p[i] / 255.0f;
    if (c.bitsPerComponent() == 32) {
        float v;
        std::memcpy(&v, p + 4 * i, 4);
        return v;
    }
    uint16_t bits;
    std::memcpy(&bits, p + 2 * i, 2);
    if (cg::isFloatInfo(c.bitmapInfo())) return float(std::bit_cast<qfloat16>(bits));
    return bits / 65535.0f;
}

// A mostly transparent image with a few clusters of visible pixels at random places (the corners stay
// clear unless asked, so that the scans do the work rather than the corner shortcut).
void scatter(cg::BitmapContext &c, std::mt19937 &rng, int clusters) {
    // Both ends of these ranges are included, so the context needs at least one column and one
    // row; for a size of 0 the unsigned subtraction would wrap around.
    std::uniform_int_distribution<size_t> xs(0, c.width() - 1), ys(0, c.height() - 1);
    std::uniform_int_distribution<int> level(1, 255);
    for (int i = 0; i < clusters; ++i) {
        const size_t x = xs(rng), y = ys(rng);
        const bool corner = (x == 0 || x == c.width() - 1) && (y == 0 || y == c.height() - 1);
        // A draw that lands on a corner is dropped, not repeated, so an image can end up with
        // fewer visible pixels than asked for, even none.
        if (corner) continue;
        // The level starts at 1, so alpha is at least 1/255 and does not vanish at 8 bits. Half of
        // alpha as colour keeps the pixel a valid premultiplied one.
        const float a = level(rng) / 255.0f;
        const float colour = (i % 3 == 0) ? 0.0f : a * 0.5f; // some visible pixels carry no colour
        setPixel(c, x, y, colour, 0, colour, a);
    }
}

} // namespace

TEST(GVPixelScan, RowSplitVisitsEveryRowOnce) {
    // The sizes include an empty range, which must cause no call, and the neighbours of 32.
    for (size_t rows : {0u, 1u, 5u, 31u, 32u, 33u, 100u, 1001u}) {
        // Atomic counters stay correct even if rows are handed to several threads. A skipped row
        // would read 0 and a repeated one 2.
        std::vector<std::atomic<int>> visits(rows);
        GVDispatch_apply_opaque_bounds_check(rows, [&](size_t r) { visits[r]++; });
        for (size_t r = 0; r < rows; ++r)
            EXPECT_EQ(visits[r].load(), 1) << rows << " rows, row " << r;
    }
}

TEST(GVPixelScan, BoundsEqualABruteForceScanOnRandomImages) {
    // A fixed seed makes a failure repeatable. The loops share one generator, so adding or
    // removing a draw changes every image after it.
    std::mt19937 rng(1234);
    for (Depth depth : kDepths) {
        for (size_t height : {31u, 32u, 33u}) {
            for (int round = 0; round < 12; ++round) {
                const size_t width = 1 + rng() % 70;
                auto c = makeContext(depth, width, height);
                ASSERT_TRUE(c);
                scatter(*c, rng, round % 6); // round 0 leaves the image empty
                SCOPED_TRACE(testing::Message()
                             << depthName(depth) << " " << width << "x" << height << " round " << round);
                // The reference reads the stored pixels, not the values passed to setPixel, so
                // rounding at the lower depths cannot cause a false mismatch.
                const QRectF opaque = bruteForceBounds(
                    width, height, [&](size_t x, size_t y) { return storedAlpha(*c, x, y) > 0; });
                EXPECT_TRUE(SameRect(GVOpaqueBoundsForBitmapContext2(c), opaque));
                // The mask looks at colour only and ignores alpha. With one cluster the sole pixel
                // has no colour, so the opaque bounds can hold a pixel while the mask bounds are
                // empty.
                const QRectF mask = bruteForceBounds(width, height, [&](size_t x, size_t y) {
                    return storedChannel(*c, x, y, 0) + storedChannel(*c, x, y, 1) +
                               storedChannel(*c, x, y, 2) >
                           0;
                });
                EXPECT_TRUE(SameRect(GVMaskBoundsForBitmapContext(c), mask));
                // Trimming against the zero pixel keeps every pixel that is not transparent black,
                // which for premultiplied pixels are the opaque bounds.
                auto zeroValue = KLPixelValue::pixelValueWith8({});
                // The trim value has to be of the same kind as the context's pixels, so the 8-bit
                // zero is replaced for the other depths.
                if (depth == Depth::D16U) zeroValue = KLPixelValue::pixelValueWith16U({});
                if (depth == Depth::D16F) zeroValue = KLPixelValue::pixelValueWith16F({});
                if (depth == Depth::D32F) zeroValue = KLPixelValue::pixelValueWith32({});
                EXPECT_TRUE(SameRect(
                    KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(c, zeroValue, width, height, 0),
                    opaque));
            }
        }
    }
}

TEST(GVPixelScan, OneChannelTrimEqualsABruteForceScan) {
    std::mt19937 rng(99);
    for (size_t height : {5u, 31u, 32u, 33u}) {
        const size_t width = 1 + rng() % 50;
        // One byte per pixel and no alpha. The row length is passed as 0 and left to the context,
        // which is why the code below asks for bytesPerRow instead of using width.
        auto c = cg::BitmapContext::create(nullptr, width, height, 8, 0, cg::ColorSpace::deviceGray(),
                                           static_cast<cg::BitmapInfo>(cg::AlphaInfo::None));
        ASSERT_TRUE(c);
        std::memset(c->data(), 7, c->bytesPerRow() * height);
        // Turns an upward y into a memory row: with height 5, y = 0 is row 4, the last one.
        auto at = [&](size_t x, size_t y) -> uint8_t & {
            return c->data()[(height - 1 - y) * c->bytesPerRow() + x];
        };
        EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContextUsingPixelC1(c, 7), 0, 0, 0, 0));
        EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContextUsingPixelC1(c, 0x107), 0, 0, 0, 0)); // low 8 bits
        // Draws may hit the same pixel twice. That does no harm, because the expected box is
        // computed from the buffer afterwards.
        for (int i = 0; i < 4; ++i)
            at(rng() % width, rng() % height) = 200;
        const QRectF expected =
            bruteForceBounds(width, height, [&](size_t x, size_t y) { return at(x, y) != 7; });
        EXPECT_TRUE(SameRect(GVTrimBoundsForBitmapContextUsingPixelC1(c, 7), expected)) << height;
    }
}

TEST(GVPixelScan, MaskPixelsOnlyInOneBand) {
    auto c = makeContext(Depth::D8, 20, 60);
    // Sets (8, 5), (3, 21), (5, 37) and (7, 53). The box thus spans x 3 to 8 and y 5 to 53, 6 wide
    // and 49 high, and its sides come from different rows.
    for (size_t y = 5; y < 60; y += 16)
        setPixel(*c, 3 + y % 7, y, 1, 1, 1, 1);
    EXPECT_TRUE(RectIs(GVMaskBoundsForBitmapContext(c), 3, 5, 8 - 3 + 1, 53 - 5 + 1));
}

TEST(GVPixelScan, OpaqueBoundsEdgeCases) {
    for (Depth depth : kDepths) {
        SCOPED_TRACE(depthName(depth));
        auto c = makeContext(depth, 9, 7);
        EXPECT_TRUE(RectIs(GVOpaqueBoundsForBitmapContext2(c), 0, 0, 0, 0));
        // A single pixel in memory row 0, column 0 lies at the top.
        setAlpha(*c, 0, 6, 1);
        EXPECT_TRUE(RectIs(GVOpaqueBoundsForBitmapContext2(c), 0, 6, 1, 1));
        // Top-left and bottom-right corners cover every side: the whole context.
        setAlpha(*c, 8, 0, 0.5f);
        EXPECT_TRUE(RectIs(GVOpaqueBoundsForBitmapContext2(c), 0, 0, 9, 7));
    }
    // A null context is accepted and gives the empty rectangle.
    EXPECT_TRUE(RectIs(GVOpaqueBoundsForBitmapContext2(nullptr), 0, 0, 0, 0));
    // The one pixel is all four corners at once, the smallest case of the corner shortcut.
    auto one = makeContext(Depth::D8, 1, 1);
    setAlpha(*one, 0, 0, 1);
    EXPECT_TRUE(RectIs(GVOpaqueBoundsForBitmapContext2(one), 0, 0, 1, 1));
    EXPECT_TRUE(GVCGContextEdgesAreOpaque(one));
}

TEST(GVPixelScan, FlagScansAcrossDepths) {
    for (Depth depth : kDepths) {
        SCOPED_TRACE(depthName(depth));
        auto c = makeContext(depth, 40, 33);
        // A new context is fully transparent, so it has alpha pixels and no opaque edge.
        EXPECT_TRUE(GVCGContextHasAlphaPixels(c));
        EXPECT_TRUE(KLCGContextHasAlphaPixels(c));
        EXPECT_FALSE(GVCGContextEdgesAreOpaque(c));
        fill(*c, 0, 0, 0, 1);
        EXPECT_FALSE(GVCGContextHasAlphaPixels(c));
        EXPECT_FALSE(KLCGContextHasAlphaPixels(c));
        EXPECT_TRUE(GVCGContextEdgesAreOpaque(c));
        // An inner pixel does not break the edges but is alpha.
        setAlpha(*c, 20, 15, 0.5f);
        EXPECT_TRUE(GVCGContextEdgesAreOpaque(c));
        EXPECT_TRUE(KLCGContextHasAlphaPixels(c));
        // Each translucent pixel is made opaque again before the next is set, so that a check
        // depends on one pixel alone.
        setAlpha(*c, 20, 15, 1);
        // Inner pixels of the first and last memory rows are tested; of other rows only the ends.
        setAlpha(*c, 20, 0, 0.5f);
        EXPECT_FALSE(GVCGContextEdgesAreOpaque(c));
        setAlpha(*c, 20, 0, 1);
        // Column 39 is the right end of a row that is neither first nor last, one of the two
        // pixels tested there.
        setAlpha(*c, 39, 10, 0.5f);
        EXPECT_FALSE(GVCGContextEdgesAreOpaque(c));
    }
}

TEST(GVPixelScan, HalfLightCount) {
    auto c8 = makeContext(Depth::D8, 2, 1);
    uint8_t *p = pixelAddress(*c8, 0, 0);
    // The bytes are written directly to hit exact levels. The dim pixel is not counted although
    // one channel reaches 130, so a single bright channel is not enough; 129 in all three is.
    const uint8_t dim[4] = {127, 128, 130, 255}, bright[4] = {129, 129, 129, 255};
    std::memcpy(p, dim, 4);
    std::memcpy(p + 4, bright, 4);
    EXPECT_EQ(GVCountOfPixelsAboveHalfLight(c8), 1);

    auto c16 = makeContext(Depth::D16U, 2, 40);
    for (size_t y = 0; y < 40; ++y) {
        // Half of 65535 is 32767.5, so these two values are the nearest on either side. Each of
        // the 40 rows has one of each, which makes 40.
        uint16_t a[4] = {32767, 32767, 32767, 65535}, b[4] = {32768, 32768, 32768, 65535};
        std::memcpy(pixelAddress(*c16, 0, y), a, 8);
        std::memcpy(pixelAddress(*c16, 1, y), b, 8);
    }
    EXPECT_EQ(GVCountOfPixelsAboveHalfLight(c16), 40);

    for (Depth depth : {Depth::D16F, Depth::D32F}) {
        auto c = makeContext(depth, 3, 3);
        fill(*c, 0.6f, 0.6f, 0.6f, 1);
        // Exactly 0.5 does not count as above half, so 8 of the 9 pixels remain.
        setPixel(*c, 1, 1, 0.5f, 0.5f, 0.5f, 1);
        EXPECT_EQ(GVCountOfPixelsAboveHalfLight(c), 8) << depthName(depth);
    }
}

TEST(GVPixelScan, NotFullyTransparentHonoursTheImageLayout) {
    // A 4 × 3 image whose one visible pixel has every colour byte 0 and alpha 255: read with the
    // alpha in the wrong place it would look transparent.
    struct Layout {
        cg::BitmapInfo info;
        int alphaByte;
    };
    const Layout layouts[] = {
        {static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedLast), 3},
        {static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedFirst), 0},
        {cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrder32Little, 3}, // BGRA in memory
        {cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Little, 0},  // ABGR in memory
    };
    for (const Layout &layout : layouts) {
        std::vector<uint8_t> pixels(4 * 4 * 3, 0);
        cg::BitmapFormat format{4, 3, 8, 32, 16, layout.info, cg::ColorSpace::sRGB()};
        auto empty = cg::Image::create(format, pixels.data());
        ASSERT_TRUE(empty);
        EXPECT_FALSE(GVCGImageHasAtLeastOneNotFullyTransparentPixel(empty)) << layout.info;
        // Rows are 16 bytes and pixels 4, so 16 + 4 is the pixel in column 1 of row 1; with alpha
        // at byte 3 this sets byte 23.
        pixels[16 + 4 + layout.alphaByte] = 255;
        // A new image is made after the edit, so the test does not rely on whether the first one
        // kept its own copy of the bytes.
        auto visible = cg::Image::create(format, pixels.data());
        EXPECT_TRUE(GVCGImageHasAtLeastOneNotFullyTransparentPixel(visible)) << layout.info;
        // A colour byte in the alpha's usual place alone is not visible.
        std::vector<uint8_t> colourOnly(4 * 4 * 3, 0);
        // Uses the opposite end of the pixel: byte 0 when alpha is at 3, and byte 3 when alpha is
        // at 0. A scan that assumed a fixed alpha place would find this pixel visible.
        colourOnly[16 + 4 + (layout.alphaByte == 3 ? 0 : 3)] = 255;
        if (!cg::isPremultiplied(cg::alphaInfoOf(layout.info))) continue;
        EXPECT_FALSE(
            GVCGImageHasAtLeastOneNotFullyTransparentPixel(cg::Image::create(format, colourOnly.data())))
            << layout.info;
    }
    // No alpha channel: opaque.
    std::vector<uint8_t> rgbx(16 * 3, 0);
    cg::BitmapFormat noAlpha{
        4, 3, 8, 32, 16, static_cast<cg::BitmapInfo>(cg::AlphaInfo::NoneSkipLast), cg::ColorSpace::sRGB()};
    // Every byte is zero, yet the answer is true, because without an alpha channel no pixel can be
    // transparent.
    EXPECT_TRUE(GVCGImageHasAtLeastOneNotFullyTransparentPixel(cg::Image::create(noAlpha, rgbx.data())));
    // The float depths.
    for (Depth depth : {Depth::D16U, Depth::D16F, Depth::D32F}) {
        auto c = makeContext(depth, 5, 5);
        EXPECT_FALSE(GVCGImageHasAtLeastOneNotFullyTransparentPixel(c->createImage())) << depthName(depth);
        // A quarter of full alpha is enough: the question is whether anything is visible, not
        // whether it is opaque.
        setAlpha(*c, 2, 2, 0.25f);
        EXPECT_TRUE(GVCGImageHasAtLeastOneNotFullyTransparentPixel(c->createImage())) << depthName(depth);
    }
}

TEST(GVPixelScan, TrimmingAnImageToItsOpaqueBounds) {
    auto c = makeContext(Depth::D8, 10, 8);
    fill(*c, 1, 0, 0, 1);
    auto whole = c->createImage();
    // With nothing to cut off, the very same image comes back, not an equal copy.
    EXPECT_EQ(GVCreateCGImageByTrimmingToOpaqueBounds(whole), whole);

    auto sparse = makeContext(Depth::D8, 10, 8);
    // A fully transparent image has no opaque bounds, so the result is null and callers have to
    // check for it.
    EXPECT_EQ(GVCreateCGImageByTrimmingToOpaqueBounds(sparse->createImage()), nullptr);
    setPixel(*sparse, 2, 1, 0, 1, 0, 1);
    setPixel(*sparse, 5, 3, 0, 0, 1, 1);
    auto trimmed = GVCreateCGImageByTrimmingToOpaqueBounds(sparse->createImage());
    ASSERT_TRUE(trimmed);
    // The two pixels span x 2 to 5 and y 1 to 3, hence 4 × 3. QImage counts rows from the top, so
    // y = 1 is found in row 2 of the cut and y = 3 in row 0.
    EXPECT_EQ(trimmed->width(), 4u);
    EXPECT_EQ(trimmed->height(), 3u);
    const QImage q = trimmed->toQImage(QImage::Format_RGBA8888);
    EXPECT_EQ(q.pixelColor(0, 2).green(), 255); // (2, 1) y-up is the bottom-left of the cut
    EXPECT_EQ(q.pixelColor(3, 0).blue(), 255);  // (5, 3) its top-right
    EXPECT_TRUE(GVCGImageHasAlphaPixels(sparse->createImage()));
    EXPECT_FALSE(KLCGImageHasAlphaPixels(whole));
}

// An 8-bit picture of four components is scanned in its own memory: every alpha place and byte order
// answers as the picture drawn into a context does, for an opaque picture and one with a single
// translucent pixel.
TEST(GVPixelScan, AnImagesAlphaIsReadWhereItLiesInEveryLayout) {
    struct Layout {
        cg::AlphaInfo alpha;
        cg::BitmapInfo order;
        int alphaByte; // -1: no alpha
    } const layouts[] = {
        {cg::AlphaInfo::PremultipliedLast, cg::kBitmapByteOrderDefault, 3},
        {cg::AlphaInfo::Last, cg::kBitmapByteOrder32Big, 3},
        {cg::AlphaInfo::Last, cg::kBitmapByteOrder32Little, 0},
        {cg::AlphaInfo::PremultipliedFirst, cg::kBitmapByteOrder32Little, 3},
        {cg::AlphaInfo::First, cg::kBitmapByteOrderDefault, 0},
        {cg::AlphaInfo::NoneSkipLast, cg::kBitmapByteOrderDefault, -1},
        {cg::AlphaInfo::NoneSkipFirst, cg::kBitmapByteOrder32Little, -1},
    };
    // Each row has 4 spare bytes, 32 in place of 28, and they stay zero. A scan that ignored the
    // row length would take them for transparent pixels and fail the opaque cases.
    const size_t width = 7, height = 5, bytesPerRow = width * 4 + 4;
    for (const Layout &layout : layouts)
        for (const bool translucent : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(layout.alpha) << " order " << layout.order
                                            << (translucent ? " translucent" : " opaque"));
            std::vector<uint8_t> memory(bytesPerRow * height, 0);
            for (size_t y = 0; y < height; ++y)
                for (size_t x = 0; x < width; ++x) {
                    uint8_t *p = memory.data() + y * bytesPerRow + x * 4;
                    // Colour 100 (no more than any alpha below); alpha 255, or 0 in the skipped place.
                    for (int i = 0; i < 4; ++i)
                        p[i] = i == layout.alphaByte ? 255 : 100;
                    // Only layouts with an alpha channel get the translucent pixel. 128 stays
                    // above the colour value 100, so the pixel is still valid as premultiplied.
                    if (translucent && x == 5 && y == 3 && layout.alphaByte >= 0) p[layout.alphaByte] = 128;
                    if (layout.alphaByte < 0) p[layout.alpha == cg::AlphaInfo::NoneSkipLast ? 3 : 0] = 7;
                }
            const auto image =
                cg::Image::create(cg::BitmapFormat::make(width, height, 8, layout.alpha | layout.order,
                                                         cg::ColorSpace::sRGB(), bytesPerRow),
                                  memory.data());
            ASSERT_TRUE(image);
            const bool expected = translucent && layout.alphaByte >= 0;
            EXPECT_EQ(KLCGImageHasAlphaPixels(image), expected);
            // The answer of the picture drawn into a context.
            auto context = makeContext(Depth::D8, int(width), int(height));
            // Copy puts the picture's pixels in place of the context's rather than blending the
            // two, so its alpha arrives unchanged.
            context->setBlendMode(cg::BlendMode::Copy);
            context->drawImage(QRectF(0, 0, double(width), double(height)), image);
            EXPECT_EQ(KLCGContextHasAlphaPixels(context), expected);
        }
}

TEST(GVPixelScan, DumpWritesOneEntry) {
    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &line) { lines << line; });
    auto c = makeContext(Depth::D16F, 2, 2);
    GVCGContextDump(c);
    // Restored before the assertion, because a failed ASSERT leaves the function at once and the
    // sink refers to the local list.
    ns::setLogSink(previous);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("CGImageGetBitsPerComponent: 16"));
    EXPECT_TRUE(lines[0].contains("  kCGBitmapFloatComponents   = YES"));
    EXPECT_TRUE(lines[0].contains("  kCGBitmapByteOrder16Little = YES"));
    EXPECT_TRUE(lines[0].contains("  kCGBitmapByteOrderDefault  = NO"));
    // The value combines the parts checked around it: 0x1000 for the 16-bit little-endian order,
    // 0x100 for float components and 0x1 for the alpha info.
    EXPECT_TRUE(lines[0].contains("CGImageGetBitmapInfo: 0x00001101"));
    EXPECT_TRUE(lines[0].contains("CGImageGetAlphaInfo: 0x00000001"));
}

// ---- Edge pixels and trimming by a pixel value ----

TEST(KLPixelTrim, EdgePixelAndTrim) {
    auto c = makeContext(Depth::D8, 12, 9);
    fill(*c, 1, 1, 1, 1);
    // The border is uniformly white, so white becomes the colour to trim. Every pixel matches it,
    // which leaves an empty rectangle rather than the whole context.
    auto edge = GVEdgePixelInBitmapContext(c);
    ASSERT_TRUE(edge && edge->is8Bit());
    EXPECT_EQ(edge->pixel8(), (KLPixel888A{255, 255, 255, 255}));
    EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContext8(c), 0, 0, 0, 0));
    // One differing pixel is all that remains after trimming, so the box is that pixel.
    setPixel(*c, 4, 2, 0, 0, 0, 1);
    EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContext8(c), 4, 2, 1, 1));

    // Tolerance 10: a pixel within 10 in every stored channel is trimmed away, 11 keeps it.
    const uint8_t near[4] = {245, 250, 255, 255}, far[4] = {244, 255, 255, 255};
    std::memcpy(pixelAddress(*c, 4, 2), near, 4);
    EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(c, *edge, 10, 12, 9), 0, 0, 0, 0));
    std::memcpy(pixelAddress(*c, 4, 2), far, 4);
    EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(c, *edge, 10, 12, 9), 4, 2, 1, 1));
    // The scanned region is cut to w × h.
    EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(c, *edge, 0, 4, 9), 0, 0, 0, 0));
    // A region larger than the context is cut to 12 × 9, and one with zero width gives an empty
    // rectangle. In the 4-column case above, only columns 0 to 3 were scanned, so the pixel at x =
    // 4 was missed.
    EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(c, *edge, 0, 100, 100), 4, 2, 1, 1));
    EXPECT_TRUE(RectIs(GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(c, *edge, 0, 0, 9), 0, 0, 0, 0));
}

TEST(KLPixelTrim, EdgePixelOrderAndTransparency) {
    auto c = makeContext(Depth::D8, 6, 5);
    fill(*c, 1, 1, 1, 1);
    setPixel(*c, 1, 0, 0, 0, 0, 0); // the bottom row's sample is transparent
    // The other three edges are uniformly white, yet the answer is the zero pixel: a transparent
    // sample ends the search instead of passing it on to the next edge.
    EXPECT_EQ(GVEdgePixelInBitmapContext8(c), KLPixel888A{});

    auto red = makeContext(Depth::D8, 6, 5);
    fill(*red, 1, 0, 0, 1);
    setPixel(*red, 3, 4, 0, 1, 0, 1); // top row not uniform; the left column is uniform red
    // Spoils the right column as well, so only the left column and the bottom row are still
    // uniform.
    setPixel(*red, 5, 2, 0, 0, 1, 1);
    EXPECT_EQ(GVEdgePixelInBitmapContext8(red), (KLPixel888A{255, 0, 0, 255}));
    setPixel(*red, 0, 2, 0, 0, 1, 1); // now no edge is uniform
    // Spoils the bottom row. Together with the top, right and left pixels set before, every edge
    // now has two colours, and the answer falls back to the zero pixel.
    setPixel(*red, 2, 0, 0, 0, 1, 1);
    EXPECT_EQ(GVEdgePixelInBitmapContext8(red), KLPixel888A{});
}

TEST(KLPixelTrim, IntegerToleranceMatchesFractionalTolerance) {
    std::mt19937 rng(5);
    for (Depth depth : {Depth::D8, Depth::D16U}) {
        auto c = makeContext(depth, 16, 16);
        for (size_t y = 0; y < 16; ++y)
            for (size_t x = 0; x < 16; ++x)
                setPixel(*c, x, y, float(rng() % 256) / 255, 0.5f, 0.5f, 1);
        // Both values stand for the same level, since 128 × 257 = 32896, so one tolerance means
        // the same at either depth.
        auto value = depth == Depth::D8 ? KLPixelValue::pixelValueWith8({128, 128, 128, 255})
                                        : KLPixelValue::pixelValueWith16U({32896, 32896, 32896, 65535});
        // The integer function takes t in steps of 1/255 and the other takes the fraction: 50 here
        // is 50 / 255, about 0.196, there. Both must give the same box from 0 up to the full
        // range.
        for (int t = 0; t <= 255; t += 5) {
            EXPECT_TRUE(SameRect(
                GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(c, value, t, 16, 16),
                KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(c, value, 16, 16, float(t) / 255.0f)));
        }
    }
}

TEST(KLPixelTrim, GreyContextIsTrimmedOnItsSRGBCopy) {
    auto grey = cg::BitmapContext::create(nullptr, 8, 8, 8, 0, cg::ColorSpace::genericGrayGamma22(),
                                          static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedLast));
    ASSERT_TRUE(grey);
    for (size_t y = 0; y < 8; ++y) {
        for (size_t x = 0; x < 8; ++x) {
            // A pixel is two bytes, grey then alpha, and memory starts at the top, so y is flipped
            // within the 8 rows.
            uint8_t *p = grey->data() + (7 - y) * grey->bytesPerRow() + 2 * x;
            p[0] = (x == 5 && y == 6) ? 0 : 255;
            p[1] = 255;
        }
    }
    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &line) { lines << line; });
    // The trim value has four channels and the context stores two, so it cannot be compared
    // directly; the log line checked below shows the conversion. The tolerance 0.02 is about 5 of
    // 255 steps, enough to absorb small rounding shifts.
    const QRectF r = KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(
        grey, KLPixelValue::pixelValueWith8({255, 255, 255, 255}), 8, 8, 0.02f);
    ns::setLogSink(previous);
    EXPECT_TRUE(RectIs(r, 5, 6, 1, 1));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith("Upgrading from "));
}

TEST(KLPixelTrim, ComparisonAtAPoint) {
    auto c = makeContext(Depth::D8, 2, 2);
    // The stored bytes are 64, 32, 0 and 128. Dividing by alpha gives 64 × 255 / 128 = 127.5,
    // rounded to 128, and 32 × 255 / 128 = 63.75, rounded to 64.
    setPixel(*c, 0, 0, 64 / 255.0f, 32 / 255.0f, 0, 128 / 255.0f);
    // Zero tolerance compares the unpremultiplied pixel: (64, 32, 0, 128) reads (128, 64, 0, 128).
    EXPECT_TRUE(KLColorAtPosEqualsWithTolerance8(c, 0, 0, 0, {128, 64, 0, 128}));
    EXPECT_FALSE(KLColorAtPosEqualsWithTolerance8(c, 0, 0, 0, {64, 32, 0, 128}));
    // Another tolerance compares the stored pixel.
    EXPECT_TRUE(KLColorAtPosEqualsWithTolerance8(c, 0, 0, 2, {66, 30, 2, 126}));
    // Red is 67 against a stored 64, 3 steps off and so outside the tolerance of 2. The pixel
    // above differed by exactly 2 in each channel and matched.
    EXPECT_FALSE(KLColorAtPosEqualsWithTolerance8(c, 0, 0, 2, {67, 32, 0, 128}));

    auto f = makeContext(Depth::D32F, 1, 1);
    setPixel(*f, 0, 0, 0.25f, 0.25f, 0.25f, 0.5f);
    // The same rule for floats: at zero tolerance 0.25 / 0.5 = 0.5 is compared. With 0.01 the
    // stored 0.25 is used, so 0.255 matches and 0.3 does not.
    EXPECT_TRUE(KLColorAtPosEqualsWithTolerance32(f, 0, 0, 0, {0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(KLColorAtPosEqualsWithTolerance32(f, 0, 0, 0.01f, {0.255f, 0.25f, 0.25f, 0.5f}));
    EXPECT_FALSE(KLColorAtPosEqualsWithTolerance32(f, 0, 0, 0.01f, {0.3f, 0.25f, 0.25f, 0.5f}));
}

// ---- Inner opaque bounds ----

TEST(KLOpaqueInnerBounds, WholeAndEmptyContexts) {
    for (Depth depth : kDepths) {
        SCOPED_TRACE(depthName(depth));
        auto c = makeContext(depth, 10, 7);
        // An empty rectangle as the start means the whole context, as the opaque case below shows.
        // Here nothing is opaque, so the answer is empty too.
        EXPECT_TRUE(RectIs(KLOpaqueInnerBoundsForBitmapContext(c, QRectF()), 0, 0, 0, 0));
        fill(*c, 0, 0, 0, 1);
        EXPECT_TRUE(RectIs(KLOpaqueInnerBoundsForBitmapContext(c, QRectF()), 0, 0, 10, 7));
        // A start that is given limits the search. It is opaque throughout, so it comes back
        // unchanged even though everything around it is opaque as well.
        EXPECT_TRUE(RectIs(KLOpaqueInnerBoundsForBitmapContext(c, QRectF(2, 6, 3, 1)), 2, 6, 3, 1));
    }
    EXPECT_TRUE(RectIs(KLOpaqueInnerBoundsForBitmapContext(nullptr, QRectF()), 0, 0, 0, 0));
}

TEST(KLOpaqueInnerBounds, HalfTransparentBorderMovesEveryDepth) {
    for (Depth depth : kDepths) {
        SCOPED_TRACE(depthName(depth));
        auto c = makeContext(depth, 8, 8);
        fill(*c, 0, 0, 0, 1);
        // Sets all four border lines, the corners twice. Half alpha does not count as opaque, so
        // each side moves in by one line and leaves columns and rows 1 to 6.
        for (size_t i = 0; i < 8; ++i) {
            setAlpha(*c, i, 0, 0.5f);
            setAlpha(*c, i, 7, 0.5f);
            setAlpha(*c, 0, i, 0.5f);
            setAlpha(*c, 7, i, 0.5f);
        }
        EXPECT_TRUE(RectIs(KLOpaqueInnerBoundsForBitmapContext(c, QRectF()), 1, 1, 6, 6));
    }
}

TEST(KLOpaqueInnerBounds, DiscEndsWithOpaqueBorderLines) {
    for (Depth depth : kDepths) {
        SCOPED_TRACE(depthName(depth));
        const size_t n = 41;
        // 20.5 is the centre of pixel 20. Pixel 3 has its centre at 3.5, exactly 17 away, and is
        // still included, so the disc spans 3 to 37, which is 35 pixels.
        const double cx = 20.5, cy = 20.5, radius = 17;
        auto c = makeContext(depth, n, n);
        for (size_t y = 0; y < n; ++y)
            for (size_t x = 0; x < n; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius) setAlpha(*c, x, y, 1);
        const QRectF start = GVOpaqueBoundsForBitmapContext2(c);
        EXPECT_TRUE(RectIs(start, 3, 3, 35, 35));
        // The scan starts from the disc's bounding box, whose corners are transparent, so the
        // sides have to move before their lines are opaque.
        const QRectF inner = KLOpaqueInnerBoundsForBitmapContext(c, start);
        // Stops here on an empty answer. With x and width 0, the unsigned subtraction below would
        // wrap, and the loops would read far outside the pixels.
        ASSERT_GT(inner.width(), 0);
        // Every border line of the answer is fully opaque, and the answer lies inside the disc's bounds.
        const size_t L = size_t(inner.x()), B = size_t(inner.y()), R = size_t(inner.x() + inner.width()) - 1,
                     T = size_t(inner.y() + inner.height()) - 1;
        for (size_t x = L; x <= R; ++x) {
            EXPECT_EQ(storedAlpha(*c, x, B), 1.0f);
            EXPECT_EQ(storedAlpha(*c, x, T), 1.0f);
        }
        for (size_t y = B; y <= T; ++y) {
            EXPECT_EQ(storedAlpha(*c, L, y), 1.0f);
            EXPECT_EQ(storedAlpha(*c, R, y), 1.0f);
        }
        // Each pass moves every side touching transparency by one line, so the sides close in evenly:
        // the answer is a centred square.
        EXPECT_EQ(inner.width(), inner.height());
        EXPECT_EQ(inner.x() + inner.width() / 2, cx);
        // 17 × √2 is about 24.04. The square is centred on the middle of a pixel, so its width is
        // odd and the limit of 22 in effect asks for 23 or more.
        EXPECT_GE(inner.width(), 22); // the inscribed square of a disc of radius 17 is about 24 wide
    }
}
