/*
 * Runs the clamp blur, radial gradient blur and tilt shift filters on small synthetic pictures and
 * checks the extent and single pixels of the result. Opaque inputs make alpha the measure of edge
 * handling: a blur that mixes in the empty surroundings lowers alpha near the border, while
 * clamping or blending keeps it at 1. The gradient blur is judged on one-pixel stripes instead,
 * where sharp pixels stay 0 or 1 and blurred ones approach 0.5.
 */
#include "FilterTestSupport.h"
#include "ci/CIRect.h"
#include "filters/GVGaussianBlurClampFilter.h"
#include "filters/GVTiltShiftFilter.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace {

ci::CIImagePtr opaquePicture(const QRectF &at) {
    return solid({0.2f, 0.5f, 0.8f, 1}, int(at.width()), int(at.height()))
        ->imageByTranslating(at.x(), at.y());
}

// Takes the expected extent from the built-in blur itself, so no growth per radius is hard-coded
// in the tests.
QRectF platformBlurExtent(const ci::CIImagePtr &image, double radius) {
    return image->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{ci::kCIInputRadiusKey, radius}})
        ->extent();
}

} // namespace

TEST(GVGaussianBlurClampFilter, OptionDecidesClampBlendOrDefault) {
    GVRegisterFilters();
    const QRectF at(10, 20, 100, 80);
    const auto image = opaquePicture(at);
    struct Case {
        const char *name;
        // An invalid QVariant means the option is never set, and only then do the two switches
        // count. The rows with a valid option set switches that contradict it, to show that the
        // option wins.
        QVariant option;
        bool clamp, blend;
        bool expectClamped;
    } cases[] = {
        {"clamp option", 1, false, false, true},
        {"default option", 0, true, false, false},
        {"unknown option acts as default", 7, true, true, false},
        {"no option, clamp switch", QVariant(), true, false, true},
        {"no option, no switches", QVariant(), false, false, false},
    };
    for (const Case &c : cases) {
        GVGaussianBlurClampFilter f;
        f.setValue(GVImageValue(image), ci::kCIInputImageKey);
        f.setValue(5.0, ci::kCIInputRadiusKey);
        if (c.option.isValid()) f.setValue(c.option, QStringLiteral("inputOption"));
        f.setInputClamp(c.clamp);
        f.setInputBlend(c.blend);
        const auto out = f.outputImage();
        ASSERT_TRUE(out) << c.name;
        if (c.expectClamped) {
            EXPECT_EQ(out->extent(), at) << c.name;
            EXPECT_NEAR(renderPixel(out, 10, 20)[3], 1.0f, 1e-5) << c.name;
            // The last pixel inside the picture: x = 10 + 100 - 1 = 109 and y = 20 + 80 - 1 = 99.
            EXPECT_NEAR(renderPixel(out, 109, 99)[3], 1.0f, 1e-5) << c.name;
        } else {
            EXPECT_EQ(out->extent(), platformBlurExtent(image, 5)) << c.name;
            // At a corner most of the blur's neighbourhood lies outside the picture and is
            // transparent, so alpha falls well below 1.
            EXPECT_LT(renderPixel(out, 10, 20)[3], 0.9f) << c.name;
        }
    }
}

TEST(GVGaussianBlurClampFilter, BlendFillsTheFringeWithTheUnblurredImage) {
    GVGaussianBlurClampFilter f;
    f.setValue(GVImageValue(opaquePicture({0, 0, 20, 20})), ci::kCIInputImageKey);
    f.setValue(2, QStringLiteral("inputOption"));
    f.setValue(4.0, ci::kCIInputRadiusKey);
    // The blur alone would leave this corner translucent. With the opaque original behind it,
    // alpha a becomes a + (1 - a) * 1 = 1.
    EXPECT_NEAR(renderPixel(f.outputImage(), 0, 0)[3], 1.0f, 1e-5);
}

TEST(GVGaussianBlurClampFilter, FractionalExtentIsShrunkToWholePixelsThenCroppedBack) {
    // The picture spans 0.5 to 11.2 on both axes, so the whole pixels inside it run from 1 to 11
    // and pixel 0 is only half covered.
    const auto image = solid({1, 1, 1, 1}, 12, 12)
                           ->imageByTranslating(0.5, 0.5)
                           ->imageByCroppingToRect(QRectF(0.5, 0.5, 10.7, 10.7));
    GVGaussianBlurClampFilter f;
    f.setDefaults();
    f.setValue(GVImageValue(image), ci::kCIInputImageKey);
    const auto out = f.outputImage();
    EXPECT_EQ(out->extent(), QRectF(0.5, 0.5, 10.7, 10.7));
    // The half-covered pixels were cut off before clamping: the inner edge is fully opaque.
    EXPECT_NEAR(renderPixel(out, 1, 1)[3], 1.0f, 1e-5);
}

TEST(GVGradientBlurs, SharpAtTheStartAndBlurredBeyondTheEnd) {
    GVRegisterFilters();
    // A vertical stripe pattern: blurring changes every pixel.
    std::vector<Pixel> px;
    // Odd columns are white and even ones black, so a wide blur averages to about 0.5.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            px.push_back(x % 2 ? Pixel{1, 1, 1, 1} : Pixel{0, 0, 0, 1});
    const auto image = floatImage(60, 60, px);
    for (bool radiiSwapped : {false, true}) {
        auto f = ci::CIFilter::filterWithName(QStringLiteral("GVRadialGradientBlur"));
        f->setValue(GVImageValue(image), ci::kCIInputImageKey);
        f->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(30, 30)), ci::kCIInputCenterKey);
        f->setValue(radiiSwapped ? 25 : 5, QStringLiteral("inputRadius0"));
        f->setValue(radiiSwapped ? 5 : 25, QStringLiteral("inputRadius1"));
        const auto out = f->outputImage();
        ASSERT_TRUE(out);
        EXPECT_TRUE(ci::CIRectIsInfinite(out->extent()));
        // Column 30 is black and column 29 white when sharp. The second pixel's centre (29.5,
        // 58.5) is about 28.5 from (30, 30), beyond the larger radius of 25.
        const float centre = renderPixel(out, 30, 30)[0], corner = renderPixel(out, 29, 58)[0];
        if (!radiiSwapped) {
            EXPECT_NEAR(centre, 0.0f, 1e-4);
            EXPECT_NEAR(corner, 0.5f, 0.1);
        } else {
            // Swapped radii reach the gradient unchanged: blurred at the centre, sharp far out.
            EXPECT_NEAR(centre, 0.5f, 0.1);
            EXPECT_NEAR(corner, 1.0f, 1e-4);
        }
    }
}

TEST(GVTiltShiftFilter, WithoutCanvasExtentKeepsTheImageExtent) {
    GVRegisterFilters();
    GVTiltShiftFilter f;
    f.setDefaults();
    const auto image = opaquePicture({5, 5, 40, 30});
    f.setValue(GVImageValue(image), ci::kCIInputImageKey);
    const auto out = f.outputImage();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->extent(), image->extent());
    EXPECT_NEAR(renderPixel(out, 20, 20)[3], 1.0f, 1e-5);
}
