#pragma once

#include "cg/BitmapContext.h"

#include <QRectF>
#include <cstdint>
#include <functional>
#include <vector>

// Questions about the pixels of a bitmap context (or image), answered by scanning its memory on all
// cores. Every question exists once per pixel depth (8-bit, 16-bit unsigned, 16-bit half float,
// 32-bit float) behind a dispatcher that picks the variant from the context's format: 8 bits per
// component → 8-bit; 16 bits → half float when the bitmap info has kBitmapFloatComponents, else
// 16-bit unsigned; 32 bits → float.
//
// Contexts scanned here hold four channels per pixel, colour first and alpha last, premultiplied,
// in the machine's own byte order. Rows lie bytesPerRow apart and only the first width pixels of a row
// are read.
//
// Pixel coordinates: x from the left edge, y from the bottom edge (the point (x, y) lies in memory row
// height − 1 − y). Every rectangle answered holds whole numbers and includes the pixels at both ends;
// the zero rectangle means that nothing was found.
//
// Every scan may be called from any thread and blocks until its rows are done.

// ---- Opaque bounds ----
// Bounds of the pixels that are not fully transparent (8-bit and 16-bit unsigned: alpha ≠ 0; the
// float depths: alpha > 0). A context whose four sides each have a visible corner answers its whole
// rectangle without scanning. Other depths run the 8-bit path (alpha in byte 3 of 4-byte pixels).
QRectF GVOpaqueBoundsForBitmapContext2(const cg::BitmapContextRef &context);
QRectF GVOpaqueBoundsForBitmapContext16(const cg::BitmapContextRef &context);
QRectF GVOpaqueBoundsForBitmapContext16F(const cg::BitmapContextRef &context);
QRectF GVOpaqueBoundsForBitmapContext32(const cg::BitmapContextRef &context);

// A new image cut to the opaque bounds of `image`; the image itself when its opaque bounds are its
// whole size; nullptr when it has no visible pixel.
cg::ImageRef GVCreateCGImageByTrimmingToOpaqueBounds(const cg::ImageRef &image);

// ---- Mask bounds ----
// Bounds of the pixels whose colour channels are not all zero (read unpremultiplied): integer depths
// R, G or B ≠ 0; half float R + G + B (in half precision) > 0; float R + G + B > 0. The zero rectangle
// for another depth.
QRectF GVMaskBoundsForBitmapContext(const cg::BitmapContextRef &context);
QRectF GVMaskBoundsForBitmapContext8(const cg::BitmapContextRef &context);
QRectF GVMaskBoundsForBitmapContext16U(const cg::BitmapContextRef &context);
QRectF GVMaskBoundsForBitmapContext16F(const cg::BitmapContextRef &context);
QRectF GVMaskBoundsForBitmapContext32F(const cg::BitmapContextRef &context);

// Bounds of the bytes of a one-byte-per-pixel context that differ from the low 8 bits of value.
QRectF GVTrimBoundsForBitmapContextUsingPixelC1(const cg::BitmapContextRef &context, unsigned value);

// ---- Edges opaque ----
// True when every pixel of the first and last memory rows and the first and last pixel of every other
// row are fully opaque (8-bit 255, 16-bit 65535, float depths ≥ 1.0). False for another depth.
bool GVCGContextEdgesAreOpaque(const cg::BitmapContextRef &context);
bool GVCGContextEdgesAreOpaque8(const cg::BitmapContextRef &context);
bool GVCGContextEdgesAreOpaque16U(const cg::BitmapContextRef &context);
bool GVCGContextEdgesAreOpaque16F(const cg::BitmapContextRef &context);
bool GVCGContextEdgesAreOpaque32(const cg::BitmapContextRef &context);

