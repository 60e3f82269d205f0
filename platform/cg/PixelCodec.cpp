/*
 * Converts rows of pixels between a bitmap's stored layout and straight float pixels with alpha
 * last. The constructor boils the format down to a component kind, a byte offset for each logical
 * component and a few flags, which the const methods then only read. unpack and pack walk a row
 * and pass single components to readComponent and writeComponent. Those two deal with number type
 * and byte order; the row methods deal with premultiplication and Lab ranges.
 */
#include "cg/PixelCodec.h"

#include <QFloat16>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace cg {

PixelCodec::PixelCodec(const BitmapFormat &format) : format_(format) {
    const size_t bpc = format.bitsPerComponent;
    kind_ = bpc == 8 ? Kind::UInt8 : bpc == 16 ? (format.isFloat() ? Kind::Half : Kind::UInt16) : Kind::Float;
    colorComponents_ = format.colorComponents();
    componentsPerPixel_ = format.componentsPerPixel();
    bytesPerPixel_ = format.bytesPerPixel();
    lab_ = format.colorSpace && format.colorSpace->model() == ColorSpaceModel::Lab;
    const AlphaInfo info = format.alphaInfo();
    hasAlpha_ = hasAlpha(info);
    premultiplied_ = isPremultiplied(info);
    if (info == AlphaInfo::Only) {
        alphaIndex_ = 0;
        firstColor_ = 1;
    } else if (hasExtraComponent(info)) {
        // A skipped component gets an index here too although hasAlpha_ stays false: pack then
        // fills it with 1, and unpack ignores it and reports alpha 1.
        alphaIndex_ = isExtraFirst(info) ? 0 : int(colorComponents_);
        firstColor_ = isExtraFirst(info) ? 1 : 0;
    }
    const BitmapInfo order = byteOrderOf(format.bitmapInfo);
    const size_t size = bpc / 8;
    for (size_t i = 0; i < componentsPerPixel_ && i < offset_.size(); ++i)
        offset_[i] = int(i * size);
    if (bpc == 8 && (order == kBitmapByteOrder32Little || order == kBitmapByteOrder16Little)) {
        // The pixel is read as little-endian words: each word's bytes lie reversed in memory.
        const int word = order == kBitmapByteOrder32Little ? 4 : 2;
        // With 4-byte words, logical components 0, 1, 2, 3 land at bytes 3, 2, 1, 0, so
        // alpha-first ARGB lies in memory as B, G, R, A. With 2-byte words they land at 1, 0, 3,
        // 2.
        for (size_t i = 0; i < componentsPerPixel_; ++i) {
            const int base = int(i) / word * word;
            offset_[i] = base + (word - 1 - (int(i) - base));
        }
    }
    // Multi-byte components: the default order and the big-endian orders store them big-endian.
    swap_ = bpc > 8 && order != kBitmapByteOrder16Little && order != kBitmapByteOrder32Little;
}

float PixelCodec::readComponent(const uint8_t *pixel, size_t logical) const {
    const uint8_t *p = pixel + offset_[logical];
    switch (kind_) {
    case Kind::UInt8:
        return *p * (1.0f / 255.0f);
    case Kind::UInt16: {
        uint16_t v;
        // Copied rather than cast, since a row need not be aligned for the component type.
        std::memcpy(&v, p, 2);
        if (swap_) v = uint16_t((v >> 8) | (v << 8));
        return v * (1.0f / 65535.0f);
    }
    case Kind::Half: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        if (swap_) v = uint16_t((v >> 8) | (v << 8));
        return float(std::bit_cast<qfloat16>(v));
    }
    case Kind::Float: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        if (swap_) v = __builtin_bswap32(v);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    }
    return 0;
}

void PixelCodec::writeComponent(uint8_t *pixel, size_t logical, float value) const {
    uint8_t *p = pixel + offset_[logical];
    switch (kind_) {
    // Clamping comes first because a value outside 0...1 would wrap in the narrow integer. Halves
    // round up: 0.5 gives 127.5 and is stored as 128.
    case Kind::UInt8:
        *p = uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
        return;
    case Kind::UInt16: {
        uint16_t v = uint16_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f));
        if (swap_) v = uint16_t((v >> 8) | (v << 8));
        std::memcpy(p, &v, 2);
        return;
    }
    case Kind::Half: {
        uint16_t v = std::bit_cast<uint16_t>(qfloat16(value));
        if (swap_) v = uint16_t((v >> 8) | (v << 8));
        std::memcpy(p, &v, 2);
        return;
    }
    case Kind::Float: {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        if (swap_) v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
        return;
    }
    }
}

void PixelCodec::unpack(const uint8_t *row, float *out, size_t width) const {
    const size_t channels = colorComponents_ + 1;
    const bool integer = kind_ == Kind::UInt8 || kind_ == Kind::UInt16;
    for (size_t x = 0; x < width; ++x, row += bytesPerPixel_, out += channels) {
        const float alpha = hasAlpha_ ? readComponent(row, size_t(alphaIndex_)) : 1.0f;
        out[colorComponents_] = alpha;
        for (size_t c = 0; c < colorComponents_; ++c) {
            float v = readComponent(row, firstColor_ + c);
            // At alpha 0 the colour cannot be recovered, so the stored value becomes 0 instead of
            // a division by zero. Division comes before the Lab decoding because it is the encoded
            // value that was multiplied.
            if (premultiplied_) v = alpha > 0 ? v / alpha : 0.0f;
            if (lab_ && integer) v = c == 0 ? v * 100.0f : v * 255.0f - 128.0f;
            out[c] = v;
        }
    }
}

void PixelCodec::pack(const float *in, uint8_t *row, size_t width) const {
    const size_t channels = colorComponents_ + 1;
    const bool integer = kind_ == Kind::UInt8 || kind_ == Kind::UInt16;
    for (size_t x = 0; x < width; ++x, row += bytesPerPixel_, in += channels) {
        const float alpha = in[colorComponents_];
        if (alphaIndex_ >= 0) writeComponent(row, size_t(alphaIndex_), hasAlpha_ ? alpha : 1.0f);
        const float scale = premultiplied_ ? std::max(alpha, 0.0f) : 1.0f;
        for (size_t c = 0; c < colorComponents_; ++c) {
            float v = in[c];
            // Mirrors unpack: Lab is encoded to 0...1 first and scaled by alpha after. An a or b
            // of 0 becomes 128 / 255, stored as byte 128 when opaque, and decodes to 0 again.
            if (lab_ && integer) v = c == 0 ? v / 100.0f : (v + 128.0f) / 255.0f;
            writeComponent(row, firstColor_ + c, v * scale);
        }
    }
}

} // namespace cg
