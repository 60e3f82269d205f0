/*
 * Copies, rescales, recolours and encodes images. Scaling redraws into a fresh bitmap context, the
 * deep copy rebuilds an image from its raw bytes, and the two colour-space functions pass straight
 * to their KL counterparts. Encoding gathers file data in a byte array through an image
 * destination. Scaling and deep copying answer null for a null image, so callers must test the
 * result.
 */
#include "foundation/GVImageConversions.h"

#include "foundation/GVBitmapContext.h"
#include "foundation/GVLogAt.h"
#include "foundation/KLBitmapContext.h"
#include "io/ImageDestination.h"
#include "ns/Log.h"

cg::ImageRef GVCreateScaledCGImageToSize(const cg::ImageRef &image, double width, double height) {
    if (!image) return nullptr;
    cg::BitmapContextRef context = GVCGBitmapContextCreate(image->colorSpace(), width, height);
    if (!context) return nullptr;
    context->setInterpolationQuality(cg::InterpolationQuality::High);
    // Copy replaces the destination pixels, alpha included, so transparent parts of the image do
    // not blend with what the context held before.
    context->setBlendMode(cg::BlendMode::Copy);
    // The target rectangle comes from the context's own pixel dimensions, not the requested width
    // and height, so the image fills the bitmap even when the request was fractional.
    context->drawImage(QRectF(0, 0, double(context->width()), double(context->height())), image);
    return context->createImage();
}

cg::ImageRef GVCGImageCreateRealCopy(const cg::ImageRef &image) {
    if (!image) return nullptr;
    // A mask has a decode array and no colour space, so it is rebuilt separately. If that fails
    // the result is null, without the fallback used for ordinary images below.
    if (image->isMask())
        return cg::Image::createMask(image->width(), image->height(), image->bitsPerComponent(),
                                     image->bitsPerPixel(), image->bytesPerRow(), image->constData(),
                                     image->decode(), image->shouldInterpolate());
    cg::ImageRef copy = cg::Image::create(image->format(), image->constData(), image->shouldInterpolate(),
                                          image->renderingIntent());
    // After a failed copy the caller shares the original, so a non-null result does not prove that
    // the bytes are separate.
    return copy ? copy : image;
}

cg::ImageRef GVCreateCGImageWithMatchToColorSpace(const cg::ImageRef &image, const cg::ColorSpaceRef &space,
                                                  cg::RenderingIntent intent) {
    return KLCreateCGImageWithMatchToColorSpace(image, space, intent);
}

cg::ImageRef GVCreateCGImageWithTaggedColorSpace(const cg::ImageRef &image, const cg::ColorSpaceRef &space) {
    return KLCreateCGImageWithTaggedColorSpace(image, space);
}

QByteArray KLImageDataFromImageRefWithType(const cg::ImageRef &image, const QString &type,
                                           const QVariantMap &properties) {
    QByteArray data;
    io::ImageDestinationRef destination = io::ImageDestination::createWithData(&data, type, 1);
    if (!destination) return QByteArray();
    // Depth data and portrait mattes travel under their keys among the properties; the encoders
    // here have no auxiliary images, so they stay ordinary entries.
    destination->addImage(image, properties);
    ns::Error error;
    if (!destination->finalize(&error)) {
        // The image is not checked before encoding, so both log messages allow for null.
        GV_LOG_HERE(
            QStringLiteral("CGImageDestinationFinalize failed trying to turn %1 into an image of type %2")
                .arg(image ? QStringLiteral("<CGImage %1 x %2>").arg(image->width()).arg(image->height())
                           : QStringLiteral("(null)"),
                     type));
        ns::log(QStringLiteral("Colorspace: %1")
                    .arg(image && image->colorSpace() ? image->colorSpace()->debugDescription()
                                                      : QStringLiteral("(null)")));
        ns::log(QStringLiteral("This looks like a system bug."));
    }
    return data;
}
