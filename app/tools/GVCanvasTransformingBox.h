#pragma once

#include "canvas/GVCanvasFrameMove.h"

#include <QRectF>
#include <functional>
#include <memory>

namespace ns {
class UndoManager;
}

// The frame of a transform on the canvas (canvas pixels, origin at the lower left): the committed
// frame, a live frame while a change transaction is open, and its undo. This part holds the frame
// and its move; knobs, rotation handles and cursors come with the transform tools.
class GVCanvasTransformingBox : public std::enable_shared_from_this<GVCanvasTransformingBox> {
public:
    static std::shared_ptr<GVCanvasTransformingBox> transformingBoxWithFrame(const QRectF &frame);
    ~GVCanvasTransformingBox();

    // The reported frame: the live one inside a change transaction.
    QRectF transformedFrame() const {
        return inChangeTransaction_ ? directTransformedFrame_ : transformedFrame_;
    }
    // Commits a frame (one undo step); a frame with a width or height of 0 or less or a non-finite
    // component is refused and the old one stays.
    void setTransformedFrame(const QRectF &frame);
    void setTransformedOrigin(QPointF origin) {
        setTransformedFrame(QRectF(origin, transformedFrame_.size()));
    }
    // Moves the committed frame without undo.
    void moveByOffset(QPointF offset) { transformedFrame_.translate(offset); }
    void beginChangeTransaction();
    void commitChangeTransaction();
    bool inChangeTransaction() const { return inChangeTransaction_; }

    QRectF originalFrame() const { return originalFrame_; }
    void setOriginalFrame(const QRectF &frame) { originalFrame_ = frame; }
    // The rectangle the frame stays inside; a width or height below 1 means none.
    QRectF constrainToFrame() const { return constrainToFrame_; }
    void setConstrainToFrame(const QRectF &frame) { constrainToFrame_ = frame; }
    QRectF constrainFrame(const QRectF &frame, bool isEdge) const;
    bool changeOriginOnSizeChange() const { return changeOriginOnSizeChange_; }

    ns::UndoManager *undoManager() const { return undoManager_.get(); }
    void setUndoManager(const std::shared_ptr<ns::UndoManager> &manager);

    // Snapping of a moved frame (the canvas's snap shape), when installed: the snapped frame or none.
    std::function<std::optional<QRectF>(const QRectF &)> snapRect;

    // Moves the frame by a drag from `downPoint` (floored), as one change transaction: Shift locks the
    // move to the axis of the larger movement. Ends at a release, when the events run out, or when
    // the callback answers false; commits what was reached.
    void trackFrameMove(QPointF downPoint, bool shiftHeld, const GVFrameMoveEventSource &nextEvent,
                        const std::function<bool(const GVFrameMoveEvent &)> &callback);

private:
    GVCanvasTransformingBox() = default;
    QRectF transformedFrame_;
    QRectF directTransformedFrame_;
    bool inChangeTransaction_ = false;
    std::shared_ptr<ns::UndoManager> undoManager_;
    QRectF originalFrame_;
    QRectF constrainToFrame_;
    bool changeOriginOnSizeChange_ = true;
};
