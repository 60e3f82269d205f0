/*
 * Builds two images by passing the caller's values to filter classes: the border takes one static
 * call, while the grid goes through a shared generator whose centre, colour and distance are all
 * set before its output is read.
 */
#include "canvas/GVCanvasGenerators.h"

#include "ci/CIVector.h"
#include "filters/GVCanvasGridGenerator.h"
#include "filters/KLStrokedBoxFilter.h"

#include <memory>

ci::CIImagePtr GVCanvasBorderImage(const QRectF &extent, const ci::CIColor &color) {
    return KLStrokedBoxFilter::strokedBoxWithExtent(extent, color);
}

ci::CIImagePtr GVCanvasPixelGridImage(QPointF center, double distance, const ci::CIColor &color) {
    // One generator for the process, set up anew for each frame (main thread).
    static const std::shared_ptr<GVCanvasGridGenerator> generator = std::make_shared<GVCanvasGridGenerator>();
    generator->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(center.x(), center.y())),
                        ci::kCIInputCenterKey);
    generator->setValue(QVariant::fromValue(color), QStringLiteral("inputColor"));
    generator->setValue(distance, QStringLiteral("inputDistance"));
    const ci::CIImagePtr image = generator->outputImage();
    // A null output becomes an empty image, so callers get an image either way.
    return image ? image : ci::CIImage::emptyImage();
}
