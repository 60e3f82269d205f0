/*
 * Exercises the photo filters on pictures a few pixels wide, where the expected value of a pixel
 * can be worked out by hand. One-pixel stripes show blurring, since a sharp column is exactly 0 or
 * 1 and a blurred one lies near 0.5; flat colours show what a filter does without detail. The
 * masked blur also reads a drawing context from a process-wide service, which MaskContext installs
 * and removes around each use. The other tests set inputs and read outputImage directly.
 */
#include "FilterTestSupport.h"
#include "ci/CIRect.h"
#include "filters/GVBlurBackgroundFilter.h"
#include "filters/GVFilterDrawingContext.h"
#include "filters/GVHazeRemover.h"
#include "filters/GVHighPassFilter.h"
#include "filters/GVPortraitBlurFilter.h"
#include "filters/GVSimpleFilmGrainFilter.h"
#include "filters/GVTransparentomaticFilter.h"
#include "filters/GVWWDCHazeRemover.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// Even columns are black and odd ones white, so the parity of x tells the sharp value of a pixel.
ci::CIImagePtr stripes(int w, int h) {
    std::vector<Pixel> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(x % 2 ? Pixel{1, 1, 1, 1} : Pixel{0, 0, 0, 1});
    return floatImage(w, h, px);
}

// A drawing context whose composited layer has the given mask, at the given scale.
struct MaskContext {
    std::vector<QRectF> maskExtentsSeen;
    // The mask and scale are captured by value, so the installed callback does not depend on the
    // constructor's arguments staying alive.
    MaskContext(ci::CIImagePtr mask, double scale) {
        GVFilterDrawingContextService::install([mask, scale] {
            GVFilterDrawingContextState state;
            state.hasDrawingContext = true;
            state.compositingScale = scale;
            state.compositingLayerMaskImage = [mask] { return mask; };
            return state;
        });
    }
    // The service is global, so an empty provider replaces this one when the scope ends; otherwise
    // later tests would still see the mask.
    ~MaskContext() { GVFilterDrawingContextService::install({}); }
};

} // namespace

TEST(PhotoFilters, MaskedBlurCropsScalesAndFollowsTheMask) {
    GVRegisterFilters();
    // White mask on the right half: blurred there, sharp on the left.
    std::vector<Pixel> maskPixels;
    // The halves meet at x = 10, so at full scale columns 0 to 9 stay sharp.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            maskPixels.push_back(x >= 10 ? Pixel{1, 1, 1, 1} : Pixel{0, 0, 0, 1});
    const auto mask = floatImage(20, 20, maskPixels);
    const auto image = stripes(20, 20);
    for (double scale : {1.0, 0.5}) {
        // The context must be installed before outputImage, which reads the mask and scale through
        // it. It lasts one pass of the loop, so the two scales never overlap.
        MaskContext context(mask, scale);
        GVPortraitBlurFilter f;
        f.setDefaults();
        f.setValue(GVImageValue(image), ci::kCIInputImageKey);
        const auto out = f.outputImage();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->extent(), image->extent());
        // At scale 0.5 the mask covers (0, 0, 10, 10) and its white half starts at x = 5.
        EXPECT_EQ(renderPixel(out, 2, 3)[0], 0.0f) << scale;
        // Both columns are odd and hence white when sharp. At scale 1, x = 7 is under black and 15
        // under white. At 0.5 the white part spans 5 to 10, so 7 is blurred and 15 lies outside
        // the mask and stays sharp.
        const float at7 = renderPixel(out, 7, 3)[0], at15 = renderPixel(out, 15, 3)[0];
        if (scale == 1.0) {
            EXPECT_EQ(at7, 1.0f);
            EXPECT_NEAR(at15, 0.5f, 0.15);
        } else {
            EXPECT_NEAR(at7, 0.5f, 0.15);
            EXPECT_EQ(at15, 1.0f);
        }
    }
    // The crop runs from 0.5 to 11.2, so pixel 0 is half covered and pixel 11 only to a fifth. A
    // plain colour image has no bounds, so as a mask it lets the blur through everywhere.
    const auto fractional = solid({1, 1, 1, 1}, 12, 12)->imageByCroppingToRect(QRectF(0.5, 0.5, 10.7, 10.7));
    MaskContext context(ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1)), 1);
    GVPortraitBlurFilter f;
    f.setDefaults();
    f.setValue(GVImageValue(fractional), ci::kCIInputImageKey);
    const auto out = f.outputImage();
    EXPECT_EQ(out->extent(), QRectF(0.5, 0.5, 10.7, 10.7));
    // The partly covered edge pixels were cut before clamping: fully opaque after the blur.
    EXPECT_NEAR(renderPixel(out, 1, 1)[3], 1.0f, 1e-5);
}

