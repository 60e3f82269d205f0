/*
 * Checks the arithmetic that links a size, its unit, its resolution and its pixel dimensions,
 * without any window. A test creates a measurement, changes one property at a time and compares
 * the rest. The main rule under test is that a change of unit leaves the pixel dimensions alone,
 * while an edit of size or resolution moves either the pixels or the other quantity, depending on
 * resampling. Calls build on each other, so the order of changes within a test matters.
 */
#include "dialogs/GVMeasurementChange.h"

#include <gtest/gtest.h>

namespace {

// Starts from whole pixels, so the pixel dimensions are known exactly before any conversion. The
// resolution does not affect them until a physical unit is involved.
GVMeasurementChange pixels(double width, double height, double resolution = 72,
                           unsigned long resolutionTag = GVResolutionPerInch) {
    return GVMeasurementChange::measurementWithWidth(width, height, GVMeasurementPixels, resolution,
                                                     resolutionTag);
}

} // namespace

TEST(GVMeasurementChange, A3ThroughCentimetresComesBackExactly) {
    auto change = pixels(3508, 4961, 300);
    // 3508 / 300 × 2.54 is about 29.70 cm and 4961 gives about 42.00. Going back must yield 3508
    // exactly, so no rounded centimetre value may be used as the source.
    change.changeMeasurementTag(GVMeasurementCentimeters);
    EXPECT_NEAR(change.width(), 29.70, 0.01);
    EXPECT_NEAR(change.height(), 42.00, 0.01);
    change.changeMeasurementTag(GVMeasurementPixels);
    EXPECT_EQ(change.pixelDimensions(), (GVPixelDimensions{3508, 4961}));
    EXPECT_EQ(change.width(), 3508);

    change.changeResolutionTag(GVResolutionPerCentimeter);
    // The explicit 100 replaces whatever the tag change converted 300 to. The unit is pixels at
    // this moment, so the size holds still and the later centimetres are 3508 / 100 = 35.08.
    change.setResolution(100);
    change.changeMeasurementTag(GVMeasurementCentimeters);
    EXPECT_NEAR(change.width(), 35.08, 0.01);
    EXPECT_NEAR(change.height(), 49.61, 0.01);
}

TEST(GVMeasurementChange, ConversionTable) {
    // The width and height are given in unit, the expected pair in target. The pixels field serves
    // twice, before and after the conversion. A resolutionTag of 0 counts per inch and 1 per
    // centimetre.
    struct Case {
        double width, height;
        unsigned long unit;
        double resolution;
        unsigned long resolutionTag;
        unsigned long target;
        double expectedWidth, expectedHeight, tolerance;
        GVPixelDimensions pixels;
    };
    // Rows ending in pixels have a tolerance of 0, so rounding must be to the nearest pixel: 29.7
    // cm at 300 per inch is 3507.87 and becomes 3508. With tag 1, 8.5 inches at 100 is 8.5 × 2.54
    // × 100 = 2159.
    const Case cases[] = {
        {3508, 4961, GVMeasurementPixels, 300, 0, GVMeasurementInches, 11.693, 16.537, 0.001, {3508, 4961}},
        {3508, 4961, GVMeasurementPixels, 100, 1, GVMeasurementInches, 13.811, 19.531, 0.001, {3508, 4961}},
        {8.5, 11, GVMeasurementInches, 300, 0, GVMeasurementPixels, 2550, 3300, 0, {2550, 3300}},
        {8.5, 14, GVMeasurementInches, 100, 1, GVMeasurementPixels, 2159, 3556, 0, {2159, 3556}},
        {8.5, 11, GVMeasurementInches, 300, 0, GVMeasurementCentimeters, 21.59, 27.94, 0.01, {2550, 3300}},
        {8.5, 14, GVMeasurementInches, 100, 1, GVMeasurementCentimeters, 21.59, 35.56, 0.01, {2159, 3556}},
        {29.7, 42, GVMeasurementCentimeters, 300, 0, GVMeasurementPixels, 3508, 4961, 0, {3508, 4961}},
        {29.7, 42, GVMeasurementCentimeters, 100, 1, GVMeasurementPixels, 2970, 4200, 0, {2970, 4200}},
        {29.7,
         32,
         GVMeasurementCentimeters,
         300,
         0,
         GVMeasurementInches,
         11.693,
         12.598,
         0.001,
         {3508, 3780}},
        {23.7,
         12.4,
         GVMeasurementCentimeters,
         100,
         1,
         GVMeasurementInches,
         9.331,
         4.882,
         0.001,
         {2370, 1240}},
        {1440, 900, GVMeasurementPixels, 300, 0, GVMeasurementCentimeters, 12.19, 7.62, 0.01, {1440, 900}},
        {1400, 900, GVMeasurementPixels, 300, 0, GVMeasurementCentimeters, 11.85, 7.62, 0.01, {1400, 900}},
    };
    for (const Case &c : cases) {
        auto change = GVMeasurementChange::measurementWithWidth(c.width, c.height, c.unit, c.resolution,
                                                                c.resolutionTag);
        EXPECT_EQ(change.pixelDimensions(), c.pixels) << c.width << " x " << c.height;
        change.changeMeasurementTag(c.target);
        EXPECT_NEAR(change.width(), c.expectedWidth, c.tolerance)
            << c.width << " x " << c.height << " → " << c.target;
        EXPECT_NEAR(change.height(), c.expectedHeight, c.tolerance) << c.width << " x " << c.height;
        EXPECT_EQ(change.pixelDimensions(), c.pixels) << c.width << " x " << c.height << " → " << c.target;
    }
}

