/*
 * Applies an opacity value to an image by running a kernel over it. The kernel holder is shared by
 * all instances in this file, while the image and opacity are read from the instance each time
 * outputImage() runs.
 */
#include "filters/GVAlphaFilter.h"
#include <QCoreApplication>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVAlphaFilter"), GVKernel::Class::General);
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputOpacity"), ci::kCIAttributeTypeDistance,
                                       QCoreApplication::translate("GVFilters", "Opacity"), 1.0, {}, {}, 0.0,
                                       1.0, {{GVDisplayAsPercentage, true}})};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVAlphaFilter"), QCoreApplication::translate("GVFilters", "Opacity"),
        {ci::kCICategoryStylize}, QCoreApplication::translate("GVFilters", "Adjust the opacity of an image."),
        filterInputs());
}
} // namespace

GVAlphaFilter::GVAlphaFilter() : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

// The name is ignored: whatever string is passed, the caller gets a new GVAlphaFilter.
std::shared_ptr<GVAlphaFilter> GVAlphaFilter::filterWithName(const QString &) {
    return std::make_shared<GVAlphaFilter>();
}

ci::CIImagePtr GVAlphaFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    // Both pointers are dereferenced below, so either one being null ends here with a null result.
    if (!kernel || !image) return nullptr;
    // The output keeps the input's extent, and the callback returns its rectangle unchanged: a 10
    // by 10 region maps to the same 10 by 10 region, with no margin.
    return kernel->applyWithExtent(image->extent(), {image}, {number(QStringLiteral("inputOpacity"), 1.0)},
                                   [](int, const QRectF &r) { return r; });
}
