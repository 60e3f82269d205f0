/*
 * Connects two image inputs to a Blend-class kernel through the shared two-image helper.
 */
#include "filters/GVVividLightBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVVividLightBlendModeKernel"), GVKernel::Class::Blend);
} // namespace

GVVividLightBlendMode::GVVividLightBlendMode()
    : GVImageFilter(QStringLiteral("GVVividLightBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVVividLightBlendMode> GVVividLightBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVVividLightBlendMode>();
}

ci::CIImagePtr GVVividLightBlendMode::outputImage() const {
    // The background is the first image and the input the second, opposite to the key order in the
    // constructor. Vivid light isn't symmetric, so swapping them changes the result.
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
