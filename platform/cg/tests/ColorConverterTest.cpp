/*
 * Converts pixel buffers between colour spaces, channel orders, depths and alpha forms, and
 * compares the result with known bytes, a formula or a second route through the converter. Most
 * tests describe source and destination with the local format helper, pass both buffers to
 * ColorConverter::convert and measure the largest difference. Single colours go through
 * convertFloatPixels where values outside 0 to 1 matter. Tolerances differ on purpose: lossy round
 * trips may be off by one level, while the large-picture, premultiplying and equal-space tests ask
 * for exact equality.
 */
#include "cg/ColorConverter.h"
#include "cg/Image.h"

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <vector>

using namespace cg;

namespace {

// Builds a format whose rows follow each other directly, so a plain vector can be indexed as one
// run of pixels.
BitmapFormat format(size_t w, size_t h, size_t bpc, BitmapInfo info, ColorSpaceRef space) {
    // Rows without padding.
    const BitmapFormat f = BitmapFormat::make(w, h, bpc, info, space, 1);
    // The first format serves only to learn the bits per pixel, from which the row length follows:
    // 1024 pixels of 24 bits give 3072 bytes. The space is moved only in this second call because
    // the first still needs it.
    return BitmapFormat::make(w, h, bpc, info, std::move(space), w * f.bitsPerPixel / 8);
}

const BitmapInfo kRGBA8 = AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;
const BitmapInfo kRGBAf = AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little | kBitmapFloatComponents;

} // namespace

// The three rows vary the channels differently: red and green rise together, then run against each
// other, then do so over a constant blue. Alpha is 255 throughout, so premultiplying changes
// nothing and any error comes from the colour conversion.
TEST(ColorConverter, GradientSurvivesSRGBToDisplayP3AndBack) {
    const size_t w = 256, h = 3;
    std::vector<uint8_t> src(w * h * 4);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            uint8_t *p = &src[(y * w + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y == 0 ? x : 255 - x);
            p[2] = uint8_t(y == 2 ? 128 : x / 2);
            p[3] = 255;
        }
    // The middle is kept at 16 or 32 bits: 8-bit Display P3 itself cannot hold every sRGB value apart.
    for (size_t bpc : {size_t(16), size_t(32)}) {
        SCOPED_TRACE(bpc);
        const BitmapInfo info =
            bpc == 16 ? (AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little) : kRGBAf;
        const BitmapFormat srgb = format(w, h, 8, kRGBA8, ColorSpace::sRGB());
        const BitmapFormat p3 = format(w, h, bpc, info, ColorSpace::displayP3());
        std::vector<uint8_t> middle(p3.byteCount()), back(src.size());
        ASSERT_TRUE(ColorConverter::convert(srgb, src.data(), p3, middle.data()));
        ASSERT_TRUE(ColorConverter::convert(p3, middle.data(), srgb, back.data()));
        // One worst difference over all bytes keeps a failure to a single message per depth.
        int worst = 0;
        for (size_t i = 0; i < src.size(); ++i)
            worst = std::max(worst, std::abs(int(src[i]) - int(back[i])));
        EXPECT_LE(worst, 1);
    }
    // The middle really is another space: pure sRGB red is not (1, 0, 0) in Display P3.
    const float red[4] = {1, 0, 0, 1};
    float p3Red[4];
    // A round trip alone would also pass if the conversion did nothing in both directions, so this
    // makes sure the values really change.
    ASSERT_TRUE(
        ColorConverter::convertFloatPixels(ColorSpace::sRGB(), red, ColorSpace::displayP3(), p3Red, 1));
    EXPECT_LT(p3Red[0], 0.95f);
    EXPECT_GT(p3Red[1], 0.1f);
}

