/*
 * Makes pixel buffers in three ways: over fresh zeroed memory, over memory the caller hands in,
 * and as two planes in one block. The makers check sizes against the shared limits, fill in the
 * plane records and then attach the storage, so a refused size costs no pixel memory. Plane
 * queries later read those records. Locking is bookkeeping: an atomic count, and a seed that tells
 * readers the pixels may have changed.
 */
#include "layers/GVIOSurface.h"

#include "cg/Image.h"
#include "layers/GVIOSurfaceHelpers.h"

#include <cstdlib>
#include <limits>

namespace {

const QString kSurfaceErrorDomain = QStringLiteral("GVIOSurfaceErrorDomain");
constexpr size_t kAlignment = 64;

// Integer division drops the remainder, so adding to - 1 first lifts a partial block to a full
// one: 400 becomes 463 / 64 * 64 = 448, while 448 and 0 stay as they are.
size_t roundUp(size_t value, size_t to) {
    return (value + to - 1) / to * to;
}

// Tests by division before multiplying, since an unsigned product wraps silently and would pass
// for a small size. On false, *out keeps its old value.
bool multiply(size_t a, size_t b, size_t *out) {
    if (a != 0 && b > std::numeric_limits<size_t>::max() / a) return false;
    *out = a * b;
    return true;
}

GVIOSurfaceRef refuse(ns::Error *error, const QString &text) {
    ns::fail(error, ns::Error(kSurfaceErrorDomain, 1, text));
    return nullptr;
}

} // namespace

cg::PixelStorage GVIOSurface::allocatePixelMemory(size_t bytes) {
    // The second test keeps bytes + kAlignment from wrapping around to a tiny block.
    if (bytes == 0 || bytes > std::numeric_limits<size_t>::max() - kAlignment) return nullptr;
    // calloc hands large blocks straight from the system, already zero, without touching the pages.
    auto *raw = static_cast<uint8_t *>(std::calloc(1, bytes + kAlignment));
    if (!raw) return nullptr;
    cg::adviseLargePixelMemory(raw, bytes + kAlignment);
    // The owner holds the pointer calloc returned, because free accepts that one and not the
    // aligned address.
    std::shared_ptr<uint8_t[]> owner(raw, [](uint8_t *p) { std::free(p); });
    const auto address = reinterpret_cast<uintptr_t>(raw);
    // An address 16 bytes past a multiple of 64 moves on by 48, an aligned one by 0. The shift is
    // at most 63, which the extra kAlignment bytes cover.
    uint8_t *aligned = raw + (roundUp(address, kAlignment) - address);
    // The result points at the aligned byte but shares the owner's count, so the block lives until
    // the last copy goes.
    return cg::PixelStorage(owner, aligned);
}

GVIOSurfaceRef GVIOSurface::create(size_t width, size_t height, size_t bytesPerElement, uint32_t pixelFormat,
                                   ns::Error *error) {
    const GVIOSurfaceLimits limits = gviosurface_limits();
    if (width > limits.maxWidth || height > limits.maxHeight)
        return refuse(
            error,
            QStringLiteral("A pixel buffer of %1 × %2 exceeds the largest size.").arg(width).arg(height));
    size_t rowBytes = 0;
    if (!multiply(width, bytesPerElement, &rowBytes) || roundUp(rowBytes, kAlignment) > limits.maxBytesPerRow)
        return refuse(error,
                      QStringLiteral("A pixel buffer row of %1 pixels exceeds the largest row.").arg(width));
    auto surface = std::make_shared<GVIOSurface>();
    surface->width_ = width;
    surface->height_ = height;
    surface->bytesPerElement_ = bytesPerElement;
    surface->pixelFormat_ = pixelFormat;
    Plane &p = surface->planes_[0];
    p.width = width;
    p.height = height;
    p.bytesPerElement = bytesPerElement;
    // 100 pixels of 4 bytes make a row of 400 bytes, stored as 448; 10 such rows take 4480 bytes.
    p.bytesPerRow = roundUp(rowBytes, kAlignment);
    size_t bytes = 0;
    if (!multiply(p.bytesPerRow, height, &bytes))
        return refuse(
            error,
            QStringLiteral("A pixel buffer of %1 × %2 exceeds the largest size.").arg(width).arg(height));
    // Zero bytes is a valid result: the surface comes back with its size and format but null
    // storage.
    if (bytes > 0) {
        surface->storage_ = allocatePixelMemory(bytes);
        if (!surface->storage_)
            return refuse(error, QStringLiteral("No memory for a pixel buffer of %1 bytes.").arg(bytes));
    }
    surface->allocationSize_ = bytes;
    return surface;
}

