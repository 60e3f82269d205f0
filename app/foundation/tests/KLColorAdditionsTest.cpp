// Colour text, picker names, matching and assigning, filter colours and pixel packings.
#include "foundation/KLColorAdditions.h"

#include "foundation/KLColorArchive.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A failed ASSERT leaves only this helper and the calling test goes on, so the text in what is
// needed to tell which case failed. The counts are compared before the loop because it indexes
// components by the expected size. Alpha is the last component.
void expectComponents(const cg::Color &c, std::vector<double> expected, const QString &what,
                      double tolerance = 1e-6) {
    ASSERT_TRUE(c.isValid()) << what.toStdString();
    ASSERT_EQ(c.numberOfComponents(), expected.size()) << what.toStdString();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(c.components()[i], expected[i], tolerance) << what.toStdString() << " component " << i;
}

bool sameSpace(const cg::Color &c, const cg::ColorSpaceRef &space) {
    return cg::ColorSpace::equal(c.colorSpace(), space);
}

} // namespace

TEST(KLColorAdditions, HexReaders) {
    struct Case {
        const char *text;
        int reader; // 0 colorWithHex, 1 klColorWithHex, 2 webColor
        bool valid;
        std::vector<double> components;
    };
    // Each byte is divided by 255, so 0xab, which is 171, becomes about 0.671.
    const double ab = 0xab / 255.0, cd = 0xcd / 255.0, ef = 0xef / 255.0;
    // The readers differ in the lengths they accept: reader 0 takes six digits, reader 1 takes
    // three, six, seven or eight, and reader 2 takes three or six. A short form doubles each
    // digit, so "abc" reads as aabbcc. Only reader 1 yields an alpha from the text: 80 is 128, or
    // 128 / 255.
    const Case cases[] = {
        {"#abcdef", 0, true, {ab, cd, ef, 1}},
        {"ABCDEF", 0, true, {ab, cd, ef, 1}},
        {"abc", 0, false, {}}, // three digits are refused here
        {"#abcdef12", 0, false, {}},
        {"#abc", 1, true, {0xaa / 255.0, 0xbb / 255.0, 0xcc / 255.0, 1}},
        {"abcdef9", 1, true, {ab, cd, ef, 1}}, // the seventh digit is ignored
        {"abcdef80", 1, true, {ab, cd, ef, 128 / 255.0}},
        {"abcd", 1, false, {}},
        {"#abcdef123", 1, false, {}},
        {"#ABC", 2, true, {0xaa / 255.0, 0xbb / 255.0, 0xcc / 255.0, 1}},
        {"abcdef", 2, true, {ab, cd, ef, 1}},
        {"abcdef80", 2, false, {}},
        {"zz00ff", 0, true, {0, 0, 1, 1}}, // a pair without digits reads 0
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const cg::Color color = c.reader == 0   ? colorWithHex(text)
                                : c.reader == 1 ? klColorWithHex(text, nullptr)
                                                : webColor(text);
        const QString what = text + QStringLiteral(" reader ") + QString::number(c.reader);
        EXPECT_EQ(color.isValid(), c.valid) << what.toStdString();
        if (c.valid) expectComponents(color, c.components, what);
    }
    // The default spaces differ between the readers, so the same text can give colours that look
    // different.
    EXPECT_TRUE(sameSpace(colorWithHex("ff0000"), cg::ColorSpace::deviceRGB()));
    EXPECT_TRUE(sameSpace(webColor("ff0000"), cg::ColorSpace::genericRGB()));
    EXPECT_TRUE(
        sameSpace(klColorWithHex("ff0000", cg::ColorSpace::displayP3()), cg::ColorSpace::displayP3()));
    expectComponents(automatorLightBlueColor(), {0x38 / 255.0, 0x75 / 255.0, 0xd7 / 255.0, 1}, "light blue");
}

