// The clone widget: the moved source through the mask.

#include "brushes/KLCloningBrushWidget.h"
#include <cmath>

ci::CIImagePtr KLCloningBrushWidget::offsetOriginalImage() const {
    std::lock_guard guard(mutex_);
    return offsetOriginalImage_;
}

void KLCloningBrushWidget::setOffsetOriginalImage(const ci::CIImagePtr &image) {
    std::lock_guard guard(mutex_);
    offsetOriginalImage_ = image;
}

ci::CIImagePtr KLCloningBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double angle) {
    const QPointF whole(std::round(point.x()), std::round(point.y()));
    return blendThroughMask(offsetOriginalImage(), maskForPoint(whole, radius, angle));
}
