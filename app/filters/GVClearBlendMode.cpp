/*
 * Yields the empty image whatever the two inputs hold: neither is read, so a missing input does
 * not make the result null.
 */
#include "filters/GVClearBlendMode.h"

namespace {} // namespace

GVClearBlendMode::GVClearBlendMode()
    : GVImageFilter(QStringLiteral("GVClearBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVClearBlendMode> GVClearBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVClearBlendMode>();
}

ci::CIImagePtr GVClearBlendMode::outputImage() const {
    return ci::CIImage::emptyImage();
}
