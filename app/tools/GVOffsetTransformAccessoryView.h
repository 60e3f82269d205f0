#pragma once

#include "tools/GVCanvasAccessoryBase.h"

#include <QLineEdit>
#include <QPointer>

class QLineEdit;

// Offset and wrap: shifts every pixel of one bitmap layer by whole pixels (x to the right, y up),
// what leaves on one side coming back on the other, wrapping at the layer's own bounds (not at its
// opaque pixels). A drag anywhere on the canvas, the arrows or the palette set the offset; the layer
// shows it live; the apply writes it into the layer and its linked mask (the selection neither limits
// nor follows it). Offset changes are not undo steps: Undo cancels the whole operation. No tool can be
// chosen while it runs. Main thread.
class GVOffsetTransformAccessoryView : public GVCanvasAccessoryBase {
public:
    static std::shared_ptr<GVOffsetTransformAccessoryView>
    initWithLayer(const std::shared_ptr<GVBitmapLayer> &layer, GVCanvas *canvas);
    ~GVOffsetTransformAccessoryView() override;

    qint64 xOffset() const { return xOffset_; }
    qint64 yOffset() const { return yOffset_; }
    // An equal value does nothing; another one redraws the layer.
    void setXOffset(qint64 offset);
    void setYOffset(qint64 offset);
    // A palette field emptied means 0.
    void setNilValueForKey(const QString &key);
    void resetOffset();
    // Half the layer's size, floored: the seams move to the middle.
    void centerOffset();
    ci::CIImagePtr movingImage() const { return movingImage_; }
    // The image repeated without end, shifted by the offset, cropped to its own extent. (Not the draw
    // handler's image transform: the selection would then wrap with the layer, and it stays.)
    ci::CIImagePtr wrappedImage(const ci::CIImagePtr &image) const;
    void updatePreview();

    QString localizedName() const override;
    QWidget *paletteView() const override { return palette_; }
    qint64 toolTag() const override { return 40; }
    bool toolPaletteShouldEnableTool(QObject *, qint64 tag) const override { return tag == toolTag(); }
    bool canUseTool(qint64 tag) const override { return tag == toolTag(); }
    void wasPutInCanvas(GVCanvas *canvas) override;
    void mouseDown(const GVEventPtr &event, GVCanvas *canvas) override;
    void moveByOffset(QPointF offset) override;
    ci::CIImagePtr imageForLayerPreview(GVLayer &layer) override;
    ci::CIImagePtr transformMaskForLayerPreview(const ci::CIImagePtr &mask, GVLayer &layer) override;
    bool changesSurfaceOnly() const override { return false; }
    void commitOperationWithSender(const void *sender) override;

    QLineEdit *xField() const { return xField_; }
    QLineEdit *yField() const { return yField_; }

private:
    GVOffsetTransformAccessoryView() = default;
    void showOffsets();

    qint64 xOffset_ = 0;
    qint64 yOffset_ = 0;
    ci::CIImagePtr movingImage_;
    QPointer<QWidget> palette_;
    QPointer<QLineEdit> xField_;
    QPointer<QLineEdit> yField_;
};
