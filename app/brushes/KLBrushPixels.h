#pragma once

#include <cstddef>
#include <cstdint>

// A row of `pixels` pixels in one of the dabbers' formats ('BGRA', 'RGBA', 'RGhA', 'RGfA', all
// premultiplied) as premultiplied RGBA floats, and back (8-bit values clamped and rounded). Other
// formats leave the output untouched.
void KLBrushLoadPixels(uint32_t format, const uint8_t *in, float *out, size_t pixels);
void KLBrushStorePixels(uint32_t format, const float *in, uint8_t *out, size_t pixels);