GVIOSurfaceRef GVIOSurface::createTakingMemory(size_t width, size_t height, size_t bytesPerElement,
                                               uint32_t pixelFormat, cg::PixelStorage memory,
                                               size_t bytesPerRow) {
    const GVIOSurfaceLimits limits = gviosurface_limits();
    size_t rowBytes = 0, bytes = 0;
    // The row length must be exactly what create() would choose, so 100 pixels of 4 bytes pass
    // only with 448. The length of the memory can't be seen here; the caller has to supply at
    // least bytesPerRow * height bytes.
    if (!memory || width == 0 || height == 0 || width > limits.maxWidth || height > limits.maxHeight ||
        !multiply(width, bytesPerElement, &rowBytes) || rowBytes == 0 ||
        roundUp(rowBytes, kAlignment) != bytesPerRow || bytesPerRow > limits.maxBytesPerRow ||
        !multiply(bytesPerRow, height, &bytes) || reinterpret_cast<uintptr_t>(memory.get()) % kAlignment != 0)
        return nullptr;
    auto surface = std::make_shared<GVIOSurface>();
    surface->width_ = width;
    surface->height_ = height;
    surface->bytesPerElement_ = bytesPerElement;
    surface->pixelFormat_ = pixelFormat;
    Plane &p = surface->planes_[0];
    p.width = width;
    p.height = height;
    p.bytesPerElement = bytesPerElement;
    p.bytesPerRow = bytesPerRow;
    surface->storage_ = std::move(memory);
    surface->allocationSize_ = bytes;
    return surface;
}

GVIOSurfaceRef GVIOSurface::createBiPlanar(size_t width, size_t height, uint32_t pixelFormat,
                                           ns::Error *error) {
    if (pixelFormat != GVFourCC("420v") && pixelFormat != GVFourCC("420f"))
        return refuse(error, QStringLiteral("Only the 4:2:0 formats have two planes."));
    const GVIOSurfaceLimits limits = gviosurface_limits();
    if (width == 0 || height == 0 || width > limits.maxWidth || height > limits.maxHeight)
        return refuse(
            error,
            QStringLiteral("A pixel buffer of %1 × %2 is outside the sizes allowed.").arg(width).arg(height));
    auto surface = std::make_shared<GVIOSurface>();
    surface->width_ = width;
    surface->height_ = height;
    surface->bytesPerElement_ = gvbytes_per_element(pixelFormat);
    surface->pixelFormat_ = pixelFormat;
    surface->planeCount_ = 2;
    Plane &luma = surface->planes_[0];
    luma = {width, height, 1, roundUp(width, kAlignment), 0};
    Plane &chroma = surface->planes_[1];
    // Half sizes round up, so an odd last column or row still has chroma: 5 × 3 pixels give 3 × 2
    // pairs.
    chroma = {(width + 1) / 2, (height + 1) / 2, 2, roundUp((width + 1) / 2 * 2, kAlignment), 0};
    // Chroma follows the last luma row in the same block. For 5 × 3 pixels luma takes 3 rows of 64
    // bytes, so chroma starts at 192 and the block ends at 192 + 2 * 64 = 320.
    chroma.offset = luma.bytesPerRow * luma.height;
    const size_t bytes = chroma.offset + chroma.bytesPerRow * chroma.height;
    surface->storage_ = allocatePixelMemory(bytes);
    if (!surface->storage_)
        return refuse(error, QStringLiteral("No memory for a pixel buffer of %1 bytes.").arg(bytes));
    surface->allocationSize_ = bytes;
    return surface;
}

uint8_t *GVIOSurface::baseAddressOfPlane(size_t plane) const {
    // A planeCount_ of 0 still means one plane, so plane 0 is valid for a single-plane buffer and
    // plane 1 isn't.
    if (!storage_ || plane >= (planeCount_ ? planeCount_ : 1)) return nullptr;
    return storage_.get() + planes_[plane].offset;
}

size_t GVIOSurface::widthOfPlane(size_t plane) const {
    return plane < (planeCount_ ? planeCount_ : 1) ? planes_[plane].width : 0;
}

size_t GVIOSurface::heightOfPlane(size_t plane) const {
    return plane < (planeCount_ ? planeCount_ : 1) ? planes_[plane].height : 0;
}

size_t GVIOSurface::bytesPerRowOfPlane(size_t plane) const {
    return plane < (planeCount_ ? planeCount_ : 1) ? planes_[plane].bytesPerRow : 0;
}

// The options have no effect here; whether the access was read-only counts at unlock().
int GVIOSurface::lock(uint32_t, uint32_t *seed) {
    ++lockCount_;
    if (seed) *seed = seed_.load();
    return kGVIOReturnSuccess;
}

int GVIOSurface::unlock(uint32_t options, uint32_t *seed) {
    int count = lockCount_.load();
    // A failed exchange reloads count, so the zero test runs again on the fresh value and
    // concurrent unlocks can't push the count below zero.
    do {
        if (count <= 0) return kGVIOReturnNotLocked;
    } while (!lockCount_.compare_exchange_weak(count, count - 1));
    // A read-write lock may have changed the pixels: readers that compare seeds see a new one.
    if (!(options & kGVIOSurfaceLockReadOnly)) ++seed_;
    // Read after the bump, so the caller's seed already includes its own write.
    if (seed) *seed = seed_.load();
    return kGVIOReturnSuccess;
}
