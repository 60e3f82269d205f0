/*
 * Recolours an image with one chosen colour through a colour kernel. The declared inputs supply
 * the attributes and the key list in the constructor; outputImage() then reads the image and
 * colour back and hands them to the kernel. The result keeps the input's extent, and is null when
 * either the image or the kernel is unavailable.
 */
#include "filters/GVMonotoneFilter.h"
#include <QCoreApplication>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVMonotoneFilter"), GVKernel::Class::Color);
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::colorInput(QStringLiteral("inputColor"),
                                      QCoreApplication::translate("GVFilters", "Color"),
                                      ci::CIColor(0, 0, 0, 1), ci::kCIAttributeTypeColor)};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVMonotoneFilter"), QCoreApplication::translate("GVFilters", "Monotone"),
        {ci::kCICategoryColorEffect},
        QCoreApplication::translate("GVFilters",
                                    "Converts all opaque areas of your image to a configurable color."),
        filterInputs());
}
} // namespace

GVMonotoneFilter::GVMonotoneFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVMonotoneFilter> GVMonotoneFilter::filterWithName(const QString &) {
    return std::make_shared<GVMonotoneFilter>();
}

ci::CIImagePtr GVMonotoneFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    // Opaque black is the fallback for an unset colour, the same as the declared default.
    const ci::CIColor c =
        hasValue(ci::kCIInputColorKey) ? colorValue(ci::kCIInputColorKey) : ci::CIColor(0, 0, 0, 1);
    // The colour travels as four plain numbers, so their order (red, green, blue, alpha) has to
    // match the kernel's parameters.
    return kernel->applyWithExtent(image->extent(), {image}, {c.red(), c.green(), c.blue(), c.alpha()});
}
