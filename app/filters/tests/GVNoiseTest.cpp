/*
 * Checks two noise generators, one built from octaves of lattice noise and one from seeded random
 * values, by rendering small images and comparing bytes, pixels or image pointers. Two helpers
 * build a filter from its defaults, a rectangle and a few inputs; outputImage then yields the
 * image, which pixelsOf turns into a comparable vector. Pointer equality stands for a cache hit
 * and pixel equality for the same content. The random noise cache is shared between filter
 * objects, so tests that depend on a new render empty it first.
 */
#include "FilterTestSupport.h"
#include "ci/CIVector.h"
#include "filters/GVFilterImageCache.h"
#include "filters/GVPerlinNoise.h"
#include "filters/GVRandomNoise.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace filtertest;

namespace {

// Rendering over the image's own extent drops its origin, so two images of one size at different
// places compare by content alone.
std::vector<Pixel> pixelsOf(const ci::CIImagePtr &image) {
    return render(image, image->extent());
}

// The caller's inputs go in last, over the defaults and the rectangle, so a test names only what
// it varies.
std::shared_ptr<GVPerlinNoise> perlin(const QVariantMap &inputs, const QRectF &rect = {0, 0, 24, 16}) {
    auto f = GVPerlinNoise::filterWithName();
    f->setDefaults();
    f->setValue(QVariant::fromValue(ci::CIVector::vectorWithRect(rect)), QStringLiteral("inputRectangle"));
    for (auto it = inputs.begin(); it != inputs.end(); ++it)
        f->setValue(it.value(), it.key());
    return f;
}

std::shared_ptr<GVRandomNoise> randomNoise(double seed, bool grey, const QRectF &rect = {0, 0, 16, 8}) {
    auto f = GVRandomNoise::filterWithName();
    f->setDefaults();
    f->setValue(QVariant::fromValue(ci::CIVector::vectorWithRect(rect)), QStringLiteral("inputRectangle"));
    f->setValue(seed, QStringLiteral("inputSeed"));
    f->setValue(grey, QStringLiteral("inputGrayscale"));
    return f;
}

} // namespace

TEST(GVPerlinNoise, NoiseIsZeroAtEveryLatticePoint) {
    // Both steps are coprime to 256 and so mix odd and even coordinates; X runs through to 255 (15
    // × 17), the last index before the lattice wraps. With both fractional offsets at 0 the noise
    // has to vanish whatever the seed.
    for (int X = 0; X < 256; X += 17)
        for (int Y = 0; Y < 256; Y += 13)
            for (int S : {0, 99, 255})
                EXPECT_EQ(GVPerlinNoiseF(X, Y, S, 0, 0), 0.0);
}

TEST(GVPerlinNoise, PermutationTableIsTheReferenceOneTwice) {
    const auto &P = GVPerlinNoisePermutationTable;
    EXPECT_EQ((std::vector<int>(P.begin(), P.begin() + 6)), (std::vector<int>{151, 160, 137, 91, 90, 15}));
    // The last four entries of the first half must return at the very end of the table, which ties
    // the second half to the first.
    EXPECT_EQ((std::vector<int>(P.begin() + 252, P.begin() + 256)), (std::vector<int>{215, 61, 156, 180}));
    EXPECT_EQ((std::vector<int>(P.end() - 4, P.end())), (std::vector<int>{215, 61, 156, 180}));
    // Sorted, the first half must read 0 to 255. One duplicate would displace another value and
    // break the match at some index.
    std::vector<int> sorted(P.begin(), P.begin() + 256);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(sorted[size_t(i)], i);
}

