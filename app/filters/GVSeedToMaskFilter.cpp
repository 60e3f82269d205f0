/*
 * Passes the input image through one kernel, over the image's own extent and with no numeric
 * arguments.
 */
#include "filters/GVSeedToMaskFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVSeedToMaskFilterKernel"), GVKernel::Class::General);
} // namespace

GVSeedToMaskFilter::GVSeedToMaskFilter()
    : GVImageFilter(QStringLiteral("GVSeedToMaskFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVSeedToMaskFilter> GVSeedToMaskFilter::filterWithName(const QString &) {
    return std::make_shared<GVSeedToMaskFilter>();
}

ci::CIImagePtr GVSeedToMaskFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    // A missing image and a missing kernel look the same to the caller: both give null.
    if (!image || !kernel) return nullptr;
    return kernel->applyWithExtent(image->extent(), {image});
}
