/*
 * Blends two images through one shared blend-class kernel.
 */
#include "filters/GVLinearLightBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVLinearLightBlendModeKernel"), GVKernel::Class::Blend);
} // namespace

GVLinearLightBlendMode::GVLinearLightBlendMode()
    : GVImageFilter(QStringLiteral("GVLinearLightBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVLinearLightBlendMode> GVLinearLightBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVLinearLightBlendMode>();
}

// The background is passed as the first image and the input image as the second; the formula is
// not symmetric, so the order matters.
ci::CIImagePtr GVLinearLightBlendMode::outputImage() const {
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
