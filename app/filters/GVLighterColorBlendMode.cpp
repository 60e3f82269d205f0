/*
 * Blends two images through one shared kernel.
 */
#include "filters/GVLighterColorBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVLighterColorBlendModeKernel"), GVKernel::Class::General);
} // namespace

GVLighterColorBlendMode::GVLighterColorBlendMode()
    : GVImageFilter(QStringLiteral("GVLighterColorBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVLighterColorBlendMode> GVLighterColorBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVLighterColorBlendMode>();
}

// The background goes in first and the input image second; the helper receives them by position,
// so swapping them would exchange the roles of the two layers.
ci::CIImagePtr GVLighterColorBlendMode::outputImage() const {
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
