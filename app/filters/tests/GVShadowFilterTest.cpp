#include "filters/GVShadowFilter.h"

#include "FilterTestSupport.h"
#include "ci/CIVector.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// A 4 × 4 opaque white square at the origin through a shadow of the given settings.
ci::CIImagePtr shadowOfSquare(double dx, double dy, double opacity, const ci::CIColor &color) {
    GVShadowFilter filter;
    filter.setDefaults();
    filter.setValue(QVariant::fromValue(solid({1, 1, 1, 1}, 4, 4)), ci::kCIInputImageKey);
    filter.setInputShadowOffset(ci::CIVector::vectorWithX(dx, dy));
    filter.setValue(0.0, QStringLiteral("inputShadowRadius"));
    filter.setValue(opacity, QStringLiteral("inputOpacity"));
    filter.setValue(QVariant::fromValue(color), QStringLiteral("inputShadowColor"));
    return filter.outputImage();
}

} // namespace

TEST(GVShadowFilter, WithoutAColourThereIsNoOutput) {
    GVShadowFilter filter;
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
