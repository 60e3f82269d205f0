/*
 * Creates pixel contexts and converts images, mostly by drawing a source into a new context and
 * taking an image from that. The public creators pick a pixel layout from the component count of
 * the colour space and hand it to makeContext, which checks the size before allocating.
 * Conversions choose a depth, get a context from those creators and draw through copyInto. Failure
 * usually travels back as a null reference, though KLCreateCGImageWithMatchToColorSpace returns
 * its input instead. Encoded data enters separately, through Qt's image reader.
 */
#include "foundation/KLBitmapContext.h"

#include "foundation/GVLogAt.h"
#include "ns/Log.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <cmath>
#include <vector>

using namespace cg;

cg::ColorSpaceRef KLSharedSRGBColorSpace() {
    // A function-local static is initialised once, even with concurrent first callers, and the
    // reference it holds keeps the space alive for later calls.
    static const ColorSpaceRef shared = ColorSpace::createWithName(ColorSpaceName::SRGB);
    return shared;
}

cg::ColorSpaceRef KLSharedGenericLinearRGBColorSpace() {
    static const ColorSpaceRef shared = ColorSpace::createWithName(ColorSpaceName::GenericRGBLinear);
    return shared;
}

cg::ColorSpaceRef KLSharedExtendedLinearRGBColorSpace() {
    static const ColorSpaceRef shared = ColorSpace::createExtended(KLSharedGenericLinearRGBColorSpace());
    return shared;
}

cg::ColorSpaceRef KLSharedExtendedLinearDisplayP3() {
    static const ColorSpaceRef shared = ColorSpace::createWithName(ColorSpaceName::ExtendedLinearDisplayP3);
    return shared;
}

bool KLCGColorSpaceSupportsOutput(const cg::ColorSpaceRef &space) {
    if (!space || !space->supportsOutput()) return false;
    // The localized name stands in only when the plain name is empty, so the comparison below
    // still has something to test.
    const QString name = space->name().isEmpty() ? space->localizedName() : space->name();
    return name != QLatin1String("Apple Wide Color Sharing Profile");
}

bool KLCheckedBitmapSize(double width, double height, size_t *outWidth, size_t *outHeight,
                         const char *caller) {
    const double w = std::trunc(width), h = std::trunc(height);
    const double limit = double(kMaximumBitmapDimension);
    // Written as a negated conjunction so that NaN, for which each comparison is false, is refused
    // too. With truncation first, 1.9 passes as 1 while 0.9 becomes 0 and is refused.
    if (!(w >= 1 && h >= 1 && w <= limit && h <= limit)) {
        ns::log(QStringLiteral("%1: refused a bitmap of %2 × %3 pixels")
                    .arg(QString::fromUtf8(caller))
                    .arg(width)
                    .arg(height));
        return false;
    }
    *outWidth = size_t(w);
    *outHeight = size_t(h);
    return true;
}

namespace {

// Common end of the creators by depth. The caller passes its own __func__, so a refused size is
// logged under the public function's name and not this helper's.
BitmapContextRef makeContext(const ColorSpaceRef &space, size_t bpc, BitmapInfo info, double width,
                             double height, const char *caller) {
    size_t w = 0, h = 0;
    if (!KLCheckedBitmapSize(width, height, &w, &h, caller)) return nullptr;
    return BitmapContext::create(nullptr, w, h, bpc, 0, space, info);
}

// A null space counts as 0 components, which sends the creators below into their default branch,
// the one also used for three components.
size_t components(const ColorSpaceRef &space) {
    return space ? space->numberOfComponents() : 0;
}

// Draws the image over the whole context in the copy blend mode.
void copyInto(const BitmapContextRef &context, const ImageRef &image, const QRectF &rect,
              bool restoreNormal = true) {
    // Copy mode replaces the destination pixels, alpha included, where normal blending would mix
    // them with what is already there. Normal is restored by default so that later drawing by the
    // caller blends as usual.
    context->setBlendMode(BlendMode::Copy);
    context->drawImage(rect, image);
    if (restoreNormal) context->setBlendMode(BlendMode::Normal);
}

// Rounds the image's depth up to 8, 16 or 32 bits and keeps its own colour space. Unlike
// KLCGBitmapContextCreateWithBPC, it does not replace an unsuitable space with sRGB, and it gives
// null above 32 bits instead of falling back to 8.
BitmapContextRef contextForImageDepth(const ImageRef &image, double width, double height) {
    const size_t bpc = image->bitsPerComponent();
    const ColorSpaceRef space = image->colorSpace();
    if (bpc <= 8) return KLCGBitmapContextCreate8(space, width, height);
    if (bpc <= 16) return KLCGBitmapContextCreate16(space, width, height);
    if (bpc <= 32) return KLCGBitmapContextCreate32F(space, width, height);
    return nullptr;
}

} // namespace

