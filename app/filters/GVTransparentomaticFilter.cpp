/*
 * Describes the inputs of a colour-removal filter and passes the chosen colour and tolerance to a
 * kernel as plain numbers. One input list serves both the class attributes and the accepted keys,
 * so the two can't drift apart. The registration function hands the registry a factory for making
 * the filter by name.
 */
#include "filters/GVTransparentomaticFilter.h"

#include <QCoreApplication>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVTransparentomaticFilter"), GVKernel::Class::General);
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input color =
        GVImageFilter::colorInput(QStringLiteral("inputColor"), tr("Remove"), ci::CIColor(1, 1, 1, 1));
    // The name attribute is set to the key itself; insert replaces an entry already stored under
    // that attribute.
    color.second.insert(ci::kCIAttributeName, QStringLiteral("inputColor"));
    GVImageFilter::Input tolerance = GVImageFilter::numberInput(
        QStringLiteral("inputTolerance"), ci::kCIAttributeTypeScalar, tr("Tolerance"), 32, {}, {}, 0, 255);
    tolerance.second.insert(ci::kCIAttributeName, QStringLiteral("inputTolerance"));
    return {GVImageFilter::imageInput(ci::kCIInputImageKey), color, tolerance};
}
} // namespace

GVTransparentomaticFilter::GVTransparentomaticFilter()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVTransparentomaticFilter"), tr("Transparentomatic"),
                          {ci::kCICategoryColorAdjustment},
                          tr("Removes a specific color in your image and replaces it with transparency."),
                          filterInputs()),
          keysOf(filterInputs())) {
    // The result is dropped here; outputImage fetches the kernel again and handles null itself.
    kKernel.fetch();
}

ci::CIImagePtr GVTransparentomaticFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    const ci::CIColor c = colorValue(QStringLiteral("inputColor"));
    // Arguments are positional: red, green, blue, alpha, then tolerance. The tolerance goes in on
    // its 0 to 255 scale, undivided, while the colour components go in as the colour reports them.
    return kernel->applyWithExtent(
        image->extent(), {image},
        {c.red(), c.green(), c.blue(), c.alpha(), number(QStringLiteral("inputTolerance"), 0)});
}

void GVRegisterTransparentomaticFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVTransparentomaticFilter"),
                                     [] { return std::make_shared<GVTransparentomaticFilter>(); });
}
