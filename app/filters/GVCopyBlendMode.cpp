/*
 * Implements the copy blend by handing a two-image kernel and both inputs to a shared helper;
 * nothing is checked for null here.
 */
#include "filters/GVCopyBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVCopyBlendModeKernel"), GVKernel::Class::General);
} // namespace

GVCopyBlendMode::GVCopyBlendMode()
    : GVImageFilter(QStringLiteral("GVCopyBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVCopyBlendMode> GVCopyBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVCopyBlendMode>();
}

ci::CIImagePtr GVCopyBlendMode::outputImage() const {
    // The background goes first and the source second, the reverse of the key order in the
    // constructor.
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