// An extended space must carry negative values through, while a plain one cuts them at 0.
TEST(ColorConverter, ExtendedSpacesKeepValuesOutsideTheUnitRange) {
    // Display P3 green lies outside sRGB: in extended linear sRGB it has a negative red.
    const float p3Green[4] = {0, 1, 0, 1};
    float out[4];
    ASSERT_TRUE(ColorConverter::convertFloatPixels(ColorSpace::displayP3(), p3Green,
                                                   ColorSpace::extendedLinearSRGB(), out, 1));
    EXPECT_LT(out[0], -0.1f);
    EXPECT_GT(out[1], 0.99f);
    float clamped[4];
    ASSERT_TRUE(ColorConverter::convertFloatPixels(ColorSpace::displayP3(), p3Green, ColorSpace::linearSRGB(),
                                                   clamped, 1));
    EXPECT_EQ(clamped[0], 0.0f);
    // And back again.
    float again[4];
    // The way back starts from the unclamped values; the clamped ones have lost the negative red
    // and could not return to pure green.
    ASSERT_TRUE(ColorConverter::convertFloatPixels(ColorSpace::extendedLinearSRGB(), out,
                                                   ColorSpace::displayP3(), again, 1));
    EXPECT_NEAR(again[0], 0.0f, 1e-3);
    EXPECT_NEAR(again[1], 1.0f, 1e-3);
    EXPECT_NEAR(again[2], 0.0f, 1e-3);
}

// The tolerance of one level comes from 8-bit premultiplying. Red 200 at alpha 128 is stored as
// 200 * 128 / 255 = 100, and undoing that gives 100 * 255 / 128 = 199.
TEST(ColorConverter, LayoutsAndByteOrders) {
    // One straight pixel (R 200, G 100, B 50, A 128) written in each layout reads back the same.
    struct Case {
        const char *what;
        size_t bpc;
        BitmapInfo info;
    };
    const Case cases[] = {
        {"RGBA premultiplied", 8, kRGBA8},
        {"ARGB premultiplied", 8, AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Big},
        {"BGRA premultiplied", 8, AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little},
        {"ABGR straight", 8, AlphaInfo::Last | kBitmapByteOrder32Little},
        {"RGBA straight", 8, AlphaInfo::Last | kBitmapByteOrderDefault},
        {"ARGB straight", 8, AlphaInfo::First | kBitmapByteOrderDefault},
        {"RGBA16 little", 16, AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little},
        {"RGBA16 big", 16, AlphaInfo::Last | kBitmapByteOrderDefault},
        {"RGBAh", 16, AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little | kBitmapFloatComponents},
        {"RGBAf", 32, kRGBAf},
        {"ARGBf big", 32, AlphaInfo::First | kBitmapFloatComponents},
    };
    const uint8_t straight[4] = {200, 100, 50, 128};
    // The reference is straight RGBA, so the channel values can be read from it directly and its
    // own alpha form adds no rounding.
    const BitmapFormat reference =
        format(1, 1, 8, AlphaInfo::Last | kBitmapByteOrder32Big, ColorSpace::sRGB());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BitmapFormat f = format(1, 1, c.bpc, c.info, ColorSpace::sRGB());
        ASSERT_TRUE(f.isValid());
        std::vector<uint8_t> pixel(f.byteCount());
        ASSERT_TRUE(ColorConverter::convert(reference, straight, f, pixel.data()));
        uint8_t back[4];
        ASSERT_TRUE(ColorConverter::convert(f, pixel.data(), reference, back));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(back[i], straight[i], 1) << i;
    }
    // The memory order of the 8-bit layouts.
    auto bytesOf = [&](BitmapInfo info) {
        const BitmapFormat f = format(1, 1, 8, info, ColorSpace::sRGB());
        std::array<uint8_t, 4> out{};
        EXPECT_TRUE(ColorConverter::convert(reference, straight, f, out.data()));
        return out;
    };
    EXPECT_EQ(bytesOf(AlphaInfo::Last | kBitmapByteOrder32Big), (std::array<uint8_t, 4>{200, 100, 50, 128}));
    EXPECT_EQ(bytesOf(AlphaInfo::First | kBitmapByteOrder32Big), (std::array<uint8_t, 4>{128, 200, 100, 50}));
    // Little 32-bit order reverses the four bytes of the pixel: A, R, G, B becomes B, G, R, A.
    EXPECT_EQ(bytesOf(AlphaInfo::First | kBitmapByteOrder32Little),
              (std::array<uint8_t, 4>{50, 100, 200, 128}));
    EXPECT_EQ(bytesOf(AlphaInfo::PremultipliedLast | kBitmapByteOrderDefault),
              (std::array<uint8_t, 4>{100, 50, 25, 128}));
    // The skipped byte is filled with 255, and the colours keep their straight values although the
    // source alpha is 128; they are neither premultiplied nor blended.
    EXPECT_EQ(bytesOf(AlphaInfo::NoneSkipFirst | kBitmapByteOrder32Big),
              (std::array<uint8_t, 4>{255, 200, 100, 50}));
}

