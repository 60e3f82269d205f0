// The comparison filters: the difference mask and its tolerance, the highlight in the shared colour,
// the marching stripes, and the gamut mask with its registration by name.
#include "FilterTestSupport.h"
#include "ci/CIColorTransform.h"
#include "ci/CIFilter.h"
#include "filters/GVFilterFrame.h"
#include "filters/KLDifferenceAnimatedHighlightFilter.h"
#include "filters/KLDifferenceMaskFilter.h"
#include "filters/KLMarchingDifferenceAnimatedHighlightFilter.h"
#include "filters/KLMaskPixelsOutsideGamutFilter.h"
#include "foundation/KLGlobalColors.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// Pixels are premultiplied RGBA, so a fully transparent pixel has 0 in its colour channels too.
const Pixel kClear{0, 0, 0, 0};
const Pixel kWhite{1, 1, 1, 1};

// An empty tolerance sets nothing, so the filter runs with its own default, which the next test
// pins at 1e-9. Null images are passed on as they come, which lets a test ask for the mask with
// either input missing.
ci::CIImagePtr maskOf(const ci::CIImagePtr &a, const ci::CIImagePtr &b, std::optional<double> tolerance) {
    KLDifferenceMaskFilter filter;
    filter.setValue(GVImageValue(a), ci::kCIInputImageKey);
    filter.setValue(GVImageValue(b), QStringLiteral("inputCompareImage"));
    if (tolerance) filter.setValue(*tolerance, QStringLiteral("inputTolerance"));
    return filter.outputImage();
}

} // namespace

TEST(KLDifferenceMaskFilter, MarksChannelsThatDifferByMoreThanTheTolerance) {
    struct Case {
        const char *name;
        Pixel a, b;
        std::optional<double> tolerance;
        bool marked;
    };
    // The differences sit well clear of the tolerances, so float rounding cannot flip a case: 0.05
    // and 0.2 against 0.1, and about 1e-6 against 1e-9. Near 0.5 neighbouring floats are about
    // 6e-8 apart, so 0.500001f really is a different value. The last row shows that equal values
    // stay unmarked with no slack at all, also above 1.
    const Case cases[] = {
        {"identical", {0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 1}, std::nullopt, false},
        {"a millionth at the default tolerance",
         {0.5f, 0.5f, 0.5f, 1},
         {0.5f, 0.500001f, 0.5f, 1},
         std::nullopt,
         true},
        {"0.05 within 0.1", {0.5f, 0.5f, 0.5f, 1}, {0.55f, 0.5f, 0.5f, 1}, 0.1, false},
        {"0.2 beyond 0.1", {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.7f, 1}, 0.1, true},
        {"alpha alone", {0, 0, 0, 1}, {0, 0, 0, 0.5f}, 0.1, true},
        {"transparent against opaque", kClear, {0.3f, 0.3f, 0.3f, 1}, 0.0, true},
        {"extended range values", {1.5f, 0, 0, 1}, {1.5f, 0, 0, 1}, 0.0, false},
    };
    for (const Case &c : cases) {
        const ci::CIImagePtr mask = maskOf(solid(c.a), solid(c.b), c.tolerance);
        ASSERT_TRUE(mask) << c.name;
        // The comparison is exact over the four channels: one channel beyond the tolerance has to
        // turn the pixel opaque white, and a match has to leave it fully clear, with no partial
        // coverage.
        EXPECT_EQ(renderPixel(mask), c.marked ? kWhite : kClear) << c.name;
    }
}

TEST(KLDifferenceMaskFilter, NeedsBothImagesAndComparesWithinTheInputsExtent) {
    // With either image missing there is no mask, instead of a comparison against transparency.
    EXPECT_FALSE(maskOf(solid(kWhite), nullptr, std::nullopt));
    EXPECT_FALSE(maskOf(nullptr, solid(kWhite), std::nullopt));
    KLDifferenceMaskFilter filter;
    EXPECT_DOUBLE_EQ(filter.valueForKey(QStringLiteral("inputTolerance")).toDouble(), 1e-9);

    // A 2 × 1 input against a 3 × 1 compare image equal in its first pixel.
    const ci::CIImagePtr a = floatImage(2, 1, {kWhite, kWhite});
    // Pixel 1 is white against clear and must be marked; pixel 2 exists in this image only, beyond
    // the input's two columns.
    const ci::CIImagePtr b = floatImage(3, 1, {kWhite, kClear, kWhite});
    const ci::CIImagePtr mask = maskOf(a, b, std::nullopt);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->extent(), QRectF(0, 0, 2, 1));
    // One column more than the mask is wide is rendered on purpose, so that pixels[2] shows what
    // lies outside its extent.
    const std::vector<Pixel> pixels = render(mask, QRectF(0, 0, 3, 1));
    EXPECT_EQ(pixels[0], kClear);
    EXPECT_EQ(pixels[1], kWhite);
    EXPECT_EQ(pixels[2], kClear) << "the compare image reached beyond the input's extent";
}

