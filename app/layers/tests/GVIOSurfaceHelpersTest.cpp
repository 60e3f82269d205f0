/*
 * Checks pixel format codes, buffer allocation, locking and clearing for the memory surfaces
 * behind layers. The helpers turn a format into a four-character code, and the code into bytes per
 * element, bit depth and bitmap layout; a buffer created with that code is then what contexts and
 * plane callbacks work on. Memory is touched between a lock and its unlock, and a change counter,
 * the seed, tells whether a lock may have altered the pixels. Bad arguments are expected to come
 * back as an empty result or an error code.
 */
#include "layers/GVIOSurfaceHelpers.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

TEST(GVIOSurfaceHelpers, BytesPerElementByCode) {
    EXPECT_EQ(gvbytes_per_element(GVFourCC("RGBA")), 4u);
    EXPECT_EQ(gvbytes_per_element(GVFourCC("RGhA")), 8u);
    EXPECT_EQ(gvbytes_per_element(GVFourCC("RGfA")), 16u);
    EXPECT_EQ(gvbytes_per_element(GVFourCC("ci16")), 8u);
    EXPECT_EQ(gvbytes_per_element(GVFourCC("L008")), 1u);
    EXPECT_EQ(gvbytes_per_element(GVFourCC("2vuy")), 2u);
    // Codes 24 and 32 are plain numbers of bits, so 24 / 8 gives 3 bytes and 32 / 8 gives 4.
    EXPECT_EQ(gvbytes_per_element(24), 3u);
    EXPECT_EQ(gvbytes_per_element(32), 4u);
    EXPECT_EQ(gvbytes_per_element(GVFourCC("420v")), 12u);
    // An unknown code gives 0 and no guess, so a caller can tell it apart from a real size.
    EXPECT_EQ(gvbytes_per_element(GVFourCC("zzzz")), 0u);
    // The first character takes the highest byte: R 0x52, G 0x47, B 0x42, A 0x41.
    EXPECT_EQ(GVFourCC("RGBA"), 0x52474241u);
}

TEST(GVIOSurfaceHelpers, FormatCodesAndLayouts) {
    struct Case {
        ci::CIFormat format;
        uint32_t code;
        size_t bitsPerComponent;
        cg::BitmapInfo info;
    };
    const std::vector<Case> cases{
        {ci::CIFormat::RGBA8, GVFourCC("RGBA"), 8, 0x4001},
        {ci::CIFormat::BGRA8, GVFourCC("BGRA"), 8, 0x2002},
        {ci::CIFormat::ARGB8, 32, 8, 0x4002},
        {ci::CIFormat::ABGR8, GVFourCC("ABGR"), 8, 0x2001},
        {ci::CIFormat::RGBAh, GVFourCC("RGhA"), 16, 0x1101},
        {ci::CIFormat::RGBAf, GVFourCC("RGfA"), 32, 0x2101},
        {ci::CIFormat::RGBA16, GVFourCC("ci16"), 16, 0x3001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ci::CIFormatName(c.format));
        EXPECT_EQ(GVSurfacePixelFormatForCIFormat(c.format), c.code);
        // The element size comes from the helper and is not written out, so each case also ties
        // the size table to the code table.
        auto surface = GVIOSurface::create(4, 2, gvbytes_per_element(c.code), c.code);
        ASSERT_TRUE(surface);
        EXPECT_EQ(GVBitsPerComponentFromIOSurface(surface.get()), c.bitsPerComponent);
        EXPECT_EQ(GVCGBitmapInfoFromIOSurface(surface.get()), c.info);
    }
    // Formats without a code of their own take 'RGBA'; unknown codes read as 'RGBA' and 8 bits.
    EXPECT_EQ(GVSurfacePixelFormatForCIFormat(ci::CIFormat::L8), GVFourCC("RGBA"));
    auto odd = GVIOSurface::create(2, 2, 2, GVFourCC("2vuy"));
    EXPECT_EQ(GVCGBitmapInfoFromIOSurface(odd.get()), 0x4001u);
    EXPECT_EQ(GVBitsPerComponentFromIOSurface(odd.get()), 8u);
    // This code has no entry in the list above, yet it is known when read back: 8 bytes for four
    // components of 16 bits.
    auto b64a = GVIOSurface::create(2, 2, 8, GVFourCC("b64a"));
    EXPECT_EQ(GVBitsPerComponentFromIOSurface(b64a.get()), 16u);
    EXPECT_EQ(GVCGBitmapInfoFromIOSurface(b64a.get()), 0x3002u);
}

