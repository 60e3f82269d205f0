/*
 * Puts the input image beneath the background with a general-class kernel shared by all instances.
 * outputImage hands over the background first, and the order matters because only the first
 * picture stays on top.
 */
#include "filters/GVDestinationOverBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVDestinationOverBlendModeKernel"), GVKernel::Class::General);
} // namespace

GVDestinationOverBlendMode::GVDestinationOverBlendMode()
    : GVImageFilter(QStringLiteral("GVDestinationOverBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVDestinationOverBlendMode> GVDestinationOverBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVDestinationOverBlendMode>();
}

ci::CIImagePtr GVDestinationOverBlendMode::outputImage() const {
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
