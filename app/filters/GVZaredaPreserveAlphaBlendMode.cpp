/*
 * Hands a filter result and the layer beneath it to a Blend-class kernel through the shared
 * two-image helper.
 */
#include "filters/GVZaredaPreserveAlphaBlendMode.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVZaredaPreserveAlphaBlendModeKernel"), GVKernel::Class::Blend);
} // namespace

GVZaredaPreserveAlphaBlendMode::GVZaredaPreserveAlphaBlendMode()
    : GVImageFilter(QStringLiteral("GVZaredaPreserveAlphaBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVZaredaPreserveAlphaBlendMode>
GVZaredaPreserveAlphaBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVZaredaPreserveAlphaBlendMode>();
}

ci::CIImagePtr GVZaredaPreserveAlphaBlendMode::outputImage() const {
    // The layer must come first and the filter result second: the two have different roles, since
    // the layer is the one whose transparency is kept. The constructor lists the keys in the other
    // order.
    return GVApplyTwoImageKernel(kKernel.fetch(), imageValue(ci::kCIInputBackgroundImageKey),
                                 imageValue(ci::kCIInputImageKey));
}
