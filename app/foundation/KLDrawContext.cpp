/*
 * Creates an offscreen bitmap, lets callers draw into it, and turns its contents into images or
 * encoded bytes. The factory checks the scaled size, creates the bitmap, applies the scale and
 * installs the result through setContext. Drawing goes through a stack of current contexts: a
 * block or a lockFocus/unlockFocus pair pushes the bitmap, and each push needs its matching pop.
 * On the way out CGImage takes the snapshot, NSImage converts it to sRGB, and dataOfType encodes
 * that, with TIFF written by hand and the other formats by Qt's image writer.
 */
#include "foundation/KLDrawContext.h"

#include "foundation/KLBitmapContext.h"
#include "foundation/KLGraphicsState.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

using namespace cg;

namespace {

// An uncompressed baseline TIFF of 8-bit RGBA with associated (premultiplied) alpha, little-endian.
QByteArray encodeTIFF(const QImage &rgbaPremultiplied) {
    // This format fixes the byte order in memory as R, G, B, A on any host, so scan lines can be
    // copied out unchanged. Premultiplied alpha matches the ExtraSamples value declared below.
    const QImage image = rgbaPremultiplied.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const quint32 w = quint32(image.width()), h = quint32(image.height());
    const quint32 rowBytes = w * 4, pixelBytes = rowBytes * h;
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    constexpr quint16 kShort = 3, kLong = 4;
    const quint32 headerSize = 8, pixelsOffset = headerSize;
    // The offsets are worked out before anything is written, so the appends below must keep this
    // order: header, pixels, sample sizes, directory. A 2 × 1 image has 8 pixel bytes, which puts
    // bitsOffset at 16 and ifdOffset at 24.
    const quint32 bitsOffset = pixelsOffset + pixelBytes + (pixelBytes & 1);
    const quint32 ifdOffset = bitsOffset + 8;
    // TIFF requires directory entries in ascending tag order, so a new one has to go in its sorted
    // place.
    const Entry entries[] = {
        {256, kLong, 1, w},            // ImageWidth
        {257, kLong, 1, h},            // ImageLength
        {258, kShort, 4, bitsOffset},  // BitsPerSample 8, 8, 8, 8
        {259, kShort, 1, 1},           // Compression: none
        {262, kShort, 1, 2},           // PhotometricInterpretation: RGB
        {273, kLong, 1, pixelsOffset}, // StripOffsets
        {277, kShort, 1, 4},           // SamplesPerPixel
        {278, kLong, 1, h},            // RowsPerStrip
        {279, kLong, 1, pixelBytes},   // StripByteCounts
        {284, kShort, 1, 1},           // PlanarConfiguration: contiguous
        {338, kShort, 1, 1},           // ExtraSamples: associated alpha
    };
    QByteArray out;
    out.reserve(int(ifdOffset + 2 + sizeof(entries) / sizeof(Entry) * 12 + 4));
    auto put16 = [&out](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&le), 2);
    };
    auto put32 = [&out](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&le), 4);
    };
    out.append("II", 2);
    put16(42);
    put32(ifdOffset);
    for (quint32 y = 0; y < h; ++y)
        out.append(reinterpret_cast<const char *>(image.constScanLine(int(y))), int(rowBytes));
    if (pixelBytes & 1) out.append('\0');
    for (int i = 0; i < 4; ++i)
        put16(8);
    put16(quint16(sizeof(entries) / sizeof(Entry)));
    for (const Entry &e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        // A single short fills the first two bytes of the four-byte value field and zeros fill the
        // rest. Four shorts do not fit there, which is why BitsPerSample stores an offset instead.
        if (e.type == kShort && e.count == 1) {
            put16(quint16(e.value));
            put16(0);
        } else {
            put32(e.value);
        }
    }
    // A next-directory offset of zero ends the chain: the file holds one image.
    put32(0);
    return out;
}

} // namespace

std::shared_ptr<KLDrawContext> KLDrawContext::drawContextWithSize(const QSizeF &size) {
    return drawContextWithSize(size, 1.0);
}

