/*
 * Holds one pixel in up to four number formats at once and reads such pixels out of bitmap
 * contexts of varying layout. A value starts empty; a setter fills one form and raises its flag,
 * and conversions and comparisons choose among the flagged forms in a fixed order. Every object
 * has its own mutex, taken for one form at a time, so the conversions fetch pixels through the
 * getters. The free functions turn a point into a byte address first, then interpret the bytes
 * there according to the context's format.
 */
#include "foundation/KLPixelValue.h"

#include "cg/PixelCodec.h"
#include "foundation/GVBitmapContext.h"
#include "ns/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef ORVIA_SUPPORT_EMAIL
// A build may define its own text beforehand; it has to be a string literal because QStringLiteral
// takes it at compile time.
#define ORVIA_SUPPORT_EMAIL "support@kestrelloom.com"
#endif

using namespace cg;

// Assignment does the work because a std::mutex cannot be copied: the new object keeps its own
// lock and takes over only flags and pixels.
KLPixelValue::KLPixelValue(const KLPixelValue &other) {
    *this = other;
}

KLPixelValue &KLPixelValue::operator=(const KLPixelValue &other) {
    // Without this check, self-assignment would lock the same mutex twice, which is undefined for
    // a std::mutex.
    if (this == &other) return *this;
    // Taking both locks in one scoped_lock avoids a deadlock when two threads assign a to b and b
    // to a at the same time.
    std::scoped_lock lock(lock_, other.lock_);
    is8Bit_ = other.is8Bit_;
    is16UBit_ = other.is16UBit_;
    is16FBit_ = other.is16FBit_;
    is32FBit_ = other.is32FBit_;
    pixel8_ = other.pixel8_;
    pixel16U_ = other.pixel16U_;
    pixel16F_ = other.pixel16F_;
    pixel32F_ = other.pixel32F_;
    return *this;
}

KLPixelValue KLPixelValue::pixelValueWith8(KLPixel888A pixel) {
    KLPixelValue v;
    v.setPixel8(pixel);
    return v;
}
KLPixelValue KLPixelValue::pixelValueWith16U(KLPixel16 pixel) {
    KLPixelValue v;
    v.setPixel16U(pixel);
    return v;
}
KLPixelValue KLPixelValue::pixelValueWith16F(KLPixel16F pixel) {
    KLPixelValue v;
    v.setPixel16F(pixel);
    return v;
}
KLPixelValue KLPixelValue::pixelValueWith32(KLPixel32 pixel) {
    KLPixelValue v;
    v.setPixel32F(pixel);
    return v;
}

KLPixelValue KLPixelValue::pixelValueWithNSColor(const cg::Color &color) {
    KLPixelValue v;
    if (!color.isValid()) return v;
    // An RGB colour keeps its component values whatever its RGB space. Other models are converted
    // so that three colour components and alpha can be read below. An invalid colour or a failed
    // conversion gives a value with no flag set.
    const Color rgb =
        color.colorSpace()->model() == ColorSpaceModel::RGB ? color : color.convertedTo(ColorSpace::sRGB());
    if (!rgb.isValid()) return v;
    const auto &c = rgb.components();
    const double channels[4] = {c[0], c[1], c[2], c[3]};
    KLPixel888A p8;
    KLPixel16 p16;
    KLPixel32 p32;
    uint8_t *b8[4] = {&p8.r, &p8.g, &p8.b, &p8.a};
    uint16_t *b16[4] = {&p16.r, &p16.g, &p16.b, &p16.a};
    float *f32[4] = {&p32.r, &p32.g, &p32.b, &p32.a};
    // A channel of 0.5 becomes 127 (from 127.5) and 32767 (from 32767.5). The clamp keeps the
    // integer casts in range, so 1.2 gives 255 and 65535, while the float form keeps 1.2.
    for (int i = 0; i < 4; ++i) {
        *b8[i] = uint8_t(std::clamp(std::trunc(channels[i] * 255.0), 0.0, 255.0));
        *b16[i] = uint16_t(std::clamp(std::floor(channels[i] * 65535.0), 0.0, 65535.0));
        *f32[i] = float(channels[i]);
    }
    v.setPixel8(p8);
    v.setPixel16U(p16);
    v.setPixel32F(p32);
    return v;
}

