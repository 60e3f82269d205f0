/*
 * Looks up each value transformer by its registered name and runs a table of numbers through it,
 * forwards or in reverse.
 */
#include "foundation/KLValueTransformers.h"

#include <gtest/gtest.h>

TEST(KLValueTransformers, ForwardAndReverseTable) {
    // Registration must come first, as the lookups below go by name.
    KLRegisterValueTransformers();
    // The rows pin the rounding rules. Percentages round to whole numbers (12.5 becomes 13), the
    // integer transformer cuts towards zero (-3.7 becomes -3), and GVFloatToIntTransformer sends
    // halves to the even neighbour (2.5 to 2, 3.5 to 4). The slider snaps 2.95 to 3 but leaves
    // 2.85 alone.
    struct Case {
        const char *name;
        bool reverse;
        double in, out;
    } cases[] = {
        {"KLPercentageTransformer", false, 0.5, 50},
        {"KLPercentageTransformer", false, 0.125, 13},
        {"KLPercentageTransformer", true, 50, 0.5},
        {"KLIntegerTransformer", false, 3.7, 3.7},
        {"KLIntegerTransformer", true, 3.7, 3},
        {"KLIntegerTransformer", true, -3.7, -3},
        {"KLCloseEnoughSliderTransformer", true, 2.95, 3},
        {"KLCloseEnoughSliderTransformer", true, 2.85, 2.85},
        {"KLCloseEnoughSliderTransformer", true, 2.5, 2.5},
        {"GVFloatToIntTransformer", true, 2.5, 2},
        {"GVFloatToIntTransformer", true, 3.5, 4},
        {"KLExponentialTransformer", false, 100, 100},
        {"KLExponentialTransformer", false, 140, 130},
        {"KLExponentialTransformer", false, 200, 145},
        {"KLExponentialTransformer", false, 1000, 226},
        {"KLExponentialTransformer", true, 130, 140},
        {"KLExponentialTransformer", true, 145, 200},
        {"KLExponentialTransformer", true, 81, 82},
        {"KLExponentialTransformer", true, 60, 60},
    };
    for (const Case &c : cases) {
        const auto t = ns::ValueTransformer::valueTransformerForName(c.name);
        ASSERT_TRUE(t) << c.name;
        EXPECT_TRUE(t->allowsReverseTransformation());
        const QVariant out = c.reverse ? t->reverseTransformedValue(c.in) : t->transformedValue(c.in);
        // Compared as floats, so a result held in either precision passes.
        EXPECT_FLOAT_EQ(out.toFloat(), float(c.out))
            << c.name << (c.reverse ? " reverse " : " forward ") << c.in;
    }
    // The table compares values only, and a floating 3 would pass there; this checks the stored
    // type.
    EXPECT_EQ(ns::ValueTransformer::valueTransformerForName("KLIntegerTransformer")
                  ->reverseTransformedValue(3.7)
                  .typeId(),
              QMetaType::Int);
}
