/*
 * Fetches one kernel and applies it to the two input images, with no settings of its own.
 */
#include "filters/GVSourceAtopBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVSourceAtopBlendModeKernel"), GVKernel::Class::General);
} // namespace

GVSourceAtopBlendMode::GVSourceAtopBlendMode()
    : GVImageFilter(QStringLiteral("GVSourceAtopBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVSourceAtopBlendMode> GVSourceAtopBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVSourceAtopBlendMode>();
}

ci::CIImagePtr GVSourceAtopBlendMode::outputImage() const {
    // The background goes first and the source second, the reverse of the key order in the
    // constructor; swapping them would exchange their roles.
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