TEST(KLColorAdditions, HexWritersTruncateOrRound) {
    // 0.999 times 255 is 254.745: hexValue cuts it to 254, fe, while hexValueUsingProfile rounds
    // it to 255, ff.
    const cg::Color nearlyRed = cg::Color::rgb(0.999, 0, 0, 1, cg::ColorSpace::sRGB());
    EXPECT_EQ(hexValue(nearlyRed), "fe0000");
    EXPECT_EQ(hexValueUsingProfile(nearlyRed, nullptr), "ff0000");
    const cg::Color half = cg::Color::rgb(0.5, 0.5, 0.5, 0.5, cg::ColorSpace::sRGB());
    EXPECT_EQ(hexValueUsingProfile(half, nullptr, true), "80808080"); // 127.5 rounds to the even 128
    EXPECT_EQ(hexValue(half), "7f7f7f");
    // 0.05 times 255 is 12.75, cut to 12. It is written as 0c, since a missing leading zero would
    // shift the digits after it.
    EXPECT_EQ(hexValue(cg::Color::rgb(0.05, 0, 1)), "0c00ff");
    // Another space: the colour is converted before it is written.
    const cg::Color p3Red = cg::Color::rgb(1, 0, 0, 1, cg::ColorSpace::displayP3());
    // Source and target are the same space, so the numbers pass through; the sRGB red on the next
    // line is converted and changes.
    EXPECT_EQ(hexValueUsingProfile(p3Red, cg::ColorSpace::displayP3()), "ff0000");
    EXPECT_NE(hexValueUsingProfile(cg::Color::rgb(1, 0, 0), cg::ColorSpace::displayP3()), "ff0000");
    // Components beyond 0…1 (extended range, or huge and not-a-number values from a damaged file) give
    // the nearest byte, two digits each.
    const cg::Color wild = cg::Color::rgb(4.25e28, -3, std::nan(""), 1e300, cg::ColorSpace::sRGB());
    EXPECT_EQ(hexValueUsingProfile(wild, nullptr, true), "ff0000ff");
    // 0.25 times 255 is 63.75, cut to 63, which is 3f.
    EXPECT_EQ(hexValue(cg::Color::rgb(1.5, -0.5, 0.25, 1, cg::ColorSpace::sRGB())), "ff003f");
}

TEST(KLColorAdditions, PickerNames) {
    struct Case {
        const char *name;
        const char *hex; // nullptr: none
    };
    // Case is ignored but the space is part of the name: "Dark Blue" is found and "darkblue" is
    // not. An unknown name gives a null string, which the loop tells apart from an empty one.
    const Case cases[] = {
        {"Dark Blue", "00008b"},    {"darkblue", nullptr},      {"orvia", "425368"},
        {"ORVIA", "425368"},        {"green yellow", "adff2f"}, {"orange red", "ff4500"},
        {"yellow green", "9acd32"}, {"cyan", nullptr},          {"grey", nullptr},
        {"gray", "808080"},         {"Red", "ff0000"},          {"no such colour", nullptr},
    };
    for (const Case &c : cases) {
        const QString hex = hexColorForCSSName(QString::fromLatin1(c.name));
        if (c.hex)
            EXPECT_EQ(hex, QString::fromLatin1(c.hex)) << c.name;
        else
            EXPECT_TRUE(hex.isNull()) << c.name;
    }
    // The result for these names cannot be predicted, so only its form is checked: exactly six
    // lower-case hex digits.
    const QRegularExpression sixDigits(QStringLiteral("^[0-9a-f]{6}$"));
    for (const char *random : {"rand", "random", "Random"})
        EXPECT_TRUE(sixDigits.match(hexColorForCSSName(random)).hasMatch()) << random;
    const QStringList sandwich = {"e4002b", "ff6900", "f6be00", "97d700",
                                  "00ab84", "00a3e0", "5461c8", "c724b1"};
    const QStringList apple = {"5ebd3e", "ffb900", "f78200", "e23838", "973999", "009cdf"};
    // A call may return any member of its list, so one call would prove little; twenty rounds make
    // a stray value more likely to show.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(sandwich.contains(hexColorForCSSName("sandwich")));
        EXPECT_TRUE(apple.contains(hexColorForCSSName("apple")));
    }
}

