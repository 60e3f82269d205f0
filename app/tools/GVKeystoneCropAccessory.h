#pragma once

#include "tools/GVCanvasAccessoryBase.h"
#include "tools/GVCanvasFourPointTransformingShape.h"

#include <QPointer>

// "Perspective Fix & Crop" (tool 44): four corners placed around a surface seen in perspective; the
// commit rectifies every bitmap layer with "CIPerspectiveCorrection" so that the quadrilateral becomes
// an upright rectangle, and the canvas takes the size of the result. Main thread.
class GVPerspectiveCropAccessory : public GVCanvasAccessoryBase {
public:
    static std::shared_ptr<GVPerspectiveCropAccessory> initWithCanvas(GVCanvas *canvas,
                                                                      const QRectF &cropFrame);

    GVCanvasFourPointTransformingShape *shape() const { return shape_.get(); }
    bool creating() const { return creating_; }
    bool shouldCrop() const { return shouldCrop_; }
    void setShouldCrop(bool flag) { shouldCrop_ = flag; }
    void beginMakingNewCropWithEvent(const GVEventPtr &event);
    void beginMovingKnobAtIndex(int index, const GVEventPtr &event);
    // The grid's lines across (J) and down (M) for the corners in view pixels at the backing scale.
    static QPair<int, int> gridLineCounts(QPointF p0, QPointF p1, QPointF p2, double backingScale);

    qint64 toolTag() const override { return 44; }
    QString localizedName() const override;
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &) override { return true; }
    QWidget *paletteView() const override { return paletteView_; }
    void mouseDown(const GVEventPtr &, GVCanvas *) override {}
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    void commitOperationWithSender(const void *sender) override;

private:
    GVPerspectiveCropAccessory() = default;
    std::shared_ptr<GVCanvasFourPointTransformingShape> shape_;
    bool creating_ = false;
    bool shouldCrop_ = true;
    QPointer<QWidget> paletteView_;
};
