/*
 * Renders Core Image images through a CIContext into bitmaps, which become window images or are
 * encoded into a file. A null image gives an empty QImage, or false when writing.
 */
#include "foundation/GVNSImageAdditions.h"

#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "foundation/KLNSImageAdditions.h"
#include "io/ImageDestination.h"
#include "ns/Log.h"

QImage NSImageFromRect(const ci::CIImagePtr &image, const QRectF &rect) {
    if (!image) return QImage();
    return imageWithCGImage(ci::CIContext::context()->createCGImage(image, rect));
}

QImage NSImage(const ci::CIImagePtr &image) {
    return image ? NSImageFromRect(image, image->extent()) : QImage();
}

bool writeToURL(const ci::CIImagePtr &image, const QUrl &url, const QString &type) {
    io::ImageDestinationRef destination =
        url.isLocalFile() ? io::ImageDestination::createWithPath(url.toLocalFile(), type, 1) : nullptr;
    // The destination is made before rendering, so an unusable URL or type fails without the cost
    // of a render. A URL that is not a local file takes this path too.
    if (!destination) {
        ns::log(QStringLiteral("Could not make an image destination to %1").arg(url.toString()));
        return false;
    }
    cg::ImageRef rendered = image ? ci::CIContext::context()->createCGImage(image, image->extent()) : nullptr;
    if (!rendered) return false;
    destination->addImage(rendered);
    return destination->finalize();
}

QString filterDisplayName(const QVariantMap &attributes) {
    return attributes.value(ci::kCIAttributeFilterDisplayName).toString();
}
