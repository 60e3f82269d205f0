#pragma once

#include "cg/BitmapContext.h"

#include <QFloat16>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

// One pixel in four channels r, g, b, a (that order in memory) at each supported depth.
struct KLPixel888A {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const KLPixel888A &) const = default;
};
struct KLPixel16 {
    uint16_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const KLPixel16 &) const = default;
};
struct KLPixel16F {
    qfloat16 r = qfloat16(0), g = qfloat16(0), b = qfloat16(0), a = qfloat16(0);
};
struct KLPixel32 {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const KLPixel32 &) const = default;
};

// One pixel value that can hold the 8-bit, 16-bit unsigned, half-float and float forms at once, each
// with its flag, and compares with a tolerance that suits the form. Each form is read and written as
// a whole under a lock.
class KLPixelValue {
public:
    KLPixelValue() = default;
    KLPixelValue(const KLPixelValue &other);
    KLPixelValue &operator=(const KLPixelValue &other);

    static KLPixelValue pixelValueWith8(KLPixel888A pixel);
    static KLPixelValue pixelValueWith16U(KLPixel16 pixel);
    static KLPixelValue pixelValueWith16F(KLPixel16F pixel);
    static KLPixelValue pixelValueWith32(KLPixel32 pixel);
    // From a colour (first matched into sRGB when it is not RGB): the 8-bit form truncated, the
    // 16-bit form rounded down, the float form; no half-float form.
    static KLPixelValue pixelValueWithNSColor(const cg::Color &color);

    bool is8Bit() const { return is8Bit_; }
    bool is16UBit() const { return is16UBit_; }
    bool is16FBit() const { return is16FBit_; }
    bool is32FBit() const { return is32FBit_; }
    KLPixel888A pixel8() const;
    KLPixel16 pixel16U() const;
    KLPixel16F pixel16F() const;
    KLPixel32 pixel32F() const;
    void setPixel8(KLPixel888A pixel);
    void setPixel16U(KLPixel16 pixel);
    void setPixel16F(KLPixel16F pixel);
    void setPixel32F(KLPixel32 pixel);

    // The float form of the first form present in the order float, 8-bit, 16-bit, half float.
    KLPixel32 asPixel32F() const;
    // A colour in the space (an RGB space; sRGB for any other) from the forms, later ones winning:
    // 8-bit, 16-bit, half float, float.
    cg::Color colorWithCGColorSpace(const cg::ColorSpaceRef &space) const;
    // The mean of the two values' float forms, as a value with only the float form.
    KLPixelValue average32With(const KLPixelValue &other) const;
    // The first form both hold decides (8-bit, 16-bit exactly; half float and float within 1e-6);
    // no common form: unequal.
    bool isEqual(const KLPixelValue &other) const;
    bool operator==(const KLPixelValue &other) const { return isEqual(other); }
    QString description() const;
    cg::Color debugQuickLookObject() const;

