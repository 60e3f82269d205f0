/*
 * Builds images and image masks over shared pixel memory, crops and retags them, and converts them
 * to and from Qt images. The copying factories check their arguments, allocate storage, copy the
 * caller's bytes and hand over to the matching storage-sharing factory, which fills in the fields.
 * Crops and colour space copies normally point at the same storage and differ in format and
 * offset. Colour conversion is left to ColorConverter, while masks are turned into coverage here.
 * Bad input gives nullptr, a null QImage or false.
 */
#include "cg/Image.h"

#include "cg/ColorConverter.h"
#include "ns/Log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cg {

namespace {

// Returns uninitialised memory, or nullptr when the allocation fails, because the nothrow form
// does not throw. The huge page advice comes before the caller's first write, since the kernel
// picks the page size when a page is first touched. The deleter has to be delete[] to match the
// array new.
PixelStorage allocateStorage(size_t bytes) {
    uint8_t *memory = new (std::nothrow) uint8_t[bytes];
    if (!memory) return nullptr;
    adviseLargePixelMemory(memory, bytes);
    return PixelStorage(memory, [](uint8_t *p) { delete[] p; });
}

// Guards the copy in createMask: the row length is checked here before bytesPerRow * height bytes
// are read. 8-bit samples in 32-bit pixels pass, 4-bit samples in 8-bit pixels do not.
bool validMask(size_t width, size_t height, size_t bpc, size_t bpp, size_t bytesPerRow) {
    if (width == 0 || height == 0 || width > kMaximumBitmapDimension || height > kMaximumBitmapDimension)
        return false;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8) return false;
    // Sub-byte samples are packed; 8-bit samples may be the first byte of a wider pixel (a mask
    // over the memory of a context with more components).
    if (bpc < 8 ? bpp != bpc : (bpp % 8 != 0 || bpp < 8 || bpp > 128)) return false;
    // Rounds a partly used last byte up: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes.
    return bytesPerRow >= (width * bpp + 7) / 8;
}

} // namespace

// Walks the text line by line and adds up the blocks that are large enough. With 4096-byte pages
// order 9 is the first to reach 2 MiB, so counts of 3 at order 9 and 2 at order 10 give 3 * 2 + 2
// * 4 = 14 MiB. Lines without the word "zone" are passed over.
long long freeHugeBlockBytesInBuddyInfo(const char *text, size_t pageSize) {
    // Each line: "Node 0, zone   Normal  n0 n1 … n10", the free blocks of 2^k pages for each order k.
    constexpr unsigned long long kHuge = 2ull << 20;
    if (!text || pageSize == 0) return -1;
    long long total = 0;
    bool zones = false;
    for (const char *line = text; *line;) {
        const char *end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        const char *zone = std::strstr(line, "zone");
        if (zone && zone < end) {
            const char *at = zone + 4;
            while (at < end && *at == ' ')
                ++at;
            while (at < end && *at != ' ')
                ++at; // the zone's name
            zones = true;
            // The limit of 40 orders keeps the shift below from running out of 64 bits for
            // ordinary page sizes: 4096 << 39 is 2^51.
            for (unsigned order = 0; at < end && order < 40; ++order) {
                char *next = nullptr;
                const unsigned long long count = std::strtoull(at, &next, 10);
                // strtoull skips white space, line breaks included, so after trailing spaces it
                // could take a number from the next line. A result past the end of this line is
                // therefore dropped.
                if (next == at || next > end) break;
                at = next;
                const unsigned long long block = (unsigned long long)pageSize << order;
                if (block >= kHuge) total += (long long)(count * block);
            }
        }
        // A last line without a line break leaves the pointer on the terminating zero, which ends
        // the loop.
        line = *end ? end + 1 : end;
    }
    // Keeps "no zone found" (-1) apart from "zones found but no large block free" (0).
    return zones ? total : -1;
}

namespace {

// What /proc/buddyinfo says now; -1 when it can not be read.
long long freeHugeBlockBytes() {
#if defined(__linux__)
    char text[4096];
    FILE *file = std::fopen("/proc/buddyinfo", "r");
    if (!file) return -1;
    // One byte is kept back for the terminator. Text beyond 4095 bytes is cut off, which can lower
    // the count but not raise it.
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = 0;
    return freeHugeBlockBytesInBuddyInfo(text, size_t(sysconf(_SC_PAGESIZE)));
#else
    return -1;
#endif
}

} // namespace