TEST(KLDifferenceAnimatedHighlightFilter, PaintsCoveredPixelsInTheSharedColourAndLeavesTheRestClear) {
    // The third pixel is white at half coverage in premultiplied form, so its colour channels
    // carry the 0.5 as well as its alpha.
    const ci::CIImagePtr mask = floatImage(3, 1, {kClear, kWhite, {0.5f, 0.5f, 0.5f, 0.5f}});
    KLDifferenceAnimatedHighlightFilter filter;
    filter.setValue(GVImageValue(mask), ci::kCIInputImageKey);
    // The shared colour is read on both sides of the outputImage call, and the check allows the
    // drift between the readings plus 0.01. If a channel went from 0.40 to 0.43, a value within
    // 0.04 of 0.40 would pass. The call has to stay between the two readings for that to hold.
    const GVKernel::Arguments before = KLHighlightColorArguments(KLGlobalCIColor());
    const ci::CIImagePtr output = filter.outputImage();
    const GVKernel::Arguments after = KLHighlightColorArguments(KLGlobalCIColor());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->extent(), mask->extent());
    const std::vector<Pixel> pixels = render(output, QRectF(0, 0, 3, 1));
    EXPECT_EQ(pixels[0], kClear);
    for (int c = 0; c < 3; ++c) {
        // The colour of the moment the image was made (it moves by a hair in between).
        EXPECT_NEAR(pixels[1][size_t(c)], before[size_t(c)],
                    std::fabs(after[size_t(c)] - before[size_t(c)]) + 0.01)
            << "channel " << c;
        // Compared with the fully covered pixel of the same image instead of the shared colour, so
        // the colour's movement does not enter and the limit can be as tight as 1e-6.
        EXPECT_NEAR(pixels[2][size_t(c)], pixels[1][size_t(c)] * 0.5f, 1e-6)
            << "half coverage, channel " << c;
    }
    EXPECT_FLOAT_EQ(pixels[1][3], 1);
    EXPECT_FLOAT_EQ(pixels[2][3], 0.5f);
    KLDifferenceAnimatedHighlightFilter empty;
    EXPECT_FALSE(empty.outputImage());
}

TEST(KLDifferenceAnimatedHighlightFilter, TheColourArgumentsAreWorkingSpaceValues) {
    // 0 and 1 stay put under the sRGB curve, so red shows that the primaries are kept, while the
    // grey below shows that the curve is undone: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.214.
    const GVKernel::Arguments red = KLHighlightColorArguments(ci::CIColor(1, 0, 0, 1));
    EXPECT_NEAR(red[0], 1, 1e-5);
    EXPECT_NEAR(red[1], 0, 1e-5);
    const GVKernel::Arguments grey = KLHighlightColorArguments(ci::CIColor(0.5, 0.5, 0.5, 1));
    EXPECT_NEAR(grey[0], 0.214, 1e-3); // sRGB 0.5 in linear light
    EXPECT_DOUBLE_EQ(grey[3], 1);
}

