#pragma once

#include "window/GVWindowServices.h"

#include <QPointer>

class GVCanvas;

// The canvas of a document window as its palette, tool switcher and window commands use it (the
// GVPaletteCanvas seam over GVCanvas): the accessory it shows is the canvas's own. What the canvas
// does not offer yet (the responder road of its layers, held undo) answers none or NO. Main thread.
class GVCanvasPaletteAdapter : public GVPaletteCanvas {
public:
    explicit GVCanvasPaletteAdapter(GVCanvas *canvas) : canvas_(canvas) {}
    GVCanvas *canvas() const { return canvas_; }

    GVCanvasAccessory *accessory() const override;
    void clearAccessory() override;
    void updateCursors() override;
    void showNotificationWithString(const QString &text, int kind) override;
    bool hasSelection() const override;
    QRectF selectionBounds() const override;
    void clearSelection() override;
    // The canvas's colour loupe (the eyedropper).
    void hideColorPicker() override;
    bool isShowingColorPicker() const override;
    void showColorPicker() override;
    double scale() const override;
    void setScale(double scale) override;
    void smoothScale(double scale) override;
    void smoothScaleCenterOnFinish(double scale, std::function<void()> finished) override;
    double scaleToFitSize() const override;
    double scaleToFitWidthOrHeight(bool byWidth) const override;
    void setShouldKeepScaleToFit(bool flag) override;
    bool keepsOpeningFit() const override;
    void setKeepsOpeningFit(bool flag) override;
    void scrollCanvasPointToCenterOfView(QPointF point) override;
    void centerImageInScrollView() override;
    void rememberCenterPointForScaling() override;
    void forgetCenterPointForScaling() override;
    QString scaleFactor() const override;
    QString rendererName() const override;
    double hiDPIScale() const override;
    // The canvas's own actions (callProcessFilter:, toggleQuickMask:, …), as the responder chain
    // reaches them.
    bool respondsToAction(const QString &action) const override;
    bool tryToPerform(const QString &action) override;

private:
    QPointer<GVCanvas> canvas_;
};