TEST(KLColorAdditions, CSSWriterAndOlderReader) {
    EXPECT_EQ(CSSRGBAString(cg::Color::rgb(1, 0, 0, 0.5, cg::ColorSpace::sRGB())),
              "rgba(255, 0, 0, 0.500000)");
    // 0.5 gives 127.5 and is written as 128; 0.002 gives 0.51 and is written as 1. Alpha is not
    // scaled to a byte but printed with six decimals.
    EXPECT_EQ(CSSRGBAString(cg::Color::rgb(0.5, 0.002, 1, 1)),
              "rgba(128, 1, 255, 1.000000)"); // half away from 0
    // 51 / 255 is 0.2, while alpha is taken as it stands.
    expectComponents(colorWithCSSString("rgba(255, 0, 51, 0.5)"), {1, 0, 0.2, 0.5}, "rgba", 1e-6);
    // Unusable text still gives a valid colour from this reader: opaque black for too few parts,
    // blue for text of another form. Callers can't detect bad input through isValid().
    expectComponents(colorWithCSSString("rgb(255, 0)"), {0, 0, 0, 1}, "two parts");
    expectComponents(colorWithCSSString("#ff0000"), {0, 0, 1, 1}, "not rgb: blue");
    EXPECT_TRUE(sameSpace(colorWithCSSString("rgb(1,2,3)"), cg::ColorSpace::genericRGB()));
}

TEST(KLColorAdditions, MatchingAndAssigning) {
    const cg::ColorSpaceRef p3 = cg::ColorSpace::displayP3();
    // Assigning keeps the numbers and changes only the space: the single grey value 0.3 is
    // repeated for red, green and blue, and alpha stays 0.7.
    const cg::Color grey = cg::Color::gray(0.3, 0.7, cg::ColorSpace::genericGrayGamma22());
    const cg::Color assigned = gvColorByAssigningToColorSpace(grey, p3);
    expectComponents(assigned, {0.3, 0.3, 0.3, 0.7}, "grey assigned");
    EXPECT_TRUE(sameSpace(assigned, p3));
    const cg::Color red = cg::Color::rgb(1, 0, 0, 1, cg::ColorSpace::sRGB());
    expectComponents(gvColorByAssigningToColorSpace(red, p3), {1, 0, 0, 1}, "rgb assigned");
    // A CMYK colour has five components: it is matched instead.
    const cg::Color cmyk = cg::Color::cmyk(0, 1, 1, 0, 1, cg::ColorSpace::genericCMYK());
    const cg::Color fromCmyk = gvColorByAssigningToColorSpace(cmyk, p3);
    const cg::Color matchedCmyk = gvColorByMatchingToColorSpace(cmyk, p3);
    ASSERT_EQ(fromCmyk.numberOfComponents(), 4u);
    EXPECT_TRUE(fromCmyk == matchedCmyk);
    // Matching keeps the appearance: sRGB red is less than full red in Display P3.
    const cg::Color matched = gvColorByMatchingToColorSpace(red, p3);
    EXPECT_TRUE(sameSpace(matched, p3));
    // sRGB red has a red component of about 0.92 in Display P3, so 0.95 separates a real
    // conversion from a mere change of tag.
    EXPECT_LT(matched.components()[0], 0.95);
    // The looser tolerance allows for the error of converting there and back.
    expectComponents(matched.convertedTo(cg::ColorSpace::sRGB()), {1, 0, 0, 1}, "round trip", 2e-3);
    // Hue, saturation and brightness.
    expectComponents(klColorWithColorSpaceHueSaturationBrightnessAlpha(p3, 2.0 / 3, 1, 1, 0.5),
                     {0, 0, 1, 0.5}, "hsb blue");
    expectComponents(klColorWithColorSpaceHueSaturationBrightnessAlpha(p3, 0, 0, 0.4, 1), {0.4, 0.4, 0.4, 1},
                     "hsb grey");
    expectComponents(klFlattendColor(red), {1, 0, 0, 1}, "flattened");
}