// The getters copy under the lock and ignore the flag, so a form that was never set reads as
// zeros. The mutex is not recursive: do not call them while lock_ is held.
KLPixel888A KLPixelValue::pixel8() const {
    std::lock_guard lock(lock_);
    return pixel8_;
}
KLPixel16 KLPixelValue::pixel16U() const {
    std::lock_guard lock(lock_);
    return pixel16U_;
}
KLPixel16F KLPixelValue::pixel16F() const {
    std::lock_guard lock(lock_);
    return pixel16F_;
}
KLPixel32 KLPixelValue::pixel32F() const {
    std::lock_guard lock(lock_);
    return pixel32F_;
}
// Pixel and flag change under one lock. The other forms are neither converted nor cleared: after
// setPixel8 on a value that has a float form, asPixel32F still returns the old float.
void KLPixelValue::setPixel8(KLPixel888A pixel) {
    std::lock_guard lock(lock_);
    pixel8_ = pixel;
    is8Bit_ = true;
}
void KLPixelValue::setPixel16U(KLPixel16 pixel) {
    std::lock_guard lock(lock_);
    pixel16U_ = pixel;
    is16UBit_ = true;
}
void KLPixelValue::setPixel16F(KLPixel16F pixel) {
    std::lock_guard lock(lock_);
    pixel16F_ = pixel;
    is16FBit_ = true;
}
void KLPixelValue::setPixel32F(KLPixel32 pixel) {
    std::lock_guard lock(lock_);
    pixel32F_ = pixel;
    is32FBit_ = true;
}

// Integer forms are divided by their maximum, so 51 in 8 bits gives 0.2; half floats are widened
// without scaling. A value with no form gives four zeros.
KLPixel32 KLPixelValue::asPixel32F() const {
    if (is32FBit_) return pixel32F();
    if (is8Bit_) {
        const KLPixel888A p = pixel8();
        return {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f};
    }
    if (is16UBit_) {
        const KLPixel16 p = pixel16U();
        return {p.r / 65535.0f, p.g / 65535.0f, p.b / 65535.0f, p.a / 65535.0f};
    }
    if (is16FBit_) {
        const KLPixel16F p = pixel16F();
        return {float(p.r), float(p.g), float(p.b), float(p.a)};
    }
    return {};
}

// The tests are not chained with else, so a later form overwrites an earlier one. With only 8-bit
// and 16-bit forms present the 16-bit one wins here, whereas asPixel32F picks the 8-bit one. The
// numbers are not colour-matched to the space, only labelled with it.
cg::Color KLPixelValue::colorWithCGColorSpace(const cg::ColorSpaceRef &space) const {
    double c[4] = {0, 0, 0, 0};
    if (is8Bit_) {
        const KLPixel888A p = pixel8();
        c[0] = p.r / 255.0, c[1] = p.g / 255.0, c[2] = p.b / 255.0, c[3] = p.a / 255.0;
    }
    if (is16UBit_) {
        const KLPixel16 p = pixel16U();
        c[0] = p.r / 65535.0, c[1] = p.g / 65535.0, c[2] = p.b / 65535.0, c[3] = p.a / 65535.0;
    }
    if (is16FBit_) {
        const KLPixel16F p = pixel16F();
        c[0] = float(p.r), c[1] = float(p.g), c[2] = float(p.b), c[3] = float(p.a);
    }
    if (is32FBit_) {
        const KLPixel32 p = pixel32F();
        c[0] = p.r, c[1] = p.g, c[2] = p.b, c[3] = p.a;
    }
    const ColorSpaceRef rgb = space && space->model() == ColorSpaceModel::RGB ? space : ColorSpace::sRGB();
    return Color(rgb, {c[0], c[1], c[2], c[3]});
}