TEST(GVMeasurementChange, ResolutionWithoutResamplingKeepsThePixels) {
    auto change =
        GVMeasurementChange::measurementWithWidth(8.5, 14, GVMeasurementInches, 100, GVResolutionPerInch);
    // 8.5 × 14 inches at 100 are 850 × 1400 px. Holding those pixels at 200 per inch halves the
    // printed size to 4.25 × 7.
    change.changeResolution(200, false);
    EXPECT_NEAR(change.width(), 4.25, 1e-9);
    EXPECT_NEAR(change.height(), 7, 1e-9);
    EXPECT_EQ(change.resolution(), 200);
    // With resampling the size stays and the pixels follow.
    change.changeResolution(400, true);
    // The size now stays at 4.25 inches and the pixel width grows to 4.25 × 400 = 1700.
    EXPECT_NEAR(change.width(), 4.25, 1e-9);
    EXPECT_EQ(change.pixelDimensions().width, 1700u);
}

TEST(GVMeasurementChange, SidesAndProportions) {
    auto change = pixels(1400, 900);
    // Passing true makes the other side follow for this call: 1400 × 1200 / 900 = 1866.67, rounded
    // to 1867.
    change.changeHeight(1200, true);
    EXPECT_EQ(change.width(), 1867);

    auto locked = pixels(1400, 900);
    // Once the ratio is locked, the height calls scale the width even though they pass false. The
    // stop at 700 must not leave a rounding error behind: 1800 is twice 900, so the width is 2800.
    locked.changeKeepsOriginalAspectRatio(true);
    locked.changeHeight(700, false);
    locked.changeHeight(1800, false);
    EXPECT_EQ(locked.pixelDimensions().width, 2800u);

    auto percent = pixels(1400, 900);
    percent.changeMeasurementTag(GVMeasurementPercent);
    percent.changeKeepsOriginalAspectRatio(true);
    // Percent refers to the original size and not to the previous step. If it compounded, 2, 20
    // and 200 would give a tiny image; instead the last value alone counts and yields 2800 × 1800.
    for (double width : {2.0, 20.0, 200.0})
        percent.changeWidth(width, false);
    EXPECT_EQ(percent.width(), 200);
    EXPECT_EQ(percent.height(), 200);
    EXPECT_EQ(percent.pixelDimensions(), (GVPixelDimensions{2800, 1800}));
}

TEST(GVMeasurementChange, ResolutionFollowsTheWidthWithoutResampling) {
    auto change = pixels(1400, 900, 72);
    change.changeMeasurementTag(GVMeasurementCentimeters);
    change.changeShouldResample(false);
    // The 1400 px are fixed, so 120 cm, or 47.24 inches, leaves 1400 / 47.24 = 29.633 per inch.
    // The height follows from that resolution: 900 / 29.633 × 2.54 is about 77.142 cm.
    change.changeWidth(120, true);
    EXPECT_NEAR(change.resolution(), 29.633, 0.001);
    EXPECT_NEAR(change.height(), 77.142, 0.001);
    EXPECT_EQ(change.pixelDimensions(), (GVPixelDimensions{1400, 900}));

    auto inches = pixels(1000, 500, 72);
    inches.changeMeasurementTag(GVMeasurementInches);
    inches.changeShouldResample(false);
    inches.changeWidth(3, true);
    // 1000 / 3 is 333.33, yet the result in inches is the whole number 333. The same width entered
    // as 7.62 cm keeps its fraction, so the rounding depends on the unit in use.
    EXPECT_EQ(inches.resolution(), 333);
    inches.changeMeasurementTag(GVMeasurementCentimeters);
    inches.changeWidth(7.62, true);
    EXPECT_NEAR(inches.resolution(), 333.33, 0.01);
}

TEST(GVMeasurementChange, PixelCountsSurviveCentimetresForBothResolutionUnits) {
    for (unsigned long resolutionTag : {GVResolutionPerInch, GVResolutionPerCentimeter}) {
        // A single pixel at 300 per inch is about 0.0085 cm, so rounding to two decimals on the
        // way would lose or distort it. The value 118.11 is 300 per inch expressed per centimetre.
        for (std::uint64_t count : {1ull, 17ull, 999ull, 3508ull, 12345ull}) {
            auto change = pixels(double(count), double(count), resolutionTag ? 118.11 : 300, resolutionTag);
            change.changeMeasurementTag(GVMeasurementCentimeters);
            change.changeMeasurementTag(GVMeasurementPixels);
            EXPECT_EQ(change.pixelDimensions(), (GVPixelDimensions{count, count}))
                << count << " " << resolutionTag;
        }
    }
}

TEST(GVMeasurementChange, UnknownUnitsPassThrough) {
    auto change = pixels(100, 50);
    // An unknown tag is kept as given and the size is not converted, whereas a direct pixelToUnit
    // call reports the missing unit with -1. Callers of pixelToUnit have to tell that value from a
    // length.
    change.changeMeasurementTag(7);
    EXPECT_EQ(change.measurementTag(), 7u);
    EXPECT_EQ(change.width(), 100);
    EXPECT_EQ(change.pixelToUnit(10, true), -1);
}

TEST(GVMeasurementChange, SelfTestPassesAndDescriptionNamesTheUnit) {
    // The built-in check reports trouble by throwing, so returning normally is the whole result.
    EXPECT_NO_THROW(GVMeasurementChange::testUnitConversions());
    auto change = pixels(10, 20, 100, GVResolutionPerCentimeter);
    EXPECT_TRUE(change.description().contains("DPC 10 × 20"));
}
