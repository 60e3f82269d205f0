/*
 * Blends two input images through one general kernel, fetched by name on each request for the
 * output.
 */
#include "filters/GVCopyOpaqueOnlyBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVCopyOpaqueOnlyBlendModeKernel"), GVKernel::Class::General);
} // namespace

GVCopyOpaqueOnlyBlendMode::GVCopyOpaqueOnlyBlendMode()
    : GVImageFilter(QStringLiteral("GVCopyOpaqueOnlyBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVCopyOpaqueOnlyBlendMode> GVCopyOpaqueOnlyBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVCopyOpaqueOnlyBlendMode>();
}

ci::CIImagePtr GVCopyOpaqueOnlyBlendMode::outputImage() const {
    // The background goes in as the kernel's first image and the source as its second; swapping
    // them would exchange the two roles.
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
