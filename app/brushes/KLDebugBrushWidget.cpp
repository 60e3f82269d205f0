// The diagnostic widget: circles straight into the buffer and the stroke's outline as a path.

#include "brushes/KLDebugBrushWidget.h"

#include "layers/GVImageAccumulator.h"

void KLDebugBrushWidget::startWithBrushPoint(KLBrushPoint &point) {
    point.radius = float(radiusForPoint(point));
    std::lock_guard guard(mutex_);
    bp_ = cg::Path();
    bp_.moveTo(point.point);
}

void KLDebugBrushWidget::willPlotSegment(KLBrushSegment *segment) {
    if (!segment) return;
    QPointF c1, c2;
    segment->controlPointsLocked(&c1, &c2);
    std::lock_guard guard(mutex_);
    bp_.curveTo(c1, c2, segment->end);
}

void KLDebugBrushWidget::finish() {
    if (finishedPathHandler) finishedPathHandler(bezierPath());
}

cg::Path KLDebugBrushWidget::bezierPath() const {
    std::lock_guard guard(mutex_);
    return bp_;
}

ci::CIImagePtr KLDebugBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double) {
    return dabAtPoint(point, radius);
}

ci::CIImagePtr KLDebugBrushWidget::dabAtPoint(QPointF point, double radius) {
    if (auto target = accumulator()) {
        const QRectF circle(point.x() - radius, point.y() - radius, 2 * radius, 2 * radius);
        target->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
            context->saveGState();
            context->setFillColor(cg::Color::rgb(0, 0, 0, 1));
            context->fillEllipseInRect(circle);
            context->restoreGState();
        });
    }
    return ci::CIImage::emptyImage();
}
