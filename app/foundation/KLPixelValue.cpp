#include "foundation/KLPixelValue.h"

#include <cmath>

namespace {
template <typename Setter> KLPixelValueRef make(Setter set) {
    auto value = std::make_shared<KLPixelValue>();
    set(*value);
    return value;
}

bool halfChannelEqual(qfloat16 a, qfloat16 b) {
    const qfloat16 difference(float(a) - float(b));
    const qfloat16 magnitude(std::fabs(float(difference)));
    return float(magnitude) <= 1e-6f;
}
} // namespace

KLPixelValueRef KLPixelValue::pixelValueWith8(KLPixel888A pixel) {
    return make([&](KLPixelValue &v) {
        v.pixel8_ = pixel;
        v.is8Bit_ = true;
    });
}

KLPixelValueRef KLPixelValue::pixelValueWith16U(KLPixel16 pixel) {
    return make([&](KLPixelValue &v) {
        v.pixel16U_ = pixel;
        v.is16UBit_ = true;
    });
}

KLPixelValueRef KLPixelValue::pixelValueWith16F(KLPixel16F pixel) {
    return make([&](KLPixelValue &v) {
        v.pixel16F_ = pixel;
        v.is16FBit_ = true;
    });
}

KLPixelValueRef KLPixelValue::pixelValueWith32(KLPixel32 pixel) {
    return make([&](KLPixelValue &v) {
        v.pixel32F_ = pixel;
        v.is32FBit_ = true;
    });
}

KLPixel888A KLPixelValue::pixel8() const {
    std::lock_guard guard(lock_);
    return pixel8_;
}

KLPixel16 KLPixelValue::pixel16U() const {
    std::lock_guard guard(lock_);
    return pixel16U_;
}

KLPixel16F KLPixelValue::pixel16F() const {
    std::lock_guard guard(lock_);
    return pixel16F_;
}

KLPixel32 KLPixelValue::pixel32F() const {
    std::lock_guard guard(lock_);
    return pixel32F_;
}

bool KLPixelValue::isEqual(const KLPixelValue &other) const {
    if (is8Bit_ && other.is8Bit_) return pixel8() == other.pixel8();
    if (is16UBit_ && other.is16UBit_) return pixel16U() == other.pixel16U();
    if (is16FBit_ && other.is16FBit_) return KLPixel16FEqual(pixel16F(), other.pixel16F());
    if (is32FBit_ && other.is32FBit_) return KLPixel32Equal(pixel32F(), other.pixel32F());
    return false;
}

bool KLPixel16FEqual(const KLPixel16F &a, const KLPixel16F &b) {
    return halfChannelEqual(a.a, b.a) && halfChannelEqual(a.r, b.r) && halfChannelEqual(a.g, b.g) &&
           halfChannelEqual(a.b, b.b);
}

bool KLPixel32Equal(const KLPixel32 &a, const KLPixel32 &b) {
    return std::fabs(a.r - b.r) <= 1e-6f && std::fabs(a.g - b.g) <= 1e-6f && std::fabs(a.b - b.b) <= 1e-6f &&
           std::fabs(a.a - b.a) <= 1e-6f;
}
