// The tolerance drag of the region tools. The circle is drawn on the canvas overlay through the
// canvas's ornament service; each pass redraws the union of the old and the new circle, widened by 4
// points for the stroke and its shadow.

#include "layers/GVToleranceDrag.h"

#include "cg/Context.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVLayerCanvasServices.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseUp) | ns::Event::maskForType(ns::Event::LeftMouseDragged);

void drawToleranceCircle(cg::Context &context, QPointF centre, double radius) {
    const QRectF circle = GVBoundsForCircleAtPointWithRadius(centre, radius);
    const QRectF mark = GVBoundsForCircleAtPointWithRadius(centre, 3);
    context.saveGState();
    context.setFillColor(cg::Color::gray(1, 0.3));
    context.fillEllipseInRect(circle);
    // A one-point dark shadow under the strokes keeps them visible on light pixels.
    for (const bool shadow : {true, false}) {
        context.saveGState();
        if (shadow) context.translateCTM(0, -1);
        context.setStrokeColor(shadow ? cg::Color::gray(0, 1) : cg::Color::gray(1, 0.7));
        context.setLineWidth(1);
        QPainterPath path;
        path.addEllipse(circle);
        path.addEllipse(mark);
        context.strokePath(path);
        context.restoreGState();
    }
    context.restoreGState();
}

} // namespace

double GVToleranceDragDistance(QPointF a, QPointF b) {
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

GVToleranceDrag::GVToleranceDrag(GVLayerCanvasServices &services, std::shared_ptr<GVCanvasInterface> canvas,
                                 QPointF press, QPointF centre)
    : services_(services), canvas_(std::move(canvas)), press_(press), centre_(centre),
      radius_(std::make_shared<int>(0)) {
    const std::shared_ptr<int> radius = radius_;
    ornament_ = services_.addSurfaceOrnamentWithDrawer(
        [radius, centre](cg::Context &context) { drawToleranceCircle(context, centre, double(*radius)); });
    previousCircle_ = GVBoundsForCircleAtPointWithRadius(press_, 1);
}

GVToleranceDrag::~GVToleranceDrag() {
    services_.hideBubbleWindow();
    services_.removeSurfaceOrnamentWithToken(ornament_);
    if (canvas_) canvas_->setSurfaceNeedsDisplayInViewRect(GVExpandRect(previousCircle_, 4));
}

void GVToleranceDrag::redrawCircle(int tolerance, double distance) {
    // The circle shows the distance dragged; the area redrawn covers the tolerance too (the paint
    // bucket's starts above 0).
    *radius_ = std::min(int(std::trunc(distance)), maximumTolerance);
    const QRectF circle = GVBoundsForCircleAtPointWithRadius(press_, double(std::max(*radius_, tolerance)));
    if (canvas_)
        canvas_->setSurfaceNeedsDisplayInViewRect(GVExpandRect(GVUnionRect(circle, previousCircle_), 4));
    previousCircle_ = circle;
}

int GVToleranceDrag::run(const ns::Event *event, bool onePass,
                         const std::function<int(double distance)> &toleranceForDistance,
                         const std::function<void(int tolerance)> &changed,
                         const std::function<void(int tolerance)> &afterPass) {
    std::optional<ns::Event> current;
    if (event) current = *event;
    int previous = -1;
    int tolerance = 0;
    for (;;) {
        const QPointF location = current ? services_.canvasViewPointForEvent(*current) : press_;
        const double distance = GVToleranceDragDistance(press_, location);
        tolerance = std::clamp(toleranceForDistance(distance), 0, maximumTolerance);
        if (tolerance != previous) {
            changed(tolerance);
            redrawCircle(tolerance, distance);
        }
        services_.bubbleWindowWithTextOverCursor(KLLocalizedString("Tolerance: %1").arg(tolerance));
        if (afterPass) afterPass(tolerance);
        if (onePass || !current || current->type() == ns::Event::LeftMouseUp) break;
        QPointF canvasPoint;
        current = services_.nextTrackingEventMatchingMask(kDragOrUp, &canvasPoint, 0);
        if (!current) break;
        previous = tolerance;
        // The release ends the loop after its own pass.
    }
    return tolerance;
}
