/*
 * Runs small solid or hand-filled images through the retouch, mask and stylize filters and checks
 * the extent and pixels that come out. Most tests go through applyTo, which stores the image and
 * inputs in the filter and then asks for outputImage, so an input set by one call still holds in
 * the next. Filters that read a drawing context get theirs from FakeDrawingContext, whose hooks
 * stay installed until its destructor clears them. Where filters are made by name,
 * GVRegisterFilters has to run first.
 */
#include "FilterTestSupport.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "filters/GVAffineRotateFilter.h"
#include "filters/GVAlphaMultiplyFilter.h"
#include "filters/GVBurnFilter.h"
#include "filters/GVDodgeFilter.h"
#include "filters/GVFilterDrawingContext.h"
#include "filters/GVHighlighPixelsOutsideSRGBRange.h"
#include "filters/GVOriginalBoundsCropFilter.h"
#include "filters/GVRedEyeFilter.h"
#include "filters/GVSnapshotFilter.h"
#include "filters/GVSpotlightFilter.h"
#include "filters/KLCircleMaskFilter.h"
#include "filters/KLRectangleMaskFilter.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// A drawing context of the test's own: what the filters read, and the snapshot they store.
struct FakeDrawingContext {
    // The read hook copies this state out at each call, so a snapshot written by the store hook
    // shows up in the next read.
    GVFilterDrawingContextState state;
    explicit FakeDrawingContext(ci::CIImagePtr unfiltered = nullptr) {
        state.hasDrawingContext = true;
        state.unfilteredImage = std::move(unfiltered);
        // Both hooks capture this, so the object must stay where it is while they are installed,
        // and the destructor must replace them with empty ones before the object is gone.
        GVFilterDrawingContextService::install([this] { return state; });
        GVFilterDrawingContextService::installSnapshotStore(
            [this](const ci::CIImagePtr &image) { state.filterChainSnapshot = image; });
    }
    ~FakeDrawingContext() {
        GVFilterDrawingContextService::install({});
        GVFilterDrawingContextService::installSnapshotStore({});
    }
};

// All four values are exact in binary floating point, which lets unchanged pixels be compared with
// EXPECT_EQ instead of a tolerance.
const Pixel kMid{0.25f, 0.5f, 0.375f, 1};

ci::CIImagePtr applyTo(GVImageFilter &f, const ci::CIImagePtr &image, const QVariantMap &inputs = {}) {
    f.setValue(GVImageValue(image), ci::kCIInputImageKey);
    for (auto it = inputs.begin(); it != inputs.end(); ++it)
        f.setValue(it.value(), it.key());
    return f.outputImage();
}

} // namespace