void adviseLargePixelMemory(void *memory, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kLarge = size_t(8) << 20, kHuge = size_t(2) << 20;
    if (!memory || bytes < kLarge) return;
    // Only the whole huge pages inside the block: the advice covers no byte outside it.
    const auto start = reinterpret_cast<uintptr_t>(memory);
    // Rounds the start up and the end down to 2 MiB. A block of 9 MiB that starts at 3 MiB gives
    // the range from 4 to 12 MiB. madvise also needs a start on a page boundary.
    const uintptr_t first = (start + kHuge - 1) & ~uintptr_t(kHuge - 1);
    const uintptr_t end = (start + bytes) & ~uintptr_t(kHuge - 1);
    if (end <= first) return;
    // Only when free huge blocks could back the whole range as it is (an unreadable count: as before).
    const long long free = freeHugeBlockBytes();
    if (free >= 0 && (unsigned long long)free < (unsigned long long)(end - first)) return;
    // The result is not looked at: if the kernel refuses, the memory works the same with ordinary
    // pages.
    madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

ImageRef Image::create(const BitmapFormat &format, const void *data, bool shouldInterpolate,
                       RenderingIntent intent) {
    QString why;
    // Null data returns quietly and skips the format check; an invalid format is logged with its
    // reason.
    if (!data || !format.isValid(&why)) {
        if (data) ns::log(QStringLiteral("cg::Image::create: %1").arg(why));
        return nullptr;
    }
    PixelStorage storage = allocateStorage(format.byteCount());
    if (!storage) return nullptr;
    std::memcpy(storage.get(), data, format.byteCount());
    return createWithStorage(format, std::move(storage), 0, shouldInterpolate, intent);
}

ImageRef Image::createWithStorage(const BitmapFormat &format, PixelStorage storage, size_t offset,
                                  bool shouldInterpolate, RenderingIntent intent) {
    if (!storage || !format.isValid()) return nullptr;
    // The constructor is private, so make_shared could not call it; the object is created with new
    // inside the class.
    auto image = std::shared_ptr<Image>(new Image);
    image->format_ = format;
    image->storage_ = std::move(storage);
    image->offset_ = offset;
    image->shouldInterpolate_ = shouldInterpolate;
    image->intent_ = intent;
    return image;
}

ImageRef Image::createMask(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                           size_t bytesPerRow, const void *data, std::vector<double> decode,
                           bool shouldInterpolate) {
    if (!data || !validMask(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow)) return nullptr;
    PixelStorage storage = allocateStorage(bytesPerRow * height);
    if (!storage) return nullptr;
    // Copies whole rows with their padding, so bytesPerRow stays valid for the copy.
    std::memcpy(storage.get(), data, bytesPerRow * height);
    return createMaskWithStorage(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow,
                                 std::move(storage), std::move(decode), shouldInterpolate);
}

ImageRef Image::createMaskWithStorage(size_t width, size_t height, size_t bitsPerComponent,
                                      size_t bitsPerPixel, size_t bytesPerRow, PixelStorage storage,
                                      std::vector<double> decode, bool shouldInterpolate) {
    if (!storage || !validMask(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow)) return nullptr;
    // A decode array is either absent or a pair. An absent one is stored below as {0, 1}, so a
    // finished mask has two entries.
    if (!decode.empty() && decode.size() != 2) return nullptr;
    auto image = std::shared_ptr<Image>(new Image);
    image->format_.width = width;
    image->format_.height = height;
    image->format_.bitsPerComponent = bitsPerComponent;
    image->format_.bitsPerPixel = bitsPerPixel;
    image->format_.bytesPerRow = bytesPerRow;
    image->format_.bitmapInfo = static_cast<BitmapInfo>(AlphaInfo::None);
    image->storage_ = std::move(storage);
    image->mask_ = true;
    image->decode_ = decode.empty() ? std::vector<double>{0.0, 1.0} : std::move(decode);
    image->shouldInterpolate_ = shouldInterpolate;
    return image;
}

ImageRef Image::createWithImageInRect(const ImageRef &image, const QRectF &rect) {
    if (!image || !rect.isValid()) return nullptr;
    // The edges are clamped as doubles before they become size_t, because converting a negative
    // double would be undefined. A rectangle from x = 1.5 with width 2 becomes 1 to 4, three
    // pixels wide.
    const double left = std::max(0.0, std::floor(rect.left())), top = std::max(0.0, std::floor(rect.top()));
    const double right = std::min(double(image->width()), std::ceil(rect.right()));
    const double bottom = std::min(double(image->height()), std::ceil(rect.bottom()));
    if (right <= left || bottom <= top) return nullptr;
    const size_t x = size_t(left), y = size_t(top);
    auto crop = std::shared_ptr<Image>(new Image);
    crop->format_ = image->format_;
    crop->format_.width = size_t(right) - x;
    crop->format_.height = size_t(bottom) - y;
    crop->storage_ = image->storage_;
    crop->mask_ = image->mask_;
    crop->decode_ = image->decode_;
    crop->shouldInterpolate_ = image->shouldInterpolate_;
    crop->intent_ = image->intent_;
    // A byte offset can not point into the middle of a byte. A 1-bit mask cropped at x = 8 still
    // shares memory; one cropped at x = 3 has to be repacked.
    if (image->mask_ && image->bitsPerPixel() < 8 && (x * image->bitsPerPixel()) % 8 != 0) {
        // Sub-byte masks that do not start on a byte: repack into whole 8-bit samples.
        const size_t w = crop->format_.width, h = crop->format_.height, bpc = image->bitsPerComponent();
        std::vector<uint8_t> bytes(w * h);
        const unsigned maxSample = (1u << bpc) - 1;
        for (size_t row = 0; row < h; ++row) {
            const uint8_t *line = image->constScanLine(y + row);
            for (size_t col = 0; col < w; ++col) {
                const size_t bit = (x + col) * bpc;
                // The leftmost sample sits in the highest bits. For 2-bit samples, pixel 5 starts
                // at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
                const unsigned sample = (line[bit / 8] >> (8 - bpc - bit % 8)) & maxSample;
                // Stretches the sample to 0...255, so a 2-bit 2 becomes 2 * 255 / 3 = 170. Zero
                // and the maximum keep their meaning, which is why the decode array can be passed
                // on unchanged.
                bytes[row * w + col] = uint8_t(sample * 255 / maxSample);
            }
        }
        return createMask(w, h, 8, 8, w, bytes.data(), image->decode_, image->shouldInterpolate_);
    }
    // Adds to the source's own offset, so a crop of a crop works. With 400 bytes per row and
    // 32-bit pixels, a crop at (2, 3) starts 3 * 400 + 8 = 1208 bytes further on. The row length
    // stays that of the full image.
    crop->offset_ = image->offset_ + y * image->bytesPerRow() + x * image->bitsPerPixel() / 8;
    return crop;
}

// No pixel value is converted: the same numbers are read in the new space. Images without a colour
// space are refused along with masks.
ImageRef Image::createCopyWithColorSpace(const ImageRef &image, const ColorSpaceRef &space) {
    if (!image || !space || image->isMask() || !image->colorSpace()) return nullptr;
    if (image->colorSpace()->numberOfComponents() != space->numberOfComponents()) return nullptr;
    auto copy = std::shared_ptr<Image>(new Image);
    copy->format_ = image->format_;
    copy->format_.colorSpace = space;
    copy->storage_ = image->storage_;
    copy->offset_ = image->offset_;
    copy->shouldInterpolate_ = image->shouldInterpolate_;
    copy->intent_ = image->intent_;
    return copy;
}

namespace {

// How a Qt pixel format is expressed in this library's terms: bits per component, alpha and byte
// order flags, and whether it is grey.
struct QtLayout {
    size_t bpc;
    BitmapInfo info;
    bool gray;
};

// Returns false and leaves out untouched for a format not listed. RGBA8888 is defined by its byte
// order in memory, hence alpha last and big-endian. ARGB32 is a 32-bit word with alpha in the top
// byte, which a little-endian machine stores as B, G, R, A, hence alpha first and little-endian.
bool qtLayout(QImage::Format format, QtLayout &out) {
    switch (format) {
    case QImage::Format_RGBA8888_Premultiplied:
        out = {8, AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big, false};
        return true;
    case QImage::Format_RGBA8888:
        out = {8, AlphaInfo::Last | kBitmapByteOrder32Big, false};
        return true;
    case QImage::Format_RGBX8888:
        out = {8, AlphaInfo::NoneSkipLast | kBitmapByteOrder32Big, false};
        return true;
    case QImage::Format_ARGB32_Premultiplied:
        out = {8, AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little, false};
        return true;
    case QImage::Format_ARGB32:
        out = {8, AlphaInfo::First | kBitmapByteOrder32Little, false};
        return true;
    case QImage::Format_RGB32:
        out = {8, AlphaInfo::NoneSkipFirst | kBitmapByteOrder32Little, false};
        return true;
    case QImage::Format_RGBA64_Premultiplied:
        out = {16, AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little, false};
        return true;
    case QImage::Format_RGBA64:
        out = {16, AlphaInfo::Last | kBitmapByteOrder16Little, false};
        return true;
    case QImage::Format_RGBX64:
        out = {16, AlphaInfo::NoneSkipLast | kBitmapByteOrder16Little, false};
        return true;
    case QImage::Format_RGBA16FPx4_Premultiplied:
        out = {16, AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little | kBitmapFloatComponents, false};
        return true;
    case QImage::Format_RGBA16FPx4:
        out = {16, AlphaInfo::Last | kBitmapByteOrder16Little | kBitmapFloatComponents, false};
        return true;
    case QImage::Format_RGBA32FPx4_Premultiplied:
        out = {32, AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little | kBitmapFloatComponents, false};
        return true;
    case QImage::Format_RGBA32FPx4:
        out = {32, AlphaInfo::Last | kBitmapByteOrder32Little | kBitmapFloatComponents, false};
        return true;
    case QImage::Format_Grayscale8:
        out = {8, static_cast<BitmapInfo>(AlphaInfo::None), true};
        return true;
    case QImage::Format_Grayscale16:
        out = {16, AlphaInfo::None | kBitmapByteOrder16Little, true};
        return true;
    case QImage::Format_Alpha8:
        out = {8, static_cast<BitmapInfo>(AlphaInfo::Only), false};
        return true;
    default:
        return false;
    }
}

// Takes the row length from Qt, because Qt may pad its rows. An alpha-only layout gets no colour
// space even when one was passed in.
BitmapFormat formatOfQt(const QImage &image, const QtLayout &layout, ColorSpaceRef space) {
    BitmapFormat format;
    format.width = size_t(image.width());
    format.height = size_t(image.height());
    format.bitsPerComponent = layout.bpc;
    format.bitmapInfo = layout.info;
    format.bytesPerRow = size_t(image.bytesPerLine());
    format.colorSpace = alphaInfoOf(layout.info) == AlphaInfo::Only ? nullptr : std::move(space);
    format.bitsPerPixel = format.componentsPerPixel() * layout.bpc;
    return format;
}

} // namespace

ImageRef Image::createFromQImage(const QImage &source, ColorSpaceRef space) {
    if (source.isNull()) return nullptr;
    QtLayout layout;
    QImage image = source;
    if (!qtLayout(image.format(), layout)) {
        // Formats without a direct layout, such as indexed ones, go through 8-bit RGBA. Both
        // targets are known to qtLayout, so the second lookup fills in layout.
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888_Premultiplied
                                                              : QImage::Format_RGBX8888);
        qtLayout(image.format(), layout);
    }
    if (!space) space = layout.gray ? ColorSpace::deviceGray() : ColorSpace::sRGB();
    // create copies the pixels, so the local QImage may go away afterwards.
    return create(formatOfQt(image, layout, std::move(space)), image.constBits());
}

