#pragma once

#include "tools/GVCanvasAccessoryBase.h"

#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <cmath>
#include <memory>

class GVKeystoneTransformAccessory;
class KLSimpleBlockAnimation;
#include <QCheckBox>
#include <QLabel>
class QTimer;

// One draggable point of the keystone transform, in canvas pixels (y up). Its moves register their
// inverse on the owner's undo manager when the owner has one (the keystone accessory has none, so its
// corner moves are not undo steps). Main thread.
class GVTransformHandle {
public:
    explicit GVTransformHandle(GVKeystoneTransformAccessory *owner = nullptr) : transformView_(owner) {}
    int knob = 0;
    double x = 0;
    double y = 0;
    QPointF location() const { return QPointF(x, y); }
    void setLocation(QPointF point);
    void offsetBy(QPointF delta) { setLocation(location() + delta); }
    // The 11 × 11 pixel square around the point.
    QRectF frame() const { return QRectF(std::ceil(x - 5), std::ceil(y - 5), 11, 11); }
    GVKeystoneTransformAccessory *transformView() const { return transformView_; }

private:
    GVKeystoneTransformAccessory *transformView_ = nullptr;
};

// The keystone transform of one bitmap layer: the four corners of its pixels' rectangle (its opaque
// frame, or the selection's bounds) become handles dragged freely, and the pixels are mapped onto the
// quadrilateral by the built-in "CIPerspectiveTransform". The whole quadrilateral moves by a drag
// inside it or by the arrows, the document grid can be shown meanwhile, the layer shows the result
// live, and the apply replaces the layer's pixels, its linked mask and the selection in one step
// "Perspective Transform". The apply refuses (a beep, the accessory stays, nothing changes) a result
// whose extent is empty, infinite or not a number, and asks first from 50 megapixels on. No tool can
// be chosen while it runs. Main thread.
class GVKeystoneTransformAccessory : public GVCanvasAccessoryBase {
public:
    static std::shared_ptr<GVKeystoneTransformAccessory>
    initWithFrame(const QRectF &frame, const ci::CIImagePtr &image, GVCanvas *canvas,
                  const std::shared_ptr<GVBitmapLayer> &layer);
    ~GVKeystoneTransformAccessory() override;

    GVTransformHandle tl{this}, tm{this}, tr{this}, rm{this}, br{this}, bm{this}, bl{this}, lm{this};
    GVTransformHandle rp{this}, rpEndpoint{this};

    QRectF originalImageBounds() const { return originalImageBounds_; }
    // The corners' bounding box, the largest distance from rp to a corner, and the square around rp
    // that holds all four (the area every change redraws).
    QRectF transformFrame() const;
    double maxRadius() const;
    QRectF canvasUpdateFrame() const;
    QPainterPath bezierPathForTransformShape() const;
    // Moves one corner (canvas pixels), redrawing before and after.
    void moveHandleForSimpleTransform(GVTransformHandle &handle, QPointF point);
    void translateHandlesByOffset(QPointF delta);
    // The image mapped from its extent's corners onto the four handles.
    ci::CIImagePtr transformImage(const ci::CIImagePtr &image) override;
    void updatePalette();
    void toggleShowGridAction();
    void closeUp();
    bool startedWithGridShowing() const { return startedWithGridShowing_; }
    double animationT() const { return animationT_; }

    // The palette: the grid check box and the corners' bounding box in user units.
    QCheckBox *showGridButton() const { return showGridButton_; }
    QLabel *xLabel() const { return xLabel_; }
    QLabel *yLabel() const { return yLabel_; }
    QLabel *widthLabel() const { return widthLabel_; }
    QLabel *heightLabel() const { return heightLabel_; }

    void trackHandle(GVTransformHandle &handle, const GVEventPtr &event);
    void trackMoveWithEvent(const GVEventPtr &event);

    QString localizedName() const override;
    QWidget *paletteView() const override { return palette_; }
    bool isTransformAccessory() const override { return true; }
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    ci::CIImagePtr imageForLayerPreview(GVLayer &layer) override;
    ci::CIImagePtr transformMaskForLayerPreview(const ci::CIImagePtr &mask, GVLayer &layer) override;
    void moveByOffset(QPointF offset) override;
    int updateRectBuffer() const override;
    bool changesSurfaceOnly() const override { return false; }
    void commitOperationWithSender(const void *sender) override;
    void cancelOperationWithSender(const void *sender) override;

private:
    GVKeystoneTransformAccessory() = default;
    void layoutHandlesForSimpleTransform();
    void startSurfaceAnimation();

    QRectF originalImageBounds_;
    QRectF scaleTransformBounds_;
    bool movedRP_ = false;
    bool startedWithGridShowing_ = false;
    double animationT_ = 0;
    ci::CIImagePtr maskSelection_;
    QPointer<QTimer> surfaceAnimationTimer_;
    std::shared_ptr<KLSimpleBlockAnimation> growth_;
    QPointer<QWidget> palette_;
    QPointer<QCheckBox> showGridButton_;
    QPointer<QLabel> xLabel_, yLabel_, widthLabel_, heightLabel_;
};