TEST(ColorConverter, GreyAndCMYK) {
    const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    const BitmapFormat rgb = format(1, 1, 8, kRGBA8, ColorSpace::sRGB());
    const BitmapFormat grey =
        format(1, 1, 8, static_cast<BitmapInfo>(AlphaInfo::None), ColorSpace::deviceGray());
    const BitmapFormat cmyk =
        format(1, 1, 8, static_cast<BitmapInfo>(AlphaInfo::None), ColorSpace::genericCMYK());
    // A grey pixel is a single byte here, so one variable is the whole destination buffer.
    uint8_t g = 0;
    ASSERT_TRUE(ColorConverter::convert(rgb, white, grey, &g));
    EXPECT_GE(g, 254);
    uint8_t ink[4];
    ASSERT_TRUE(ColorConverter::convert(rgb, black, cmyk, ink));
    EXPECT_GE(ink[3], 230) << "black is printed mostly with black ink";
    ASSERT_TRUE(ColorConverter::convert(rgb, white, cmyk, ink));
    // The four bytes are promoted to int before they are added, so the sum cannot wrap round to a
    // small value.
    EXPECT_LE(ink[0] + ink[1] + ink[2] + ink[3], 4) << "white is no ink";
}

// The first pair differs in size, the second has no source colour space. Both must be refused with
// a false result. The buffers hold 2 by 2 RGBA pixels, the largest format named here.
TEST(ColorConverter, RefusesMismatchedFormats) {
    uint8_t a[16] = {}, b[16] = {};
    EXPECT_FALSE(ColorConverter::convert(format(2, 2, 8, kRGBA8, ColorSpace::sRGB()), a,
                                         format(1, 1, 8, kRGBA8, ColorSpace::sRGB()), b));
    EXPECT_FALSE(ColorConverter::convert(format(1, 1, 8, kRGBA8, nullptr), a,
                                         format(1, 1, 8, kRGBA8, ColorSpace::sRGB()), b));
}

