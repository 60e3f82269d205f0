/*
 * Lays an image over a solid colour, which shows wherever the image is transparent. One input list
 * supplies both the attributes and the key list given to the base class, so the two cannot drift
 * apart. The output is built from the stored values on each call and is null without an image.
 */
#include "filters/GVMatteColorFilter.h"
#include <QCoreApplication>

namespace {

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::colorInput(QStringLiteral("inputBackgroundColor"),
                                      QCoreApplication::translate("GVFilters", "Color"),
                                      ci::CIColor(1, 1, 1, 1), ci::kCIAttributeTypeColor)};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVMatteColorFilter"), QCoreApplication::translate("GVFilters", "Matte"),
        {ci::kCICategoryColorEffect},
        QCoreApplication::translate("GVFilters", "Adds a background to transparent areas of your image."),
        filterInputs());
}
} // namespace

GVMatteColorFilter::GVMatteColorFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVMatteColorFilter> GVMatteColorFilter::filterWithName(const QString &) {
    return std::make_shared<GVMatteColorFilter>();
}

ci::CIImagePtr GVMatteColorFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    // White is the fallback for an unset colour, matching the default declared in filterInputs().
    const ci::CIColor c = hasValue(QStringLiteral("inputBackgroundColor"))
                              ? colorValue(QStringLiteral("inputBackgroundColor"))
                              : ci::CIColor(1, 1, 1, 1);
    // A plain colour image is unbounded, so the composite is cropped back to the input's extent.
    return GVImageSourceOver(image, ci::CIImage::imageWithColor(c))->imageByCroppingToRect(image->extent());
}
