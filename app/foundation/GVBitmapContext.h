#pragma once

#include "cg/BitmapContext.h"
#include "foundation/KLPixelValue.h"

#if __has_include("ci/CIFormat.h")
#include "ci/CIFormat.h"
#else
namespace ci {
// The Core Image pixel formats the bitmap helpers name (the same enumeration as the image layer's).
enum class CIFormat : int { RGBA8, BGRA8, ARGB8, ABGR8, RGBX8, XRGB8, RGBA16, RGBAh, RGBAf };
} // namespace ci
#endif

// The three bit-depth modes of a document, the Core Image format of each, the bitmap layouts of every
// kind of context, and single-pixel reads. Every pixel buffer of the system is made here or in
// KLBitmapContext.h.
//
// Bit-depth mode: 0 = 8-bit RGBA (RGBA8), 1 = 16-bit half-float RGBA (RGBAh), 2 = 32-bit float RGBA
// (RGBAf); premultiplied, colour first, alpha last.

int GVBitDepthModeForBitDepth(long bits);
long GVBitDepthForGVBitDepthMode(int mode);
ci::CIFormat GVCIFormatForGVDocumentBitDepthMode(int mode);
ci::CIFormat GVCIFormatForBitsPerComponent(long bits);
int GVBitDepthModeForCIFormat(ci::CIFormat format);
constexpr ci::CIFormat GVCIFormatDefault8 = ci::CIFormat::RGBA8;
constexpr ci::CIFormat GVCIFormatDefault16 = ci::CIFormat::RGBAh;
constexpr ci::CIFormat GVCIFormatDefault32 = ci::CIFormat::RGBAf;
// The Core Image format that matches an image's or context's layout (by bits per pixel, the float
// flag, the byte order and the alpha placement).
ci::CIFormat GVCIFormatForImage(const cg::ImageRef &image);
ci::CIFormat GVCIFormatForContext(const cg::BitmapContextRef &context);

// Context creators. Widths and heights are truncated toward zero; 0 or beyond the maximum gives
// nullptr and a log line. A null colour space means the default colour space.
cg::BitmapContextRef GVCGBitmapContextCreate(cg::ColorSpaceRef space, double width, double height);
cg::BitmapContextRef GVCGBitmapContextCreate16hf(cg::ColorSpaceRef space, double width, double height);
cg::BitmapContextRef GVCGBitmapContextCreate16(cg::ColorSpaceRef space, double width, double height);
cg::BitmapContextRef GVCGBitmapContextCreate16l(cg::ColorSpaceRef space, double width, double height);
cg::BitmapContextRef GVCGBitmapFloatContextCreate(cg::ColorSpaceRef space, double width, double height);
cg::BitmapContextRef GVCGBitmapContextCreateWithDepth(cg::ColorSpaceRef space, int mode, double width,
                                                      double height);
cg::BitmapContextRef GVCGBitmapContextCreateWithCIFormat(cg::ColorSpaceRef space, ci::CIFormat format,
                                                         double width, double height);
cg::BitmapContextRef GVCGBitmapContextCreateFromImageForSavingSkipAlpha(const cg::ImageRef &image);
// An 8-bit ARGB (alpha first, premultiplied) context with rows of 4 × width rounded up to 16 bytes,
// over the caller's memory (which must hold that many rows) or its own when data is null.
cg::BitmapContextRef GVCGBitmapContextCreateLegacy(void *data, cg::ColorSpaceRef space, double width,
                                                   double height);
cg::BitmapContextRef GVCGBitmapContextCreateContextFromFrame(const cg::BitmapContextRef &context,
                                                             const QRectF &frame);
cg::BitmapContextRef GVCGBitmapContextCopyLocal(const cg::BitmapContextRef &context);

// Draws the image over (0, 0, width, height) in the copy blend mode, then sets the normal mode.
void GVCGContextCopyImage(const cg::BitmapContextRef &context, const cg::ImageRef &image);
// An image mask of the context's current pixels (the first byte of each pixel) whose decode array
// inverts the samples, without interpolation.
cg::ImageRef GVCreateInvertedMaskFromContext(const cg::BitmapContextRef &context);
// The shared one-pixel sRGB context, cleared to transparent on every call (main thread only).
cg::BitmapContextRef GVStatic1by1Context();

// Single-pixel reads. (x, y) counts from the bottom-left; points outside the context read as 0.
// The 8-bit results hold the bytes R, G, B, A in that memory order (read as a little-endian word:
// R in the low byte, alpha in the high byte), whatever the layout of the context.
uint32_t *GVPixelAddressForPointInLocalContext(const cg::BitmapContextRef &context, long x, long y);
uint32_t GVPremultipliedPixelForPointInContext(const cg::BitmapContextRef &context, long x, long y);
uint64_t GVPremultipliedPixelForPointInContext16(const cg::BitmapContextRef &context, long x, long y);
KLPixel32 GVPremultipliedPixelForPointInContext32(const cg::BitmapContextRef &context, long x, long y);
uint32_t GVPixelForPointInContext(const cg::BitmapContextRef &context, long x, long y);
uint32_t GVPixelForPointInImage(const cg::ImageRef &image, long x, long y);
uint8_t GVPixelForPointInContextc1(const cg::BitmapContextRef &context, long x, long y);
KLPixel16 KLPixelForPointInContext16(const cg::BitmapContextRef &context, long x, long y);
KLPixel16F KLPixelForPointInContext16F(const cg::BitmapContextRef &context, long x, long y);
KLPixel32 KLPixelForPointInContext32F(const cg::BitmapContextRef &context, long x, long y);

// Un-premultiplies a 32-bit R, G, B, A pixel: each colour byte c becomes (c × 255 + a / 2) / a; a
// pixel with alpha 0 is returned unchanged.
uint32_t GVUnpremultiplyPixel(uint32_t pixel);
