/*
 * Magnifies the input by one factor on both axes with nearest-neighbour sampling, so source pixels
 * stay hard-edged blocks; without an input the result is null.
 */
#include "filters/GVCanvasZoomFilter.h"

namespace {} // namespace

GVCanvasZoomFilter::GVCanvasZoomFilter() : GVNNScaleFilter(QStringLiteral("GVCanvasZoomFilter")) {}

std::shared_ptr<GVCanvasZoomFilter> GVCanvasZoomFilter::filterWithName(const QString &) {
    return std::make_shared<GVCanvasZoomFilter>();
}

ci::CIImagePtr GVCanvasZoomFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const double s = float(number(QStringLiteral("inputXScale"), 1));
    return image->imageByApplyingTransformNearest(QTransform::fromScale(s, s));
}

// outputImage takes its factor from inputXScale alone; inputYScale is written too so that both
// keys agree.
void GVCanvasZoomFilter::setInputScale(double scale) {
    setValue(scale, QStringLiteral("inputXScale"));
    setValue(scale, QStringLiteral("inputYScale"));
}
