#pragma once

#include "canvas/GVCanvasFrameMove.h"
#include "canvas/GVEvent.h"
#include "ci/CIImage.h"
#include "ns/Cursor.h"

#include <QPainterPath>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

namespace ns {
class UndoManager;
}

class GVCanvas;
class GVCanvasTransformingBox;

// Told before and after each committed change of a box (frame, angle, flips).
class GVCanvasTransformingBoxDelegate {
public:
    virtual ~GVCanvasTransformingBoxDelegate() = default;
    virtual void transformingBoxWillChange(GVCanvasTransformingBox &) {}
    virtual void transformingBoxDidChange(GVCanvasTransformingBox &) {}
};

// One event of a knob drag, as the canvas's loop hands it over (canvas pixels).
struct GVTransformKnobEvent {
    enum Type { Dragged, FlagsChanged, KeyDown, KeyUp, Up };
    Type type = Dragged;
    QPointF canvasPoint;
    bool shiftHeld = false;
    bool optionHeld = false;
    quint16 keyCode = 0;
    bool isARepeat = false;
};
using GVTransformKnobEventSource = std::function<std::optional<GVTransformKnobEvent>(bool spaceMove)>;

// The frame of a transform on the canvas (canvas pixels, origin at the lower left, y up): the
// committed frame, a live frame while a change transaction is open, an angle (degrees; the box is
// shown turned by minus the angle about the committed frame's centre, so a positive angle turns it
// clockwise), two mirror flags and their undo; the knob positions 1–8 (1 top left … 8 bottom right,
// top being the greater y) with their cursors, the knob drag and the frame move. It draws nothing
// and hit-tests nothing: its users do. Main thread.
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

    // ---- Angle, flips, aspect ----
    double angle() const { return angle_; }
    // Registers the old angle for undo (changes of 1e-6 or less are ignored).
    void setAngle(double angle);
    bool flippedHorizontally() const { return flippedHorizontally_; }
    bool flippedVertically() const { return flippedVertically_; }
    void setFlippedHorizontally(bool flag);
    void setFlippedVertically(bool flag);
    void flipHorizontally() { setFlippedHorizontally(!flippedHorizontally_); }
    void flipVertically() { setFlippedVertically(!flippedVertically_); }
    bool keepAspectRatio() const { return keepAspectRatio_; }
    // A change copies the reported frame as the ratio typed sizes keep.
    void setKeepAspectRatio(bool flag);
    QRectF keepAspectRatioFrame() const { return keepAspectRatioFrame_; }
    bool shouldClamp() const { return shouldClamp_; }
    void setShouldClamp(bool flag) { shouldClamp_ = flag; }
    void setChangeOriginOnSizeChange(bool flag) { changeOriginOnSizeChange_ = flag; }
    void setDelegate(GVCanvasTransformingBoxDelegate *delegate) { delegate_ = delegate; }
    GVCanvasTransformingBoxDelegate *delegate() const { return delegate_; }

    // ---- Knobs, cursors, outline ----
    // The knob positions of the reported frame, turned by minus the angle about the committed centre,
    // in the order 1, 2, 3, 5, 8, 7, 6, 4.
    void enumerateHandleLocations(const std::function<void(int knob, QPointF location)> &callback) const;
    QPointF handleLocation(int knob) const;
    // The resize cursor for the knob's direction from the frame's centre to the pointer.
    static ns::CursorPtr cursorForKnob(int knob, QPointF location, const QRectF &frame);
    static ns::CursorPtr resizeRightCursor();
    static ns::CursorPtr resizeLeftCursor();
    static ns::CursorPtr resizeUpCursor();
    static ns::CursorPtr resizeDownCursor();
    static ns::CursorPtr openHandCursor();
    // The integral reported frame, turned by minus the angle about the committed centre.
    QPainterPath bezierPath() const;
    // The reported frame × the canvas scale (size less 1, integral), turned likewise.
    QPainterPath bezierPathForSurfaceDrawing(double canvasScale) const;
    // The bounds of the reported frame turned by minus the angle about the committed centre.
    QRectF transformedFrameWithRotation() const;

    // ---- Scale and size ----
    double scaleWidth() const;
    double scaleHeight() const;
    double scale() const;
    bool hasKeptAspectRatio() const;
    void setScale(double scale);
    void setScaleAndResizeFromMiddle(double scale);
    void setWidth(double width);
    void setHeight(double height);

    // The image (placed at the original frame) as the box transforms it.
    // highQuality false: the preview shown during a drag (plain affine sampling, in one resampling that
    // later transforms such as the canvas's zoom fold into). The preview samples reduced copies of the
    // source when the zoom shrinks it (made once per source and kept with the box, so a drag reads
    // the whole source only for its first frame); the high-quality road always reads the source.
    ci::CIImagePtr transformImage(const ci::CIImagePtr &image, bool highQuality = true) const;

    // ---- The knob drag ----
    // Drags knob `knob` from the press at `downPoint`, as one change transaction: Shift (or the aspect
    // lock) keeps the ratio, Option resizes about the centre, the space bar slides the box, a knob
    // dragged past the opposite side mirrors the box and continues as its mirror. The event source
    // is told whether the space slide is on (then key-up rather than key-down events matter). Ends at
    // the release, when the events run out, or when the callback answers false; commits what was
    // reached.
    void trackResizeKnob(int knob, QPointF downPoint, bool shiftHeld, bool optionHeld,
                         const GVTransformKnobEventSource &nextEvent,
                         const std::function<bool(const GVTransformKnobEvent &, QPointF)> &callback);

    // The same drag on the canvas's own loop, from its press; the callback's point is the canvas point.
    void trackResizeKnob(int knob, const GVEventPtr &event, GVCanvas *canvas,
                         const std::function<bool(const GVTransformKnobEvent &, QPointF)> &callback);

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
    ci::CIImagePtr previewImage(const ci::CIImagePtr &source, bool uniform) const;
    // The source with its reduced copies from the second frame that previews it on, kept for the last
    // few sources previewed (one per layer or mask of a transform of several layers).
    ci::CIImagePtr previewSource(const ci::CIImagePtr &source) const;
    GVCanvasTransformingBox() = default;
    QPointF turnedBack(QPointF point) const;
    QRectF aspectRule(const QRectF &live, const QRectF &reference, int knob) const;
    void registerUndo(std::function<void(GVCanvasTransformingBox &)> inverse);
    double angle_ = 0;
    bool flippedHorizontally_ = false;
    bool flippedVertically_ = false;
    QRectF keepAspectRatioFrame_;
    bool keepAspectRatio_ = false;
    bool shouldClamp_ = false;
    GVCanvasTransformingBoxDelegate *delegate_ = nullptr;
    QRectF transformedFrame_;
    QRectF directTransformedFrame_;
    bool inChangeTransaction_ = false;
    std::shared_ptr<ns::UndoManager> undoManager_;
    QRectF originalFrame_;
    QRectF constrainToFrame_;
    bool changeOriginOnSizeChange_ = true;
    struct PreviewSource {
        std::weak_ptr<const ci::CIImage> seen;
        ci::CIImagePtr copies;
    };
    mutable std::vector<PreviewSource> previewSources_;
};
