#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A four-character pixel format code as a number, its characters read in big-endian order
// (GVFourCC("RGBA") is 0x52474241).
constexpr uint32_t GVFourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Kernel-style return codes of the surface calls.
constexpr int kGVIOReturnSuccess = 0;
constexpr int kGVIOReturnBadArgument = int(0xE00002C2);
constexpr int kGVIOReturnNotLocked = int(0xE00002E2);

// Lock options.
constexpr uint32_t kGVIOSurfaceLockReadOnly = 0x1;

class GVIOSurface;
using GVIOSurfaceRef = std::shared_ptr<GVIOSurface>;

// A shareable pixel buffer: zeroed, 64-byte aligned memory with a pixel format code, a size and rows
// whose length the buffer chooses (a multiple of 64 bytes). Single-plane buffers hold one element per
// pixel; the two bi-planar 4:2:0 formats ('420v', '420f') hold a luma plane of one byte per pixel and a
// chroma plane of two bytes per 2 × 2 pixels. Sizes are bounded by gviosurface_limits() and checked
// before anything is allocated.
//
// lock()/unlock() bracket CPU access as callers expect of such buffers; here they count locks (for
// balance checks) and bump the seed after every unlock of a read-write lock.
class GVIOSurface {
public:
    // A single-plane buffer. A width, height or element size of 0 gives a buffer without memory.
    // nullptr (and the error) when the size is beyond the limits or the memory cannot be had.
    static GVIOSurfaceRef create(size_t width, size_t height, size_t bytesPerElement, uint32_t pixelFormat,
                                 ns::Error *error = nullptr);
    // A single-plane buffer over memory that is already filled: the rows must be laid out as create()
    // lays them (bytesPerRow the row rounded up to 64 bytes) and the memory aligned to 64 bytes;
    // nullptr otherwise or when the size is beyond the limits. The buffer keeps the memory alive.
    static GVIOSurfaceRef createTakingMemory(size_t width, size_t height, size_t bytesPerElement,
                                             uint32_t pixelFormat, cg::PixelStorage memory,
                                             size_t bytesPerRow);
    // A bi-planar 4:2:0 buffer ('420v' or '420f'); nullptr for another code or a size beyond the limits.
    static GVIOSurfaceRef createBiPlanar(size_t width, size_t height, uint32_t pixelFormat,
                                         ns::Error *error = nullptr);

    // Zeroed memory aligned to 64 bytes; nullptr when it cannot be had (or bytes is 0). Large blocks
    // come straight from the system, so untouched pages cost nothing.
    static cg::PixelStorage allocatePixelMemory(size_t bytes);

    size_t width() const { return width_; }
    size_t height() const { return height_; }
    size_t bytesPerElement() const { return bytesPerElement_; }
    size_t bytesPerRow() const { return planes_[0].bytesPerRow; }
    uint32_t pixelFormat() const { return pixelFormat_; }
    // 0 for a single-plane buffer, else the number of planes.
    size_t planeCount() const { return planeCount_; }
    size_t allocationSize() const { return allocationSize_; }

    uint8_t *baseAddress() const { return baseAddressOfPlane(0); }
    uint8_t *baseAddressOfPlane(size_t plane) const;
    size_t widthOfPlane(size_t plane) const;
    size_t heightOfPlane(size_t plane) const;
    size_t bytesPerRowOfPlane(size_t plane) const;
    // The memory, for images and contexts that share it (null without memory).
    const cg::PixelStorage &storage() const { return storage_; }

    int lock(uint32_t options = 0, uint32_t *seed = nullptr);
    // kGVIOReturnNotLocked when the buffer is not locked.
    int unlock(uint32_t options = 0, uint32_t *seed = nullptr);
    int lockCount() const { return lockCount_.load(); }
    uint32_t seed() const { return seed_.load(); }

    GVIOSurface(const GVIOSurface &) = delete;
    GVIOSurface &operator=(const GVIOSurface &) = delete;
    GVIOSurface() = default;

private:
    struct Plane {
        size_t width = 0, height = 0, bytesPerElement = 0, bytesPerRow = 0, offset = 0;
    };

    size_t width_ = 0, height_ = 0, bytesPerElement_ = 0;
    uint32_t pixelFormat_ = 0;
    size_t planeCount_ = 0;
    Plane planes_[2];
    size_t allocationSize_ = 0;
    cg::PixelStorage storage_;
    std::atomic<int> lockCount_{0};
    std::atomic<uint32_t> seed_{0};
};
