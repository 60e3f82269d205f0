/*
 * Blends two images through one blend kernel held for the whole file, leaving the work to
 * GVApplyTwoImageKernel.
 */
#include "filters/GVHardMixBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVHardMixBlendModeKernel"), GVKernel::Class::Blend);
} // namespace

GVHardMixBlendMode::GVHardMixBlendMode()
    : GVImageFilter(QStringLiteral("GVHardMixBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVHardMixBlendMode> GVHardMixBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVHardMixBlendMode>();
}

ci::CIImagePtr GVHardMixBlendMode::outputImage() const {
    // The background goes first and the input image second, the reverse of the key order in the
    // constructor.
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
