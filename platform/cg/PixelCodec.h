#pragma once

#include "cg/BitmapFormat.h"

#include <array>

namespace cg {

// Reads rows of any valid bitmap format into straight (not premultiplied) float pixels and writes
// them back: each pixel becomes its colour components followed by alpha (1 where the format has none).
// Colour components of integer formats are 0...1; Lab components are L 0...100 and a, b -128...127;
// CMYK components are 0...1.
class PixelCodec {
public:
    explicit PixelCodec(const BitmapFormat &format);

    // Colour components + 1.
    size_t channels() const { return colorComponents_ + 1; }
    size_t colorComponents() const { return colorComponents_; }

    // width pixels of `row` → out (width × channels() floats).
    void unpack(const uint8_t *row, float *out, size_t width) const;
    // in (width × channels() floats, straight) → width pixels of `row`. Integer components are clamped
    // and rounded; float components are stored as they are.
    void pack(const float *in, uint8_t *row, size_t width) const;

private:
    enum class Kind { UInt8, UInt16, Half, Float };
    float readComponent(const uint8_t *pixel, size_t logical) const;
    void writeComponent(uint8_t *pixel, size_t logical, float value) const;

    BitmapFormat format_;
    Kind kind_ = Kind::UInt8;
    size_t colorComponents_ = 0;
    size_t componentsPerPixel_ = 0;
    size_t bytesPerPixel_ = 0;
    bool swap_ = false;           // multi-byte components stored big-endian
    std::array<int, 8> offset_{}; // byte offset of each logical component within the pixel
    int alphaIndex_ = -1;         // logical index of alpha (or of the skipped component)
    bool hasAlpha_ = false;
    bool premultiplied_ = false;
    bool lab_ = false;
    size_t firstColor_ = 0;
};

} // namespace cg