TEST(GVPerlinNoise, PixelsAreTheOctaveSumOfTheNoiseFunction) {
    // The generator works octave by octave over precomputed columns; every byte must still be the
    // plain sum of GVPerlinNoiseF over the octaves, mapped from black to white.
    const int W = 97, H = 23;
    // The cases stop for different reasons. Scale 40 halves through 20, 10, 5 and 2 to 1, six
    // octaves ended by the scale; scale 3 goes straight to 1, two octaves; scale 250 with power
    // 0.5 also makes six, but ends because the next amplitude, 0.015625, is not above 0.03.
    for (const auto &[scale, power, seed] :
         {std::tuple{40.0, 0.7, 5.0}, std::tuple{3.0, 0.9, 200.0}, std::tuple{250.0, 0.5, 0.0}}) {
        const auto image = perlin({{QStringLiteral("inputScale"), scale},
                                   {QStringLiteral("inputPower"), power},
                                   {QStringLiteral("inputSeed"), seed}},
                                  QRectF(0, 0, W, H))
                               ->outputImage();
        ci::CIImage::BitmapView view;
        ASSERT_TRUE(image->bitmapView(&view));
        for (int a = 0; a < H; ++a)
            for (int i = 0; i < W; ++i) {
                double sum = 0, amplitude = 1;
                long long c = (long long)scale;
                for (int j = 0;; ++j) {
                    // X is measured from the middle of the width, Y from row 0. Adding 65536, a
                    // multiple of 256, leaves the lattice cell unchanged but keeps X positive, so
                    // trunc acts as floor. For i = 0 and c = 40, -97 / 40 = -2.425 becomes
                    // 65533.575: cell 253 after the mask, fraction 0.575.
                    const double X = (2.0 * i - W) / double(c) + 65536, Y = 2.0 * a / double(c) + 65536;
                    const double tx = std::trunc(X), ty = std::trunc(Y);
                    sum += GVPerlinNoiseF(int((long long)tx & 255), int((long long)ty & 255),
                                          (int(seed) ^ j) & 255, X - tx, Y - ty) *
                           amplitude;
                    if (j == 11) break;
                    // The power is narrowed to float before it multiplies the double amplitude.
                    // Multiplying by the double would give slightly different sums, and the bytes
                    // are compared exactly.
                    amplitude *= float(power);
                    if (!(amplitude > 0.03) || c <= 1) break;
                    // Integer halving, so 125 goes to 62 and not 62.5; the following octave
                    // divides by the rounded-down value.
                    c /= 2;
                }
                // A sum of 0 maps to 0.5, then 127.5, and is cut to 127. Several octaves can add
                // up to more than 1 or less than -1, hence the clamp before the conversion to a
                // byte.
                const double value = double(float((sum + 1) / 2));
                const int expected = int(std::clamp(std::trunc(255.0 * value), 0.0, 255.0));
                // Rows are stepped by bytesPerRow and not by W * 4, since a bitmap row may carry
                // padding.
                const uint8_t *px = view.memory + size_t(a) * view.bytesPerRow + size_t(i) * 4;
                ASSERT_EQ(px[0], expected) << scale << " " << i << "," << a;
                ASSERT_EQ(px[3], 255);
            }
    }
}

TEST(GVPerlinNoise, ScaleZeroOrBelowFillsWithTheMiddleColour) {
    // Zero and a negative value both leave no lattice spacing to divide by, so the picture is flat
    // at the midpoint of the two colours.
    for (double scale : {0.0, -5.0}) {
        const auto image = perlin({{QStringLiteral("inputScale"), scale}})->outputImage();
        const Pixel p = renderPixel(image, 3, 3);
        // 8-bit 127 or 128 for black to white at value 0.5.
        EXPECT_NEAR(p[0], 0.5, 1.0 / 255 + 1e-6) << scale;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_FLOAT_EQ(p[3], 1.0f);
    }
}

TEST(GVPerlinNoise, OctaveCountFollowsScaleAndPower) {
    // One octave only: scale 1 (c ≤ 1 stops), or power 0 (amplitude 0 stops): the power (resp. the
    // scale) then makes no difference.
    const auto a = pixelsOf(
        perlin({{QStringLiteral("inputScale"), 1}, {QStringLiteral("inputPower"), 0.9}})->outputImage());
    const auto b = pixelsOf(
        perlin({{QStringLiteral("inputScale"), 1}, {QStringLiteral("inputPower"), 0.2}})->outputImage());
    // Amplitudes 0.9 and 0.2 both exceed 0.03, so it is the scale of 1 that ends the sum after the
    // first octave, before the power has any effect.
    EXPECT_EQ(a, b);
    const auto c = pixelsOf(
        perlin({{QStringLiteral("inputScale"), 40}, {QStringLiteral("inputPower"), 0}})->outputImage());
    const auto d = pixelsOf(
        perlin({{QStringLiteral("inputScale"), 40}, {QStringLiteral("inputPower"), 0.5}})->outputImage());
    // Power 0 leaves one octave at scale 40, while power 0.5 adds five finer ones, so the pictures
    // must differ.
    EXPECT_NE(c, d);
}

TEST(GVPerlinNoise, SeedCountsByItsLowEightBits) {
    const auto s0 = pixelsOf(
        perlin({{QStringLiteral("inputSeed"), 0}, {QStringLiteral("inputScale"), 8}})->outputImage());
    const auto s256 = pixelsOf(
        perlin({{QStringLiteral("inputSeed"), 256}, {QStringLiteral("inputScale"), 8}})->outputImage());
    const auto s1 = pixelsOf(
        perlin({{QStringLiteral("inputSeed"), 1}, {QStringLiteral("inputScale"), 8}})->outputImage());
    // 256 & 255 is 0, so both seeds select the same lattice values.
    EXPECT_EQ(s0, s256);
    EXPECT_NE(s0, s1);
}

TEST(GVPerlinNoise, CacheAnswersTheSameImageUntilAnImageInputChanges) {
    auto f = perlin({});
    const auto first = f->outputImage();
    // Pointers are compared, so a second render with identical pixels would fail here.
    EXPECT_EQ(f->outputImage(), first);
    // The time is stored and readable but has no part in the picture, so setting it must keep the
    // cached image.
    f->setValue(0.7, QStringLiteral("inputTime"));
    EXPECT_EQ(f->valueForKey(QStringLiteral("inputTime")).toDouble(), 0.7);
    EXPECT_EQ(f->outputImage(), first);
    // The render bounds take the rectangle's place, and a change of them alone renders again.
    f->setZaredaRenderBounds(QRectF(5, 6, 10, 10));
    const auto moved = f->outputImage();
    EXPECT_NE(moved, first);
    EXPECT_EQ(moved->extent(), QRectF(5, 6, 10, 10));
    f->setValue(3, QStringLiteral("inputSeed"));
    EXPECT_NE(f->outputImage(), moved);
}