// The device CMYK space is the plain relation R = (1 − C)(1 − K), G = (1 − M)(1 − K),
// B = (1 − Y)(1 − K) in sRGB: every combination of a 17-step grid converts within one level of it,
// and sRGB converted to device CMYK and back returns within one level.
TEST(ColorConverter, DeviceCMYKFollowsThePlainRelationWithinOneLevel) {
    // The grid has 17 values for each of four inks, 83521 pixels in all. The last step is 256,
    // which min() brings to 255; without it the cast to a byte would wrap to 0 and full ink would
    // never be tried.
    std::vector<uint8_t> inks;
    for (int c = 0; c <= 256; c += 16)
        for (int m = 0; m <= 256; m += 16)
            for (int y = 0; y <= 256; y += 16)
                for (int k = 0; k <= 256; k += 16)
                    for (int v : {c, m, y, k})
                        inks.push_back(uint8_t(std::min(v, 255)));
    const size_t n = inks.size() / 4;
    // Both CMYK spaces are held to the same relation, so a change that gives either of them a
    // different profile fails here.
    for (const ColorSpaceRef &space : {ColorSpace::deviceCMYK(), ColorSpace::genericCMYK()}) {
        std::vector<uint8_t> rgba(n * 4);
        ASSERT_TRUE(ColorConverter::convert(format(n, 1, 8, static_cast<BitmapInfo>(AlphaInfo::None), space),
                                            inks.data(), format(n, 1, 8, kRGBA8, ColorSpace::sRGB()),
                                            rgba.data()));
        int worst = 0;
        size_t worstPixel = 0;
        for (size_t i = 0; i < n; ++i) {
            // This is the share of light the black ink lets through, 1 - K, and not the ink
            // itself.
            const double k = 1 - inks[4 * i + 3] / 255.0;
            for (int ch = 0; ch < 3; ++ch) {
                // For C = 128 and K = 64 the expected red is (1 - 128/255) * (1 - 64/255) * 255,
                // about 95.1.
                const double expected = (1 - inks[4 * i + size_t(ch)] / 255.0) * k * 255;
                // The distance is rounded after it is taken, so a result just under 1.5 away from
                // the exact value still counts as one level.
                const int diff = int(std::lround(std::abs(rgba[4 * i + size_t(ch)] - expected)));
                // The pixel is remembered with the difference so that the failure message can name
                // the ink combination.
                if (diff > worst) worst = diff, worstPixel = i;
            }
        }
        EXPECT_LE(worst, 1) << "CMYK " << int(inks[4 * worstPixel]) << ", " << int(inks[4 * worstPixel + 1])
                            << ", " << int(inks[4 * worstPixel + 2]) << ", " << int(inks[4 * worstPixel + 3]);

        // sRGB → CMYK → sRGB.
        std::vector<uint8_t> back(n * 4), ink(n * 4);
        // The return trip is compared in sRGB and not in ink values, because many ink combinations
        // give one colour: with K at 255 every C, M and Y is black. The inks that come back may
        // therefore differ from those of the grid.
        ASSERT_TRUE(ColorConverter::convert(format(n, 1, 8, kRGBA8, ColorSpace::sRGB()), rgba.data(),
                                            format(n, 1, 8, static_cast<BitmapInfo>(AlphaInfo::None), space),
                                            ink.data()));
        ASSERT_TRUE(ColorConverter::convert(format(n, 1, 8, static_cast<BitmapInfo>(AlphaInfo::None), space),
                                            ink.data(), format(n, 1, 8, kRGBA8, ColorSpace::sRGB()),
                                            back.data()));
        int worstBack = 0;
        for (size_t i = 0; i < n * 4; ++i)
            worstBack = std::max(worstBack, std::abs(int(back[i]) - int(rgba[i])));
        EXPECT_LE(worstBack, 1);
    }
}

