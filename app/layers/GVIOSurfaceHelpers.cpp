/*
 * Maps pixel format codes to element sizes, component depths and bitmap layouts, and works on
 * buffer memory with the help of those tables. Context creation combines the depth and layout
 * tables with the buffer's address and row length, so a new format code needs a matching case in
 * both. Clearing goes through the plane visitor, which locks the buffer around each plane and so
 * moves its seed on once per plane.
 */
#include "layers/GVIOSurfaceHelpers.h"

#include <cstring>
#include <mutex>

size_t gvbytes_per_element(uint32_t pixelFormat) {
    // The codes mix four-character values with the plain numbers 24 and 32, which are matched as
    // they are.
    switch (pixelFormat) {
    case GVFourCC("1C08"):
    case GVFourCC("L008"):
    case GVFourCC("ciA8"):
    case GVFourCC("ciI8"):
        return 1;
    case GVFourCC("1C0h"):
    case GVFourCC("1C16"):
    case GVFourCC("2C08"):
    case GVFourCC("2vuf"):
    case GVFourCC("2vuy"):
    case GVFourCC("L00h"):
    case GVFourCC("L016"):
    case GVFourCC("cLA8"):
    case GVFourCC("ciA6"):
    case GVFourCC("ciAh"):
    case GVFourCC("ciI6"):
    case GVFourCC("ciIh"):
    case GVFourCC("yuvf"):
    case GVFourCC("yuvs"):
        return 2;
    case 24:
        return 3;
    case 32:
    case GVFourCC("1C0f"):
    case GVFourCC("2C0h"):
    case GVFourCC("2C16"):
    case GVFourCC("ABGR"):
    case GVFourCC("BGRA"):
    case GVFourCC("L00f"):
    case GVFourCC("LA16"):
    case GVFourCC("RGBA"):
    case GVFourCC("cLAh"):
    case GVFourCC("ciAf"):
    case GVFourCC("ciIf"):
        return 4;
    case GVFourCC("2C0f"):
    case GVFourCC("RGhA"):
    case GVFourCC("b64a"):
    case GVFourCC("cLAf"):
    case GVFourCC("ci16"):
        return 8;
    case GVFourCC("420f"):
    case GVFourCC("420v"):
        // Describes the surface as a whole; createBiPlanar() lays out its planes with elements of
        // 1 and 2 bytes instead.
        return 12;
    case GVFourCC("RGfA"):
        return 16;
    default:
        return 0;
    }
}

GVIOSurfaceLimits gviosurface_limits() {
    // The buffers are plain memory; the limits keep them to the sizes a display pipeline takes, and
    // larger pixel buffers use bitmap memory instead. The widest row holds 16-byte elements.
    static std::once_flag once;
    static GVIOSurfaceLimits limits;
    // Threads that arrive together wait here until one has filled the limits, so none reads them
    // half written.
    std::call_once(once, [] { limits = {16384, 16384, 16384 * 16}; });
    return limits;
}

uint32_t GVSurfacePixelFormatForCIFormat(ci::CIFormat format) {
    switch (format) {
    case ci::CIFormat::RGBA16:
        return GVFourCC("ci16");
    case ci::CIFormat::RGBAh:
        return GVFourCC("RGhA");
    case ci::CIFormat::RGBAf:
        return GVFourCC("RGfA");
    case ci::CIFormat::BGRA8:
        return GVFourCC("BGRA");
    case ci::CIFormat::RGBA8:
        return GVFourCC("RGBA");
    case ci::CIFormat::ARGB8:
        // The number 32 is itself the code, the same one the size and layout tables match.
        return 32;
    case ci::CIFormat::ABGR8:
        return GVFourCC("ABGR");
    default:
        return GVFourCC("RGBA");
    }
}

size_t GVBitsPerComponentFromIOSurface(const GVIOSurface *surface) {
    if (!surface) return 8;
    switch (surface->pixelFormat()) {
    case GVFourCC("b64a"):
    case GVFourCC("RGhA"):
    case GVFourCC("ci16"):
        return 16;
    case GVFourCC("RGfA"):
        return 32;
    default:
        return 8;
    }
}

cg::BitmapInfo GVCGBitmapInfoFromIOSurface(const GVIOSurface *surface) {
    // A null surface is looked up as code 0, which no case lists, so it gets the default layout.
    switch (surface ? surface->pixelFormat() : 0) {
    case 32:
        return 0x4002;
    case GVFourCC("BGRA"):
        return 0x2002;
    case GVFourCC("ABGR"):
        return 0x2001;
    case GVFourCC("b64a"):
        return 0x3002;
    case GVFourCC("RGhA"):
        return 0x1101;
    case GVFourCC("ci16"):
        return 0x3001;
    case GVFourCC("RGfA"):
        return 0x2101;
    default:
        return 0x4001;
    }
}

cg::BitmapContextRef GVCreateContextFromIOSurfaceWithFormat(GVIOSurface *surface,
                                                            const cg::ColorSpaceRef &colorSpace,
                                                            cg::BitmapInfo bitmapInfo) {
    if (!surface || !surface->baseAddress()) return nullptr;
    const size_t bitsPerComponent = GVBitsPerComponentFromIOSurface(surface);
    // The lock spans only the creation of the context, not later drawing through it. The unlock is
    // not marked read-only, so the seed moves on by one.
    surface->lock();
    cg::BitmapContextRef context =
        cg::BitmapContext::create(surface->baseAddress(), surface->width(), surface->height(),
                                  bitsPerComponent, surface->bytesPerRow(), colorSpace, bitmapInfo);
    surface->unlock();
    return context;
}

cg::BitmapContextRef GVCreateContextFromIOSurface(GVIOSurface *surface, const cg::ColorSpaceRef &colorSpace) {
    // A null surface may be passed: the layout lookup accepts it and the call then returns
    // nullptr.
    return GVCreateContextFromIOSurfaceWithFormat(surface, colorSpace, GVCGBitmapInfoFromIOSurface(surface));
}

int GVCanvasSurfaceApplyPlaneBlock(GVIOSurface *surface, const GVPlaneBlock &block) {
    if (!surface || !block) return kGVIOReturnBadArgument;
    const size_t planes = surface->planeCount();
    if (planes != 0 && planes != 2) return kGVIOReturnSuccess;
    // A single-plane buffer reports 0 planes but still gets one visit, with index 0.
    for (size_t plane = 0; plane < (planes ? planes : 1); ++plane) {
        if (int code = surface->lock()) return code;
        uint8_t *base = surface->baseAddressOfPlane(plane);
        const size_t rowBytes = surface->bytesPerRowOfPlane(plane);
        const size_t width = surface->widthOfPlane(plane);
        const size_t height = surface->heightOfPlane(plane);
        // A plane that is skipped still passes through unlock(), so the lock count stays balanced.
        if (base && rowBytes && width && height) block(base, plane, width, height, rowBytes);
        surface->unlock();
    }
    return kGVIOReturnSuccess;
}

void GVClearSurface(GVIOSurface *surface) {
    if (!surface) return;
    // Single-plane buffers take this value too, as their one plane has index 0; for them it is 0.
    const uint8_t luma = surface->pixelFormat() == GVFourCC("420v") ? 16 : 0;
    GVCanvasSurfaceApplyPlaneBlock(
        surface, [luma](uint8_t *base, size_t plane, size_t, size_t height, size_t bytesPerRow) {
            // Fills whole rows, padding included, in one call. Chroma 128 is the neutral middle,
            // without color.
            std::memset(base, plane == 0 ? luma : 128, height * bytesPerRow);
        });
}
