#pragma once

#include "cg/BitmapInfo.h"
#include "cg/ColorSpace.h"

#include <QString>

namespace cg {

// The memory layout of a bitmap: size, depth, row stride, flag word and colour space. Contexts and
// images describe themselves with it and the colour converter reads and writes any valid one.
struct BitmapFormat {
    size_t width = 0;
    size_t height = 0;
    size_t bitsPerComponent = 0;
    size_t bitsPerPixel = 0;
    size_t bytesPerRow = 0;
    BitmapInfo bitmapInfo = 0;
    ColorSpaceRef colorSpace; // nullptr for alpha-only and mask bitmaps

    AlphaInfo alphaInfo() const { return alphaInfoOf(bitmapInfo); }
    bool isFloat() const { return isFloatInfo(bitmapInfo); }
    // Colour components per pixel (0 for alpha-only).
    size_t colorComponents() const;
    // Components per pixel counting alpha or a skipped component.
    size_t componentsPerPixel() const;
    size_t bytesPerPixel() const { return bitsPerPixel / 8; }

    // True when the combination is one this stand-in reads and writes: 8-bit integers; 16-bit
    // integers or half floats; 32-bit floats; byte orders that match the component size (or the
    // default); grey, RGB, CMYK or Lab colour; alpha and skip placements as the flag word says; the
    // pixel size equal to the components times their size; the rows long enough. `why`, when given,
    // receives the reason of a refusal.
    bool isValid(QString *why = nullptr) const;
    // The smallest row length for the width, rounded up to a multiple of 16 bytes, as the platform
    // chooses when asked for 0.
    size_t minimumBytesPerRow() const;
    // bytesPerRow × height, or 0 on overflow.
    size_t byteCount() const;

    bool operator==(const BitmapFormat &other) const;
};

} // namespace cg
