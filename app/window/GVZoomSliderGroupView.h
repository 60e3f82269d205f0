#pragma once

#include "foundation/GVActionLabel.h"
#include "foundation/GVPaletteHighlightButton.h"
#include "foundation/KLColorView.h"
#include "foundation/KLDoubleActionSlider.h"

#include <QPointer>

class KLCICanvas;

// Told when a drag of the group's slider starts and ends (both optional).
class GVZoomSliderGroupDelegate : public KLDoubleActionSliderDelegate {};

// A self-contained zoom strip: zoom-out button, slider, zoom-in button and the percentage label
// (right of the buttons, or left of them with drawScaleLabelLeftOfSlider), driving a zoomable image
// view. The slider (−1 … 1, 0 is 100 %) is bound to a scale through "GVCanvasSliderScaleTransformer";
// the label follows the view's "scaleFactor" and becomes a field on a click. Not flipped (y up).
// Main thread.
class GVZoomSliderGroupView : public KLColorView, public KLDoubleActionSliderDelegate {
    Q_OBJECT
public:
    explicit GVZoomSliderGroupView(QWidget *parent = nullptr);
    ~GVZoomSliderGroupView() override;

    GVActionLabel *scaleLabel() const { return scaleLabel_; }
    GVDoubleActionSlider *scaleSlider() const { return scaleSlider_; }
    GVPaletteHighlightButton *scaleUpButton() const { return scaleUpButton_; }
    GVPaletteHighlightButton *scaleDownButton() const { return scaleDownButton_; }
    KLDoubleActionSliderDelegate *delegate() const { return delegate_; }
    void setDelegate(KLDoubleActionSliderDelegate *delegate) { delegate_ = delegate; }
    bool drawScaleLabelLeftOfSlider() const { return drawScaleLabelLeftOfSlider_; }
    void setDrawScaleLabelLeftOfSlider(bool left);
    QWidget *canvas() const { return canvas_; }
    // The bound view when it is a KLCICanvas.
    KLCICanvas *CICanvas() const;

    // Binds the slider to owner's keyPath (the scale) and, for a KLCICanvas, the label to its
    // "scaleFactor".
    void bindToCanvas(QWidget *canvas, QObject *owner, const QString &keyPath);
    void unbindFromCanvas();

    void layout();
    void viewDidChangeEffectiveAppearance();

    Q_INVOKABLE void scaleUpAStep(QObject *sender = nullptr);
    Q_INVOKABLE void scaleDownAStep(QObject *sender = nullptr);
    Q_INVOKABLE void scaleToActualSize(QObject *sender = nullptr);
    Q_INVOKABLE void beginEditingScaleField(QObject *sender = nullptr);
    Q_INVOKABLE void scaleLabelValueChange(QObject *sender = nullptr);

    void doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *slider) override;
    void doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *slider) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupSubviews();
    void bindLabel();

    QPointer<GVActionLabel> scaleLabel_;
    QPointer<GVDoubleActionSlider> scaleSlider_;
    QPointer<GVPaletteHighlightButton> scaleUpButton_;
    QPointer<GVPaletteHighlightButton> scaleDownButton_;
    KLDoubleActionSliderDelegate *delegate_ = nullptr;
    bool drawScaleLabelLeftOfSlider_ = false;
    QPointer<QWidget> canvas_;
};

// The binding options every zoom slider uses: the scale transformer by name, conditionally enabled,
// validating immediately. Registers the transformers when they are not yet.
struct GVZoomSliderBinding {
    static void bind(QObject *slider, QObject *owner, const QString &keyPath);
};
