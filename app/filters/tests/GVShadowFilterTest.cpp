/*
 * Checks a drop shadow filter first at single pixels and then against a second construction of the
 * same shadow from stock Core Image steps. The shadow is the input's coverage in the shadow
 * colour, blurred, moved, faded by the opacity and laid under the input. Coordinates are y-up, so
 * a negative vertical offset moves it down. Pixels are premultiplied, so fading scales colour and
 * alpha together.
 */
#include "filters/GVShadowFilter.h"

#include "FilterTestSupport.h"
#include "ci/CIColorKernel.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace filtertest;

namespace {

// A 4 × 4 opaque white square at the origin through a shadow of the given settings.
ci::CIImagePtr shadowOfSquare(double dx, double dy, double opacity, const ci::CIColor &color) {
    GVShadowFilter filter;
    filter.setDefaults();
    filter.setValue(QVariant::fromValue(solid({1, 1, 1, 1}, 4, 4)), ci::kCIInputImageKey);
    filter.setInputShadowOffset(ci::CIVector::vectorWithX(dx, dy));
    // Without blur the shadow keeps hard edges, so a pixel inside it has the exact colour and
    // opacity and needs only a small tolerance.
    filter.setValue(0.0, QStringLiteral("inputShadowRadius"));
    filter.setValue(opacity, QStringLiteral("inputOpacity"));
    filter.setValue(QVariant::fromValue(color), QStringLiteral("inputShadowColor"));
    return filter.outputImage();
}

} // namespace

TEST(GVShadowFilter, WithoutAColourThereIsNoOutput) {
    GVShadowFilter filter;
    // Only the image is set, so the shadow colour is still missing; setDefaults below supplies it
    // and the same filter then produces output.
    filter.setValue(QVariant::fromValue(solid({1, 1, 1, 1})), ci::kCIInputImageKey);
    EXPECT_EQ(filter.outputImage(), nullptr);
    filter.setDefaults();
    const ci::CIImagePtr output = filter.outputImage();
    ASSERT_TRUE(output);
    // Black, two pixels down, blurred beyond the input.
    EXPECT_LT(output->extent().y(), -2);
    EXPECT_NEAR(filter.valueForKey(QStringLiteral("inputOpacity")).toDouble(), 0.5, 1e-12);
}

TEST(GVShadowFilter, CastsTheTintedCoverageBehindTheImage) {
    // The moved square covers x from 3 to 7 and y from -4 to 0. Pixel (5, -3) is inside it but
    // outside the input's 0 to 4, so it shows the shadow alone: blue 1 × 0.5 and alpha 0.5.
    const ci::CIImagePtr output = shadowOfSquare(3, -4, 0.5, ci::CIColor(0, 0, 1, 1));
    ASSERT_TRUE(output);
    // Outside the square, inside the offset shadow: the shadow colour at half opacity.
    const Pixel shadow = renderPixel(output, 5, -3);
    EXPECT_NEAR(shadow[2], 0.5f, 1e-4);
    EXPECT_NEAR(shadow[3], 0.5f, 1e-4);
    EXPECT_NEAR(shadow[0], 0.0f, 1e-4);
    // The image stays on top.
    const Pixel inside = renderPixel(output, 1, 1);
    EXPECT_NEAR(inside[0], 1.0f, 1e-4);
    // Opacity 0: only the input remains.
    const Pixel none = renderPixel(shadowOfSquare(3, -4, 0, ci::CIColor(0, 0, 1, 1)), 5, -3);
    EXPECT_NEAR(none[3], 0.0f, 1e-4);
    // Full opacity: the shadow at full strength.
    const Pixel full = renderPixel(shadowOfSquare(3, -4, 1, ci::CIColor(0, 0, 1, 1)), 5, -3);
    EXPECT_NEAR(full[3], 1.0f, 1e-4);
}