TEST(RetouchFilters, DefaultsRangesAndExtent) {
    auto burn = GVBurnFilter::create();
    auto dodge = GVDodgeFilter::create();
    ASSERT_TRUE(burn && dodge);
    for (GVImageFilter *f :
         {static_cast<GVImageFilter *>(burn.get()), static_cast<GVImageFilter *>(dodge.get())}) {
        f->setDefaults();
        EXPECT_EQ(f->valueForKey(QStringLiteral("inputExposure")).toDouble(), 0.5);
        EXPECT_EQ(f->valueForKey(QStringLiteral("inputRange")).toDouble(), 1);
    }
    GVRedEyeFilter redEye;
    redEye.setDefaults();
    EXPECT_FALSE(redEye.valueForKey(QStringLiteral("inputIntensity")).isValid());

    // The image covers x 4 to 7 and y 5 to 7, so the sampled pixel (5, 6) is inside it, and a
    // filter that moved the result back to the origin would fail the extent check.
    const auto image = solid(kMid, 3, 2)->imageByTranslating(4, 5);
    struct Case {
        GVImageFilter *filter;
        // Ranges 0, 1 and 2 select a kernel; 3 and -1 lie outside them and must leave the pixel
        // alone even at exposure 1.
        double range, exposure;
        int direction; // −1 darker, 0 unchanged, +1 lighter
    } cases[] = {
        {burn.get(), 0, 0, 0},  {burn.get(), 1, 0, 0},  {burn.get(), 0, 1, -1}, {burn.get(), 1, 1, -1},
        {burn.get(), 2, 1, -1}, {dodge.get(), 0, 1, 1}, {dodge.get(), 1, 1, 1}, {dodge.get(), 2, 1, 1},
        {dodge.get(), 2, 0, 0}, {dodge.get(), 3, 1, 0}, {burn.get(), -1, 1, 0},
    };
    std::vector<float> perRange[2];
    for (const Case &c : cases) {
        const auto out =
            applyTo(*c.filter, image,
                    {{QStringLiteral("inputRange"), c.range}, {QStringLiteral("inputExposure"), c.exposure}});
        ASSERT_TRUE(out);
        EXPECT_EQ(out->extent(), image->extent());
        const Pixel p = renderPixel(out, 5, 6);
        // Multiplying by the direction lets one check serve both ways: a fall in green from 0.5 to
        // 0.4 gives -0.1 * -1 = 0.1, which passes, while a rise would turn negative and fail.
        const float delta = p[1] - kMid[1];
        if (c.direction == 0)
            EXPECT_EQ(p, kMid) << c.range << " " << c.exposure;
        else
            EXPECT_GT(delta * float(c.direction), 1e-3f) << c.range << " " << c.exposure;
        EXPECT_EQ(p[3], 1.0f);
    }
    // The three ranges use three different kernels.
    std::vector<float> greens;
    for (double range : {0.0, 1.0, 2.0})
        greens.push_back(renderPixel(
            applyTo(*dodge, image,
                    {{QStringLiteral("inputRange"), range}, {QStringLiteral("inputExposure"), 1.0}}),
            5, 6)[1]);
    EXPECT_NE(greens[0], greens[1]);
    EXPECT_NE(greens[1], greens[2]);

    const Pixel red =
        renderPixel(applyTo(redEye, solid({0.9f, 0.1f, 0.3f, 1}), {{QStringLiteral("inputIntensity"), 1.0}}));
    // The expected red of 0.2 is the mean of green 0.1 and blue 0.3, and green itself stays as it
    // was.
    EXPECT_NEAR(red[0], 0.2f, 1e-5);
    EXPECT_NEAR(red[1], 0.1f, 1e-6);
}