TEST(GVIOSurfaceHelpers, BuffersAreAlignedZeroedAndBounded) {
    // A width of 33 is chosen because its row needs padding: 33 × 16 = 528 bytes, and the next
    // multiple of 64 is 576.
    auto surface = GVIOSurface::create(33, 5, 16, GVFourCC("RGfA"));
    ASSERT_TRUE(surface);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(surface->baseAddress()) % 64, 0u);
    EXPECT_EQ(surface->bytesPerRow() % 64, 0u);
    EXPECT_GE(surface->bytesPerRow(), 33u * 16);
    // The loop covers the whole allocation, padding included, not just the visible pixels.
    for (size_t i = 0; i < surface->allocationSize(); ++i)
        ASSERT_EQ(surface->baseAddress()[i], 0);

    const GVIOSurfaceLimits limits = gviosurface_limits();
    // The limit itself is still accepted, even with 16 bytes per element; one more column is
    // refused.
    EXPECT_TRUE(GVIOSurface::create(limits.maxWidth, 1, 16, GVFourCC("RGfA")));
    ns::Error error;
    EXPECT_FALSE(GVIOSurface::create(limits.maxWidth + 1, 1, 4, GVFourCC("RGBA"), &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(GVIOSurface::create(1, limits.maxHeight + 1, 4, GVFourCC("RGBA")));
    // A row longer than the widest row is refused even within the width limit.
    EXPECT_FALSE(GVIOSurface::create(limits.maxWidth, 1, 32, GVFourCC("RGfA")));
}

TEST(GVIOSurfaceHelpers, ContextDrawsIntoTheBufferMemory) {
    auto surface = GVIOSurface::create(8, 4, 4, GVFourCC("BGRA"));
    auto context = GVCreateContextFromIOSurface(surface.get(), cg::ColorSpace::sRGB());
    ASSERT_TRUE(context);
    EXPECT_EQ(surface->lockCount(), 0) << "the context is made under a lock that is released";
    context->setFillColor(cg::Color::rgb(1, 0, 0, 1));
    context->fillRect(QRectF(0, 0, 1, 1)); // bottom-left pixel: the last memory row
    // Drawing coordinates start at the bottom and memory starts at the top, so y 0 of a buffer
    // with 4 rows is memory row 3.
    const uint8_t *pixel = surface->baseAddress() + 3 * surface->bytesPerRow();
    EXPECT_EQ(pixel[0], 0);   // blue
    EXPECT_EQ(pixel[2], 255); // red
    EXPECT_EQ(pixel[3], 255); // alpha
    // A null surface gives an empty context, which callers can test for.
    EXPECT_FALSE(GVCreateContextFromIOSurface(nullptr, cg::ColorSpace::sRGB()));
}

TEST(GVIOSurfaceHelpers, PlaneBlockVisitsPlanesUnderLock) {
    auto surface = GVIOSurface::create(4, 4, 4, GVFourCC("RGBA"));
    int calls = 0;
    // A missing block and a missing surface are both refused before anything is locked or called.
    EXPECT_EQ(GVCanvasSurfaceApplyPlaneBlock(surface.get(), {}), kGVIOReturnBadArgument);
    EXPECT_EQ(
        GVCanvasSurfaceApplyPlaneBlock(nullptr, [&](uint8_t *, size_t, size_t, size_t, size_t) { ++calls; }),
        kGVIOReturnBadArgument);
    EXPECT_EQ(calls, 0);

    // A buffer without separate planes is visited once, as plane 0 with its full size. The lock
    // count of 1 seen inside the block shows that callbacks need no lock of their own.
    EXPECT_EQ(
        GVCanvasSurfaceApplyPlaneBlock(surface.get(),
                                       [&](uint8_t *base, size_t plane, size_t w, size_t h, size_t rowBytes) {
                                           ++calls;
                                           EXPECT_EQ(base, surface->baseAddress());
                                           EXPECT_EQ(plane, 0u);
                                           EXPECT_EQ(w, 4u);
                                           EXPECT_EQ(h, 4u);
                                           EXPECT_EQ(rowBytes, surface->bytesPerRow());
                                           EXPECT_EQ(surface->lockCount(), 1);
                                       }),
        0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(surface->lockCount(), 0);

    // A buffer whose width reads 0 is locked and unlocked without a call.
    auto empty = GVIOSurface::create(0, 4, 4, GVFourCC("RGBA"));
    ASSERT_TRUE(empty);
    const uint32_t seed = empty->seed();
    EXPECT_EQ(GVCanvasSurfaceApplyPlaneBlock(empty.get(),
                                             [&](uint8_t *, size_t, size_t, size_t, size_t) { ++calls; }),
              0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(empty->lockCount(), 0);
    // The seed moves with a writing lock even when no block ran, so it says that a write was
    // possible, not that pixels changed.
    EXPECT_NE(empty->seed(), seed) << "it was locked and unlocked";
}

TEST(GVIOSurfaceHelpers, ClearSetsEveryPlaneToBlack) {
    struct Case {
        uint32_t code;
        uint8_t luma;
    };
    // Black has luma 16 in the video-range format and 0 in the full-range one. Chroma is 128, its
    // neutral middle, in both.
    for (const Case &c : {Case{GVFourCC("420v"), 16}, Case{GVFourCC("420f"), 0}}) {
        auto surface = GVIOSurface::createBiPlanar(6, 4, c.code);
        ASSERT_TRUE(surface);
        ASSERT_EQ(surface->planeCount(), 2u);
        // New buffers start at zero, so they are filled with another value first; otherwise the
        // luma check for '420f' would pass without any clearing.
        std::memset(surface->baseAddress(), 0x55, surface->allocationSize());
        GVClearSurface(surface.get());
        for (size_t i = 0; i < surface->heightOfPlane(0) * surface->bytesPerRowOfPlane(0); ++i)
            ASSERT_EQ(surface->baseAddressOfPlane(0)[i], c.luma);
        for (size_t i = 0; i < surface->heightOfPlane(1) * surface->bytesPerRowOfPlane(1); ++i)
            ASSERT_EQ(surface->baseAddressOfPlane(1)[i], 128);
        // Chroma has half the resolution both ways: 6 × 4 luma gives 3 × 2.
        EXPECT_EQ(surface->widthOfPlane(1), 3u);
        EXPECT_EQ(surface->heightOfPlane(1), 2u);
    }
    auto rgba = GVIOSurface::create(5, 3, 4, GVFourCC("RGBA"));
    std::memset(rgba->baseAddress(), 0xFF, rgba->allocationSize());
    GVClearSurface(rgba.get());
    for (size_t i = 0; i < rgba->allocationSize(); ++i)
        ASSERT_EQ(rgba->baseAddress()[i], 0);
    EXPECT_FALSE(GVIOSurface::createBiPlanar(4, 4, GVFourCC("RGBA")));
}

TEST(GVIOSurfaceHelpers, UnbalancedUnlockIsReported) {
    auto surface = GVIOSurface::create(1, 1, 4, GVFourCC("RGBA"));
    // Unlocking a buffer that is not locked returns an error and must not push the count below
    // zero, as the lock that follows still works.
    EXPECT_EQ(surface->unlock(), kGVIOReturnNotLocked);
    EXPECT_EQ(surface->lock(kGVIOSurfaceLockReadOnly), 0);
    const uint32_t seed = surface->seed();
    EXPECT_EQ(surface->unlock(kGVIOSurfaceLockReadOnly), 0);
    EXPECT_EQ(surface->seed(), seed) << "a read-only lock changes nothing";
}
