#pragma once

#include "cg/ColorSpace.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ci {

// The pixel formats images are read from and rendered into. The name gives the order of the
// components in memory; "8" and "16" are unsigned integers, "h" half floats and "f" floats. The
// X formats carry no alpha (the X component is skipped on input and written opaque on output); the
// L formats carry one grey component, LA grey and alpha, A alpha only.
enum class CIFormat : int {
    RGBA8,
    BGRA8,
    ARGB8,
    ABGR8,
    RGBX8,
    XRGB8,
    RGBA16,
    RGBAh,
    RGBAf,
    RGBXh,
    RGBXf,
    RGB8,
    RGBf,
    A8,
    Af,
    Ah,
    L8,
    L16,
    Lh,
    Lf,
    LA8,
    LA16,
    LAh,
    LAf,
};

enum class CIComponentType { UInt8, UInt16, Half, Float };

// The layout of one format: its component type, how many components a pixel has, and for each of
// red, green, blue and alpha the index of its component in the pixel (-1 when absent). Grey formats
// give red, green and blue the same index.
struct CIFormatLayout {
    CIComponentType type;
    int components;
    int red, green, blue, alpha;
    bool grey;
};

CIFormatLayout CIFormatGetLayout(CIFormat format);
// Bytes of one pixel.
size_t CIFormatBytesPerPixel(CIFormat format);
bool CIFormatHasAlpha(CIFormat format);
bool CIFormatIsGrey(CIFormat format);
// Short name ("RGBA8", "RGBAh", ...).
const char *CIFormatName(CIFormat format);
// The format of a name, or false when the name is none of them.
bool CIFormatFromName(const char *name, CIFormat *format);

} // namespace ci

namespace cg {
struct BitmapFormat;
}

namespace ci {
// The format that reads and writes a bitmap layout of the graphics layer directly, and whether its
// colour is premultiplied; false when the layout has no direct counterpart (CMYK, Lab, 16-bit
// integers in big-endian order, ...), which callers then convert through the graphics layer.
bool CIFormatForBitmapFormat(const cg::BitmapFormat &layout, CIFormat *format, bool *premultiplied);
// The graphics-layer layout of a format (bitmap info, bits per component and pixel) for a size,
// colour space and premultiplication.
cg::BitmapFormat CIBitmapFormatForFormat(CIFormat format, size_t width, size_t height, bool premultiplied,
                                         const cg::ColorSpaceRef &space);
} // namespace ci
