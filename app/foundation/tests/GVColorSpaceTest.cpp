/*
 * Checks the choice of the default RGB space, the comparison of spaces, and the validity and name
 * lookups. The default comes from a provider held for the whole process, so the first test has to
 * put it back before it ends. Null arguments are legal throughout these comparisons, but they are
 * logged and never count as equal.
 */
#include "foundation/GVColorSpace.h"
#include "foundation/KLBitmapContext.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace cg;

TEST(GVColorSpace, DefaultIsSRGBAndLogsOnce) {
    LogCapture log;
    const ColorSpaceRef first = GVCreateDefaultColorSpace();
    // May be 0 or 1: an earlier test in the same process can already have used up the one message.
    // The second call must therefore leave the count as it was, whatever it was.
    const qsizetype afterFirst = log.lines.count("Could not load default profile");
    const ColorSpaceRef second = GVCreateDefaultColorSpace();
    ASSERT_TRUE(first);
    EXPECT_TRUE(GVColorSpaceEqualsColorSpace(first, KLSharedSRGBColorSpace()));
    EXPECT_LE(afterFirst, 1);
    EXPECT_EQ(log.lines.count("Could not load default profile"), afterFirst)
        << "logged at most once per process";
    EXPECT_TRUE(GVDefaultNSColorSpace().isValid());

    // A provider's space wins.
    GVSetDefaultRGBProfileProvider([] { return ColorSpace::displayP3(); });
    EXPECT_TRUE(GVColorSpaceEqualsColorSpace(GVCreateDefaultColorSpace(), ColorSpace::displayP3()));
    // A provider that answers null is passed over and sRGB is used.
    GVSetDefaultRGBProfileProvider([] { return ColorSpaceRef(); });
    EXPECT_TRUE(GVColorSpaceEqualsColorSpace(GVCreateDefaultColorSpace(), ColorSpace::sRGB()));
    // Clears the provider for the tests that follow. The only fatal check stands before the first
    // provider is set, so it cannot leave one behind.
    GVSetDefaultRGBProfileProvider({});
}

TEST(GVColorSpace, Equality) {
    const ColorSpaceRef a = ColorSpace::createWithName(ColorSpaceName::SRGB);
    const ColorSpaceRef b = ColorSpace::createWithName(ColorSpaceName::SRGB);
    EXPECT_TRUE(GVColorSpaceEqualsColorSpace(a, b));
    EXPECT_FALSE(GVColorSpaceEqualsColorSpace(a, ColorSpace::displayP3()));
    EXPECT_TRUE(GVColorSpaceEqualsColorSpace(ColorSpace::genericRGB(), ColorSpace::genericRGBLinear()))
        << "generic RGB variants count as one";
    LogCapture log;
    EXPECT_FALSE(GVColorSpaceEqualsColorSpace(nullptr, a));
    EXPECT_FALSE(GVColorSpaceEqualsColorSpace(a, nullptr));
    EXPECT_FALSE(GVColorSpaceEqualsColorSpace(nullptr, nullptr));
    // Three calls with two lines each, the message being the second of each pair. Two null
    // arguments thus produce one message, not two.
    ASSERT_EQ(log.lines.size(), 6);
    EXPECT_EQ(log.lines[1], "nil colorspace for first argument");
    EXPECT_EQ(log.lines[3], "nil colorspace for second argument");
}

TEST(GVColorSpace, ValidityAndNames) {
    EXPECT_TRUE(GVIsValidColorSpace(ColorSpace::sRGB()));
    EXPECT_TRUE(GVIsValidColorSpace(ColorSpace::displayP3()));
    EXPECT_FALSE(GVIsValidColorSpace(ColorSpace::deviceGray()));
    EXPECT_FALSE(GVIsValidColorSpace(ColorSpace::genericCMYK()));
    // An RGB space is not enough to be valid: this one is refused although it is neither grey nor
    // CMYK.
    EXPECT_FALSE(GVIsValidColorSpace(ColorSpace::createWithName(ColorSpaceName::ITUR_2100_PQ)));
    EXPECT_FALSE(GVIsValidColorSpace(nullptr));
    EXPECT_EQ(GVNameForColorSpace(ColorSpace::sRGB()), ColorSpaceName::SRGB);
    // Built from profile bytes, this space was not created by name, so the name has to come from
    // the profile itself.
    const ColorSpaceRef unnamed = ColorSpace::createWithICCData(ColorSpace::displayP3()->iccData());
    EXPECT_EQ(GVNameForColorSpace(unnamed), "Display P3");
    EXPECT_TRUE(
        GVColorSpaceEqualsColorSpace(GVSharedLinearRGBColorSpace(), KLSharedGenericLinearRGBColorSpace()));
    // Compares pointers: both calls must hand out the same shared object.
    EXPECT_EQ(GVSharedSRGBColorSpace(), GVSharedSRGBColorSpace());
}
