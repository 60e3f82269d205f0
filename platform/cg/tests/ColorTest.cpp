/*
 * Checks that a Color keeps its components fitted to its colour space, with alpha last, and that
 * conversion changes the colour values but carries alpha over. Conversions are compared with
 * bounds or tolerances, while padding, copying and the QColor round trip are compared directly.
 */
#include "cg/Color.h"

#include <gtest/gtest.h>

using namespace cg;

TEST(Color, ComponentsAndConversion) {
    const Color red = Color::rgb(1, 0, 0);
    EXPECT_EQ(red.numberOfComponents(), 4u);
    EXPECT_EQ(red.alpha(), 1.0);
    EXPECT_EQ(Color(ColorSpace::sRGB(), {0.5, 0.5, 0.5}).alpha(), 1.0) << "a missing alpha is 1";
    const Color grey = red.convertedTo(ColorSpace::deviceGray());
    // One grey value and alpha; the check is fatal because the next lines index the components.
    ASSERT_EQ(grey.numberOfComponents(), 2u);
    EXPECT_GT(grey.components()[0], 0.1);
    EXPECT_LT(grey.components()[0], 0.9);
    const Color p3 = red.withAlpha(0.25).convertedTo(ColorSpace::displayP3());
    EXPECT_DOUBLE_EQ(p3.alpha(), 0.25);
    // Display P3 has a wider gamut, so sRGB's full red needs less than full red there, about 0.92.
    EXPECT_LT(p3.components()[0], 0.95);
    const Color back = p3.convertedTo(ColorSpace::sRGB());
    EXPECT_NEAR(back.components()[0], 1.0, 1e-4);
    EXPECT_NEAR(back.components()[1], 0.0, 1e-4);
    EXPECT_EQ(Color::fromQColor(QColor(255, 0, 0)), red);
    EXPECT_EQ(red.toQColor(), QColor::fromRgbF(1, 0, 0, 1));
    EXPECT_FALSE(Color().isValid());
    EXPECT_EQ(Color::clear().alpha(), 0.0);
    const Color ink = Color::cmyk(0, 0, 0, 1);
    EXPECT_LT(ink.convertedTo(ColorSpace::sRGB()).components()[0], 0.2);
}

TEST(Color, ComponentsArePaddedOrCutToTheSpaceAndEachCopyKeepsItsOwn) {
    struct Case {
        const char *name;
        Color color;
        std::vector<double> expected;
    };
    // Values are taken in order and the one after the last channel is alpha. Grey has one channel,
    // so of 0.2, 0.4 and 0.6 the second becomes alpha and the third is dropped.
    const Case cases[] = {
        {"missing components are 0, a missing alpha 1", Color(ColorSpace::sRGB(), {0.5}), {0.5, 0, 0, 1}},
        {"extra values are dropped", Color(ColorSpace::deviceGray(), {0.2, 0.4, 0.6}), {0.2, 0.4}},
        {"CMYK with alpha", Color::cmyk(0.1, 0.2, 0.3, 0.4, 0.5), {0.1, 0.2, 0.3, 0.4, 0.5}},
        {"from a vector",
         Color(ColorSpace::sRGB(), std::vector<double>{0.1, 0.2, 0.3, 0.4}),
         {0.1, 0.2, 0.3, 0.4}},
        {"no space, no components", Color(nullptr, {1, 2, 3}), {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.color.components(), c.expected) << c.name;
        EXPECT_EQ(c.color.numberOfComponents(), c.expected.size()) << c.name;
        const std::vector<double> asVector = c.color.components();
        EXPECT_EQ(asVector, c.expected) << c.name;
    }
    const Color ink = Color::cmyk(0.1, 0.2, 0.3, 0.4, 0.5);
    Color copy = ink;
    EXPECT_EQ(copy, ink);
    // withAlpha() returns a new colour and leaves its receiver alone, so the result has to be
    // assigned.
    copy = copy.withAlpha(0.75);
    EXPECT_EQ(copy.components(), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.75}));
    EXPECT_DOUBLE_EQ(ink.alpha(), 0.5) << "the original keeps its alpha";
    EXPECT_FALSE(copy == ink);
    EXPECT_EQ(Color(ink.colorSpace(), ink.components()), ink) << "made again from its own components";
    // CMYK with alpha has indices 0 to 4, so 5 is the first one out of range.
    EXPECT_THROW((void)ink.components().at(5), std::out_of_range);
}
