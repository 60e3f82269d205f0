// The diagnostic widget: circles straight into the buffer and the stroke's outline as a path.

#include "brushes/KLDebugBrushWidget.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Dispatch.h"
#include "shell/GVApplication.h"
#include "window/GVWindowController.h"

namespace {

// The application's current document; without the application object (a test program), the most
// recently opened document.
std::shared_ptr<GVDocument> currentDocument() {
    if (GVApplication *application = GVApplication::sharedApplication())
        return application->currentDocument();
    const auto &documents = GVDocumentController::gvshared().documents();
    return documents.empty() ? nullptr : documents.back();
}

} // namespace

void KLDebugBrushWidget::startWithBrushPoint(KLBrushPoint &point) {
    // The radius is written back into the caller's point.
    point.radius = float(radiusForPoint(point));
    std::lock_guard guard(mutex_);
    // A new start discards the previous stroke's path.
    bp_ = cg::Path();
    bp_.moveTo(point.point);
}

void KLDebugBrushWidget::willPlotSegment(KLBrushSegment *segment) {
    if (!segment) return;
    QPointF c1, c2;
    segment->controlPointsLocked(&c1, &c2);
    std::lock_guard guard(mutex_);
    // The curve begins at the path's current point and the segment's own start is not read, so
    // segments must arrive in stroke order after startWithBrushPoint.
    bp_.curveTo(c1, c2, segment->end);
}

void KLDebugBrushWidget::finish() {
    // A copy is taken under the lock, so the handler runs without mutex_ held.
    const cg::Path path = bezierPath();
    if (finishedPathHandler) {
        finishedPathHandler(path);
        return;
    }
    // The plotter's queue finishes while the main thread may wait for it: the layer comes after.
    ns::dispatchAsyncMainInline([path] { addPathToNewShapeLayer(path); });
}

std::shared_ptr<GVLayer> KLDebugBrushWidget::addPathToNewShapeLayer(const cg::Path &path) {
    // A stroke without segments holds only its starting move and makes no layer.
    if (path.elements().size() < 2) return nullptr;
    auto document = currentDocument();
    auto controller =
        document ? std::dynamic_pointer_cast<GVWindowController>(document->windowController()) : nullptr;
    // A missing document, a window controller of another type or a failed layer all come through
    // as null and end in the return below.
    auto layer =
        controller ? std::dynamic_pointer_cast<GVShapeLayer>(controller->addNewShapeLayer()) : nullptr;
    if (!layer) return nullptr;
    auto graphic = std::make_shared<GVBezierShape>();
    graphic->setBezierPath(path);
    graphic->setDrawsFill(false);
    graphic->setDrawsStroke(true);
    graphic->setStrokeWidth(2);
    graphic->setStrokeColor(cg::Color::rgb(0, 0, 0, 1));
    layer->addInGraphics(graphic);
    return layer;
}

cg::Path KLDebugBrushWidget::bezierPath() const {
    std::lock_guard guard(mutex_);
    return bp_;
}

// The angle is dropped because a turned circle looks the same.
ci::CIImagePtr KLDebugBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double) {
    return dabAtPoint(point, radius);
}

ci::CIImagePtr KLDebugBrushWidget::dabAtPoint(QPointF point, double radius) {
    if (auto target = accumulator()) {
        // Radius 5 at (20, 30) gives a 10 by 10 box from (15, 25).
        const QRectF circle(point.x() - radius, point.y() - radius, 2 * radius, 2 * radius);
        target->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
            context->saveGState();
            context->setFillColor(cg::Color::rgb(0, 0, 0, 1));
            context->fillEllipseInRect(circle);
            context->restoreGState();
        });
    }
    // The pixels are already in the buffer, so the returned image is empty and adds no paint of
    // its own.
    return ci::CIImage::emptyImage();
}
