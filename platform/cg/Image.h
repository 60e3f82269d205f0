#pragma once

#include "cg/BitmapFormat.h"

#include <QImage>
#include <QRectF>
#include <memory>
#include <vector>

namespace cg {

class Image;
// Images are immutable and shared.
using ImageRef = std::shared_ptr<const Image>;

// Pixel memory shared between contexts and images; the deleter releases it (a caller-supplied
// release callback, or delete[] of memory allocated here).
using PixelStorage = std::shared_ptr<uint8_t[]>;

// Asks the system to back a large block of freshly allocated pixel memory with huge pages where it
// can: filling a picture of 48 MB then takes a few dozen page faults instead of twelve thousand, and
// freeing it fewer translation flushes. Blocks under 8 MB are left as they are, and so are blocks the
// system's free huge blocks could not hold at once: the advice would then make the first touch of
// each 2 MB stall while the kernel compacts memory to make one (on a machine whose memory is mostly
// file cache that costs more than the page faults it saves).
void adviseLargePixelMemory(void *memory, size_t bytes);
// The free memory in blocks of at least 2 MB that a text in the form of /proc/buddyinfo lists over
// all its zones, in bytes, for pages of the given size; -1 when the text lists no zone.
long long freeHugeBlockBytesInBuddyInfo(const char *text, size_t pageSize);

// An immutable bitmap image: its format, its pixel memory (shared with the context it was
// snapshotted from until that context changes), and for image masks the decode array.
class Image {
public:
    // An image over a copy of the caller's pixels in the given format. nullptr when the format is not
    // valid (see BitmapFormat::isValid) or data is null.
    static ImageRef create(const BitmapFormat &format, const void *data, bool shouldInterpolate = true,
                           RenderingIntent intent = RenderingIntent::Default);
    // An image that shares the given storage (no copy); the storage must hold format.byteCount() bytes
    // and must not change afterwards.
    static ImageRef createWithStorage(const BitmapFormat &format, PixelStorage storage, size_t offset = 0,
                                      bool shouldInterpolate = true,
                                      RenderingIntent intent = RenderingIntent::Default);
    // An image mask: one component of 1, 2, 4 or 8 bits (8-bit samples may be the first byte of a
    // wider pixel: bitsPerPixel 8, 16, 32, ...), no colour space. Sample 0 lets
    // paint through and the maximum sample blocks it, unless `decode` is {1, 0}, which inverts that.
    // The pixels are copied.
    static ImageRef createMask(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                               size_t bytesPerRow, const void *data, std::vector<double> decode = {},
                               bool shouldInterpolate = false);
    static ImageRef createMaskWithStorage(size_t width, size_t height, size_t bitsPerComponent,
                                          size_t bitsPerPixel, size_t bytesPerRow, PixelStorage storage,
                                          std::vector<double> decode = {}, bool shouldInterpolate = false);
    // The part of the image under rect (image coordinates, origin at the top-left pixel, as the
    // platform's crop); the rectangle is rounded out to whole pixels and intersected with the image.
    // nullptr when nothing is left. Shares the pixel memory.
    static ImageRef createWithImageInRect(const ImageRef &image, const QRectF &rect);
    // The same pixels tagged with another colour space of the same number of components; nullptr
    // when the counts differ or the image is a mask.
    static ImageRef createCopyWithColorSpace(const ImageRef &image, const ColorSpaceRef &space);
    // A copy of a Qt image: 8-bit RGBA (premultiplied when the Qt image has alpha) for 8-bit formats,
    // 16-bit integers for 16-bit formats, half and full floats for the float formats; grey for the
    // grey formats. The space defaults to sRGB (grey formats: device grey).
    static ImageRef createFromQImage(const QImage &image, ColorSpaceRef space = {});

    size_t width() const { return format_.width; }
    size_t height() const { return format_.height; }
    size_t bitsPerComponent() const { return format_.bitsPerComponent; }
    size_t bitsPerPixel() const { return format_.bitsPerPixel; }
    size_t bytesPerRow() const { return format_.bytesPerRow; }
    BitmapInfo bitmapInfo() const { return format_.bitmapInfo; }
    AlphaInfo alphaInfo() const { return format_.alphaInfo(); }
    const ColorSpaceRef &colorSpace() const { return format_.colorSpace; }
    const BitmapFormat &format() const { return format_; }
    bool isMask() const { return mask_; }
    const std::vector<double> &decode() const { return decode_; }
    bool shouldInterpolate() const { return shouldInterpolate_; }
    RenderingIntent renderingIntent() const { return intent_; }

    // The first byte of the top row.
    const uint8_t *constData() const { return storage_.get() + offset_; }
    const uint8_t *constScanLine(size_t row) const { return constData() + row * format_.bytesPerRow; }
    const PixelStorage &storage() const { return storage_; }

    // The pixels converted into another format (same size; the colour space of `to` decides the
    // conversion; a null colour space in `to` keeps the image's). Returns false when `to` is not valid.
    bool copyPixels(const BitmapFormat &to, void *data,
                    RenderingIntent intent = RenderingIntent::Default) const;
    // A Qt image of the pixels in the given Qt format (RGBA8888, ARGB32, RGBA64, RGBA16FPx4,
    // RGBA32FPx4 and their premultiplied forms, Grayscale8/16), converted into `space` (default:
    // the image's own space for RGB and grey images, sRGB otherwise). Masks give Alpha8 coverage.
    QImage toQImage(QImage::Format format = QImage::Format_RGBA8888_Premultiplied, ColorSpaceRef space = {},
                    RenderingIntent intent = RenderingIntent::Default) const;

    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

private:
    Image() = default;
    friend class BitmapContext;

    BitmapFormat format_;
    PixelStorage storage_;
    size_t offset_ = 0;
    bool mask_ = false;
    std::vector<double> decode_;
    bool shouldInterpolate_ = true;
    RenderingIntent intent_ = RenderingIntent::Default;
};

} // namespace cg
