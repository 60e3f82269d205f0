/*
 * Turns an image into an all-or-nothing mask of the same extent with one kernel, or gives null
 * when the image or kernel is missing.
 */
#include "filters/GVAlphaOneMaskingOnlyFilter.h"

namespace {
// This kernel is looked up under the filter's own name, with no "Kernel" suffix.
GVKernelStatic kKernel(QStringLiteral("GVAlphaOneMaskingOnlyFilter"), GVKernel::Class::General);
} // namespace

GVAlphaOneMaskingOnlyFilter::GVAlphaOneMaskingOnlyFilter()
    : GVImageFilter(QStringLiteral("GVAlphaOneMaskingOnlyFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVAlphaOneMaskingOnlyFilter> GVAlphaOneMaskingOnlyFilter::filterWithName(const QString &) {
    return std::make_shared<GVAlphaOneMaskingOnlyFilter>();
}

ci::CIImagePtr GVAlphaOneMaskingOnlyFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel || !image) return nullptr;
    return kernel->applyWithExtent(image->extent(), {image}, {}, [](int, const QRectF &r) { return r; });
}