cg::BitmapContextRef KLCGBitmapContextCreateWithBPC(cg::ColorSpaceRef space, size_t bitsPerComponent,
                                                    double width, double height) {
    // A null space or one unfit for output is silently replaced by sRGB, so a caller that needs
    // the requested space must check the space of the result.
    if (!KLCGColorSpaceSupportsOutput(space)) space = KLSharedSRGBColorSpace();
    // Depths are rounded up to the next supported one: 10 gives 16 and 24 gives 32 bits. Anything
    // above 32, such as 64, drops to 8 bits.
    if (bitsPerComponent <= 8 || bitsPerComponent > 32) return KLCGBitmapContextCreate8(space, width, height);
    if (bitsPerComponent <= 16) return KLCGBitmapContextCreate16(space, width, height);
    return KLCGBitmapContextCreate32F(space, width, height);
}

cg::BitmapContextRef KLCGBitmapContextCreate8(cg::ColorSpaceRef space, double width, double height) {
    const size_t n = components(space);
    // One component gets an alpha channel, four components get none, and other counts get
    // premultiplied alpha with an explicit byte order.
    const BitmapInfo info = n == 1   ? AlphaInfo::PremultipliedLast | kBitmapByteOrderDefault
                            : n == 4 ? AlphaInfo::None | kBitmapByteOrderDefault
                                     : AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;
    return makeContext(space, 8, info, width, height, __func__);
}

cg::BitmapContextRef KLCGBitmapContextCreate16(cg::ColorSpaceRef space, double width, double height) {
    const size_t n = components(space);
    // At this depth a one-component context has no alpha, unlike its 8-bit and 32-bit float
    // counterparts, so transparency of a grey source is not kept here.
    const BitmapInfo info = n == 1 || n == 4 ? AlphaInfo::None | kBitmapByteOrderDefault
                                             : AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little;
    return makeContext(space, 16, info, width, height, __func__);
}

cg::BitmapContextRef KLCGBitmapContextCreate32F(cg::ColorSpaceRef space, double width, double height) {
    const size_t n = components(space);
    const BitmapInfo info =
        n == 1   ? AlphaInfo::PremultipliedLast | kBitmapFloatComponents
        : n == 4 ? AlphaInfo::None | kBitmapFloatComponents
                 : AlphaInfo::PremultipliedLast | kBitmapFloatComponents | kBitmapByteOrder32Little;
    return makeContext(space, 32, info, width, height, __func__);
}

cg::BitmapContextRef KLCGBitmapContextCreateSkipAlpha(cg::ColorSpaceRef space, size_t bitsPerComponent,
                                                      double width, double height) {
    // Only these exact depths are accepted; 12, for example, is not rounded up but logged and
    // refused. The unused alpha slot comes first in the 8-bit layout and last in the other two.
    switch (bitsPerComponent) {
    case 8:
        return makeContext(space, 8, AlphaInfo::NoneSkipFirst | kBitmapByteOrder32Big, width, height,
                           __func__);
    case 16:
        return makeContext(space, 16, AlphaInfo::NoneSkipLast | kBitmapByteOrder16Little, width, height,
                           __func__);
    case 32:
        return makeContext(space, 32,
                           AlphaInfo::NoneSkipLast | kBitmapFloatComponents | kBitmapByteOrder32Little, width,
                           height, __func__);
    default:
        ns::log(QStringLiteral("KLCGBitmapContextCreateSkipAlpha invalid bits per component: %1")
                    .arg(bitsPerComponent));
        return nullptr;
    }
}