// ---- Has alpha ----
// True when any pixel is not fully opaque. False for another depth. The GV dispatcher hands half-float
// contexts to the KL variant; GVCGContextHasAlphaPixels16 logs a dump of its context first.
bool GVCGContextHasAlphaPixels(const cg::BitmapContextRef &context);
bool GVCGContextHasAlphaPixels8(const cg::BitmapContextRef &context);
bool GVCGContextHasAlphaPixels16(const cg::BitmapContextRef &context);
bool GVCGContextHasAlphaPixels32(const cg::BitmapContextRef &context);
bool KLCGContextHasAlphaPixels(const cg::BitmapContextRef &context);
bool KLCGContextHasAlphaPixels8(const cg::BitmapContextRef &context);
bool KLCGContextHasAlphaPixels16(const cg::BitmapContextRef &context);
bool KLCGContextHasAlphaPixels16F(const cg::BitmapContextRef &context);
bool KLCGContextHasAlphaPixels32(const cg::BitmapContextRef &context);
// The same question for an image, drawn first into a new four-channel context of its depth.
bool GVCGImageHasAlphaPixels(const cg::ImageRef &image);
bool KLCGImageHasAlphaPixels(const cg::ImageRef &image);

// ---- Not fully transparent ----
// True when any pixel of the image is not fully transparent. The image's own layout decides where its
// alpha lies (first or last, any byte order); an image without alpha is opaque. True for another depth
// and for no image data.
bool GVCGImageHasAtLeastOneNotFullyTransparentPixel(const cg::ImageRef &image);
bool GVCGImageHasAtLeastOneNotFullyTransparentPixel8(const cg::ImageRef &image);
bool GVCGImageHasAtLeastOneNotFullyTransparentPixel16U(const cg::ImageRef &image);
bool GVCGImageHasAtLeastOneNotFullyTransparentPixel16F(const cg::ImageRef &image);
bool GVCGImageHasAtLeastOneNotFullyTransparentPixel32F(const cg::ImageRef &image);

// ---- Half-light count ----
// The number of pixels whose mean stored colour channel is above half (8-bit: ⌊(R+G+B)/3⌋ > 128;
// 16-bit: ⌊(R+G+B)/3⌋ ≥ 32768; half float in half precision > 0.5; float > 0.5). 0 for another depth.
int64_t GVCountOfPixelsAboveHalfLight(const cg::BitmapContextRef &context);
int64_t GVCountOfPixelsAboveHalfLight8(const cg::BitmapContextRef &context);
int64_t GVCountOfPixelsAboveHalfLight16U(const cg::BitmapContextRef &context);
int64_t GVCountOfPixelsAboveHalfLight16F(const cg::BitmapContextRef &context);
int64_t GVCountOfPixelsAboveHalfLight32(const cg::BitmapContextRef &context);

// Writes one log entry describing the context's layout.
void GVCGContextDump(const cg::BitmapContextRef &context);

// ---- Row splitting ----
// Runs block(row) for every row 0 … rows − 1 on all cores and returns when all are done. Fewer than 32
// rows run one row per iteration; otherwise q = ⌈rows / 4⌉ iterations each take the rows i, i + q,
// i + 2q and i + 3q that lie below rows, so that every worker sees all parts of the image early.
void GVDispatch_apply_opaque_bounds_check(size_t rows, const std::function<void(size_t)> &block);
// The same row split, for point searches.
void GVDispatch_apply_pixel_search(size_t rows, const std::function<void(size_t)> &block);
// The row split itself: how many work items the rows make, and the rows one item runs, in order.
size_t GVRowSplitWorkItemCount(size_t rows);
std::vector<size_t> GVRowSplitRowsOfWorkItem(size_t rows, size_t item);

// The sixteen-band scan: 16 iterations on all cores, band b taking the rows y with y mod 16 = b (y from
// the bottom, the top row first). rowExtent(y, first, last) answers whether row y holds a counting
// pixel and, when it does, the first and last counting columns. Each band keeps its own rectangle, so
// nothing is shared; the answer is the union of the bands' rectangles, or the zero rectangle.
QRectF GVSixteenBandBounds(size_t height,
                           const std::function<bool(size_t y, size_t &first, size_t &last)> &rowExtent);
