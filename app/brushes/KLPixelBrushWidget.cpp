// The pixel widget: squares without softness; a side under one pixel draws nothing.

#include "brushes/KLPixelBrushWidget.h"
#include "foundation/GVCIImageAdditions.h"

// The angle goes unused, so a stamp is the same upright square as a dab.
ci::CIImagePtr KLPixelBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double) {
    return dabAtPoint(point, radius);
}

ci::CIImagePtr KLPixelBrushWidget::dabAtPoint(QPointF point, double radius) {
    const QRectF square = pixelSquare(point, radius);
    std::lock_guard guard(mutex_);
    // Recorded before the empty test, so a radius too small to draw still shows in lastRadius().
    lastRadius_ = radius;
    if (square.isEmpty()) return nullptr;
    const ci::CIImagePtr solid = ci::CIImage::imageWithColor(color());
    // With a fixed radius the first dab flattens one square at the origin and later dabs only
    // translate it, which spares rendering the colour again; it keeps that first dab's size.
    if (!variableRadius_ && !colorImage_)
        colorImage_ = imageByFlatteningWithFormat(
            solid->imageByCroppingToRect(QRectF(QPointF(), square.size())), flattenFormat_);
    if (colorImage_) return colorImage_->imageByTranslating(square.x(), square.y());
    return solid->imageByCroppingToRect(square);
}
