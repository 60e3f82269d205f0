/*
 * Runs an image through a general kernel that takes no other arguments, keeping the image's
 * extent.
 */
#include "filters/GVPassThroughFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVPassThroughFilterKernel"), GVKernel::Class::General);
} // namespace

GVPassThroughFilter::GVPassThroughFilter()
    : GVImageFilter(QStringLiteral("GVPassThroughFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVPassThroughFilter> GVPassThroughFilter::filterWithName(const QString &) {
    return std::make_shared<GVPassThroughFilter>();
}

ci::CIImagePtr GVPassThroughFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    // A missing kernel gives null too; the input is not handed back in its place.
    if (!kernel || !image) return nullptr;
    return kernel->applyWithExtent(image->extent(), {image});
}
