#pragma once

#include "ci/CIFormat.h"

#include <cstdint>

namespace ci {

// A unit-range component as a byte or a 16-bit word, rounded; values outside 0...1 are clamped and
// NaN (which a clamp passes through unchanged) becomes 0.
inline uint8_t CIUnitToByte(float v) {
    return v > 0.0f ? (v < 1.0f ? uint8_t(v * 255.0f + 0.5f) : 255) : 0;
}
inline uint16_t CIUnitToWord(float v) {
    return v > 0.0f ? (v < 1.0f ? uint16_t(v * 65535.0f + 0.5f) : 65535) : 0;
}

// Reads `count` pixels of `format` into four floats each (red, green, blue, alpha) as stored:
// integers scaled to 0...1, alpha 1 when the format has none, grey spread to red, green and blue,
// colour 0 for alpha-only formats.
void CILoadPixels(const uint8_t *source, CIFormat format, float *destination, int count);
// Writes `count` float pixels as `format`: integers clamped to 0...1 and rounded, grey from red.
void CIStorePixels(const float *source, CIFormat format, uint8_t *destination, int count);

// Writes `count` premultiplied linear-sRGB float pixels as 8-bit sRGB RGBA, the colour premultiplied
// or not: the same bytes as unpremultiplying, encoding, premultiplying when asked and CIStorePixels,
// with opaque pixels encoded by table. Several pixels at a time on the processor's vectors
// (CISRGB8Rows.cpp); CIStoreLinearAsSRGB8Pixels is the same a pixel at a time.
void CIStoreLinearAsSRGB8(const float *source, uint8_t *destination, int count, bool premultiplied);
void CIStoreLinearAsSRGB8Pixels(const float *source, uint8_t *destination, int count, bool premultiplied);

// Converts the opaque 8-bit RGBA pixels at the start of a row to four floats each: colour channel c
// is (matrix[c][0]·decode[0][red] + matrix[c][1]·decode[1][green]) + matrix[c][2]·decode[2][blue],
// each product rounded, alpha 255 · (1 / 255). Several pixels at a time on the processor's vectors
// (CISRGB8Rows.cpp); returns how many it converted, a multiple of its vectors' pixels, stopping
// before the first vector of pixels holding one that is not opaque (0 where the processor has no
// such vectors).
int CILoadOpaqueRGBA8ByMatrix(const uint8_t *source, float *destination, int count,
                              const float (*decode)[256], const float (*matrix)[3]);

// Divides colour by alpha (colour 0 where alpha is 0) / multiplies colour by alpha.
void CIUnpremultiply(float *rgba, int count);
void CIPremultiply(float *rgba, int count);

} // namespace ci