// The operands may hold different forms: an 8-bit 255 averaged with a float 0 gives 0.5. Alpha is
// averaged like any other channel and does not weight the colours.
KLPixelValue KLPixelValue::average32With(const KLPixelValue &other) const {
    const KLPixel32 a = asPixel32F(), b = other.asPixel32F();
    return pixelValueWith32({(a.r + b.r) * 0.5f, (a.g + b.g) * 0.5f, (a.b + b.b) * 0.5f, (a.a + b.a) * 0.5f});
}

// A later form cannot overturn the first shared one. Values made from colours with red 0.5 and
// 0.501 both hold 127 in 8 bits, so they are equal although their floats differ.
bool KLPixelValue::isEqual(const KLPixelValue &other) const {
    if (is8Bit_ && other.is8Bit_) return pixel8() == other.pixel8();
    if (is16UBit_ && other.is16UBit_) return pixel16U() == other.pixel16U();
    if (is16FBit_ && other.is16FBit_) return KLPixel16FEqual(pixel16F(), other.pixel16F());
    if (is32FBit_ && other.is32FBit_) return KLPixel32Equal(pixel32F(), other.pixel32F());
    return false;
}

// Two half floats of 1/512 or more differ by at least 2^-19 (about 1.9e-6) unless identical, so
// the tolerance gives slack only to smaller magnitudes.
bool KLPixel16FEqual(const KLPixel16F &a, const KLPixel16F &b) {
    const qfloat16 pairs[4][2] = {{a.a, b.a}, {a.r, b.r}, {a.g, b.g}, {a.b, b.b}};
    for (const auto &pair : pairs) {
        const qfloat16 difference = qfloat16(float(pair[0]) - float(pair[1]));
        if (float(qfloat16(std::fabs(float(difference)))) > 1e-6f) return false;
    }
    return true;
}

// A NaN in either pixel makes the pair unequal, because its comparison is false.
bool KLPixel32Equal(const KLPixel32 &a, const KLPixel32 &b) {
    return std::fabs(a.r - b.r) <= 1e-6f && std::fabs(a.g - b.g) <= 1e-6f && std::fabs(a.b - b.b) <= 1e-6f &&
           std::fabs(a.a - b.a) <= 1e-6f;
}

// Each form present is appended to the text so far, so a value with several forms lists them all;
// with none, only the address remains.
QString KLPixelValue::description() const {
    QString d = QStringLiteral("<KLPixelValue: 0x%1>").arg(quintptr(this), 0, 16);
    if (is8Bit_) {
        const KLPixel888A p = pixel8();
        d = QStringLiteral("%1 rgba8: %2,%3,%4,%5").arg(d).arg(p.r).arg(p.g).arg(p.b).arg(p.a);
    }
    if (is16UBit_) {
        const KLPixel16 p = pixel16U();
        d = QStringLiteral("%1 rgba16: %2,%3,%4,%5").arg(d).arg(p.r).arg(p.g).arg(p.b).arg(p.a);
    }
    auto four = [](float v) { return QString::number(double(v), 'f', 4); };
    if (is16FBit_) {
        const KLPixel16F p = pixel16F();
        d = QStringLiteral("%1 rgba16f: %2,%3,%4,%5")
                .arg(d, four(float(p.r)), four(float(p.g)), four(float(p.b)), four(float(p.a)));
    }
    if (is32FBit_) {
        const KLPixel32 p = pixel32F();
        d = QStringLiteral("%1 rgba32f: %2,%3,%4,%5").arg(d, four(p.r), four(p.g), four(p.b), four(p.a));
    }
    return d;
}

