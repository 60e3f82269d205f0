#include "tools/GVCanvasTransformingBox.h"

#include "ns/UndoManager.h"

#include <cmath>

namespace {
bool isUsable(const QRectF &frame) {
    return frame.width() > 0 && frame.height() > 0 && std::isfinite(frame.x()) && std::isfinite(frame.y()) &&
           std::isfinite(frame.width()) && std::isfinite(frame.height());
}
QPointF floored(QPointF p) {
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}
} // namespace

std::shared_ptr<GVCanvasTransformingBox>
GVCanvasTransformingBox::transformingBoxWithFrame(const QRectF &frame) {
    std::shared_ptr<GVCanvasTransformingBox> box(new GVCanvasTransformingBox);
    box->originalFrame_ = frame;
    box->transformedFrame_ = frame;
    return box;
}

GVCanvasTransformingBox::~GVCanvasTransformingBox() {
    if (undoManager_) undoManager_->removeAllActionsWithTarget(static_cast<const void *>(this));
}

void GVCanvasTransformingBox::setUndoManager(const std::shared_ptr<ns::UndoManager> &manager) {
    if (manager == undoManager_) return;
    if (undoManager_) undoManager_->removeAllActionsWithTarget(static_cast<const void *>(this));
    undoManager_ = manager;
}

void GVCanvasTransformingBox::setTransformedFrame(const QRectF &frame) {
    if (!isUsable(frame)) return;
    if (frame == transformedFrame_) return;
    const QRectF old = transformedFrame_;
    if (undoManager_) {
        std::weak_ptr<GVCanvasTransformingBox> weak = weak_from_this();
        undoManager_->registerUndoWithTarget(static_cast<const void *>(this), [weak, old] {
            if (auto box = weak.lock()) box->setTransformedFrame(old);
        });
    }
    transformedFrame_ = frame;
}

void GVCanvasTransformingBox::beginChangeTransaction() {
    directTransformedFrame_ = transformedFrame_;
    inChangeTransaction_ = true;
}

void GVCanvasTransformingBox::commitChangeTransaction() {
    if (!inChangeTransaction_) return;
    inChangeTransaction_ = false;
    setTransformedFrame(directTransformedFrame_);
}

QRectF GVCanvasTransformingBox::constrainFrame(const QRectF &frame, bool) const {
    if (constrainToFrame_.width() < 1 || constrainToFrame_.height() < 1) return frame;
    QRectF f = frame;
    // The frame is moved back inside; a frame larger than the limit keeps its size at the limit's origin.
    if (f.right() > constrainToFrame_.right()) f.moveRight(constrainToFrame_.right());
    if (f.top() > constrainToFrame_.bottom() - f.height()) f.moveTop(constrainToFrame_.bottom() - f.height());
    if (f.left() < constrainToFrame_.left()) f.moveLeft(constrainToFrame_.left());
    if (f.top() < constrainToFrame_.top()) f.moveTop(constrainToFrame_.top());
    return f;
}

void GVCanvasTransformingBox::trackFrameMove(QPointF downPoint, bool shiftHeld,
                                             const GVFrameMoveEventSource &nextEvent,
                                             const std::function<bool(const GVFrameMoveEvent &)> &callback) {
    beginChangeTransaction();
    const QPointF p0 = floored(downPoint);
    const QRectF f0 = transformedFrame();
    bool axisLock = shiftHeld;
    while (nextEvent) {
        const std::optional<GVFrameMoveEvent> event = nextEvent();
        if (!event || event->type == GVFrameMoveEvent::Up) break;
        axisLock = event->shiftHeld;
        if (event->type == GVFrameMoveEvent::FlagsChanged) continue;
        const QPointF p = floored(event->canvasPoint);
        QRectF f = f0.translated(p - p0);
        if (snapRect)
            if (const std::optional<QRectF> snapped = snapRect(f)) f = *snapped;
        if (axisLock) {
            if (std::abs(p.y() - p0.y()) > std::abs(p.x() - p0.x()))
                f.moveLeft(f0.x());
            else
                f.moveTop(f0.y());
        }
        directTransformedFrame_ = constrainFrame(f, false);
        if (callback && !callback(*event)) break;
    }
    commitChangeTransaction();
}
