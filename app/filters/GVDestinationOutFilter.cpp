/*
 * Cuts the background by the input image through a blend-class kernel shared by all instances.
 * outputImage also passes true as the helper's last argument, which sets this call apart from a
 * plain two-image blend.
 */
#include "filters/GVDestinationOutFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVDestinationOutFilterKernel"), GVKernel::Class::Blend);
} // namespace

GVDestinationOutFilter::GVDestinationOutFilter()
    : GVImageFilter(QStringLiteral("GVDestinationOutFilter"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVDestinationOutFilter> GVDestinationOutFilter::filterWithName(const QString &) {
    return std::make_shared<GVDestinationOutFilter>();
}

ci::CIImagePtr GVDestinationOutFilter::outputImage() const {
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey), true);
}