cg::Color KLPixelValue::debugQuickLookObject() const {
    return colorWithCGColorSpace(ColorSpace::sRGB());
}

// Layout-aware access.

const uint8_t *KLPixelPointerForPoint(const cg::BitmapContextRef &context, double x, double y) {
    // Writing the tests as !(x >= 0) also rejects NaN. A value such as -0.5 is refused here,
    // before truncation could turn it into 0.
    if (!context || !(x >= 0) || !(y >= 0)) return nullptr;
    const double tx = std::trunc(x), ty = std::trunc(y);
    // The bounds are compared as doubles so that a huge or infinite coordinate is rejected before
    // the cast to size_t, which would be undefined for it.
    if (tx >= double(context->width()) || ty >= double(context->height())) return nullptr;
    // Rows are stored top first: with height 10, y = 2.7 truncates to 2 and gives row 7.
    const size_t row = context->height() - 1 - size_t(ty);
    return context->constData() + row * context->bytesPerRow() +
           size_t(tx) * context->format().bytesPerPixel();
}

bool KLReadStraightRGBA(const cg::BitmapFormat &format, const uint8_t *pixel, float rgba[4]) {
    if (!pixel) return false;
    const size_t colors = format.colorComponents();
    if (colors != 1 && colors != 3 && format.alphaInfo() != AlphaInfo::Only) return false;
    // Lab also has three components, but they are not red, green and blue.
    if (format.colorSpace && format.colorSpace->model() == ColorSpaceModel::Lab) return false;
    const PixelCodec codec(format);
    float values[5] = {0, 0, 0, 0, 0};
    codec.unpack(pixel, values, 1);
    if (colors == 3) {
        std::copy(values, values + 4, rgba);
    } else {
        // Alpha follows the colour components in the unpacked values, so grey has it at index 1.
        rgba[0] = rgba[1] = rgba[2] = colors == 1 ? values[0] : 0.0f;
        rgba[3] = values[colors];
    }
    return true;
}

// Picks raw bytes by the codec's offsets and does not un-premultiply, unlike KLReadStraightRGBA.
// Bytes R 0x10, G 0x20, B 0x30, A 0xFF give 0xFF302010. On false the outputs stay untouched.
bool KLStoredRGBA8(const cg::BitmapFormat &format, const uint8_t *pixel, uint32_t *rgba,
                   bool *premultiplied) {
    if (!pixel || format.bitsPerComponent != 8) return false;
    const size_t colors = format.colorComponents();
    if (colors != 1 && colors != 3) return false;
    const PixelCodec codec(format);
    const size_t first = codec.firstColorComponent();
    uint8_t bytes[4];
    for (size_t c = 0; c < 3; ++c)
        bytes[c] = pixel[codec.componentOffset(first + (colors == 3 ? c : 0))];
    bytes[3] = codec.hasAlpha() ? pixel[codec.componentOffset(size_t(codec.extraComponent()))] : 255;
    *rgba =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    if (premultiplied) *premultiplied = codec.isPremultiplied();
    return true;
}

// Point readers.

uint32_t *KLPixel888AAddressForPointInLocalContext(const cg::BitmapContextRef &context, double x, double y) {
    // The result points into the context's memory and is usable only while that memory stays in
    // place. Channel order and premultiplication are as stored, with no conversion.
    if (!context || context->bitsPerComponent() != 8 || context->bitsPerPixel() != 32) return nullptr;
    return reinterpret_cast<uint32_t *>(const_cast<uint8_t *>(KLPixelPointerForPoint(context, x, y)));
}

uint64_t *KLPixelAddressForPointInLocalContext16F(const cg::BitmapContextRef &context, double x, double y) {
    if (!context || context->bitsPerPixel() != 64) return nullptr;
    return reinterpret_cast<uint64_t *>(const_cast<uint8_t *>(KLPixelPointerForPoint(context, x, y)));
}

