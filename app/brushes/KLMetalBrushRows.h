#pragma once

#include <cstddef>

// The inner loops of the dab passes that every stroke runs, on interleaved premultiplied RGBA floats
// (`floats` values, four per pixel), with the coverage repeated for each of a pixel's four values.
// They run on the widest vectors the processor has (chosen at run time).

// Normal: colour c laid over d with coverage k: d + k·(c − αc·d).
void KLBrushNormalRow(float *d, const float *k4, const float *color, size_t floats);
// Erase (destination out): d·(1 − k·α).
void KLBrushEraseRow(float *d, const float *k4, float alpha, size_t floats);
// Mixes t into d with coverage k: d + k·(t − d) (blend modes, dodge, burn and smudge).
void KLBrushLerpRow(float *d, const float *t, const float *k4, size_t floats);
// 8-bit values to floats 0 … 1 and back (clamped, rounded to the nearest).
void KLBrushLoadBytes(const unsigned char *in, float *out, size_t count);
void KLBrushStoreBytes(const float *in, unsigned char *out, size_t count);
