#pragma once

#include "cg/Image.h"

#include <QByteArray>
#include <cstdint>

// The processor side of the repair fill: byte maps of hole pixels (1 a hole, 0 a known pixel),
// row-major with the first row at the top of the picture, and rectangles of whole pixels with
// exclusive ends. Every function is pure and safe on any thread; growing and the window counts of the
// level flags cost time in proportion to the pixel count whatever the radius (running sums).

// A rectangle x0 ≤ x < x1, y0 ≤ y < y1 in top-down pixel coordinates. An empty rectangle is stored as
// four zeros.
struct KLInpaintRect {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    static KLInpaintRect make(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        if (x0 >= x1 || y0 >= y1) return {};
        return {x0, y0, x1, y1};
    }
    int64_t width() const { return x1 - x0; }
    int64_t height() const { return y1 - y0; }
    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
    // Grown by `by` on every side and clamped to 0…width, 0…height; empty stays empty.
    KLInpaintRect grownAndClamped(int64_t by, int64_t width, int64_t height) const;
    bool operator==(const KLInpaintRect &) const = default;
};

// The hole map of a mask picture: a mask with real transparency marks its opaque half (alpha of 128
// and above) as the hole; an opaque mask (no alpha, or every alpha 255) marks its light half. Empty
// for a null image.
QByteArray KLHoleMapFromCGImage(const cg::ImageRef &mask);

// The bounds of the nonzero bytes, or the empty rectangle.
KLInpaintRect KLHoleBounds(const uint8_t *map, int64_t width, int64_t height);
inline KLInpaintRect KLHoleBounds(const QByteArray &map, int64_t width, int64_t height) {
    return KLHoleBounds(reinterpret_cast<const uint8_t *>(map.constData()), width, height);
}

// One one-dimensional dilation pass over `lineCount` lines of `lineLength` elements: an output element
// is 1 when any input element within `radius` along the line (edges clipped) is nonzero.
void KLGrowPass(const uint8_t *source, uint8_t *destination, int64_t lineCount, int64_t lineLength,
                int64_t lineStep, int64_t elementStep, int64_t radius);

// The map dilated by a square of radius `radius` (a copy for a radius of 0 or less).
QByteArray KLGrowHoleMap(const QByteArray &map, int64_t width, int64_t height, int64_t radius);

// The rows of the rectangle (which must lie inside the map) as a map of its size.
QByteArray KLCropHoleMap(const QByteArray &map, int64_t width, const KLInpaintRect &rect);

// The map halved, sizes rounded up: a coarse pixel is a hole when any fine pixel under it is one.
QByteArray KLDownsampleHoleMap(const QByteArray &map, int64_t width, int64_t height, int64_t *outWidth,
                               int64_t *outHeight);

// Level flag bits of one pixel.
enum KLInpaintFlag : uint8_t {
    KLInpaintFlagHole = 1,     // the pixel is a hole pixel
    KLInpaintFlagSource = 2,   // its (2r+1)² square lies inside the level and holds no hole pixel
    KLInpaintFlagNearHole = 4, // its square, clipped to the level, holds a hole pixel
};

// Fills `flags` (width × height bytes) with the flag bits of every pixel for patch radius `radius`.
void KLComputeLevelFlags(const uint8_t *map, int64_t width, int64_t height, int64_t radius, uint8_t *flags);