TEST(GVShadowFilter, TheShadowIsTheBlurOfTheTintedCoverageMovedAndFaded) {
    // A picture of varied coverage; the shadow as the blur of its coverage tinted, moved and faded,
    // under the picture.
    std::vector<Pixel> pixels;
    // The coverage steps through tenths from 0 to 1, including fully clear pixels, and the colours
    // are multiplied by it to stay premultiplied. For i = 1, 37 % 11 = 4 gives a = 0.4 and the
    // pixel (0.2, 0.1, 0.1, 0.4).
    for (int i = 0; i < 24 * 16; ++i) {
        const float a = float((i * 37) % 11) / 10.0f;
        pixels.push_back({0.5f * a, 0.25f * a, float(i % 5) / 4.0f * a, a});
    }
    const ci::CIImagePtr picture = floatImage(24, 16, pixels);
    const ci::CIColor color(0.2, 0.4, 0.9, 0.8);
    // The middle case has no blur and full opacity, which leaves only the tint and the move; the
    // others add a whole and a fractional radius with offsets in opposite directions.
    struct Case {
        double radius, dx, dy, opacity;
    } cases[] = {{3, 2, -5, 0.6}, {0, 1, 1, 1}, {7.5, -4, 3, 0.25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radius);
        GVShadowFilter filter;
        filter.setDefaults();
        filter.setValue(QVariant::fromValue(picture), ci::kCIInputImageKey);
        filter.setValue(QVariant::fromValue(color), QStringLiteral("inputShadowColor"));
        filter.setInputShadowOffset(ci::CIVector::vectorWithX(c.dx, c.dy));
        filter.setValue(c.radius, QStringLiteral("inputShadowRadius"));
        filter.setValue(c.opacity, QStringLiteral("inputOpacity"));
        const ci::CIImagePtr output = filter.outputImage();
        ASSERT_TRUE(output);

        // With both colours equal, the luminance that CIFalseColor maps between them no longer
        // matters, and only the coverage of the picture survives. The colour's alpha of 0.8 scales
        // that coverage, so it must not be applied a second time.
        ci::CIImagePtr shadow = picture->imageByApplyingFilter(
            QStringLiteral("CIFalseColor"), {{QStringLiteral("inputColor0"), QVariant::fromValue(color)},
                                             {QStringLiteral("inputColor1"), QVariant::fromValue(color)}});
        // The offset is narrowed to float here; the result is held to 1e-5, so the reference
        // avoids extra precision in the move.
        shadow =
            shadow
                ->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{ci::kCIInputRadiusKey, c.radius}})
                ->imageByTranslating(float(c.dx), float(c.dy));
        // Scaling the four channels by one factor is a correct fade only because they are
        // premultiplied. Scaling alpha alone would leave colour brighter than its coverage.
        ci::CIColorKernel fade(QStringLiteral("fade"),
                               [o = float(c.opacity)](const float *const *in, float *out, int n, int, int) {
                                   for (int i = 0; i < n * 4; ++i)
                                       out[i] = in[0][i] * o;
                               });
        // The fade changes no positions, so the extent of the blurred, moved shadow carries over,
        // including the blur's margin beyond the picture.
        shadow = fade.applyWithExtent(shadow->extent(), {shadow});
        const ci::CIImagePtr expected =
            picture->imageByApplyingFilter(QStringLiteral("CISourceOverCompositing"),
                                           {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(shadow)}});

        EXPECT_EQ(output->extent(), expected->extent());
        // Both images are rendered over one region, so the vectors have equal length and index i
        // is the same pixel in each.
        const QRectF region = expected->extent();
        const std::vector<Pixel> got = render(output, region), want = render(expected, region);
        // The largest difference over the pixels and channels is kept, so a mismatch gives one
        // failure per case instead of one for each channel.
        float worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::fabs(got[i][size_t(k)] - want[i][size_t(k)]));
        EXPECT_LT(worst, 1e-5f);
    }
}
