#pragma once

#include "color/GVGradientPreview.h"
#include "filterstack/GVZaredaAttributeViewController.h"

#include <QPointer>

class GVToolPaletteController;

// The row of a multi-stop gradient input ("inputGradientConfigData"): the gradient editor view over
// the input's archived gradient. Every edit in the view stores the whole gradient as one change
// through the layer; the view follows the input and "inputColorInterpolation". The radial filter's
// row shows a radial swatch whatever the user's gradient-type preference. Main thread.
class GVZaredaAttributeMultiStopGradientViewController : public GVZaredaAttributeViewController,
                                                         public GVGradientPreviewDelegate {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    ~GVZaredaAttributeMultiStopGradientViewController() override;
    QString className() const override {
        return QStringLiteral("GVZaredaAttributeMultiStopGradientViewController");
    }
    void loadView() override;
    void cleanup() override;
    GVGradientPreview *gradientPreview() const { return gradientPreview_; }
    GVToolPaletteController *paletteController() const;

    // ---- GVGradientPreviewDelegate ----
    void gradientPreviewDidChangeWithGradientConfig(const GVGradientConfigPtr &config) override;
    bool gradientPreviewShouldContinueFocusingColorChanges(GVGradientPreview *) override { return true; }
    cg::Color gradientPreviewFrontColor() const override;
    cg::Color gradientPreviewBackColor() const override;
    cg::Color gradientPreviewFillColor() const override;
    cg::ColorSpaceRef gradientPreviewDocumentColorSpace() const override;
    GVColorPickerController *gradientPreviewShowColorPicker(GVGradientPreview *view, const cg::Color &color,
                                                            QMouseEvent *event) override;
    void gradientPreviewShowColorPanel(GVGradientPreview *view, const cg::Color &color) override;
    void gradientPreviewResignColorReceiver(GVGradientPreview *view) override;

private:
    void refresh();

    QPointer<GVGradientPreview> gradientPreview_;
    bool hasColorInterpolation_ = false;
    quint64 interpolationToken_ = 0;
};

// The neutral-colour sampler of the temperature-and-tint filter: a button in the filter's header line
// that opens the canvas's colour loupe; the first colour picked on the canvas afterwards becomes the
// input (one change through the layer), later picks go where the tool palette sends colours.
class GVZaredaCanvasColorSamplerViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    ~GVZaredaCanvasColorSamplerViewController() override;
    QString className() const override { return QStringLiteral("GVZaredaCanvasColorSamplerViewController"); }
    void loadView() override;
    void cleanup() override;
    // The whole view goes into the header line.
    QWidget *headerView() const override { return view_; }
    QToolButton *sampleColorButton() const { return sampleColorButton_; }

    // Opens the canvas's loupe and becomes the tool palette's focused colour receiver.
    Q_INVOKABLE void showColorLoupe(QObject *sender = nullptr);
    // A picked colour (the tool palette's focused colour receiver's entry point).
    Q_INVOKABLE void changeColor(const cg::Color &color);

private:
    GVToolPaletteController *paletteController() const;
    QPointer<QToolButton> sampleColorButton_;
};

// Registers the gradient row and the sampler by class name.
void GVRegisterZaredaGradientAndSamplerClasses();
