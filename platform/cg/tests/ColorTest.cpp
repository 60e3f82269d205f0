#include "cg/Color.h"

#include <gtest/gtest.h>

using namespace cg;

TEST(Color, ComponentsAndConversion) {
    const Color red = Color::rgb(1, 0, 0);
    EXPECT_EQ(red.numberOfComponents(), 4u);
    EXPECT_EQ(red.alpha(), 1.0);
    EXPECT_EQ(Color(ColorSpace::sRGB(), {0.5, 0.5, 0.5}).alpha(), 1.0) << "a missing alpha is 1";
    const Color grey = red.convertedTo(ColorSpace::deviceGray());
    ASSERT_EQ(grey.numberOfComponents(), 2u);
    EXPECT_GT(grey.components()[0], 0.1);
    EXPECT_LT(grey.components()[0], 0.9);
    const Color p3 = red.withAlpha(0.25).convertedTo(ColorSpace::displayP3());
    EXPECT_DOUBLE_EQ(p3.alpha(), 0.25);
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
