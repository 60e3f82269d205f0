#pragma once

#include "color/GVGradientPresetGridView.h"
#include "color/GVGradientPreview.h"
#include "ns/NotificationCenter.h"
#include "window/GVPaletteViewController.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <memory>
#include <vector>

class GVGradientConfig;
class QPushButton;
namespace ns {
class PopUpButton;
}

// The flood-fill tool's option palette: the blend mode the fill paints with, kept in the preference
// "floodFillBlendMode" that the fill reads. Main thread.
class GVFloodFillPaletteViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    explicit GVFloodFillPaletteViewController(QObject *parent = nullptr);
    ns::PopUpButton *blendModePopupButton() const { return blendModePopupButton_; }
    void jettison() override;

protected:
    void loadView() override;

private:
    QPointer<ns::PopUpButton> blendModePopupButton_;
};

// The gradient tool's option palette: the gradient's type (linear 0, radial 1, kept in
// "gradientType"), the gradient itself in the gradient editor view (from "lastGradientConfig"), the
// grid of the user's gradient presets under it, and the blend mode the tool paints with
// ("gradientBlendMode", offered only while a bitmap layer or mask is selected). Flipping reverses the
// colours; a gradient set with the shapes flag goes to the selected graphics of the current shape
// layer as well. A preset chosen in the grid becomes the palette's gradient and the selected shapes';
// the editor's context menu adds the palette's gradient to the grid. Main thread.
class GVGradientPaletteViewController : public GVPaletteViewController,
                                        public GVGradientPreviewDelegate,
                                        public GVGradientPresetGridDelegate {
    Q_OBJECT
public:
    explicit GVGradientPaletteViewController(QObject *parent = nullptr);

    QPushButton *gradientLinearButton() const { return gradientLinearButton_; }
    QPushButton *gradientRadialButton() const { return gradientRadialButton_; }
    ns::PopUpButton *gradientBlendModeButton() const { return gradientBlendModeButton_; }
    GVGradientPreview *gradientPreview() const { return gradientPreview_; }
    GVGradientPresetGridView *gradientPresetGridView() const { return gradientPresetGridView_; }
    QScrollArea *gradientPresetScrollArea() const { return gradientPresetScrollArea_; }

    // The gradient shown (none before one is set).
    std::shared_ptr<GVGradientConfig> gradientConfig() const;
    // Shows the gradient, takes its type; with shapes, each selected graphic gets a copy whose points
    // span its bounds (radial: centred, radius half the width; linear: left edge to right edge).
    void setGradientConfig(const std::shared_ptr<GVGradientConfig> &config, bool shouldApplyToShapes);
    // ---- GVGradientPreviewDelegate ----
    // A gradient edited in the editor: each selected graphic keeps its own points when it had a
    // gradient, else gets points from its left edge to its right edge.
    void gradientPreviewDidChangeWithGradientConfig(const std::shared_ptr<GVGradientConfig> &config) override;
    bool gradientPreviewShouldContinueFocusingColorChanges(GVGradientPreview *) override { return false; }
    cg::Color gradientPreviewFrontColor() const override;
    cg::Color gradientPreviewBackColor() const override;
    cg::Color gradientPreviewFillColor() const override;
    cg::ColorSpaceRef gradientPreviewDocumentColorSpace() const override;
    GVColorPickerController *gradientPreviewShowColorPicker(GVGradientPreview *view, const cg::Color &color,
                                                            QMouseEvent *event) override;
    void gradientPreviewShowColorPanel(GVGradientPreview *view, const cg::Color &color) override;
    void gradientPreviewResignColorReceiver(GVGradientPreview *view) override;

    // ---- GVGradientPresetGridDelegate ----
    GVGradientConfigPtr gradientPresetGridCurrentGradient() const override { return gradientConfig(); }
    cg::ColorSpaceRef gradientPresetGridColorSpace() const override {
        return gradientPreviewDocumentColorSpace();
    }
    void gradientPresetGridDidChooseGradient(const GVGradientConfigPtr &config, bool applyToShapes) override {
        setGradientConfig(config, applyToShapes);
    }

    // Reverses the colours (the locations stay) on the palette and on the selected graphics.
    void flipGradient();
    void swapGradientType();
    // The type button pressed (its tag: 0 linear, 1 radial).
    void setGradientTypeAction(QPushButton *sender);
    // The blend pop-up is enabled without a document and, with one, while a bitmap layer or a mask
    // is selected.
    void validateBlendButton();
    void jettison() override;

protected:
    void loadView() override;

private:
    void showType(qint64 type);

    QPointer<QPushButton> gradientLinearButton_;
    QPointer<QPushButton> gradientRadialButton_;
    QPointer<GVGradientPreview> gradientPreview_;
    QPointer<GVGradientPresetGridView> gradientPresetGridView_;
    QPointer<QScrollArea> gradientPresetScrollArea_;
    QPointer<ns::PopUpButton> gradientBlendModeButton_;
    std::vector<ns::ScopedObserver> observers_;
};

// Registers both palettes' factories and the window's gradient provider.
void GVRegisterFillPaletteClasses();
