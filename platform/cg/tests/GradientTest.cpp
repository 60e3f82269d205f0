/*
 * Draws gradients into small bitmaps and compares single pixels with values worked out by hand or
 * converted separately by LittleCMS. Every painting test follows the same path: create a context,
 * build a gradient, draw it, then read the memory back. End points are chosen so that pixel
 * centres fall on known fractions of the gradient. The refusals of unusable input are checked next
 * to the painting.
 */
#include "cg/Gradient.h"

#include <QFloat16>
#include <cmath>
#include <gtest/gtest.h>
#include <lcms2.h>

using namespace cg;

namespace {

const BitmapInfo kRGBA8 = AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;

// Takes y upwards from the bottom, while the buffer holds the top row first: in a context 3 high,
// y = 0 reads row 2. The four bytes are in RGBA order because of kRGBA8, with colour already
// multiplied by alpha.
std::array<int, 4> at(const BitmapContextRef &ctx, size_t x, size_t y) {
    const uint8_t *p = ctx->constData() + (ctx->height() - 1 - y) * ctx->bytesPerRow() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The 8-bit sRGB value of the grey (v, v, v) of `space`, through LittleCMS.
int srgbOf(const ColorSpaceRef &space, double v) {
    cmsHTRANSFORM t =
        cmsCreateTransform(space->lcmsProfile(), TYPE_RGB_DBL, ColorSpace::sRGB()->lcmsProfile(),
                           TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
    double in[3] = {v, v, v}, out[3];
    cmsDoTransform(t, in, out, 1);
    cmsDeleteTransform(t);
    return int(std::lround(out[1] * 255));
}

GradientRef blackToWhite(const ColorSpaceRef &space) {
    return Gradient::create(space, {Color::rgb(0, 0, 0, 1, space), Color::rgb(1, 1, 1, 1, space)}, {0, 1});
}

} // namespace

TEST(Gradient, LinearInterpolatesInItsOwnSpace) {
    for (const ColorSpaceRef &space :
         {ColorSpace::linearSRGB(), ColorSpace::genericRGB(), ColorSpace::sRGB()}) {
        const auto ctx = BitmapContext::create(nullptr, 101, 3, 8, 0, ColorSpace::sRGB(), kRGBA8);
        // Starting at 0.5 puts the ends on pixel centres: pixel x has its centre at x + 0.5, so t
        // = x / 100, and pixel 50 is exactly halfway.
        drawLinearGradient(*ctx, *blackToWhite(space), {0.5, 0}, {100.5, 0},
                           kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
        const int expected = srgbOf(space, 0.5);
        EXPECT_NEAR(at(ctx, 50, 1)[0], expected, 1) << space->debugDescription().toStdString();
        EXPECT_EQ(at(ctx, 0, 1)[0], 0);
        EXPECT_EQ(at(ctx, 100, 1)[0], 255);
        EXPECT_EQ(at(ctx, 50, 1)[3], 255);
    }
    // Keeps the loop's expectation honest: half of linear light encodes to about 0.735, or 188,
    // whereas blending the encoded values would give 128.
    EXPECT_NEAR(srgbOf(ColorSpace::linearSRGB(), 0.5), 188, 1);
}

TEST(Gradient, ExtendOptionsAndStopOrder) {
    // Stops out of order are taken by location; without the extend options nothing is painted outside.
    const GradientRef g = Gradient::create(
        ColorSpace::sRGB(), {Color::rgb(0, 0, 1), Color::rgb(1, 0, 0), Color::rgb(0, 1, 0)}, {1, 0, 0.5});
    const auto ctx = BitmapContext::create(nullptr, 40, 1, 8, 0, ColorSpace::sRGB(), kRGBA8);
    drawLinearGradient(*ctx, *g, {10, 0}, {30, 0}, 0);
    EXPECT_EQ(at(ctx, 5, 0)[3], 0);
    EXPECT_EQ(at(ctx, 35, 0)[3], 0);
    // Pixel centre 10.5: t = 0.025, a twentieth of the way from red to green.
    EXPECT_EQ(at(ctx, 10, 0), (std::array<int, 4>{242, 13, 0, 255}));
    // Pixel centre 20.5: t = 0.525, a twentieth of the way from green to blue, so green is 0.95 ×
    // 255 = 242.
    EXPECT_EQ(at(ctx, 20, 0)[1], 242);
    // Drawn over the first result, so pixel 5 stays clear only if neither call painted before the
    // start.
    drawLinearGradient(*ctx, *g, {10, 0}, {30, 0}, kGradientDrawsAfterEndLocation);
    EXPECT_EQ(at(ctx, 35, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(at(ctx, 5, 0)[3], 0);
    float out[4];
    // A location below the first stop takes that stop's colour, here the red at 0, although red
    // was passed second.
    g->colorAt(-1, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(Gradient::create(ColorSpace::sRGB(), {}, {}), nullptr);
    EXPECT_EQ(Gradient::create(ColorSpace::deviceCMYK(), {Color::rgb(0, 0, 0)}, {0}), nullptr);
}

TEST(Gradient, RadialRunsFromTheCentreOutwards) {
    const auto ctx = BitmapContext::create(nullptr, 41, 41, 8, 0, ColorSpace::sRGB(), kRGBA8);
    drawRadialGradient(*ctx, *blackToWhite(ColorSpace::sRGB()), {20.5, 20.5}, 0, {20.5, 20.5}, 20,
                       kGradientDrawsBeforeStartLocation);
    EXPECT_EQ(at(ctx, 20, 20)[0], 0);
    // Ten of the 20 units of radius give t = 0.5. This sample lies beside the centre and the next
    // one below it, so both axes are covered.
    EXPECT_NEAR(at(ctx, 30, 20)[0], 128, 1);
    EXPECT_NEAR(at(ctx, 20, 10)[0], 128, 1);
    EXPECT_EQ(at(ctx, 0, 0)[3], 0); // beyond the end circle, not extended
}

TEST(Gradient, FillsHalfFloatContexts) {
    const auto ctx =
        BitmapContext::create(nullptr, 4, 1, 16, 0, ColorSpace::extendedLinearSRGB(),
                              AlphaInfo::PremultipliedLast | kBitmapFloatComponents | kBitmapByteOrder16Host);
    ASSERT_TRUE(ctx);
    drawLinearGradient(*ctx, *blackToWhite(ColorSpace::extendedLinearSRGB()), {0, 0}, {4, 0},
                       kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
    // Four half floats make a pixel: index 0 is the first red, 12 the last red and 15 the last
    // alpha. The centres 0.5 and 3.5 of 4 give 0.125 and 0.875.
    const auto *half = reinterpret_cast<const qfloat16 *>(ctx->constData());
    EXPECT_NEAR(float(half[0]), 0.125f, 0.002f);
    EXPECT_NEAR(float(half[12]), 0.875f, 0.002f);
    EXPECT_EQ(float(half[15]), 1.0f);
}
