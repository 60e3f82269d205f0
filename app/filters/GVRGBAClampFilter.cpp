/*
 * Passes on whatever the image input holds, so components outside 0 to 1 keep their values despite
 * the class name.
 */
#include "filters/GVRGBAClampFilter.h"

namespace {} // namespace

GVRGBAClampFilter::GVRGBAClampFilter()
    : GVImageFilter(QStringLiteral("GVRGBAClampFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVRGBAClampFilter> GVRGBAClampFilter::filterWithName(const QString &) {
    return std::make_shared<GVRGBAClampFilter>();
}

ci::CIImagePtr GVRGBAClampFilter::outputImage() const {
    return imageValue(ci::kCIInputImageKey);
}