TEST(ColorConverter, LargeEightBitPicturesGiveTheBytesOfTheRowByRowPath) {
    // A picture large enough for the table path, against each of its rows converted alone (small
    // enough for the float path), for several layouts on both sides; every byte must agree.
    const size_t w = 1024, h = 300;
    std::vector<uint8_t> bytes(w * h * 4);
    // The fixed seed makes the picture the same on every run, so a failure can be repeated.
    // Unsigned arithmetic wraps at 32 bits by definition.
    uint32_t state = 12345;
    for (uint8_t &b : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        b = uint8_t(state >> 24);
    }
    // Random bytes read as premultiplied pixels often have a colour above their alpha. Both routes
    // have to treat even those alike, since the results are compared exactly.
    const struct {
        const char *what;
        BitmapInfo from, to;
        size_t fromBits, toBits;
    } cases[] = {
        {"premultiplied RGBA to premultiplied RGBA", kRGBA8, kRGBA8, 32, 32},
        {"straight ARGB to premultiplied BGRA", AlphaInfo::First | kBitmapByteOrder32Big,
         AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little, 32, 32},
        {"RGBX to straight RGBA", AlphaInfo::NoneSkipLast | kBitmapByteOrder32Big,
         AlphaInfo::Last | kBitmapByteOrder32Big, 32, 32},
        {"premultiplied RGBA to RGB", kRGBA8, AlphaInfo::None | kBitmapByteOrderDefault, 32, 24},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const BitmapFormat from = format(w, h, 8, c.from, ColorSpace::sRGB());
        const BitmapFormat to = format(w, h, 8, c.to, ColorSpace::displayP3());
        // The sizes are asserted first because the row offsets and buffers below depend on them;
        // the last case has three bytes a pixel on the destination side.
        ASSERT_EQ(from.bitsPerPixel, c.fromBits);
        ASSERT_EQ(to.bitsPerPixel, c.toBits);
        std::vector<uint8_t> whole(to.byteCount()), rows(to.byteCount());
        ASSERT_TRUE(ColorConverter::convert(from, bytes.data(), to, whole.data()));
        const BitmapFormat fromRow = format(w, 1, 8, c.from, ColorSpace::sRGB());
        const BitmapFormat toRow = format(w, 1, 8, c.to, ColorSpace::displayP3());
        // Each row is cut out by the row length of the full picture: 4096 bytes on the source
        // side, and 3072 or 4096 on the destination side.
        for (size_t y = 0; y < h; ++y)
            ASSERT_TRUE(ColorConverter::convert(fromRow, bytes.data() + y * from.bytesPerRow, toRow,
                                                rows.data() + y * to.bytesPerRow));
        // Differences are counted instead of checked one by one, so a broken path reports one
        // number and not a message for each byte.
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            differing += whole[i] != rows[i];
        EXPECT_EQ(differing, 0u);
    }
}

TEST(ColorConverter, PremultiplyingAndUndoingItKeepOpaqueRunsAndChangeEveryOtherPixel) {
    // Rows of mostly opaque pixels with translucent and clear ones inside runs of eight, at their edges
    // and in the tail, changed in a copy and in place; each pixel against the float rule.
    const size_t w = 45, h = 3;
    // A row of 45 pixels is five groups of eight and a tail of five, and the three rows follow
    // each other without a gap.
    std::vector<uint8_t> bytes(w * h * 4);
    for (size_t i = 0; i < w * h; ++i) {
        uint8_t *p = &bytes[4 * i];
        p[0] = uint8_t(i * 37), p[1] = uint8_t(255 - i), p[2] = uint8_t(i * 11 + 5);
        // Pixel 4 gets alpha 28, pixel 8 gets 0 and pixel 17 gets 119, while those between them
        // stay opaque. The periods 13 and 29 share no factor with eight, so the exceptions fall on
        // changing places within the groups.
        p[3] = i % 13 == 4 ? uint8_t(i * 7) : i % 29 == 8 ? 0 : 255;
    }
    // The expected component, worked out in float. Pixel 4 has red 148 and alpha 28:
    // premultiplying gives 148 * 28 / 255 = 16, and undoing it gives more than 1, which is clamped
    // to 255. An alpha of 0 gives 0 and avoids the division. The results are compared exactly, so
    // changing the order of these float operations can move a value that lies near a half.
    const auto expected = [](const uint8_t *p, bool unpremultiply, int c) {
        const float alpha = float(p[3]) * (1.0f / 255.0f), colour = float(p[c]) * (1.0f / 255.0f);
        const float v = unpremultiply ? (alpha > 0 ? colour / alpha : 0.0f) : colour * alpha;
        return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    const BitmapInfo straight = AlphaInfo::Last | kBitmapByteOrder32Big;
    for (const bool unpremultiply : {false, true})
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::string(unpremultiply ? "unpremultiply" : "premultiply") +
                         (inPlace ? " in place" : " into a copy"));
            const BitmapFormat from = format(w, h, 8, unpremultiply ? kRGBA8 : straight, ColorSpace::sRGB());
            const BitmapFormat to = format(w, h, 8, unpremultiply ? straight : kRGBA8, ColorSpace::sRGB());
            // The source is a fresh copy for every combination, because the in-place runs
            // overwrite it. Expected values are always taken from the untouched bytes.
            std::vector<uint8_t> out(bytes.size()), source = bytes;
            uint8_t *destination = inPlace ? source.data() : out.data();
            ASSERT_TRUE(ColorConverter::convert(from, source.data(), to, destination));
            // Alpha itself must come through unchanged in both directions; only the three colours
            // follow the rule.
            for (size_t i = 0; i < w * h; ++i)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(int(destination[4 * i + c]),
                              c == 3 ? int(bytes[4 * i + 3]) : expected(&bytes[4 * i], unpremultiply, c))
                        << "pixel " << i << " component " << c;
        }
    std::vector<uint8_t> row(4 * w);
    // The row function is also called directly. Its last argument counts pixels, not bytes, and
    // the check covers the red of the first row.
    ColorConverter::unpremultiplyRGBA8(bytes.data(), row.data(), w);
    for (size_t i = 0; i < w; ++i)
        EXPECT_EQ(int(row[4 * i]), expected(&bytes[4 * i], true, 0)) << "pixel " << i;
}

