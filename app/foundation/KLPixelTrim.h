#pragma once

#include "cg/BitmapContext.h"
#include "foundation/KLPixelValue.h"

#include <QRectF>

// Trimming an image whose background is not transparent: the edge pixel is the colour of a uniform
// border, and the trim bounds are the bounds of every pixel that differs from a given pixel value by
// more than a tolerance. Coordinates, depths and the zero rectangle as in GVPixelScan.h: x from the
// left, y from the bottom, whole-number rectangles inclusive of both end pixels.

// ---- Edge pixel ----
// The colour of the first uniform edge in the order top, left, right, bottom, read unpremultiplied;
// the zero pixel when any edge's sample is transparent or no edge is uniform; nullptr for another
// depth or no context.
KLPixelValueRef GVEdgePixelInBitmapContext(const cg::BitmapContext *context);
KLPixel888A GVEdgePixelInBitmapContext8(const cg::BitmapContext *context);
KLPixel16 GVEdgePixelInBitmapContext16(const cg::BitmapContext *context);
KLPixel16F GVEdgePixelInBitmapContext16F(const cg::BitmapContext *context);
KLPixel32 GVEdgePixelInBitmapContext32(const cg::BitmapContext *context);
// The same question; a context whose colour space does not have three components is read from its
// sRGB copy.
KLPixelValueRef KLPixelValueForEdgeInBitmapContext(const cg::BitmapContext *context);
KLPixel888A KLPixelForEdgeInBitmapContextBGRA8(const cg::BitmapContext *context);
KLPixel16 KLEdgePixelInBitmapContext16(const cg::BitmapContext *context);
KLPixel32 KLEdgePixelInBitmapContext32(const cg::BitmapContext *context);

// ---- Comparison at a point ----
// True when the pixel at (x, y) equals the given pixel within the tolerance. Zero tolerance compares
// the unpremultiplied pixel; another tolerance compares the stored pixel by its largest channel
// difference (integer depths in channel units).
bool KLColorAtPosEqualsWithTolerance8(const cg::BitmapContext *context, size_t x, size_t y, int tolerance,
                                      KLPixel888A pixel);
bool KLColorAtPosEqualsWithTolerance16(const cg::BitmapContext *context, size_t x, size_t y, int tolerance,
                                       KLPixel16 pixel);
bool KLColorAtPosEqualsWithTolerance16F(const cg::BitmapContext *context, size_t x, size_t y, float tolerance,
                                        KLPixel16F pixel);
bool KLColorAtPosEqualsWithTolerance32(const cg::BitmapContext *context, size_t x, size_t y, float tolerance,
                                       KLPixel32 pixel);

// ---- Trim bounds ----
// Bounds of the pixels of columns 0 … min(width, w) − 1 and rows 0 … min(height, h) − 1 that differ
// from the pixel value by more than the tolerance (a fraction: 8-bit ⌊tolerance × 255⌋, 16-bit
// ⌊tolerance × 65535⌋ channel units, the float depths as given). A context whose colour space does not
// have three components is scanned on its sRGB copy of the same depth. The dispatcher reads the
// value's form of the context's depth (the zero pixel when the value lacks it). The zero rectangle
// when every pixel matches or for another depth.
QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(const cg::BitmapContext *context,
                                                         const KLPixelValue &pixelValue, size_t w, size_t h,
                                                         float tolerance);
QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH8(const cg::BitmapContext *context, KLPixel888A pixel,
                                                          size_t w, size_t h, float tolerance);
QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH16(const cg::BitmapContext *context, KLPixel16 pixel,
                                                           size_t w, size_t h, float tolerance);
QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH16HF(const cg::BitmapContext *context,
                                                             KLPixel16F pixel, size_t w, size_t h,
                                                             float tolerance);
QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH32(const cg::BitmapContext *context, KLPixel32 pixel,
                                                           size_t w, size_t h, float tolerance);
// The KL function with the integer tolerance t (0 … 255) passed as t ÷ 255.
QRectF GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(const cg::BitmapContext *context,
                                                         const KLPixelValue &pixelValue, int toleranceInt,
                                                         size_t w, size_t h);
// Trims an 8-bit context against its own edge pixel with tolerance 0.
QRectF GVTrimBoundsForBitmapContext8(const cg::BitmapContext *context);