TEST(KLColorAdditions, FilterColoursAndPixels) {
    const cg::Color p3 = cg::Color::rgb(0.2, 0.4, 0.6, 0.8, cg::ColorSpace::displayP3());
    // The colour's own space is kept, so 0.2 must survive exactly; klCIColorWithColorSpace below
    // converts and so changes the numbers.
    const ci::CIColor own = CIColor(p3);
    EXPECT_DOUBLE_EQ(own.red(), 0.2);
    EXPECT_TRUE(cg::ColorSpace::equal(own.colorSpace(), cg::ColorSpace::displayP3()));
    // One grey value has to fill the colour channels, so red and blue are both near 1. The
    // tolerance leaves room for the conversion from grey.
    const ci::CIColor fromGrey = CIColorIsForUI(cg::Color::gray(1, 1), true);
    EXPECT_NEAR(fromGrey.red(), 1, 1e-3);
    EXPECT_NEAR(fromGrey.blue(), 1, 1e-3);
    const ci::CIColor matched = klCIColorWithColorSpace(cg::Color::rgb(1, 0, 0), cg::ColorSpace::displayP3());
    EXPECT_LT(matched.red(), 0.95);
    EXPECT_TRUE(cg::ColorSpace::equal(matched.colorSpace(), cg::ColorSpace::displayP3()));
    const cg::Color back = NSColor(ci::CIColor(0.1, 0.2, 0.3, 0.4));
    expectComponents(back, {0.1, 0.2, 0.3, 0.4}, "NSColor");
    EXPECT_TRUE(sameSpace(back, cg::ColorSpace::genericRGB()));
    // Red sits in the lowest byte and 0.5 times 255 is cut to 127, 7f. intValue, checked at the
    // end of this test, also has alpha on top but places red next to it and blue lowest.
    EXPECT_EQ(gvPixel(ci::CIColor(1, 0.5, 0, 0.5)), 0x7f007fffu); // alpha blue green red, truncated

    // Bytes (64, 32, 0, 128) in memory order, premultiplied.
    const cg::Color pixel = colorWithPremultipliedPixel(0x80002040u, cg::ColorSpace::sRGB());
    expectComponents(pixel, {128 / 255.0, 64 / 255.0, 0, 128 / 255.0}, "8-bit pixel");
    // With alpha 0 there is nothing to divide by, so the lowest byte 0x30 is simply red.
    expectComponents(colorWithPremultipliedPixel(0x00102030u, cg::ColorSpace::sRGB()),
                     {0x30 / 255.0, 0x20 / 255.0, 0x10 / 255.0, 0}, "alpha 0 keeps the bytes");
    // Red is the lowest 16 bits and alpha the highest. The casts must come before the shifts,
    // since shifting a 32-bit int by 48 is undefined. Red works out as 16384 * 65535 / 32768, or
    // 32767.5.
    const uint64_t wide = uint64_t(32768) << 48 | uint64_t(0) << 32 | uint64_t(8192) << 16 | 16384;
    expectComponents(colorWithPremultipliedPixel16(wide, cg::ColorSpace::sRGB()),
                     {32767.5 / 65535, 16384 / 65535.0, 0, 32768 / 65535.0}, "16-bit pixel", 1e-4);
    // The floats come back as given: they are not divided by the alpha of 0.5, and 2.0 is not
    // limited to 1.
    const float floats[4] = {0.25f, 0.5f, 2.0f, 0.5f};
    expectComponents(colorWithPremultipliedPixelF(floats, cg::ColorSpace::sRGB()), {0.25, 0.5, 2, 0.5},
                     "float");
    EXPECT_EQ(intValue(cg::Color::rgb(1, 0.5, 0, 0.5, cg::ColorSpace::sRGB())), 0x7fff7f00u);
}