QRectF KLCGImageGetCGRect(const cg::ImageRef &image) {
    if (!image) return QRectF(0, 0, 0, 0);
    return QRectF(0, 0, double(image->width()), double(image->height()));
}

cg::BitmapContextRef KLCGBitmapContextCreateSRGBCopy(const cg::BitmapContextRef &context) {
    if (!context) return nullptr;
    // The copy keeps the source's depth class and pixel size; only the colour space changes, with
    // the conversion done by the drawing below.
    BitmapContextRef copy =
        KLCGBitmapContextCreateWithBPC(KLSharedSRGBColorSpace(), context->bitsPerComponent(),
                                       double(context->width()), double(context->height()));
    const ImageRef image = context->createImage();
    // If just the image is missing, the caller still receives the new context, with nothing drawn
    // into it. A non-null result alone does not prove that pixels were copied.
    if (!copy || !image) {
        GVLogAt(
            "KLCopyImageToContext", 1233,
            QStringLiteral("r=%1;c=%2").arg(image ? "<image>" : "(null)").arg(copy ? "<context>" : "(null)"));
        return copy;
    }
    copyInto(copy, image, KLCGImageGetCGRect(image));
    return copy;
}

cg::BitmapContextRef KLCGBitmapContextCreateContextFromFrame(const cg::BitmapContextRef &context,
                                                             const QRectF &rect) {
    if (!context) return nullptr;
    BitmapContextRef part = KLCGBitmapContextCreateWithBPC(context->colorSpace(), context->bitsPerComponent(),
                                                           rect.width(), rect.height());
    if (!part) return nullptr;
    // Draws the whole source shifted so that the corner of the frame lands on the origin, and lets
    // the new context clip the rest. For a 200 × 100 source and the frame (10, 20, 50, 40), the
    // image is drawn at (-10, -20) in its full size into a 50 × 40 context.
    copyInto(part, context->createImage(),
             QRectF(-rect.x(), -rect.y(), double(context->width()), double(context->height())));
    return part;
}

cg::BitmapContextRef KLCGBitmapContextCopySharingData(const cg::BitmapContextRef &context) {
    if (!context) return nullptr;
    return BitmapContext::create(context->format(), context->data());
}

cg::BitmapContextRef KLCreateCGContextRefFromImage(const cg::ImageRef &image) {
    if (!image) return nullptr;
    BitmapContextRef context = contextForImageDepth(image, double(image->width()), double(image->height()));
    if (context) copyInto(context, image, KLCGImageGetCGRect(image));
    return context;
}

cg::BitmapContextRef KLCreateScaledCGContextToSize(const cg::ImageRef &image, double width, double height) {
    if (!image) return nullptr;
    BitmapContextRef context = contextForImageDepth(image, width, height);
    if (!context) return nullptr;
    // Must precede the drawing, since the quality applies to the scaling done by drawImage.
    context->setInterpolationQuality(InterpolationQuality::High);
    // The context is returned still in copy mode, so a caller that draws more into it and wants
    // blending must set the normal mode first. The rectangle uses the untruncated size: for a
    // width of 100.7 the context is 100 pixels wide and the last 0.7 falls outside.
    copyInto(context, image, QRectF(0, 0, width, height), false);
    return context;
}

cg::ImageRef KLCreateScaledCGImageToSize(const cg::ImageRef &image, double width, double height) {
    const BitmapContextRef context = KLCreateScaledCGContextToSize(image, width, height);
    return context ? context->createImage() : nullptr;
}

