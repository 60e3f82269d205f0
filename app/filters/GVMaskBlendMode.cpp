/*
 * Uses CIBlendWithMask with the inputs in changed roles: the background becomes the picture and
 * the layer becomes its mask.
 */
#include "filters/GVMaskBlendMode.h"

namespace {} // namespace

GVMaskBlendMode::GVMaskBlendMode()
    : GVImageFilter(QStringLiteral("GVMaskBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVMaskBlendMode> GVMaskBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVMaskBlendMode>();
}

ci::CIImagePtr GVMaskBlendMode::outputImage() const {
    // The empty image stands behind the picture, so where the mask is dark the result is
    // transparent.
    return GVApplyFilter(QStringLiteral("CIBlendWithMask"),
                         {{ci::kCIInputImageKey, GVImageValue(imageValue(ci::kCIInputBackgroundImageKey))},
                          {ci::kCIInputBackgroundImageKey, GVImageValue(ci::CIImage::emptyImage())},
                          {ci::kCIInputMaskImageKey, GVImageValue(imageValue(ci::kCIInputImageKey))}});
}