    uint8_t pixel8R() const { return is8Bit_ ? pixel8().r : 0; }
    uint8_t pixel8G() const { return is8Bit_ ? pixel8().g : 0; }
    uint8_t pixel8B() const { return is8Bit_ ? pixel8().b : 0; }
    uint8_t pixel8A() const { return is8Bit_ ? pixel8().a : 0; }
    uint16_t pixel16UR() const { return is16UBit_ ? pixel16U().r : 0; }
    uint16_t pixel16UG() const { return is16UBit_ ? pixel16U().g : 0; }
    uint16_t pixel16UB() const { return is16UBit_ ? pixel16U().b : 0; }
    uint16_t pixel16UA() const { return is16UBit_ ? pixel16U().a : 0; }
    qfloat16 pixel16FR() const { return is16FBit_ ? pixel16F().r : qfloat16(0); }
    qfloat16 pixel16FG() const { return is16FBit_ ? pixel16F().g : qfloat16(0); }
    qfloat16 pixel16FB() const { return is16FBit_ ? pixel16F().b : qfloat16(0); }
    qfloat16 pixel16FA() const { return is16FBit_ ? pixel16F().a : qfloat16(0); }
    float pixel16FRAsFloat() const { return float(pixel16FR()); }
    float pixel16FGAsFloat() const { return float(pixel16FG()); }
    float pixel16FBAsFloat() const { return float(pixel16FB()); }
    float pixel16FAAsFloat() const { return float(pixel16FA()); }
    float pixel32FR() const { return is32FBit_ ? pixel32F().r : 0; }
    float pixel32FG() const { return is32FBit_ ? pixel32F().g : 0; }
    float pixel32FB() const { return is32FBit_ ? pixel32F().b : 0; }
    float pixel32FA() const { return is32FBit_ ? pixel32F().a : 0; }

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

using KLPixelValueRef = std::shared_ptr<KLPixelValue>;

// Half-precision channel comparison: the channels in the order a, r, g, b, each difference and its
// magnitude taken in half precision, equal when at most 1e-6.
bool KLPixel16FEqual(const KLPixel16F &a, const KLPixel16F &b);
// Float channel comparison: every channel within 1e-6.
bool KLPixel32Equal(const KLPixel32 &a, const KLPixel32 &b);

// Point readers. (x, y) counts from the bottom-left (the pixel lies in memory row height − 1 − y);
// floating coordinates are truncated; points outside the context read as nothing (null or 0).
// Every reader follows the context's own layout: alpha first or last, byte order, straight or
// premultiplied colour, grey or RGB.

// The address of a 32-bit 8-bit-per-component pixel; null for other pixel sizes.
uint32_t *KLPixel888AAddressForPointInLocalContext(const cg::BitmapContextRef &context, double x, double y);
// The address of a 64-bit pixel (16-bit integer or half-float components); null for other sizes.
uint64_t *KLPixelAddressForPointInLocalContext16F(const cg::BitmapContextRef &context, double x, double y);
// The address of a 128-bit pixel (float components); null for other sizes.
KLPixel32 *KLPixelAddressForPointInLocalContext32F(const cg::BitmapContextRef &context, double x, double y);
// The 8-bit pixel un-premultiplied, as R, G, B, A bytes in memory order (R in the low byte of the
// little-endian word); 0 outside or for contexts that are not 8-bit.
uint32_t KLPixelForPointInContext(const cg::BitmapContextRef &context, double x, double y);
// The pixel as a value of the context's depth; nothing for other depths.
std::optional<KLPixelValue> KLPixelValueForPointInContext(const cg::BitmapContextRef &context, double x,
                                                          double y);
// The stored alpha (0...1); 0 outside the context.
double GVPremultipliedAlphaForPointInBitmapContext(const cg::BitmapContextRef &context, double x, double y);
// The pixel's colour (straight components and alpha) in the context's space; the clear colour,
// after a log line, for no context or a point outside.
cg::Color GVColorForPointInBitmapContext(const cg::BitmapContextRef &context, double x, double y);

// Layout-aware access shared by the point readers.
// The first byte of the pixel at (x, y) from the bottom-left; null outside the context.
const uint8_t *KLPixelPointerForPoint(const cg::BitmapContextRef &context, double x, double y);
// The pixel's straight colour and alpha as r, g, b, a floats (grey repeated in r, g and b); false for
// layouts without RGB or grey colour.
bool KLReadStraightRGBA(const cg::BitmapFormat &format, const uint8_t *pixel, float rgba[4]);
// The stored bytes of an 8-bit pixel put in the order R, G, B, A (grey repeated, a missing alpha as
// 255), as a little-endian word; `premultiplied` tells whether the colour is stored premultiplied.
// False for layouts that are not 8 bits per component RGB or grey.
bool KLStoredRGBA8(const cg::BitmapFormat &format, const uint8_t *pixel, uint32_t *rgba, bool *premultiplied);