TEST(KLColorAdditions, OtherColours) {
    // Each channel becomes 1 minus itself, so 0.25 gives 0.75. The alpha comes from the argument
    // and replaces the colour's own 1.
    expectComponents(invertedColorWithAlpha(cg::Color::rgb(1, 0.25, 0, 1, cg::ColorSpace::genericRGB()), 0.5),
                     {0, 0.75, 1, 0.5}, "inverted");
    // The hue turns by half a circle, from red at 0 to cyan at 180 degrees, and alpha is kept. A
    // grey has no hue to turn and stays as it is.
    expectComponents(colorWithInvertedHue(cg::Color::rgb(1, 0, 0, 0.5)), {0, 1, 1, 0.5}, "red to cyan");
    expectComponents(colorWithInvertedHue(cg::Color::rgb(0.5, 0.5, 0.5)), {0.5, 0.5, 0.5, 1}, "grey stays");
    const ci::CIColor cyan = colorWithInvertedHue(ci::CIColor(1, 0, 0, 1));
    EXPECT_NEAR(cyan.green(), 1, 1e-9);
    EXPECT_NEAR(cyan.red(), 0, 1e-9);
    // Repeated draws give the range check some weight: each channel must be at least 0 and
    // strictly below 1, and alpha exactly 1.
    for (int i = 0; i < 50; ++i) {
        const cg::Color r = randomColor();
        ASSERT_EQ(r.numberOfComponents(), 4u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(r.components()[k], 0);
            EXPECT_LT(r.components()[k], 1);
        }
        EXPECT_EQ(r.alpha(), 1);
    }
    // Passing rests on two successive draws differing in at least one channel.
    EXPECT_FALSE(randomColor() == randomColor());
    // In the dark appearance white becomes 1 minus itself, 0.2 to 0.8, and alpha is untouched.
    expectComponents(dankColorWithWhite(0.2, 0.5, QStringLiteral("darkAqua")), {0.8, 0.5}, "dark");
    expectComponents(dankColorWithWhite(0.2, 0.5, QStringLiteral("aqua")), {0.2, 0.5}, "light");
    expectComponents(dankColorWithWhite(0.2, 0.5, QStringLiteral("accessibilityHighContrastDarkAqua")),
                     {0.2, 0.5}, "high contrast dark counts as light");
    expectComponents(sourceListColor(), {0.8196078431372549, 0.8431372549019608, 0.8862745098039215, 1},
                     "source");
    const cg::Color a = cg::Color::rgb(0.1, 0.2, 0.3);
    EXPECT_TRUE(gvIsEqualToColor(a, a));
    // Equality goes by value, so two separately built colours match, while a difference of 0.01 in
    // one channel is enough to tell them apart.
    EXPECT_TRUE(gvIsEqualToColor(a, cg::Color::rgb(0.1, 0.2, 0.3)));
    EXPECT_FALSE(gvIsEqualToColor(a, cg::Color::rgb(0.1, 0.2, 0.31)));
}

TEST(KLColorAdditions, ArchiveRoundTripsOfTextColours) {
    // A colour typed as hex in a document's space comes back with the same numbers in that space.
    const cg::ColorSpaceRef p3 = cg::ColorSpace::displayP3();
    const cg::Color typed = klColorWithHex("#336699", p3);
    const cg::Color withSpace =
        gvColorFromArchivedData(gvArchiveDataShouldIncludeColorSpace(typed, true), nullptr);
    EXPECT_TRUE(sameSpace(withSpace, p3));
    EXPECT_TRUE(withSpace == typed);
    // Without a stored space the numbers survive but are read as sRGB. The hex text is therefore
    // still 336699, although the colour it stands for is no longer the Display P3 one.
    const cg::Color plain =
        gvColorFromArchivedData(gvArchiveDataShouldIncludeColorSpace(typed, false), nullptr);
    EXPECT_TRUE(sameSpace(plain, cg::ColorSpace::sRGB()));
    EXPECT_EQ(hexValueUsingProfile(plain, nullptr), "336699");
}