bool Image::copyPixels(const BitmapFormat &to, void *data, RenderingIntent intent) const {
    if (mask_) return false;
    BitmapFormat target = to;
    // A colour space is filled in on a local copy, leaving the caller's format as it was.
    // Alpha-only targets stay without one.
    if (!target.colorSpace && target.alphaInfo() != AlphaInfo::Only) target.colorSpace = format_.colorSpace;
    return ColorConverter::convert(format_, constData(), target, data, intent);
}

QImage Image::toQImage(QImage::Format qtFormat, ColorSpaceRef space, RenderingIntent intent) const {
    // The mask branch ignores the requested format, space and intent.
    if (mask_) {
        QImage coverage(int(width()), int(height()), QImage::Format_Alpha8);
        const unsigned maxSample = (1u << bitsPerComponent()) - 1;
        const bool inverted = decode_.size() == 2 && decode_[0] > decode_[1];
        for (size_t row = 0; row < height(); ++row) {
            const uint8_t *line = constScanLine(row);
            uchar *out = coverage.scanLine(int(row));
            for (size_t col = 0; col < width(); ++col) {
                // Steps by bitsPerPixel but reads bitsPerComponent bits, so an 8-bit sample in a
                // 32-bit pixel is taken from the pixel's first byte: column 3 reads byte 12.
                const size_t bit = col * bitsPerPixel();
                const unsigned sample = (line[bit / 8] >> (8 - bitsPerComponent() - bit % 8)) & maxSample;
                // A 4-bit sample of 5 scales to 5 * 255 / 15 = 85, which gives a coverage of 170,
                // or 85 when inverted.
                const unsigned value = sample * 255 / maxSample;
                // Sample 0 paints; the decode array {1, 0} turns that round.
                out[col] = uchar(inverted ? value : 255 - value);
            }
        }
        return coverage;
    }
    QtLayout layout;
    if (!qtLayout(qtFormat, layout)) return {};
    if (!space) {
        const ColorSpaceRef own = colorSpace();
        // The image's own space is kept if its model fits the Qt format. Otherwise a default space
        // is the target, so a CMYK image comes out in sRGB.
        if (layout.gray)
            space = own && own->model() == ColorSpaceModel::Monochrome ? own : ColorSpace::deviceGray();
        else
            space = own && own->model() == ColorSpaceModel::RGB ? own : ColorSpace::sRGB();
    }
    QImage result(int(width()), int(height()), qtFormat);
    if (result.isNull()) return {};
    const BitmapFormat target = formatOfQt(result, layout, std::move(space));
    if (!ColorConverter::convert(format_, constData(), target, result.bits(), intent)) return {};
    return result;
}

} // namespace cg
