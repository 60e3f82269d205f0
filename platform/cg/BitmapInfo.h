#pragma once

#include <cstddef>
#include <cstdint>

namespace cg {

// The bitmap layout flag word: the low five bits hold the alpha info, 0x100 marks float components,
// bits 12..14 the byte order of the 16- or 32-bit words a pixel is read as. The numbers are the
// platform's own, so that values stored or compared by callers keep their meaning.
using BitmapInfo = uint32_t;

enum class AlphaInfo : uint32_t {
    None = 0,               // no alpha channel
    PremultipliedLast = 1,  // alpha last, colour premultiplied
    PremultipliedFirst = 2, // alpha first, colour premultiplied
    Last = 3,               // alpha last, straight colour
    First = 4,              // alpha first, straight colour
    NoneSkipLast = 5,       // a last component that carries no value
    NoneSkipFirst = 6,      // a first component that carries no value
    Only = 7,               // alpha only, no colour
};

constexpr BitmapInfo kBitmapAlphaInfoMask = 0x1F;
constexpr BitmapInfo kBitmapFloatInfoMask = 0xF00;
constexpr BitmapInfo kBitmapFloatComponents = 0x100;
constexpr BitmapInfo kBitmapByteOrderMask = 0x7000;
constexpr BitmapInfo kBitmapByteOrderDefault = 0;
constexpr BitmapInfo kBitmapByteOrder16Little = 0x1000;
constexpr BitmapInfo kBitmapByteOrder32Little = 0x2000;
constexpr BitmapInfo kBitmapByteOrder16Big = 0x3000;
constexpr BitmapInfo kBitmapByteOrder32Big = 0x4000;
// This machine's order (little-endian) under the platform's names.
constexpr BitmapInfo kBitmapByteOrder16Host = kBitmapByteOrder16Little;
constexpr BitmapInfo kBitmapByteOrder32Host = kBitmapByteOrder32Little;

constexpr BitmapInfo operator|(AlphaInfo a, BitmapInfo b) {
    return static_cast<BitmapInfo>(a) | b;
}
constexpr AlphaInfo alphaInfoOf(BitmapInfo info) {
    return static_cast<AlphaInfo>(info & kBitmapAlphaInfoMask);
}
constexpr BitmapInfo byteOrderOf(BitmapInfo info) {
    return info & kBitmapByteOrderMask;
}
constexpr bool isFloatInfo(BitmapInfo info) {
    return (info & kBitmapFloatComponents) != 0;
}

// True when the alpha info describes a pixel with an alpha component.
constexpr bool hasAlpha(AlphaInfo a) {
    return a == AlphaInfo::PremultipliedLast || a == AlphaInfo::PremultipliedFirst || a == AlphaInfo::Last ||
           a == AlphaInfo::First || a == AlphaInfo::Only;
}
// True when the pixel carries an extra component (alpha or skipped) besides its colour.
constexpr bool hasExtraComponent(AlphaInfo a) {
    return a != AlphaInfo::None;
}
// True when the extra component comes before the colour components in the pixel's logical order.
constexpr bool isExtraFirst(AlphaInfo a) {
    return a == AlphaInfo::PremultipliedFirst || a == AlphaInfo::First || a == AlphaInfo::NoneSkipFirst;
}
constexpr bool isPremultiplied(AlphaInfo a) {
    return a == AlphaInfo::PremultipliedLast || a == AlphaInfo::PremultipliedFirst;
}

// The largest width or height a bitmap may have, and the largest pixel memory a context allocates
// itself; sizes beyond these are refused before any allocation.
constexpr size_t kMaximumBitmapDimension = 1u << 17;
constexpr size_t kMaximumBitmapBytes = size_t(1) << 34;

enum class BlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    SoftLight,
    HardLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
    Clear,
    Copy,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    XOR,
    PlusDarker,
    PlusLighter,
};

enum class InterpolationQuality { Default = 0, None = 1, Low = 2, High = 3, Medium = 4 };

enum class RenderingIntent { Default, AbsoluteColorimetric, RelativeColorimetric, Perceptual, Saturation };

enum class PathDrawingMode { Fill, EOFill, Stroke, FillStroke, EOFillStroke };

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

} // namespace cg
