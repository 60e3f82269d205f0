#pragma once

#include "cg/BitmapContext.h"
#include "ci/CIFormat.h"
#include "layers/GVIOSurface.h"

#include <cstdint>
#include <functional>

// Translations between image-engine pixel formats, pixel format codes and bitmap layouts, the size
// limits of pixel buffers, contexts over buffer memory, and visiting or clearing buffer planes.

// The largest buffer: width, height and bytes per row.
struct GVIOSurfaceLimits {
    uint64_t maxWidth = 0;
    uint64_t maxHeight = 0;
    uint64_t maxBytesPerRow = 0;
};

// Bytes per element of a pixel format code; 0 for an unknown code.
size_t gvbytes_per_element(uint32_t pixelFormat);
// The buffer limits (read once per process).
GVIOSurfaceLimits gviosurface_limits();
// The pixel format code for an image-engine format ('RGBA' for formats without their own code).
uint32_t GVSurfacePixelFormatForCIFormat(ci::CIFormat format);
// 16 for 'b64a', 'RGhA' and 'ci16'; 32 for 'RGfA'; 8 otherwise (also for no buffer).
size_t GVBitsPerComponentFromIOSurface(const GVIOSurface *surface);
// The bitmap layout of the buffer's pixel format code (as 'RGBA' for other codes).
cg::BitmapInfo GVCGBitmapInfoFromIOSurface(const GVIOSurface *surface);
// A new bitmap context over the buffer memory (shared, not copied; the buffer must outlive it);
// nullptr when the buffer has no memory or the layout is not one the graphics layer draws into.
cg::BitmapContextRef GVCreateContextFromIOSurfaceWithFormat(GVIOSurface *surface,
                                                            const cg::ColorSpaceRef &colorSpace,
                                                            cg::BitmapInfo bitmapInfo);
cg::BitmapContextRef GVCreateContextFromIOSurface(GVIOSurface *surface, const cg::ColorSpaceRef &colorSpace);

// Called once per plane: base address, plane index, width, height, bytes per row.
using GVPlaneBlock =
    std::function<void(uint8_t *base, size_t plane, size_t width, size_t height, size_t bytesPerRow)>;
// Locks the buffer around each visit. Returns 0, the lock's error, or kGVIOReturnBadArgument for a
// missing buffer or block. Planes with a zero base, width, height or row length are not visited;
// buffers of other than 0 or 2 planes are not visited at all.
int GVCanvasSurfaceApplyPlaneBlock(GVIOSurface *surface, const GVPlaneBlock &block);
// Sets every plane to its black value: luma 16 for '420v' (video range), 0 otherwise; chroma 128.
void GVClearSurface(GVIOSurface *surface);