TEST(MaskFilters, CanvasDefaultsAndPlainDefaults) {
    GVRegisterFilters();
    struct Case {
        std::optional<QSize> canvas;
        // For 1000 × 600 the radius is one less than a third of the shorter side, 600 / 3 - 1 =
        // 199; for 2 × 2 it is 0 and not negative.
        double radius;
        // With a canvas, origin and size are both a third of it, rounded down: 1000 / 3 gives 333
        // and 600 / 3 gives 200, while 2 / 3 gives 0.
        QRectF rect;
        double alpha;
    } cases[] = {
        {QSize(1000, 600), 199, {333, 200, 333, 200}, 0.75},
        {QSize(2, 2), 0, {0, 0, 0, 0}, 0.75},
        {std::nullopt, 100, {10, 10, 100, 100}, 0.75},
    };
    for (const Case &c : cases) {
        auto circle = ci::CIFilter::filterWithName(QStringLiteral("KLCircleMaskFilter"));
        auto rect = ci::CIFilter::filterWithName(QStringLiteral("KLRectangleMaskFilter"));
        ASSERT_TRUE(circle && rect);
        static_cast<GVImageFilter *>(circle.get())->applyDefaultsForOrviaCanvas(c.canvas);
        static_cast<GVImageFilter *>(rect.get())->applyDefaultsForOrviaCanvas(c.canvas);
        EXPECT_EQ(circle->doubleValue(QStringLiteral("inputRadius")), c.radius);
        EXPECT_EQ(rect->vectorValue(QStringLiteral("inputRectangle")).rectValue(), c.rect);
        // The canvas defaults lower alpha to 0.75 even when no canvas is given; a filter that
        // never got this call keeps 1, as checked below.
        EXPECT_EQ(circle->colorValue(QStringLiteral("inputColor")).alpha(), c.alpha);
    }
    auto circle = ci::CIFilter::filterWithName(QStringLiteral("KLCircleMaskFilter"));
    EXPECT_EQ(circle->vectorValue(ci::kCIInputCenterKey).pointValue(), QPointF(150, 150));
    EXPECT_EQ(circle->doubleValue(QStringLiteral("inputRadius")), 100);
    EXPECT_EQ(circle->colorValue(QStringLiteral("inputColor")).alpha(), 1);
    // Mask colour outside, clear inside; inverted the other way round.
    const auto out = circle->outputImage();
    EXPECT_TRUE(ci::CIRectIsInfinite(out->extent()));
    // (150, 150) is the centre, and (0, 0) is about 212 away from it, well past the radius of 100.
    EXPECT_EQ(renderPixel(out, 150, 150), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(renderPixel(out, 0, 0), (Pixel{0, 0, 0, 1}));
    circle->setValue(true, QStringLiteral("inputInvert"));
    EXPECT_EQ(renderPixel(circle->outputImage(), 150, 150), (Pixel{0, 0, 0, 1}));
    auto rect = ci::CIFilter::filterWithName(QStringLiteral("KLRectangleMaskFilter"));
    EXPECT_EQ(renderPixel(rect->outputImage(), 50, 50)[3], 0.0f);
    EXPECT_EQ(renderPixel(rect->outputImage(), 5, 50)[3], 1.0f);
}

TEST(StylizeFilters, CropToOriginalBounds) {
    GVOriginalBoundsCropFilter crop;
    {
        // Captures the log for this block only. No context is installed yet, so the crop has no
        // original bounds to use and hands the input back.
        LogCapture log;
        const auto image = solid(kMid, 4, 4);
        EXPECT_TRUE(applyTo(crop, image) == image);
        ASSERT_EQ(log.lines.size(), 2);
        EXPECT_EQ(log.lines[1],
                  QStringLiteral("GVCropFilter: missing currentZaredaInputImage, returning original image."));
    }
    FakeDrawingContext context(solid(kMid, 100, 100));
    const auto grown = solid(kMid, 140, 140)->imageByTranslating(-20, -20);
    EXPECT_EQ(applyTo(crop, grown)->extent(), QRectF(0, 0, 100, 100));
    const auto shrunk = solid(kMid, 50, 50)->imageByTranslating(10, 10);
    const auto out = applyTo(crop, shrunk);
    EXPECT_EQ(out->extent(), QRectF(0, 0, 100, 100));
    // The shrunk image covers 10 to 60, so (0, 0) lies outside it; the pixel must still be filled
    // and not transparent.
    EXPECT_EQ(renderPixel(out, 0, 0), kMid);
}

TEST(StylizeFilters, AlphaMultiply) {
    GVAlphaMultiplyFilter f;
    f.setDefaults();
    const Pixel half{0.2f, 0.1f, 0.3f, 0.5f};
    EXPECT_EQ(renderPixel(applyTo(f, solid(half))), half);
    EXPECT_EQ(renderPixel(applyTo(f, solid(half), {{QStringLiteral("inputMultiply"), 0.5}}))[3], 0.25f);
    // The multiplier is still 0.5 from the call above. With this switch off an opaque pixel passes
    // unchanged, while alpha 0.5 still becomes 0.5 * 0.5 = 0.25.
    f.setValue(false, QStringLiteral("inputTargetOpaqueColors"));
    EXPECT_EQ(renderPixel(applyTo(f, solid(kMid))), kMid);
    EXPECT_EQ(renderPixel(applyTo(f, solid(half)))[3], 0.25f);
}

TEST(StylizeFilters, RotateAroundAPoint) {
    GVAffineRotateFilter f;
    // A single marked pixel at (300, 200).
    const auto dot = solid({1, 1, 1, 1})->imageByTranslating(300, 200);
    const auto out =
        applyTo(f, dot,
                {{QStringLiteral("inputAngle"), 90.0},
                 {ci::kCIInputCenterKey, QVariant::fromValue(ci::CIVector::vectorWithX(200, 200))}});
    const QRectF e = out->extent();
    // The pixel's centre (300.5, 200.5) is (100.5, 0.5) from the pivot; a quarter turn
    // counterclockwise makes that (-0.5, 100.5), which lands at (199.5, 300.5).
    EXPECT_NEAR(e.center().x(), 199.5, 1e-6);
    EXPECT_NEAR(e.center().y(), 300.5, 1e-6);
    const auto picture = solid(kMid, 8, 8);
    const auto same =
        applyTo(f, picture,
                {{QStringLiteral("inputAngle"), 0.0},
                 {ci::kCIInputCenterKey, QVariant::fromValue(ci::CIVector::vectorWithX(3, 4))}});
    EXPECT_EQ(same->extent(), picture->extent());
    EXPECT_EQ(render(same, picture->extent()), render(picture, picture->extent()));
}

TEST(StylizeFilters, SpotlightUsesBlackWithoutDarknessAndTheInnerExtent) {
    GVRegisterFilters();
    GVSpotlightFilter f;
    f.setDefaults();
    EXPECT_EQ(f.doubleValue(QStringLiteral("inputBrightness")), 3);
    const auto image = solid({1, 1, 1, 1}, 10, 10);
    const auto out = applyTo(f, image, {{QStringLiteral("inputDarknessColor"), QVariant()}});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->extent(), image->extent());
    // The darkness colour is still unset, so a fully transparent input shows what the filter puts
    // in its place: opaque black.
    f.setValue(GVImageValue(solid({0, 0, 0, 0}, 10, 10)), ci::kCIInputImageKey);
    EXPECT_EQ(renderPixel(f.outputImage(), 1, 1), (Pixel{0, 0, 0, 1}));
}

