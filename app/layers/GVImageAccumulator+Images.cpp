/*
 * Turns the accumulator's pixel buffer into images, masks and trimmed bounds. Some results share
 * the buffer's memory and show later drawing, while the copying methods take the read lock and
 * copy rows into fresh memory. image(), CGImage() and trimExtent() cache their results under
 * cacheMutex_: each notes cacheGeneration_ before working and stores its result if the number is
 * still the same. Rectangles use the accumulator's coordinates with y up, whereas rows in memory
 * run from the top, so copies flip y and shift by the extent's origin.
 */
#include "layers/GVImageAccumulator.h"

#include "ci/CIPixelIO.h"
#include "ci/CIRect.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVPixelScan.h"
#include "ns/Log.h"

#include <QFloat16>
#include <algorithm>
#include <cstring>

namespace {

// Reduces the component stored first in a pixel to 8 bits for newCGMask(). The wide formats are
// read through memcpy, since a byte pointer promises no alignment. A 16-bit integer keeps its high
// byte: 0xABCD becomes 0xAB.
uint8_t firstComponentAs8Bits(const uint8_t *pixel, ci::CIFormat format) {
    switch (format) {
    case ci::CIFormat::RGBA16: {
        uint16_t v;
        std::memcpy(&v, pixel, 2);
        return uint8_t(v >> 8);
    }
    case ci::CIFormat::RGBAh: {
        qfloat16 v;
        std::memcpy(&v, pixel, 2);
        return ci::CIUnitToByte(float(v));
    }
    case ci::CIFormat::RGBAf: {
        float v;
        std::memcpy(&v, pixel, 4);
        return ci::CIUnitToByte(v);
    }
    default:
        return pixel[0];
    }
}

// Bounds (y up, whole pixels) of the 8-bit pixels whose alpha, the first byte in memory, is not 0;
// the zero rectangle when there is none. The shared scans read alpha in the fourth byte.
QRectF opaqueBoundsAlphaFirst8(const uint8_t *memory, size_t bytesPerRow, size_t width, size_t height) {
    size_t left = width, right = 0, top = height, bottom = 0;
    for (size_t row = 0; row < height; ++row) {
        const uint8_t *p = memory + row * bytesPerRow;
        for (size_t x = 0; x < width; ++x)
            if (p[4 * x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    }
    if (left > right || top > bottom) return {};
    // Rows count from the top, so y is measured from the lowest hit row: with height 10 and hits
    // in rows 2 to 4, y is 10 - 1 - 4 = 5 and the height is 3.
    return QRectF(double(left), double(height - 1 - bottom), double(right - left + 1),
                  double(bottom - top + 1));
}

} // namespace

ci::CIImagePtr GVImageAccumulator::imageOfBuffer(const Buffer &buffer, bool colorManaged) const {
    const QRectF e = extent();
    // Shares ownership with buffer.memory under a const void type, so the pixels live as long as a
    // holder of this pointer does.
    std::shared_ptr<const void> memory(buffer.memory, buffer.memory.get());
    ci::CIImagePtr image =
        ci::CIImage::imageWithBitmapData(memory, buffer.bytesPerRow, int(e.width()), int(e.height()),
                                         format(), true, colorManaged ? colorSpace() : nullptr);
    if (e.x() != 0 || e.y() != 0) image = image->imageByTranslating(e.x(), e.y());
    return image;
}

// Returns the cached image or builds one on the queue. A surface is wrapped directly, plain memory
// goes through CGImage(), and a failed build gives the empty image rather than null.
ci::CIImagePtr GVImageAccumulator::image() {
    if (duo_) return duoImage();
    ci::CIImagePtr result;
    q([&] {
        uint64_t generation;
        {
            std::lock_guard guard(cacheMutex_);
            if (lastImage_) {
                result = lastImage_;
                return;
            }
            generation = cacheGeneration_;
        }
        if (useSurface_) {
            result = imageOfBuffer(main_, !surfaceImageShouldIgnoreColorProfile_);
        } else {
            // cacheMutex_ is free again at this point, as CGImage() locks it too. CGImage() also
            // calls q() from inside this block, which relies on q() allowing nested calls.
            result = ci::CIImage::imageWithCGImage(CGImage(), imageOptions());
            const QRectF e = extent();
            if (result && (e.x() != 0 || e.y() != 0)) result = result->imageByTranslating(e.x(), e.y());
        }
        std::lock_guard guard(cacheMutex_);
        // If dropCaches() ran meanwhile, the result may show old pixels: this caller still gets
        // it, but it is not kept.
        if (generation == cacheGeneration_) lastImage_ = result;
    });
    return result ? result : ci::CIImage::emptyImage();
}

// For a surface, the image from image() is rendered through the context; otherwise the result
// wraps the live buffer. image() calls this method in the second case and is called by it in the
// first, so the two do not go round in a circle.
cg::ImageRef GVImageAccumulator::CGImage() {
    uint64_t generation;
    {
        std::lock_guard guard(cacheMutex_);
        if (cachedCGImage_) return cachedCGImage_;
        generation = cacheGeneration_;
    }
    cg::ImageRef result;
    if (useSurface_) {
        const ci::CIImagePtr img = image();
        q([&] { result = context()->createCGImage(img, extent(), format(), colorSpace()); });
    } else {
        q([&] { result = createCGImageWithNoFaults(); });
    }
    std::lock_guard guard(cacheMutex_);
    if (generation == cacheGeneration_) cachedCGImage_ = result;
    return result;
}

cg::ImageRef GVImageAccumulator::createCGImageWithNoFaults() {
    if (useSurface_ || !main_.memory) return nullptr;
    cg::BitmapFormat f = main_.context->format();
    f.colorSpace = colorSpace();
    // Shares the memory the context draws into: the image shows later drawing.
    return cg::Image::createWithStorage(f, main_.memory, 0, false);
}

// Wraps the surface memory without rendering. Without a surface, or with duo_ set, it hands over
// to CGImage(), as it does when the lock or the buffer is not to be had.
cg::ImageRef GVImageAccumulator::CGImageSharingPixels() {
    if (!useSurface_ || duo_) return CGImage();
    waitForRenders();
    cg::ImageRef result;
    readLock([&] {
        if (!main_.memory || !main_.context) return;
        cg::BitmapFormat f = main_.context->format();
        f.colorSpace = colorSpace();
        f.bytesPerRow = main_.bytesPerRow;
        result = cg::Image::createWithStorage(f, main_.memory, 0, false);
    });
    return result ? result : CGImage();
}

cg::ImageRef GVImageAccumulator::CGImageFromRect(const QRectF &rect) {
    return context()->createCGImage(image(), rect);
}

ci::CIImagePtr GVImageAccumulator::CIImageWithExtent(const QRectF &rect) {
    const cg::ImageRef copy = CGImageFromRect(rect);
    if (!copy) return ci::CIImage::emptyImage();
    const QRect r = ci::CIRectIntegral(rect);
    return ci::CIImage::imageWithCGImage(copy, imageOptions())->imageByTranslating(r.x(), r.y());
}

// Copies r out of the buffer row by row into tightly packed memory. r must lie inside the extent,
// as the offsets are unsigned, and callers hold the read lock meanwhile.
cg::ImageRef GVImageAccumulator::copyOfRect(const Buffer &buffer, const QRect &r) const {
    if (!buffer.memory || !buffer.context || r.isEmpty()) return nullptr;
    const QRectF e = extent();
    cg::BitmapFormat f = buffer.context->format();
    f.width = size_t(r.width());
    f.height = size_t(r.height());
    f.colorSpace = colorSpace();
    const size_t bpp = f.bytesPerPixel();
    f.bytesPerRow = f.width * bpp;
    cg::PixelStorage pixels = GVIOSurface::allocatePixelMemory(f.byteCount());
    if (!pixels) return nullptr;
    // Flips y to count rows from the top: for an extent of height 100 at y 0 and r with y 10 and
    // height 20, top is 100 - (10 + 20) = 70, so rows 70 to 89 are copied.
    const size_t top = size_t(e.height()) - size_t(r.y() - int(e.y()) + r.height());
    const size_t left = size_t(r.x() - int(e.x())) * bpp;
    for (size_t row = 0; row < f.height; ++row)
        std::memcpy(pixels.get() + row * f.bytesPerRow,
                    buffer.memory.get() + (top + row) * buffer.bytesPerRow + left, f.bytesPerRow);
    return cg::Image::createWithStorage(f, pixels);
}

// Gives an image on copied pixels, placed at its whole-pixel origin, so later drawing does not
// change it. Requests that are too small or fail give the empty image.
ci::CIImagePtr GVImageAccumulator::imageWithExtent(const QRectF &rect) {
    const QRectF fitted = GVFitInRect(rect, extent());
    // Written with a negation so that a NaN size is refused as well.
    if (!(fitted.width() >= 1) || !(fitted.height() >= 1)) return ci::CIImage::emptyImage();
    const QRect r = integralInExtent(fitted);
    if (r.isEmpty()) return ci::CIImage::emptyImage();
    waitForRenders();
    cg::ImageRef copy;
    readLock([&] { copy = copyOfRect(newestBuffer(), r); });
    if (!copy) return ci::CIImage::emptyImage();
    return ci::CIImage::imageWithCGImage(copy, imageOptions())->imageByTranslating(r.x(), r.y());
}

cg::ImageRef GVImageAccumulator::CGImageFullCopyFromRect(const QRectF &rect) {
    const QRect r = integralInExtent(rect);
    if (r.isEmpty()) return nullptr;
    waitForRenders();
    cg::ImageRef copy;
    readLock([&] { copy = copyOfRect(newestBuffer(), r); });
    return copy;
}

// Copies the opaque bounds, or one pixel at the extent's origin when nothing is opaque, so the
// request is never smaller than 1 by 1.
cg::ImageRef GVImageAccumulator::createCGImageFullCopyTrimmed() {
    QRectF r = trimExtent();
    if (r.isNull()) r.moveTo(extent().topLeft());
    r.setWidth(std::max(r.width(), 1.0));
    r.setHeight(std::max(r.height(), 1.0));
    return CGImageFullCopyFromRect(r);
}

// Without a surface this returns the live context, so drawing into it changes the accumulator.
// With one, the pixels are copied into a separate context.
cg::BitmapContextRef GVImageAccumulator::CGContextSafeCopied() {
    if (!useSurface_) return main_.context;
    waitForRenders();
    const QRectF e = extent();
    cg::BitmapFormat f =
        ci::CIBitmapFormatForFormat(format(), size_t(e.width()), size_t(e.height()), true, colorSpace());
    cg::BitmapContextRef copy = cg::BitmapContext::create(f, nullptr);
    if (!copy) return nullptr;
    readLock([&] {
        const Buffer buffer = newestBuffer();
        // Pixels alone, without row padding, because the two buffers may have different row
        // lengths.
        const size_t rowBytes = f.width * f.bytesPerPixel();
        uint8_t *dst = copy->data();
        for (size_t row = 0; row < f.height; ++row)
            std::memcpy(dst + row * copy->bytesPerRow(), buffer.memory.get() + row * buffer.bytesPerRow,
                        rowBytes);
    });
    return copy;
}

// Builds a mask from the first component of each pixel, whichever channel the format puts there:
// red for RGBA16, alpha for ARGB8.
cg::ImageRef GVImageAccumulator::newCGMask() {
    waitForRenders();
    cg::ImageRef mask;
    readLock([&] {
        const Buffer buffer = newestBuffer();
        if (!buffer.memory || !buffer.context) return;
        const size_t width = buffer.context->width();
        const size_t height = buffer.context->height();
        const size_t bpp = buffer.context->format().bytesPerPixel();
        const ci::CIFormat fmt = format();
        cg::PixelStorage bytes = GVIOSurface::allocatePixelMemory(width * height);
        if (!bytes) return;
        for (size_t i = 0; i < height; ++i) {
            const uint8_t *src = buffer.memory.get() + i * buffer.bytesPerRow;
            uint8_t *dst = bytes.get() + i * width;
            for (size_t j = 0; j < width; ++j)
                dst[j] = firstComponentAs8Bits(src + j * bpp, fmt);
        }
        mask = cg::Image::createMaskWithStorage(width, height, 8, 8, width, bytes, {1, 0});
    });
    return mask;
}

// Builds a mask from alpha where a 32-bit pixel has it, and from the colour otherwise. The result
// is null when the context, its size or the memory is missing.
cg::ImageRef GVImageAccumulator::new8BPPCGMask() {
    waitForRenders();
    cg::ImageRef mask;
    readLock([&] {
        const Buffer buffer = newestBuffer();
        const cg::BitmapContextRef &ctx = buffer.context;
        if (!ctx || ctx->bitsPerPixel() < 8 || ctx->width() == 0 || ctx->height() == 0 || !buffer.memory)
            return;
        const size_t width = ctx->width();
        const size_t height = ctx->height();
        const size_t bpp = ctx->bitsPerPixel() / 8;
        // Which byte of a pixel holds alpha, or -1 to take the colour.
        int alphaByte = -1;
        if (ctx->bitsPerPixel() == 32) {
            const cg::AlphaInfo a = ctx->alphaInfo();
            const bool first = a == cg::AlphaInfo::PremultipliedFirst || a == cg::AlphaInfo::First;
            const bool last = a == cg::AlphaInfo::PremultipliedLast || a == cg::AlphaInfo::Last;
            const bool little = cg::byteOrderOf(ctx->bitmapInfo()) == cg::kBitmapByteOrder32Little;
            // Little-endian order reverses the bytes of a pixel: alpha first is byte 0 in ARGB but
            // byte 3 when stored as BGRA, and alpha last is byte 3 in RGBA but byte 0 as ABGR.
            if (first || last) alphaByte = ((first && little) || (last && !little)) ? 3 : 0;
        }
        cg::PixelStorage bytes = GVIOSurface::allocatePixelMemory(width * height);
        if (!bytes) return;
        for (size_t i = 0; i < height; ++i) {
            const uint8_t *src = buffer.memory.get() + i * buffer.bytesPerRow;
            uint8_t *dst = bytes.get() + i * width;
            for (size_t j = 0; j < width; ++j) {
                const uint8_t *p = src + j * bpp;
                // Without alpha, pixels of three or more bytes give the mean of their first three:
                // 30, 60 and 90 give 60.
                if (alphaByte >= 0)
                    dst[j] = p[alphaByte];
                else
                    dst[j] = bpp > 2 ? uint8_t((unsigned(p[0]) + p[1] + p[2]) / 3) : p[0];
            }
        }
        mask = cg::Image::createMaskWithStorage(width, height, 8, 8, width, bytes, {1, 0});
    });
    return mask;
}

// Finds the bounds of the opaque pixels in the accumulator's coordinates, using the scan that
// suits the component size and layout.
QRectF GVImageAccumulator::trimExtent() {
    if (ignoreTrimOpts_) return extent();
    if (!main_.context) {
        ns::log(QStringLiteral("%1:%2").arg(QStringLiteral("-[GVImageAccumulator trimExtent]"),
                                            QString::number(1292)));
        ns::log(QStringLiteral("Invalid bitmap context"));
    }
    uint64_t generation;
    {
        std::lock_guard guard(cacheMutex_);
        // A cached null rectangle, from a buffer with nothing opaque, counts as a hit too and is
        // not scanned for again.
        if (trimExtent_) return *trimExtent_;
        generation = cacheGeneration_;
    }
    waitForRenders();
    QRectF bounds;
    readLock([&] {
        const Buffer buffer = newestBuffer();
        const cg::BitmapContext *ctx = buffer.context.get();
        if (!ctx) return;
        if (format() == ci::CIFormat::ARGB8 || format() == ci::CIFormat::ABGR8)
            bounds =
                opaqueBoundsAlphaFirst8(buffer.memory.get(), buffer.bytesPerRow, ctx->width(), ctx->height());
        else if (ctx->bitsPerComponent() == 32)
            bounds = GVOpaqueBoundsForBitmapContext32(buffer.context);
        else if (ctx->bitsPerComponent() == 16)
            bounds = ctx->format().isFloat() ? GVOpaqueBoundsForBitmapContext16F(buffer.context)
                                             : GVOpaqueBoundsForBitmapContext16(buffer.context);
        else
            bounds = GVOpaqueBoundsForBitmapContext2(buffer.context);
    });
    const QRectF e = extent();
    if (!bounds.isNull() && (e.x() != 0 || e.y() != 0)) bounds.translate(e.x(), e.y());
    std::lock_guard guard(cacheMutex_);
    if (generation == cacheGeneration_) trimExtent_ = bounds;
    return bounds;
}
