#pragma once

#include "ns/Responder.h"
#include "tools/GVCanvasAccessoryBase.h"
#include "tools/GVCanvasTransformingBox.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class GVBitmapLayer;
class GVSelectionMask;
class KLSimpleBlockAnimation;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTimer;

// One more layer of a transform of several layers: the layer (weakly), the pixels it transforms
// (canvas pixels), the layer outside the selection and its linked mask outside the selection (both
// none without a selection). Main thread.
struct GVScaleAndRotateLayerEntry {
    std::weak_ptr<GVBitmapLayer> layer;
    ci::CIImagePtr image;
    ci::CIImagePtr layerCutOutImage;
    ci::CIImagePtr layerCutOutMaskImage;
};

class GVScaleAndRotateAccessory;

// The option palette of scale and rotate: the frame in the document's user units, the scale in
// percent, the angle with its stepper, the flips, the ratio lock and Apply. It is also the target of
// the canvas context menu's flips while the accessory runs (actions "flipHorizontally:" and
// "flipVertically:", and "rotateLeft:", "rotateRight:", "commitOperation:").
class GVScaleAndRotatePalette : public QWidget, public ns::Responder {
public:
    explicit GVScaleAndRotatePalette(const std::weak_ptr<GVScaleAndRotateAccessory> &accessory);
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

    QLineEdit *xField = nullptr;
    QLineEdit *yField = nullptr;
    QLineEdit *widthField = nullptr;
    QLineEdit *heightField = nullptr;
    QLineEdit *scaleField = nullptr;
    QLineEdit *angleField = nullptr;
    QDoubleSpinBox *angleStepper = nullptr;
    QPushButton *hFlipButton = nullptr;
    QPushButton *vFlipButton = nullptr;
    QPushButton *applyButton = nullptr;
    QCheckBox *keepAspectRatio = nullptr;

private:
    std::weak_ptr<GVScaleAndRotateAccessory> accessory_;
};

// Moves, scales, turns and mirrors pixels through a transform box: one bitmap layer (its selected
// pixels when there is a selection), several bitmap layers driven by the one box, or the selection
// mask itself. While it runs the layers show the transformed pixels, the overlay the box with its
// eight knobs, the palette the frame, scale and angle; the apply replaces the pixels of every layer,
// their linked masks and the selection in one undo step "Scale and Rotate". Nothing changes before
// the apply: a cancel only drops previews. Images are in canvas pixels, y up. Main thread (the edge
// search of a single layer draws on a background queue and hands its answer back).
class GVScaleAndRotateAccessory : public GVCanvasAccessoryBase, public GVCanvasTransformingBoxDelegate {
public:
    static std::shared_ptr<GVScaleAndRotateAccessory>
    initWithLayer(const std::shared_ptr<GVBitmapLayer> &layer, GVCanvas *canvas);
    static std::shared_ptr<GVScaleAndRotateAccessory>
    initWithSelectionMask(const std::shared_ptr<GVSelectionMask> &mask, GVCanvas *canvas);
    ~GVScaleAndRotateAccessory() override;

    // Another layer of the same transform with its pixels; call before setImage.
    void addAdditionalLayer(const std::shared_ptr<GVBitmapLayer> &layer, const ci::CIImagePtr &image);
    // The main layer's pixels; builds the box around all images (and starts the edge search of a
    // single layer).
    void setImage(const ci::CIImagePtr &image);

    bool isTransformingMultipleLayers() const { return !additionalLayerEntries_.empty(); }
    bool isTransformingSelection() const { return isTransformingSelection_; }
    // The main layer, then the other layers in the order added (gone ones skipped).
    std::vector<std::shared_ptr<GVBitmapLayer>> allLayers() const;
    const GVScaleAndRotateLayerEntry *entryForLayer(const GVLayer *layer) const;
    ci::CIImagePtr imageForLayer(const GVLayer *layer) const;
    ci::CIImagePtr layerCutOutImageForLayer(const GVLayer *layer) const;
    ci::CIImagePtr layerCutOutMaskImageForLayer(const GVLayer *layer) const;
    QRectF originalExtent() const { return originalExtent_; }
    GVCanvasTransformingBox *transformingBox() const { return box_.get(); }
    bool shouldClamp() const { return shouldClamp_; }
    void setShouldClamp(bool flag) { shouldClamp_ = flag; }
    double animationT() const { return animationT_; }

