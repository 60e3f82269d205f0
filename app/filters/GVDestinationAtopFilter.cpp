/*
 * Composites two images with a kernel wrapped around the engine's own destination-atop function.
 * outputImage builds the wrapper once, on the first call that has both inputs, and all instances
 * then share it.
 */
#include "filters/GVDestinationAtopFilter.h"
#include "ci/CIBlendKernel.h"

namespace {} // namespace

GVDestinationAtopFilter::GVDestinationAtopFilter()
    : GVImageFilter(QStringLiteral("GVDestinationAtopFilter"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVDestinationAtopFilter> GVDestinationAtopFilter::filterWithName(const QString &) {
    return std::make_shared<GVDestinationAtopFilter>();
}

ci::CIImagePtr GVDestinationAtopFilter::outputImage() const {
    const ci::CIImagePtr background = imageValue(ci::kCIInputBackgroundImageKey),
                         image = imageValue(ci::kCIInputImageKey);
    if (!background || !image) return nullptr;
    // The engine's destination-atop kernel, over the background's extent.
    static const ci::CIBlendKernel kernel(QStringLiteral("destinationAtop"),
                                          ci::CIBlendKernel::destinationAtop()->function(),
                                          ci::CIBlendKernel::ExtentRule::Destination);
    // The image goes in as foreground, so the background is the destination whose extent the rule
    // above selects.
    return kernel.applyWithForeground(image, background);
}