KLPixel32 *KLPixelAddressForPointInLocalContext32F(const cg::BitmapContextRef &context, double x, double y) {
    if (!context || context->bitsPerPixel() != 128) return nullptr;
    return reinterpret_cast<KLPixel32 *>(const_cast<uint8_t *>(KLPixelPointerForPoint(context, x, y)));
}

uint32_t KLPixelForPointInContext(const cg::BitmapContextRef &context, double x, double y) {
    uint32_t stored = 0;
    bool premultiplied = true;
    // The context must be tested first because format() is called through it; a point outside
    // passes a null pixel, which KLStoredRGBA8 refuses.
    if (!context ||
        !KLStoredRGBA8(context->format(), KLPixelPointerForPoint(context, x, y), &stored, &premultiplied))
        return 0;
    return premultiplied ? GVUnpremultiplyPixel(stored) : stored;
}

std::optional<KLPixelValue> KLPixelValueForPointInContext(const cg::BitmapContextRef &context, double x,
                                                          double y) {
    if (!context) return std::nullopt;
    switch (context->bitsPerComponent()) {
    case 8: {
        // A point outside still yields a value here, with the 8-bit flag set and all channels 0.
        const uint32_t p = KLPixelForPointInContext(context, x, y);
        return KLPixelValue::pixelValueWith8(
            {uint8_t(p & 0xFF), uint8_t(p >> 8 & 0xFF), uint8_t(p >> 16 & 0xFF), uint8_t(p >> 24)});
    }
    case 16:
        if (context->format().isFloat())
            return KLPixelValue::pixelValueWith16F(KLPixelForPointInContext16F(context, long(x), long(y)));
        return KLPixelValue::pixelValueWith16U(KLPixelForPointInContext16(context, long(x), long(y)));
    case 32:
        return KLPixelValue::pixelValueWith32(KLPixelForPointInContext32F(context, long(x), long(y)));
    default:
        return std::nullopt;
    }
}

double GVPremultipliedAlphaForPointInBitmapContext(const cg::BitmapContextRef &context, double x, double y) {
    const uint8_t *pixel = KLPixelPointerForPoint(context, x, y);
    if (!pixel) return 0;
    uint32_t stored = 0;
    // For 8-bit RGB or grey the alpha byte is scaled directly, so 128 gives about 0.502 and a
    // layout without alpha gives 1. Other layouts take the last channel the codec unpacks.
    if (KLStoredRGBA8(context->format(), pixel, &stored, nullptr)) return (stored >> 24) / 255.0;
    const PixelCodec codec(context->format());
    std::vector<float> values(codec.channels());
    codec.unpack(pixel, values.data(), 1);
    return double(values.back());
}

cg::Color GVColorForPointInBitmapContext(const cg::BitmapContextRef &context, double x, double y) {
    if (!context) {
        ns::log(
            QStringLiteral("Empty context passed in GVColorForPointInBitmapContext. Please report this to ") +
            QStringLiteral(ORVIA_SUPPORT_EMAIL));
        return Color::clear();
    }
    const uint8_t *pixel = KLPixelPointerForPoint(context, x, y);
    if (!pixel) {
        ns::log(QStringLiteral("GVColorForPointInBitmapContext: {%1, %2} outside of context bounds")
                    .arg(QString::number(x), QString::number(y)));
        return Color::clear();
    }
    const BitmapFormat &format = context->format();
    if (!format.colorSpace) {
        float rgba[4];
        KLReadStraightRGBA(format, pixel, rgba);
        return Color::gray(0, rgba[3]);
    }
    const PixelCodec codec(format);
    // The buffer is sized by the codec, so spaces with more than three colour components keep
    // every channel instead of being narrowed to RGB.
    std::vector<float> values(codec.channels());
    codec.unpack(pixel, values.data(), 1);
    return Color(format.colorSpace, std::vector<double>(values.begin(), values.end()));
}