TEST(KLMarchingDifferenceAnimatedHighlightFilter, StripesTheMaskDiagonallyFourPixelsWide) {
    // The stripes begin wherever the current phase puts them, so the checks below use no fixed
    // positions and compare neighbouring pixels instead.
    const double phase = KLMarchingDifferenceAnimatedHighlightFilter::currentPhase();
    EXPECT_GE(phase, 0);
    EXPECT_LT(phase, 25);
    const int w = 16;
    const ci::CIImagePtr mask = solid(kWhite, w, 2);
    KLMarchingDifferenceAnimatedHighlightFilter filter;
    filter.setValue(GVImageValue(mask), ci::kCIInputImageKey);
    const ci::CIImagePtr output = filter.outputImage();
    ASSERT_TRUE(output);
    const std::vector<Pixel> pixels = render(output, QRectF(0, 0, w, 2));
    // Alpha is part of the test so that a clear pixel, whose colour channels are 0 too, does not
    // count as black.
    auto isBlack = [](const Pixel &p) { return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1; };
    // Every covered pixel is marked (colour or black), the runs are 4 long (the first may be cut),
    // and the next row is the same stripes moved one pixel to the left (diagonal).
    int runs = 0;
    // This counts changes from one pixel to the next, not stripes. Stripes 4 wide change at 4, 8
    // and 12 in a row of 16, or at four places such as 1, 5, 9 and 13, so 3 is the least whatever
    // the phase.
    for (int x = 1; x < w; ++x)
        if (isBlack(pixels[size_t(x)]) != isBlack(pixels[size_t(x - 1)])) ++runs;
    EXPECT_GE(runs, 3);
    for (int x = 0; x < w; ++x) {
        EXPECT_FLOAT_EQ(pixels[size_t(x)][3], 1) << x;
        if (x + 1 < w) {
            EXPECT_EQ(isBlack(pixels[size_t(w + x)]), isBlack(pixels[size_t(x + 1)])) << x;
        }
    }
    for (int x = 0; x + 4 <= w; ++x) {
        int changes = 0;
        for (int k = x + 1; k < x + 4; ++k)
            if (isBlack(pixels[size_t(k)]) != isBlack(pixels[size_t(k - 1)])) ++changes;
        EXPECT_LE(changes, 1) << "a stripe narrower than 4 pixels at " << x;
    }
}

// The test is made in generic linear RGB, whose primaries are not sRGB's: neutral colours are inside
// it wherever sRGB's are, saturated ones may not be.
TEST(KLMaskPixelsOutsideGamutFilter, MarksExactlyThePixelsBeyondTheUnitRange) {
    struct Case {
        const char *name;
        Pixel pixel;
        bool outside;
    };
    // The two whites just above 1 bracket the allowed slack between 0.0005 and 0.01. The
    // half-transparent pixel is 0.45 / 0.5 = 0.9 once unpremultiplied, and the clear pixel has no
    // alpha to divide by and must still count as inside.
    const Case cases[] = {
        {"grey", {0.5f, 0.5f, 0.5f, 1}, false},
        {"white", {1, 1, 1, 1}, false},
        {"extended red", {1.2f, 0, 0, 1}, true},
        {"negative green", {0.2f, -0.1f, 0.2f, 1}, true},
        {"white within the slack", {1.0005f, 1.0005f, 1.0005f, 1}, false},
        {"white beyond the slack", {1.01f, 1.01f, 1.01f, 1}, true},
        {"transparent", kClear, false},
        {"half transparent, in range once unpremultiplied", {0.45f, 0.45f, 0.45f, 0.5f}, false},
    };
    std::vector<Pixel> row;
    for (const Case &c : cases)
        row.push_back(c.pixel);
    const int w = int(row.size());
    const ci::CIImagePtr image = floatImage(w, 1, row);
    GVRegisterFilters();
    const ci::CIFilterPtr filter =
        ci::CIFilter::filterWithName(QStringLiteral("KLMaskPixelsOutsideGamutFilter"));
    ASSERT_TRUE(filter) << "not registered by name";
    EXPECT_EQ(filter->inputKeys(), QStringList{ci::kCIInputImageKey});
    filter->setValue(GVImageValue(image), ci::kCIInputImageKey);
    const ci::CIImagePtr mask = filter->outputImage();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->extent(), image->extent());
    // Rendered with the normal working space, as the view renders it.
    std::vector<float> data(size_t(w) * 4);
    // RGBAf takes four floats of 4 bytes for a pixel, hence w * 16 bytes a row: 128 for the eight
    // cases.
    ci::CIContext::context()->render(mask, data.data(), w * 16, QRectF(0, 0, w, 1), ci::CIFormat::RGBAf,
                                     nullptr);
    // The row was filled in the order of the cases, so pixel i belongs to cases[i]; the check
    // reads its alpha, the fourth float.
    for (int i = 0; i < w; ++i)
        EXPECT_FLOAT_EQ(data[size_t(i) * 4 + 3], cases[i].outside ? 1.0f : 0.0f) << cases[i].name;
}