    // The box's image transform: the fast affine form while the mouse is down, Lanczos otherwise.
    ci::CIImagePtr transformImage(const ci::CIImagePtr &image) override;
    // During a drag the preview is plain transforms, rendered at the view's resolution.
    bool scalesLayersForScreen() const override;

    // ---- Palette and commands ----
    GVScaleAndRotatePalette *palette() const { return palette_; }
    void updatePaletteValues();
    // Applies the value of one palette field (or the angle stepper) to the box.
    void dimensionDidChange(QObject *sender);
    void aspectRatioButtonAction();
    void flipHorizontally();
    void flipVertically();
    void rotateBy(double degrees);
    void rotateLeft() { rotateBy(-90); }
    void rotateRight() { rotateBy(90); }
    // The touch strip's turn: the angle rounded to a quarter turn first.
    void touchBarRotate(double degrees);
    // Scales an image larger than the canvas down to fit and centres it.
    void fitToCanvas();

    // ---- Drags ----
    void trackResizeKnob(int knob, const GVEventPtr &event, GVCanvas *canvas) override;
    void trackMoveWithEvent(const GVEventPtr &event);
    void trackRotateWithEvent(const GVEventPtr &event);

    // ---- The accessory's answers ----
    QString localizedName() const override;
    QWidget *paletteView() const override;
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &layer) override;
    bool toolPaletteShouldEnableTool(QObject *, qint64 tag) const override { return canUseTool(tag); }
    bool canUseTool(qint64 tag) const override;
    void toolDidChange(qint64 tag) override;
    void wasPutInCanvas(GVCanvas *canvas) override;
    bool isTransformAccessory() const override { return true; }
    void mouseDown(const GVEventPtr &, GVCanvas *) override {}
    QRectF boundsForImageScalingInCanvas(GVCanvas *canvas) override;
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    ci::CIImagePtr imageForLayerPreview(GVLayer &layer) override;
    ci::CIImagePtr transformMaskForLayerPreview(const ci::CIImagePtr &mask, GVLayer &layer) override;
    void moveByOffset(QPointF offset) override;
    void restoreToolTag() override;
    int updateRectBuffer() const override { return 10; }
    bool changesSurfaceOnly() const override { return false; }
    void commitOperationWithSender(const void *sender) override;
    void cancelOperationWithSender(const void *sender) override;
    bool shouldCancelOperationBasedOnEndingAction() const override;

    // ---- The box's delegate ----
    void transformingBoxWillChange(GVCanvasTransformingBox &box) override;
    void transformingBoxDidChange(GVCanvasTransformingBox &box) override;

    // The scale-and-rotate accessory installed in the canvas, if any.
    static std::shared_ptr<GVScaleAndRotateAccessory> ofCanvas(GVCanvas *canvas);

private:
    GVScaleAndRotateAccessory() = default;
    void setUp(const std::shared_ptr<GVBitmapLayer> &layer, GVCanvas *canvas);
    std::shared_ptr<GVBitmapLayer> mainLayer() const;
    void updateFrameDisplay();
    void searchEdgesForClamp();
    void startSurfaceAnimation();
    void animateSurface();
    void showPaletteText(QLineEdit *field, const QString &text);

    QRectF originalExtent_;
    std::shared_ptr<GVCanvasTransformingBox> box_;
    QPointer<QTimer> surfaceAnimationTimer_;
    std::shared_ptr<KLSimpleBlockAnimation> growth_;
    double animationT_ = 0;
    std::vector<GVScaleAndRotateLayerEntry> additionalLayerEntries_;
    bool shouldClamp_ = false;
    bool isTransformingSelection_ = false;
    QPointer<GVScaleAndRotatePalette> palette_;
};
