#pragma once

#include "ns/NotificationCenter.h"
#include "tools/GVCanvasAccessoryBase.h"
#include "tools/GVCanvasTransformingBox.h"

#include <QSizeF>
#include <memory>
#include <vector>

class GVCropPaletteViewController;
class KLSimpleBlockAnimation;

// The crop tool's on-canvas operation (tool 23): a crop rectangle with eight knobs over a dimmed
// surround, drawn, moved, resized and straightened by the user; the commit crops the image (or only
// the selected layers with Alt or Shift, or makes a selection with both) as one "Crop" step. The
// rectangle lives in a transform box (canvas pixels, y up); the crop palette follows it through
// GVCropFrameDidChangeNotification. Main thread.
class GVCropAccessory : public GVCanvasAccessoryBase, public GVCanvasTransformingBoxDelegate {
public:
    static std::shared_ptr<GVCropAccessory> initWithCanvas(GVCanvas *canvas, const QRectF &cropFrame);
    ~GVCropAccessory() override;

    // The crop accessory running on the canvas, or none.
    static std::shared_ptr<GVCropAccessory> cropAccessoryOfCanvas(GVCanvas *canvas);

    QRectF cropFrame() const override;
    void setCropFrame(const QRectF &frame);
    GVCanvasTransformingBox *transformingBox() const { return box_.get(); }

    // Straightening, in degrees; a change transaction is open during a rotation drag.
    double rotation() const { return inChangeTransaction_ ? directRotation_ : rotation_; }
    void setRotation(double degrees);
    void beginChangeTransaction();
    void commitChangeTransaction();
    void touchBarRotate(double delta);

    bool keepAspectRatio() const { return keepAspectRatio_; }
    void setKeepAspectRatio(bool flag) { keepAspectRatio_ = flag; }
    bool resizeAfterCrop() const { return resizeAfterCrop_; }
    void setResizeAfterCrop(bool flag) { resizeAfterCrop_ = flag; }
    QSizeF resizeAfterCropSize() const { return resizeAfterCropSize_; }
    void setResizeAfterCropSize(QSizeF size) { resizeAfterCropSize_ = size; }
    qint64 finishDPI() const { return finishDPI_; }
    void setFinishDPI(qint64 dpi) { finishDPI_ = dpi; }
    bool hideBackground() const { return hideBackground_; }
    void setHideBackground(bool flag) { hideBackground_ = flag; }
    bool shouldDrawGuides() const { return shouldDrawGuides_; }
    void setShouldDrawGuides(bool flag);
    double fadeInOpacity() const { return fadeInOpacity_; }

    QRectF constrainCropFrame(const QRectF &frame, bool isEdge) const;
    void updateTransformBoxConstrain();

    // The drags (nested loops on the canvas's events, returning after the release).
    void beginMakingNewCropWithEvent(const GVEventPtr &event);
    void beginMovingKnobWithEvent(const GVEventPtr &event, int knob, bool keepAspectRatio);
    void beginMovingCropWithEvent(const GVEventPtr &event);
    void beginRotatingWithEvent(const GVEventPtr &event);
    // The knob a new rectangle starts with: the drag's direction, or the corner facing the canvas
    // when the press lies outside it (with the constraint on).
    static int knobForNewCrop(QPointF start, QPointF delta, QSizeF canvasSize, bool constrained);

    void swapAspectRatio() override;
    bool selectAll(GVCanvas *) override;
    void sendCropUpdateNotification();
    void setNeedsUpdateInCanvasRect(const QRectF &a, const QRectF &b);
    void startFadeInAnimation();

    // Starts (or re-aims) a crop of the ratio, centred and as large as fits, aspect locked.
    static void beginCropWithAspectRatio(QSizeF ratio, GVDocument *document);

    // ---- The base's hooks ----
    bool isCropAccessory() const override { return true; }
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &) override { return true; }
    qint64 toolTag() const override { return 23; }
    QString localizedName() const override;
    QWidget *paletteView() const override;
    void restoreToolTag() override {}
    bool keyDown(const GVEventPtr &event, GVCanvas *canvas) override;
    void moveByOffset(QPointF offset) override;
    void flagsChanged(const GVEventPtr &event, GVCanvas *canvas) override;
    void mouseDown(const GVEventPtr &event, GVCanvas *canvas) override;
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    ci::CIImagePtr alterScreenImage(const ci::CIImagePtr &image) override;
    void commitOperationWithSender(const void *sender) override;
    void cancelOperationWithSender(const void *sender) override;
    unsigned askToCancelOrCommitOperationWithSender(const void *sender) override;

    // ---- The box's delegate ----
    void transformingBoxWillChange(GVCanvasTransformingBox &) override;
    void transformingBoxDidChange(GVCanvasTransformingBox &) override;

    // The crop palette of the accessory's window, when it was made.
    GVCropPaletteViewController *cropPalette() const;

private:
    GVCropAccessory() = default;
    void setup(GVCanvas *canvas, const QRectF &frame);
    QSizeF canvasSize() const;
    void invalidate(const QRectF &a, const QRectF &b) { setNeedsUpdateInCanvasRect(a, b); }

    std::shared_ptr<GVCanvasTransformingBox> box_;
    double rotation_ = 0;
    double directRotation_ = 0;
    bool inChangeTransaction_ = false;
    bool keepAspectRatio_ = false;
    bool resizeAfterCrop_ = false;
    QSizeF resizeAfterCropSize_;
    qint64 finishDPI_ = 72;
    bool hideBackground_ = false;
    bool shouldDrawGuides_ = false;
    double fadeInOpacity_ = 0;
    std::vector<ns::ObserverToken> observerTokens_;
    std::shared_ptr<KLSimpleBlockAnimation> fadeIn_;
};

extern const QString GVCropFrameDidChangeNotification;
