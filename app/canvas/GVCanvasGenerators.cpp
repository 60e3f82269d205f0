#include "canvas/GVCanvasGenerators.h"

#include "ci/CIVector.h"
#include "filters/GVCanvasGridGenerator.h"
#include "filters/KLStrokedBoxFilter.h"

#include <cmath>
#include <memory>

ci::CIImagePtr GVCanvasBorderImage(const QRectF &extent, const ci::CIColor &color) {
    return KLStrokedBoxFilter::strokedBoxWithExtent(extent, color);
}

ci::CIImagePtr GVCanvasPixelGridImage(QPointF center, double distance, const ci::CIColor &color) {
    // One generator for the process, set up anew for each frame (main thread).
    static const std::shared_ptr<GVCanvasGridGenerator> generator = std::make_shared<GVCanvasGridGenerator>();
    generator->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(center.x(), center.y())),
                        ci::kCIInputCenterKey);
    // The generator writes its colour's components as they are: hand it the colour in the working
    // space (linear light), marked as such by the missing colour space.
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const ci::CIColor working(linear(color.red()), linear(color.green()), linear(color.blue()), color.alpha(),
                              nullptr);
    generator->setValue(QVariant::fromValue(working), QStringLiteral("inputColor"));
    generator->setValue(distance, QStringLiteral("inputDistance"));
    const ci::CIImagePtr image = generator->outputImage();
    return image ? image : ci::CIImage::emptyImage();
}
