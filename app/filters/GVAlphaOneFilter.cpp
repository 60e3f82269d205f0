/*
 * Runs one kernel over the image's own extent, and yields null when the image or the kernel is
 * missing.
 */
#include "filters/GVAlphaOneFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVAlphaOneFilterKernel"), GVKernel::Class::General);
} // namespace

GVAlphaOneFilter::GVAlphaOneFilter()
    : GVImageFilter(QStringLiteral("GVAlphaOneFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVAlphaOneFilter> GVAlphaOneFilter::filterWithName(const QString &) {
    return std::make_shared<GVAlphaOneFilter>();
}

ci::CIImagePtr GVAlphaOneFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel || !image) return nullptr;
    // Each output pixel depends on the input pixel at the same place, so the region wanted is also
    // the region read.
    return kernel->applyWithExtent(image->extent(), {image}, {}, [](int, const QRectF &r) { return r; });
}
