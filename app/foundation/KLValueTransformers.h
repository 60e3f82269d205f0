#pragma once

#include "ns/ValueTransformer.h"

// The value transformers between model values and the sliders and fields bound to them. All take
// numbers of any type, give new numbers and allow reverse transformation.

// Forward: a single-precision number. Reverse: a 32-bit integer, truncated toward zero.
class KLIntegerTransformer : public ns::ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};

// Forward: fraction × 100 rounded (halves away from zero). Reverse: ÷ 100. Single precision.
class KLPercentageTransformer : public ns::ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};

// A brush-size style slider: fine steps for small values, coarse ones for large values (knees at
// 120, 160 and 800); model values above 80 set from the slider are even.
class KLExponentialTransformer : public ns::ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};

// Reverse: snaps to the nearest whole number (halves to even) within 0.1 of it.
class KLCloseEnoughSliderTransformer : public ns::ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};

// Reverse: the nearest whole number, halves to even, as a single-precision number.
class GVFloatToIntTransformer : public ns::ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};

// Registers the five under their class names ("KLIntegerTransformer", "KLCloseEnoughSliderTransformer",
// "GVFloatToIntTransformer", then "KLPercentageTransformer" and "KLExponentialTransformer"). The
// program calls it at start-up, before the event loop runs; tests call it too.
void KLRegisterValueTransformers();
