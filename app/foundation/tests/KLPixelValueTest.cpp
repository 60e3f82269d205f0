/*
 * Checks a pixel value that can hold the same colour in several forms at once: 8-bit, 16-bit
 * integer, half float and float. A flag tells which forms are present, and comparison, conversion
 * and description choose among those. The tests build values with one form or several to show
 * which form wins and what happens when none fits.
 */
#include "foundation/KLPixelValue.h"

#include <gtest/gtest.h>

TEST(KLPixelValue, FormsAndFlags) {
    const KLPixelValue v8 = KLPixelValue::pixelValueWith8({51, 102, 153, 255});
    EXPECT_TRUE(v8.is8Bit());
    EXPECT_FALSE(v8.is16UBit());
    // A form that was not set reads as 0, so the flag has to be asked first to tell it from a real
    // 0.
    EXPECT_EQ(v8.pixel16UR(), 0);
    EXPECT_EQ(v8.pixel8G(), 102);
    const KLPixel32 f = v8.asPixel32F();
    // Conversion divides by 255: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(f.r, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 1.0f);
    EXPECT_EQ(KLPixelValue().asPixel32F(), KLPixel32{});

    const KLPixelValue fromColor = KLPixelValue::pixelValueWithNSColor(cg::Color::rgb(1.0, 0.5, 0.0, 1.0));
    // The integer forms are truncated, not rounded: 0.5 × 255 = 127.5 gives 127, and 0.5 × 65535 =
    // 32767.5 gives 32767.
    EXPECT_EQ(fromColor.pixel8(), (KLPixel888A{255, 127, 0, 255}));
    EXPECT_EQ(fromColor.pixel16U(), (KLPixel16{65535, 32767, 0, 65535}));
    EXPECT_EQ(fromColor.pixel32F(), (KLPixel32{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_FALSE(fromColor.is16FBit());
    // The float form decides the colour of a value made from a colour.
    const cg::Color back = fromColor.colorWithCGColorSpace(cg::ColorSpace::sRGB());
    // The 8-bit form would give 127 / 255, about 0.498, so an exact 0.5 shows that the float was
    // used.
    EXPECT_DOUBLE_EQ(back.components()[1], 0.5);
    // A grey colour is matched into sRGB first.
    const KLPixelValue grey = KLPixelValue::pixelValueWithNSColor(cg::Color::gray(1.0));
    // Leaves one step of room for rounding in the colour conversion.
    EXPECT_GE(grey.pixel8R(), 254);

    // The two values share no stored form, so both are averaged as floats: (0.2 + 0) / 2 = 0.1.
    // The result carries the float form and no 8-bit form.
    const KLPixelValue avg = v8.average32With(KLPixelValue::pixelValueWith32({0, 0, 0, 0}));
    EXPECT_TRUE(avg.is32FBit());
    EXPECT_FALSE(avg.is8Bit());
    EXPECT_FLOAT_EQ(avg.pixel32FR(), 0.1f);
}

TEST(KLPixelValue, ToleranceRules) {
    struct Case {
        const char *what;
        KLPixelValue a, b;
        bool equal;
    };
    // Equal in 8 bits but far apart as floats, 0.1 against 0.9. They still count as equal, because
    // the 8-bit form decides when both values have it.
    KLPixelValue both8a = KLPixelValue::pixelValueWith8({1, 2, 3, 4});
    both8a.setPixel32F({0.1f, 0, 0, 0});
    KLPixelValue both8b = KLPixelValue::pixelValueWith8({1, 2, 3, 4});
    both8b.setPixel32F({0.9f, 0, 0, 0});
    // The float form allows a difference of 1e-6, while the others must match exactly. Halves near
    // 0.5 are 2^-11 = 0.00048828 apart, so 0.50048828 is the next one up and already differs. Two
    // values without a common form, or without any form, are unequal.
    const Case cases[] = {
        {"8-bit decides before float", both8a, both8b, true},
        {"8-bit differs", KLPixelValue::pixelValueWith8({1, 2, 3, 4}),
         KLPixelValue::pixelValueWith8({1, 2, 3, 5}), false},
        {"no common form", KLPixelValue::pixelValueWith8({0, 0, 0, 0}),
         KLPixelValue::pixelValueWith32({0, 0, 0, 0}), false},
        {"float within 1e-6", KLPixelValue::pixelValueWith32({0, 0, 0, 0}),
         KLPixelValue::pixelValueWith32({0.000001f, 0, 0, 0}), true},
        {"float beyond 1e-6", KLPixelValue::pixelValueWith32({0, 0, 0, 0}),
         KLPixelValue::pixelValueWith32({0.000002f, 0, 0, 0}), false},
        {"16-bit exact", KLPixelValue::pixelValueWith16U({1, 2, 3, 4}),
         KLPixelValue::pixelValueWith16U({1, 2, 3, 4}), true},
        {"half equal",
         KLPixelValue::pixelValueWith16F({qfloat16(0.5f), qfloat16(0), qfloat16(0), qfloat16(1)}),
         KLPixelValue::pixelValueWith16F({qfloat16(0.5f), qfloat16(0), qfloat16(0), qfloat16(1)}), true},
        {"half one step apart",
         KLPixelValue::pixelValueWith16F({qfloat16(0.5f), qfloat16(0), qfloat16(0), qfloat16(1)}),
         KLPixelValue::pixelValueWith16F({qfloat16(0.50048828f), qfloat16(0), qfloat16(0), qfloat16(1)}),
         false},
        {"no forms", KLPixelValue(), KLPixelValue(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.isEqual(c.b), c.equal);
        // Compares with the operands swapped, so the result must not depend on their order.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(KLPixelValue, Description) {
    KLPixelValue v = KLPixelValue::pixelValueWith8({1, 2, 3, 4});
    v.setPixel32F({0.5f, 0.25f, 0, 1});
    const QString d = v.description();
    EXPECT_TRUE(d.startsWith("<KLPixelValue: 0x"));
    EXPECT_TRUE(d.endsWith(" rgba8: 1,2,3,4 rgba32f: 0.5000,0.2500,0.0000,1.0000")) << d.toStdString();
}