TEST(GVPerlinNoise, TranslucentColoursArePremultiplied) {
    // Scale 0 gives a flat colour, and with both ends equal the mix cannot alter it. Alpha 0.5 is
    // 127.5 in bytes, cut to 127; premultiplied pure red must then equal alpha, not 1.
    const auto f = perlin({{QStringLiteral("inputScale"), 0},
                           {QStringLiteral("inputColor0"), QVariant::fromValue(ci::CIColor(1, 0, 0, 0.5))},
                           {QStringLiteral("inputColor1"), QVariant::fromValue(ci::CIColor(1, 0, 0, 0.5))}});
    const Pixel p = renderPixel(f->outputImage(), 1, 1);
    EXPECT_NEAR(p[3], 127.0 / 255, 1e-6);
    EXPECT_LE(p[0], p[3] + 1e-6);
    EXPECT_NEAR(p[0], p[3], 1e-5);
    EXPECT_NEAR(p[1], 0.0, 1e-6);
}

TEST(GVPerlinNoise, HugeRectangleGivesTheEmptyImageWithALogLine) {
    // The capture has to exist before the image is requested, or the log line would be missed. The
    // result is an empty image and not null, so callers can use it without a null check.
    LogCapture log;
    const auto image = perlin({}, QRectF(0, 0, 200000, 10))->outputImage();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->extent().isEmpty());
    EXPECT_EQ(log.lines.size(), 1);
}

TEST(GVRandomNoise, GrayscaleHasEqualChannelsAndOpaqueAlpha) {
    const auto image = randomNoise(7, true)->outputImage();
    const std::vector<Pixel> pixels = pixelsOf(image);
    // A picture of one constant grey would pass the channel checks, so at least one pixel must
    // differ from the first.
    bool varies = false;
    for (const Pixel &p : pixels) {
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(p[3], 1.0f);
        varies = varies || p[0] != pixels[0][0];
    }
    EXPECT_TRUE(varies);
}

TEST(GVRandomNoise, SizeBelowOnePixelLogsAndGivesTheEmptyImage) {
    LogCapture log;
    // A width of 0.9 holds no whole pixel even though the height does; one short side is enough
    // for the empty image.
    const auto image = randomNoise(1, true, QRectF(0, 0, 0.9, 10))->outputImage();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->extent().isEmpty());
    EXPECT_EQ(log.lines, QStringList{QStringLiteral(
                             "GVRandomNoise: infinte extent given to random noise, returning empty image")});
}

TEST(GVRandomNoise, EqualInputsShareOneCachedImageAndTheOriginCounts) {
    // Entries left by earlier tests could answer the requests below, so the shared cache starts
    // empty.
    GVFilterImageCache::removeAllObjects();
    const auto a = randomNoise(42, false)->outputImage();
    // Each call to randomNoise makes a new filter, so an equal pointer can only come from a cache
    // keyed by the inputs and not held in one object.
    EXPECT_EQ(randomNoise(42, false)->outputImage(), a);
    EXPECT_NE(randomNoise(42, true)->outputImage(), a);
    const auto moved = randomNoise(42, false, QRectF(3, 4, 16, 8))->outputImage();
    EXPECT_NE(moved, a);
    EXPECT_EQ(moved->extent(), QRectF(3, 4, 16, 8));
    // The same pixels at their own origin.
    EXPECT_EQ(pixelsOf(moved), pixelsOf(a));
}

TEST(GVRandomNoise, SeedWordsUseTheSignedSeed) {
    // The words are 16 bits wide, so a negative value wraps: 65530 is -6 modulo 65536.
    EXPECT_EQ(GVRandomNoiseSeedWords(-1, 0), (std::array<uint16_t, 3>{35, 65530, 0}));
    EXPECT_EQ(GVRandomNoiseSeedWords(100, 1), (std::array<uint16_t, 3>{100 + 144, 1200, 8}));
}

TEST(GVRandomNoise, RowsDoNotDependOnTheirOrder) {
    GVFilterImageCache::removeAllObjects();
    // The top row of a tall picture equals the single row of a one-row picture of the same seed.
    const auto tall = pixelsOf(randomNoise(5, false, QRectF(0, 0, 12, 40))->outputImage());
    const auto one = pixelsOf(randomNoise(5, false, QRectF(0, 0, 12, 1))->outputImage());
    // Rows are rendered from the bottom up, so the last 12 pixels are the top row, y = 39. It
    // matches a picture of one row only if no random state is carried over from the 39 rows
    // beneath it.
    EXPECT_EQ(std::vector<Pixel>(tall.end() - 12, tall.end()), one);
}