TEST(StylizeFilters, HighlightOutsideSRGB) {
    GVHighlighPixelsOutsideSRGBRange f;
    const Pixel inRange{0.5f, 0.5f, 0.5f, 1}, outside{1.5f, 0.2f, 0.2f, 1};
    const auto image = floatImage(2, 1, {inRange, outside});
    const auto none = applyTo(f, image, {{QStringLiteral("inputOpacity"), 0.0}});
    EXPECT_EQ(render(none, QRectF(0, 0, 2, 1)), (std::vector<Pixel>{inRange, outside}));
    const auto full = applyTo(f, image, {{QStringLiteral("inputOpacity"), 1.0}});
    const auto px = render(full, QRectF(0, 0, 2, 1));
    EXPECT_EQ(px[0], (Pixel{0, 0, 0, 1}));
    EXPECT_NEAR(px[1][0], 1.5f, 1e-5);
}

TEST(StylizeFilters, ReblendReadsExactlyTheSnapshot) {
    GVRegisterFilters();
    FakeDrawingContext context;
    GVSnapshotFilter snapshot;
    const auto first = solid({0, 1, 0, 1}, 4, 4);
    EXPECT_TRUE(applyTo(snapshot, first) == first);
    EXPECT_TRUE(context.state.filterChainSnapshot == first);
    auto reblend = ci::CIFilter::filterWithName(QStringLiteral("GVReblendFilter"));
    reblend->setValue(GVImageValue(solid({1, 0, 0, 1}, 4, 4)), ci::kCIInputImageKey);
    reblend->setValue(1.0, QStringLiteral("inputOpacity"));
    // The snapshot is green and the reblend input red, so green here proves that the pixel came
    // from the stored snapshot at opacity 1.
    EXPECT_EQ(renderPixel(reblend->outputImage(), 1, 1), (Pixel{0, 1, 0, 1}));
}
