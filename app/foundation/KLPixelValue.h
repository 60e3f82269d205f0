#pragma once

#include <QFloat16>
#include <cstdint>
#include <memory>
#include <mutex>

// One pixel in the four forms the system's depths use, channels in the order r, g, b, a (the order
// they lie in memory).
struct KLPixel888A {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const KLPixel888A &) const = default;
};
struct KLPixel16 {
    uint16_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const KLPixel16 &) const = default;
};
struct KLPixel16F {
    qfloat16 r{0.0f}, g{0.0f}, b{0.0f}, a{0.0f};
};
struct KLPixel32 {
    float r = 0, g = 0, b = 0, a = 0;
};

class KLPixelValue;
using KLPixelValueRef = std::shared_ptr<KLPixelValue>;

// A pixel value of any supported depth: each form has its own flag. Values are compared through the
// first form both hold (8-bit, 16-bit unsigned, half float, float): the integer forms exactly, the
// float forms within 1e-6 per channel.
class KLPixelValue {
public:
    static KLPixelValueRef pixelValueWith8(KLPixel888A pixel);
    static KLPixelValueRef pixelValueWith16U(KLPixel16 pixel);
    static KLPixelValueRef pixelValueWith16F(KLPixel16F pixel);
    static KLPixelValueRef pixelValueWith32(KLPixel32 pixel);

    bool is8Bit() const { return is8Bit_; }
    bool is16UBit() const { return is16UBit_; }
    bool is16FBit() const { return is16FBit_; }
    bool is32FBit() const { return is32FBit_; }

    // Each form is read and written as a whole.
    KLPixel888A pixel8() const;
    KLPixel16 pixel16U() const;
    KLPixel16F pixel16F() const;
    KLPixel32 pixel32F() const;

    bool isEqual(const KLPixelValue &other) const;

private:
    mutable std::mutex lock_;
    bool is8Bit_ = false;
    bool is16UBit_ = false;
    bool is16FBit_ = false;
    bool is32FBit_ = false;
    KLPixel888A pixel8_;
    KLPixel16 pixel16U_;
    KLPixel16F pixel16F_;
    KLPixel32 pixel32F_;
};

// Half-precision channel comparison, as the system compares half-float pixels: the channels in the
// order a, r, g, b, each difference and its magnitude taken in half precision, equal when at most 1e-6.
bool KLPixel16FEqual(const KLPixel16F &a, const KLPixel16F &b);
// Float channel comparison: every channel within 1e-6.
bool KLPixel32Equal(const KLPixel32 &a, const KLPixel32 &b);
