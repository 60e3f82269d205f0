#pragma once

#include <cstddef>

// The inner loops of the dab passes that every stroke runs, on interleaved premultiplied RGBA floats
// (`floats` values, four per pixel), with the coverage repeated for each of a pixel's four values.
// They run on the widest vectors the processor has (chosen at run time).

// Normal: colour c laid over d with coverage k: d + k·(c − αc·d).
void KLBrushNormalRow(float *d, const float *k4, const float *color, size_t floats);
// The same with one coverage value a pixel (`pixels` pixels; k is read up to 64 values past its end).
void KLBrushNormalCoverageRow(float *d, const float *k, const float *color, size_t pixels);
// Erase with one coverage value a pixel (k read as above).
void KLBrushEraseCoverageRow(float *d, const float *k, float alpha, size_t pixels);
// The same two on premultiplied 8-bit pixels in place (four bytes a pixel, alpha last; the colour in
// the pixels' channel order): each value to 0 … 1, painted and rounded back as the float rows are.
void KLBrushNormalCoverageBytes(unsigned char *pixels, const float *k, const float *color, size_t count);
void KLBrushEraseCoverageBytes(unsigned char *pixels, const float *k, float alpha, size_t count);
// Each pixel's coverage repeated for its four values.
void KLBrushExpandCoverage(const float *k, float *k4, size_t pixels);
// A mask row between two rows of 8-bit mask values: top + (bottom − top)·ay, as floats 0 … 255.
void KLBrushMaskRowsLerp(const unsigned char *top, const unsigned char *bottom, float ay, float *out,
                         size_t count);
// The coverage of an unturned dab along a span of n pixels: k[i] = m(fx0 + i·step)·scale, times
// selection[i] / 255 when a selection row is given, where m interpolates linearly along `row`, a
// mask row of `width` values held at row[1 … width] with zeros at row[0] and row[width + 1]. Answers
// the largest coverage of the span.
float KLBrushCoverageRow(const float *row, int width, double fx0, double step, float scale,
                         const unsigned char *selection, float *k, size_t n);
// Erase (destination out): d·(1 − k·α).
void KLBrushEraseRow(float *d, const float *k4, float alpha, size_t floats);
// Mixes t into d with coverage k: d + k·(t − d) (blend modes, dodge, burn and smudge).
void KLBrushLerpRow(float *d, const float *t, const float *k4, size_t floats);
// 8-bit values to floats 0 … 1 and back (clamped, rounded to the nearest).
void KLBrushLoadBytes(const unsigned char *in, float *out, size_t count);
void KLBrushStoreBytes(const float *in, unsigned char *out, size_t count);
// Half floats (IEEE binary16, as qfloat16 holds them) to floats and back (rounded to the nearest).
void KLBrushLoadHalves(const void *in, float *out, size_t count);
void KLBrushStoreHalves(const float *in, void *out, size_t count);
