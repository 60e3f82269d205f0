/*
 * Checks at which point filter names become known to ci::CIFilter: some after GVRegisterFilters,
 * one when its class is first constructed, and the experimental ones when GVRegisterFilterClasses
 * runs with a user default set. The registry is shared, so the checks for absent names have to
 * come before the steps that add them. A second test checks the one-bit option of the grayscale
 * filter.
 */
#include "FilterTestSupport.h"
#include "filters/GVFilterFrame.h"
#include "filters/GVFilterRegistry.h"
#include "filters/GVGrayscaleFilter.h"
#include "filters/GVZaredaUIDebugFilter.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>

namespace {
// Searches the list of names and makes no filter; making one would disturb the check, since
// construction can itself register a name, as GVZaredaUIDebugFilter shows.
bool registered(const QString &name) {
    return ci::CIFilter::filterNamesInCategory({}).contains(name);
}
} // namespace

TEST(EffectRegistration, LaunchSetExperimentalFirstUseAndNever) {
    GVRegisterFilters();
    for (const char *name : {"GVPerlinNoise",
                             "GVRandomNoise",
                             "GVGaussianBlurClampFilter",
                             "GVRadialGradientBlur",
                             "GVLinearGradientBlur",
                             "GVTiltShiftFilter",
                             "GVPortraitBlurFilter",
                             "GVBlurBackgroundFilter",
                             "GVTransparentomaticFilter",
                             "GVSimpleFilmGrainFilter",
                             "GVHighPassFilter",
                             "GVClampFilter",
                             "GVOriginalBoundsCropFilter",
                             "GVAlphaMultiplyFilter",
                             "GVGlowhooFilter",
                             "GVSnapshotFilter",
                             "GVAffineRotateFilter",
                             "GVSpotlightFilter",
                             "KLCircleMaskFilter",
                             "KLRectangleMaskFilter",
                             "GVDitherFilter",
                             "GVOneBitFilter"})
        EXPECT_TRUE(registered(QLatin1String(name))) << name;
    const QStringList experimental{QStringLiteral("GVMaskPixelsOutsideSRGBRange"),
                                   QStringLiteral("GVHighlighPixelsOutsideSRGBRange"),
                                   QStringLiteral("GVCubicBezierFilter"), QStringLiteral("GVHazeRemover"),
                                   QStringLiteral("GVWWDCHazeRemover")};
    for (const QString &name : experimental)
        EXPECT_FALSE(registered(name)) << name.toStdString();
    for (const char *name : {"GVBurnFilter", "GVDodgeFilter", "GVRedEyeFilter", "GVZaredaUIDebugFilter"})
        EXPECT_FALSE(registered(QLatin1String(name))) << name;

    // Constructing the object is the step under test: the name was absent just above and is
    // present right after, with no other call in between.
    GVZaredaUIDebugFilter debug;
    EXPECT_TRUE(registered(QStringLiteral("GVZaredaUIDebugFilter")));

    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showExperimentalFilters"));
    GVRegisterFilterClasses();
    // Removed before the expectations so that the setting does not leak into later tests; it only
    // has to hold while GVRegisterFilterClasses runs.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("showExperimentalFilters"));
    for (const QString &name : experimental)
        EXPECT_TRUE(registered(name)) << name.toStdString();
}

TEST(EffectRegistration, GrayscaleOneBitOptionGivesBlackAndWhite) {
    GVRegisterFilters();
    GVGrayscaleFilter grey;
    grey.setDefaults();
    grey.setValue(GVImageValue(filtertest::solid({0.7f, 0.7f, 0.7f, 1})), ci::kCIInputImageKey);
    grey.setValue(true, QStringLiteral("inputOneBit"));
    // Grey 0.7 lies on the white side of the one-bit cut, so each colour channel becomes exactly 1
    // and alpha stays 1.
    EXPECT_EQ(filtertest::renderPixel(grey.outputImage()), (filtertest::Pixel{1, 1, 1, 1}));
}