TEST(PhotoFilters, BackgroundBlurNeedsItsCompositeAndRadius) {
    GVRegisterFilters();
    const auto image = solid({1, 1, 1, 1}, 8, 8);
    const auto background = stripes(8, 8);
    GVBlurBackgroundFilter f;
    f.setValue(GVImageValue(image), ci::kCIInputImageKey);
    f.setValue(GVImageValue(background), kGVCIInputBackgroundCompositeImageKey);
    // The defaults are not set here, so the radius is still missing and the input comes back as
    // the same object.
    EXPECT_TRUE(f.outputImage() == image);
    f.setValue(0.0, ci::kCIInputRadiusKey);
    const auto sharp = f.outputImage();
    // A radius of 0 counts as present: the filter now builds a new image instead of passing the
    // input through.
    ASSERT_TRUE(sharp && sharp != image);
    EXPECT_EQ(renderPixel(sharp, 1, 1)[0], 1.0f);
    f.setValue(3.0, ci::kCIInputRadiusKey);
    // The input is solid white, so a value near 0.5 can only come from the blurred stripes of the
    // background.
    EXPECT_NEAR(renderPixel(f.outputImage(), 3, 3)[0], 0.5f, 0.1);
}

TEST(PhotoFilters, HighPassKeepsTheExtentAndFlattensToGrey) {
    GVRegisterFilters();
    GVHighPassFilter f;
    // The shift gives the picture an origin of (5, 5), so a filter that returned its result at
    // zero would fail the extent check.
    const auto flat = solid({0.3f, 0.6f, 0.2f, 1}, 30, 20)->imageByTranslating(5, 5);
    f.setValue(GVImageValue(flat), ci::kCIInputImageKey);
    const auto out = f.outputImage();
    EXPECT_EQ(out->extent(), flat->extent());
    // Without detail the difference from the blurred copy is 0, shown as 0.5 whatever the colour.
    // The pixel lies only 5 from the edge, so the border must not leak into the blur either.
    const Pixel p = renderPixel(out, 10, 10);
    EXPECT_NEAR(p[0], 0.5f, 1e-5);
    EXPECT_NEAR(p[1], 0.5f, 1e-5);
    f.setValue(GVImageValue(stripes(20, 20)), ci::kCIInputImageKey);
    f.setValue(true, QStringLiteral("inputMonochrome"));
    const Pixel edge = renderPixel(f.outputImage(), 5, 5);
    // Column 5 is white among stripes that average 0.5, so it must come out clearly above the
    // middle grey.
    EXPECT_GT(edge[0], 0.7f);
    EXPECT_EQ(edge[0], edge[2]);
}

TEST(PhotoFilters, FilmGrainIsReproducibleAndLeavesItsInputAlone) {
    GVRegisterFilters();
    const auto image = solid({0.4f, 0.4f, 0.4f, 1}, 16, 16);
    // A new filter is made for each call, so equal results come from the seed and not from an
    // image kept in one object. The input is compared by pointer after rendering.
    const auto grain = [&](double seed) {
        GVSimpleFilmGrainFilter f;
        f.setDefaults();
        f.setValue(GVImageValue(image), ci::kCIInputImageKey);
        f.setValue(seed, QStringLiteral("inputSeed"));
        const auto out = f.outputImage();
        EXPECT_TRUE(f.imageValue(ci::kCIInputImageKey) == image);
        EXPECT_EQ(out->extent(), image->extent());
        return render(out, image->extent());
    };
    EXPECT_EQ(grain(3), grain(3));
    EXPECT_NE(grain(3), grain(4));
}

TEST(PhotoFilters, ColourToTransparencyWithinTheTolerance) {
    GVTransparentomaticFilter f;
    f.setDefaults();
    // The pixels differ in red alone, 0.9 against 0.5, so one channel out of tolerance is enough
    // to keep a pixel. The matching pixel loses its colour along with its alpha, as premultiplied
    // data requires.
    const auto image = floatImage(2, 1, {Pixel{0.9f, 0.9f, 0.9f, 1}, Pixel{0.5f, 0.9f, 0.9f, 1}});
    f.setValue(GVImageValue(image), ci::kCIInputImageKey);
    const auto px = render(f.outputImage(), QRectF(0, 0, 2, 1));
    EXPECT_EQ(px[0], (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(px[1], (Pixel{0.5f, 0.9f, 0.9f, 1}));
}

TEST(PhotoFilters, HazeRemoversAskForTheDestinationOnly) {
    const QRectF dest(3, 4, 50, 60);
    // A region equal to the destination means that no margin is requested around it: each output
    // pixel needs only the input at its own place.
    EXPECT_EQ(GVHazeRemover::regionOf(0, dest), dest);
    EXPECT_EQ(GVWWDCHazeRemover::regionOf(0, dest), dest);
    for (auto filter : {std::shared_ptr<GVImageFilter>(std::make_shared<GVHazeRemover>()),
                        std::shared_ptr<GVImageFilter>(std::make_shared<GVWWDCHazeRemover>())}) {
        filter->setDefaults();
        filter->setValue(GVImageValue(solid({0.8f, 0.8f, 0.85f, 1}, 4, 4)), ci::kCIInputImageKey);
        const auto out = filter->outputImage();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->extent(), QRectF(0, 0, 4, 4));
        // Haze removal darkens a hazy light grey.
        EXPECT_LT(renderPixel(out, 1, 1)[0], 0.8f);
    }
}