cg::ImageRef KLCreateCGImageFromImageWithBitsPerComponent(const cg::ImageRef &image,
                                                          size_t bitsPerComponent) {
    if (!image) return nullptr;
    // With an equal depth the same reference is returned, not a copy.
    if (image->bitsPerComponent() == bitsPerComponent) return image;
    BitmapContextRef context;
    const double w = double(image->width()), h = double(image->height());
    // The depth is rounded up, so a request for 5 bits on a 16-bit image produces 8. A request
    // above 32 creates no context and ends in the failure branch below.
    if (bitsPerComponent <= 8)
        context = KLCGBitmapContextCreate8(image->colorSpace(), w, h);
    else if (bitsPerComponent <= 16)
        context = KLCGBitmapContextCreate16(image->colorSpace(), w, h);
    else if (bitsPerComponent <= 32)
        context = KLCGBitmapContextCreate32F(image->colorSpace(), w, h);
    if (!context) {
        ns::log(QStringLiteral(
                    "KLCreateCGImageFromImageWithBitsPerComponent failed to create context with bpc of %1")
                    .arg(bitsPerComponent));
        return nullptr;
    }
    copyInto(context, image, KLCGImageGetCGRect(image));
    return context->createImage();
}

cg::ImageRef KLCreateCGImageWithMatchToColorSpace(const cg::ImageRef &image, const cg::ColorSpaceRef &space,
                                                  cg::RenderingIntent intent) {
    if (!image) return nullptr;
    // This creator may substitute sRGB for the given space, in which case the image is matched to
    // sRGB.
    const BitmapContextRef context = KLCGBitmapContextCreateWithBPC(
        space, image->bitsPerComponent(), double(image->width()), double(image->height()));
    if (!context) {
        ns::log(QStringLiteral("Could not create a context for '%1' using color profile '%2'")
                    .arg(QStringLiteral("<image %1 × %2>").arg(image->width()).arg(image->height()))
                    .arg(space ? space->debugDescription() : QStringLiteral("(null)")));
        // The unconverted input is returned on failure, so a non-null result does not prove that
        // the colours were matched.
        return image;
    }
    // Set before drawing because the colour conversion happens while the image is drawn.
    context->setRenderingIntent(intent);
    copyInto(context, image, KLCGImageGetCGRect(image));
    return context->createImage();
}

cg::ImageRef KLCreateCGImageWithTaggedColorSpace(const cg::ImageRef &image, const cg::ColorSpaceRef &space) {
    if (!image) return nullptr;
    // Attaching the space to a copy is tried first; only if that yields nothing are the pixels
    // redrawn and converted into the space.
    if (ImageRef tagged = Image::createCopyWithColorSpace(image, space)) return tagged;
    return KLCreateCGImageWithMatchToColorSpace(image, space);
}

cg::ImageRef KLCreateCGImageWithOutOfGamutMaskFrom(const cg::ImageRef &image,
                                                   const cg::ColorSpaceRef &space) {
    if (!image || image->isMask()) return nullptr;
    size_t w = 0, h = 0;
    if (!KLCheckedBitmapSize(double(image->width()), double(image->height()), &w, &h, __func__))
        return nullptr;
    const BitmapInfo info = AlphaInfo::PremultipliedLast | kBitmapByteOrderDefault;
    // Both buffers share one layout, four bytes per pixel and rows of exactly w * 4 bytes, so a
    // single index reaches the same pixel in either of them.
    const BitmapContextRef own = BitmapContext::create(nullptr, w, h, 8, w * 4, image->colorSpace(), info);
    const BitmapContextRef other =
        own ? BitmapContext::create(nullptr, w, h, 8, w * 4, space, info) : nullptr;
    if (!own || !other) return nullptr;
    own->drawImage(KLCGImageGetCGRect(image), image);
    other->drawImage(KLCGImageGetCGRect(image), image);
    std::vector<uint8_t> mask(w * h);
    const uint8_t *a = own->constData(), *b = other->constData();
    for (size_t i = 0; i < w * h; ++i) {
        const uint8_t *p = a + i * 4, *q = b + i * 4;
        // The colour bytes must match exactly; alpha is tested only in the first buffer. For
        // example, (200, 10, 10, 255) against (199, 10, 10, 255) gives 0, and two equal opaque
        // pixels give 255.
        mask[i] = p[3] != 0 && p[0] == q[0] && p[1] == q[1] && p[2] == q[2] ? 255 : 0;
    }
    return Image::create(
        BitmapFormat::make(w, h, 8, AlphaInfo::None | kBitmapByteOrderDefault, ColorSpace::deviceGray(), w),
        mask.data());
}

