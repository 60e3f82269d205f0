/*
 * Blends the input image with its background through one named kernel, held in a handle shared by
 * all instances. outputImage passes the background first and the input image second, and keeps no
 * result between calls.
 */
#include "filters/GVDarkerColorBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVDarkerColorBlendModeKernel"), GVKernel::Class::Blend);
} // namespace

GVDarkerColorBlendMode::GVDarkerColorBlendMode()
    : GVImageFilter(QStringLiteral("GVDarkerColorBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVDarkerColorBlendMode> GVDarkerColorBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVDarkerColorBlendMode>();
}

ci::CIImagePtr GVDarkerColorBlendMode::outputImage() const {
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
