/*
 * Composites two images with a general-class kernel that is fetched by name when outputImage runs.
 * The background comes before the image in the call, and reversing them would keep the wrong
 * picture.
 */
#include "filters/GVDestinationInBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVDestinationInBlendModeKernel"), GVKernel::Class::General);
} // namespace

GVDestinationInBlendMode::GVDestinationInBlendMode()
    : GVImageFilter(QStringLiteral("GVDestinationInBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVDestinationInBlendMode> GVDestinationInBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVDestinationInBlendMode>();
}

ci::CIImagePtr GVDestinationInBlendMode::outputImage() const {
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