std::shared_ptr<KLDrawContext> KLDrawContext::drawContextWithSize(const QSizeF &size, double scale) {
    size_t w = 0, h = 0;
    // The check runs on pixels, not points: 100 × 50 at scale 2 is tested as 200 × 100.
    if (!KLCheckedBitmapSize(size.width() * scale, size.height() * scale, &w, &h, "KLDrawContext"))
        return nullptr;
    static const ColorSpaceRef genericRGB = ColorSpace::createWithName(ColorSpaceName::GenericRGB);
    BitmapContextRef bitmap = BitmapContext::create(nullptr, w, h, 8, 0, genericRGB,
                                                    AlphaInfo::PremultipliedFirst | kBitmapByteOrder32Little);
    if (!bitmap) return nullptr;
    bitmap->scaleCTM(scale, scale);
    auto context = std::shared_ptr<KLDrawContext>(new KLDrawContext);
    context->unscaledSize_ = size;
    context->scale_ = scale;
    context->setContext(std::move(bitmap));
    return context;
}

void KLDrawContext::setContext(cg::BitmapContextRef context) {
    // Only a context that is set blocks a second call; after a null one, a later context is still
    // accepted.
    if (context_)
        throw std::logic_error("There's already a draw context!  This guy is meant to be one-shot.");
    context_ = std::move(context);
}

void KLDrawContext::drawInContextWithBlock(const std::function<void(cg::BitmapContext &)> &block) {
    if (!context_ || !block) return;
    KLPushCurrentCGContext(context_);
    KLCGContextHoldGState(context_, [&] { block(*context_); });
    KLPopCurrentCGContext();
}

void KLDrawContext::lockFocus() {
    if (!context_) return;
    // The state is saved before the push, and unlockFocus undoes the two in reverse order. Calls
    // may nest, one depth step each.
    context_->saveGState();
    KLPushCurrentCGContext(context_);
    ++focusDepth_;
}

void KLDrawContext::unlockFocus() {
    // An unmatched call must stop here, or it would pop a context that someone else pushed. A
    // depth above zero also implies that context_ is set, so it needs no check below.
    if (focusDepth_ == 0) return;
    --focusDepth_;
    KLPopCurrentCGContext();
    context_->restoreGState();
}

cg::ImageRef KLDrawContext::CGImage() const {
    return context_ ? context_->createImage() : nullptr;
}

QImage KLDrawContext::NSImage() const {
    const ImageRef image = CGImage();
    if (!image) return {};
    QImage result = image->toQImage(QImage::Format_ARGB32_Premultiplied, ColorSpace::sRGB());
    // This only tags the image; the pixels were already converted to sRGB by toQImage.
    result.setColorSpace(QColorSpace::SRgb);
    return result;
}

QImage KLDrawContext::NSRetinaImage() const {
    QImage result = NSImage();
    result.setDevicePixelRatio(scale_);
    return result;
}

QImage KLDrawContext::bitmapImageRep() const {
    return NSImage();
}

QByteArray KLDrawContext::dataOfType(const QString &typeIdentifier) const {
    const QImage image = NSImage();
    if (image.isNull()) return {};
    if (typeIdentifier == QLatin1String("public.tiff")) return encodeTIFF(image);
    const char *format = typeIdentifier == QLatin1String("public.png")          ? "png"
                         : typeIdentifier == QLatin1String("public.jpeg")       ? "jpeg"
                         : typeIdentifier == QLatin1String("com.microsoft.bmp") ? "bmp"
                                                                                : nullptr;
    if (!format) return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // PNG keeps the alpha channel, while JPEG and BMP get an opaque 32-bit image.
    writer.write(std::strcmp(format, "png") == 0 ? image : image.convertToFormat(QImage::Format_RGB32));
    return data;
}

QByteArray KLDrawContext::TIFFRepresentation() const {
    return dataOfType(QStringLiteral("public.tiff"));
}
