// The erase widget: white dabs, round through the mask or square.

#include "brushes/KLEraseBrushWidget.h"
#include "ns/UserDefaults.h"

// Chooses between masked round dabs and hard white squares, by a preference read once at
// construction that setSquareEraser can override.
KLEraseBrushWidget::KLEraseBrushWidget()
    : squareEraser_(ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("squareEraser"))) {}

ci::CIImagePtr KLEraseBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double angle) {
    if (!squareEraser_) return KLBrushingWidget::bitmapStampAtPoint(point, radius, angle);
    const QRectF square = pixelSquare(point, radius);
    // A radius of 0.4 gives side floor(0.8) = 0, so there is no dab.
    if (square.isEmpty()) return nullptr;
    return ci::CIImage::imageWithColor(ci::CIColor::whiteColor())->imageByCroppingToRect(square);
}