namespace {

QByteArray qtFormatForType(const QString &type) {
    static const std::pair<const char *, const char *> map[] = {
        {"public.png", "png"},        {"public.jpeg", "jpeg"},
        {"public.tiff", "tiff"},      {"com.compuserve.gif", "gif"},
        {"com.microsoft.bmp", "bmp"}, {"org.webmproject.webp", "webp"},
        {"public.svg-image", "svg"},  {"com.truevision.tga-image", "tga"},
    };
    for (const auto &[uti, format] : map)
        if (type == QLatin1String(uti)) return format;
    // An unknown or empty type identifier gives an empty format, which names no format to the
    // reader.
    return {};
}

} // namespace

cg::ImageRef KLCreateImageFromDataWithHintGettingProperties(const QByteArray &data, const QString &typeHint,
                                                            QVariantMap *propertiesOut) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatForType(typeHint));
    // The bytes decide the format, so a wrong type hint does not prevent decoding.
    reader.setDecideFormatFromContent(true);
    if (data.isEmpty() || !reader.canRead()) {
        ns::log(QStringLiteral("Could not turn the file into an image"));
        return nullptr;
    }
    QImage decoded = reader.read();
    // canRead does not decode the pixels, so damaged data can still fail here; this path returns
    // null without a log line.
    if (decoded.isNull()) return nullptr;
    ColorSpaceRef space;
    if (decoded.colorSpace().isValid())
        space = ColorSpace::createWithICCData(decoded.colorSpace().iccProfile());
    // The embedded profile is kept only if its model fits the decoded pixels: monochrome for
    // greyscale without alpha, RGB for the rest. A grey profile on an image with alpha is
    // therefore dropped, and the image is created with a null space.
    if (space &&
        space->model() != (decoded.isGrayscale() && !decoded.hasAlphaChannel() ? ColorSpaceModel::Monochrome
                                                                               : ColorSpaceModel::RGB))
        space = nullptr;
    const ImageRef image = Image::createFromQImage(decoded, space);
    // The caller's map is replaced only on success; after a failure it still holds its earlier
    // contents.
    if (propertiesOut && image) {
        QVariantMap properties;
        properties.insert(QStringLiteral("PixelWidth"), qulonglong(image->width()));
        properties.insert(QStringLiteral("PixelHeight"), qulonglong(image->height()));
        properties.insert(QStringLiteral("Depth"), qulonglong(image->bitsPerComponent()));
        properties.insert(QStringLiteral("HasAlpha"), decoded.hasAlphaChannel());
        // "RGB" is the answer for whatever is not monochrome, including an image without a colour
        // space.
        properties.insert(QStringLiteral("ColorModel"),
                          image->colorSpace() && image->colorSpace()->model() == ColorSpaceModel::Monochrome
                              ? QStringLiteral("Gray")
                              : QStringLiteral("RGB"));
        *propertiesOut = properties;
    }
    return image;
}

cg::ImageRef KLCreateImageFromData(const QByteArray &data) {
    return KLCreateImageFromDataWithHintGettingProperties(data, QString(), nullptr);
}

void GVLogs(const QString &message) {
    ns::log(message);
}