TEST(ColorConverter, BetweenTwoSavingsOfSRGBEveryColourStays) {
    // The colour library's own sRGB profile (another description, the same numbers): the pictures of
    // one such space convert to the other unchanged, at every depth.
    cmsHPROFILE library = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // The call with no buffer only reports the size needed; the second call writes the profile
    // into an array of that size. The profile is closed once its bytes are out.
    cmsSaveProfileToMem(library, nullptr, &size);
    QByteArray icc(int(size), '\0');
    cmsSaveProfileToMem(library, icc.data(), &size);
    cmsCloseProfile(library);
    const ColorSpaceRef saved = ColorSpace::createWithICCData(icc);
    ASSERT_TRUE(saved);
    // The two spaces have to count as different, or the conversions below would only show that
    // equal spaces are left alone.
    ASSERT_FALSE(ColorSpace::equal(saved, ColorSpace::sRGB()));
    const size_t w = 700, h = 400;
    // Sixteen bytes a pixel is enough for every depth. The 8-bit case reads the first quarter of
    // the buffer and the 16-bit case the first half.
    std::vector<uint8_t> bytes(w * h * 16);
    uint32_t state = 777;
    for (uint8_t &b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    // Premultiplied colour never exceeds its alpha: straight pixels at 8 and 16 bits, float values
    // in 0...1.
    std::vector<float> floats(w * h * 4);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = float(bytes[i]) / 255.0f;
    // The cases hold bare pointers into the two vectors, so neither vector may be resized from
    // here on.
    const struct {
        const char *what;
        size_t bits;
        BitmapInfo info;
        const void *pixels;
    } cases[] = {
        {"8-bit", 8, AlphaInfo::Last | kBitmapByteOrder32Big, bytes.data()},
        {"16-bit", 16, AlphaInfo::Last | kBitmapByteOrder16Little, bytes.data()},
        {"float", 32, AlphaInfo::Last | kBitmapByteOrder32Little | kBitmapFloatComponents, floats.data()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both directions are tried, since the saved profile is the source in one and the
        // destination in the other.
        for (const bool forth : {true, false}) {
            const BitmapFormat from = format(w, h, c.bits, c.info, forth ? saved : ColorSpace::sRGB());
            const BitmapFormat to = format(w, h, c.bits, c.info, forth ? ColorSpace::sRGB() : saved);
            std::vector<uint8_t> out(to.byteCount());
            ASSERT_TRUE(ColorConverter::convert(from, c.pixels, to, out.data()));
            // The comparison is bit for bit even for floats, so a rounding difference in the last
            // place fails. Source and destination share depth and layout, which is what makes
            // their bytes comparable.
            EXPECT_EQ(std::memcmp(out.data(), c.pixels, out.size()), 0);
        }
    }
}
