// The freehand tool's temporary track: its recording drag, and its conversion into the smoothed and
// fitted bezier shape the layer keeps. The drag runs inside one change transaction that is committed
// however the loop ends, and takes the snap guides away at the end.

#include "graphics/GVFreehandBezierShape.h"

#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "ns/EventTracker.h"
#include "ns/UndoManager.h"

GVGraphicPtr GVFreehandBezierShape::copy() const {
    auto c = std::make_shared<GVFreehandBezierShape>();
    copyBaseInto(*c);
    if (path_) c->path_ = path_->copy();
    return c;
}

QString GVFreehandBezierShape::displayNameForContextMenu() const {
    return KLLocalizedString("Freehand Bezier");
}

std::optional<cg::Path> GVFreehandBezierShape::bezierPath() const {
    if (!path_) return std::nullopt;
    cg::Path path = path_->nspath();
    path.setLineWidth(strokeWidth());
    return path;
}

QRectF GVFreehandBezierShape::bounds() const {
    return path_ ? path_->bounds() : QRectF();
}

bool GVFreehandBezierShape::createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    QPointF pressed = canvas.canvasPointForEvent(event);
    if (!canvas.shouldDisableSnapping()) pressed = canvas.snapPoint(pressed);
    path_ = KLBezierPath::bezierPath();
    path_->setLineWidth(strokeWidth());
    path_->moveToPoint(pressed);
    beginChangeTransaction();
    auto invalidate = [&] {
        canvas.setSurfaceNeedsDisplayInCanvasRect(drawingBounds().adjusted(-2, -2, 2, 2));
        if (GVGraphicLayer *owner = layer()) owner->invalidateGraphic(*this);
    };
    const quint64 mask =
        ns::Event::maskForType(ns::Event::LeftMouseUp) | ns::Event::maskForType(ns::Event::LeftMouseDragged) |
        ns::Event::maskForType(ns::Event::KeyDown) | ns::Event::maskForType(ns::Event::FlagsChanged);
    bool kept = false;
    // The hand's track as it moved: a stroke that falls behind the pointer (a large canvas, a loaded
    // display) still gets every motion rather than one far-apart point per merged run.
    ns::UnmergedPointerMotions everyMotion;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, 0);
        if (!next || next->type() == ns::Event::KeyDown) break;
        if (next->type() == ns::Event::LeftMouseUp) {
            kept = true;
            break;
        }
        // A drag or a modifier change: the pointer is recorded.
        invalidate();
        path_->lineToPoint(point);
        invalidate();
    }
    canvas.cleanupSnapGuides();
    commitChangeTransaction();
    return kept;
}

GVGraphicPtr GVFreehandBezierShape::postCreateConvert() {
    auto *owner = dynamic_cast<GVShapeLayer *>(layer());
    if (!owner || !path_) return nullptr;
    if (ns::UndoManager *undo = owner->undoManager())
        undo->removeAllActionsWithTarget(static_cast<const void *>(this));
    if (path_->elementCount() >= 3) path_->smoothWithBias(0.3333333333333333);
    const auto document = owner->document();
    const KLBezierPathRef simplified =
        path_->paperSimplifyInBounds(document ? document->canvasBounds() : QRectF());
    if (!simplified) return nullptr;
    GVGraphicPtr shape = owner->makeBezierShapeWithPath(simplified->nspath());
    if (shape) shape->setLayer(owner);
    return shape;
}
