#pragma once

#include "brushes/GVBrushWidgets.h"
#include "ns/NotificationCenter.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/UserDefaults.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

// The common body of the option palettes of the eraser, the touch-up tools (smudge, dodge, burn,
// clone), blur and sharpen, and red eye: the preset pull-down, size (slider through the exponential
// transformer, and a field), a second percentage (opacity, flow or intensity), softness where the
// tool has it, the pressure switch and, for clone, the layer opacity. The controls are bound to
// "<tool brush>.<property>" of the shared designer and re-bound whenever the selected tool changes,
// so one palette serves every tool of its group. Main thread.
class GVBrushToolPaletteViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    struct Target {
        const char *selector = nullptr; // "eraseBrush", ...; none: the tool is not one of the palette's
        const char *title = nullptr;    // the tool palette's title, or none to leave it alone
    };

    void updateButtonStatesForSelectedTool() override;
    void updateBrushMenu();
    void jettison() override;

    GVBrushSizeSlider *sizeSlider() const { return sizeSlider_; }
    QDoubleSpinBox *sizeField() const { return sizeField_; }
    QDoubleSpinBox *amountField() const { return amountField_; }
    QDoubleSpinBox *softnessField() const { return softnessField_; }
    QDoubleSpinBox *layerOpacityField() const { return layerOpacityField_; }
    QCheckBox *pressureCheckbox() const { return pressureCheckbox_; }
    QLabel *hintTextLabel() const { return hintTextLabel_; }
    QToolButton *brushPickerPopupButton() const { return brushPickerPopupButton_; }
    QString boundSelector() const { return selector_; }

protected:
    explicit GVBrushToolPaletteViewController(QString amountTitle, bool hasSoftness, bool hasLayerOpacity);
    void loadView() override;
    // What the palette does for the tool tag.
    virtual Target targetForTool(qint64 tag) const = 0;
    // After binding: enabling, hiding and hints of the palette's own.
    virtual void toolDidChange(qint64) {}
    qint64 selectedTool() const;
    void bindTo(const QString &selector);
    QList<QObject *> boundControls() const;

    QString amountTitle_;
    bool hasSoftness_, hasLayerOpacity_;
    QString selector_;
    QPointer<QToolButton> brushPickerPopupButton_;
    QPointer<GVBrushSizeSlider> sizeSlider_;
    QPointer<QDoubleSpinBox> sizeField_;
    QPointer<ns::Slider> amountSlider_;
    QPointer<QDoubleSpinBox> amountField_;
    QPointer<ns::Slider> softnessSlider_;
    QPointer<QDoubleSpinBox> softnessField_;
    QPointer<ns::Slider> layerOpacitySlider_;
    QPointer<QDoubleSpinBox> layerOpacityField_;
    QPointer<QCheckBox> pressureCheckbox_;
    QPointer<QLabel> hintTextLabel_;
    QPointer<QCheckBox> instantAlphaContiguousButton_;
    QPointer<QCheckBox> smoothInstantAlphaButton_;
    QPointer<QCheckBox> hideCloneSourceButton_;
    std::vector<ns::ScopedObserver> observers_;
};

class GVErasePaletteViewController : public GVBrushToolPaletteViewController {
    Q_OBJECT
public:
    GVErasePaletteViewController();
    QCheckBox *instantAlphaContiguousButton() const { return instantAlphaContiguousButton_; }
    QCheckBox *smoothInstantAlphaButton() const { return smoothInstantAlphaButton_; }

protected:
    void loadView() override;
    Target targetForTool(qint64 tag) const override;
    void toolDidChange(qint64 tag) override;
};

class GVTouchupPaletteViewController : public GVBrushToolPaletteViewController {
    Q_OBJECT
public:
    GVTouchupPaletteViewController();
    QCheckBox *cloneHideSourceWidgetButton() const { return hideCloneSourceButton_; }

protected:
    void loadView() override;
    Target targetForTool(qint64 tag) const override;
    void toolDidChange(qint64 tag) override;
};

class GVBlurSharpenPaletteViewController : public GVBrushToolPaletteViewController {
    Q_OBJECT
public:
    GVBlurSharpenPaletteViewController();

protected:
    Target targetForTool(qint64 tag) const override;
};

class GVRedEyePaletteViewController : public GVBrushToolPaletteViewController {
    Q_OBJECT
public:
    GVRedEyePaletteViewController();

protected:
    Target targetForTool(qint64 tag) const override;
};

// The pencil's option palette: its size (the preference "pixelBrushSize", slider with a square
// outline and field), anti-aliasing, tablet pressure, round tip and the blend mode
// ("pencilCGBlendMode"). A burst of size changes (a drag, typing) posts
// "GVBrushAttributeDidChangeNotification" once, 0.1 s after the last.
class GVPencilPaletteViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    GVPencilPaletteViewController();
    ~GVPencilPaletteViewController() override;

    GVBrushSizeSlider *sizeSlider() const { return sizeSlider_; }
    QDoubleSpinBox *pencilSizeField() const { return pencilSizeField_; }
    ns::PopUpButton *blendModeButton() const { return blendModeButton_; }
    void jettison() override;

protected:
    void loadView() override;

private:
    QPointer<GVBrushSizeSlider> sizeSlider_;
    QPointer<QDoubleSpinBox> pencilSizeField_;
    QPointer<ns::PopUpButton> blendModeButton_;
    ns::ObserverToken brushSizeTok_{};
    bool observing_ = false;
};

// Registers the five palettes' factories under their class names.
void GVRegisterBrushToolPaletteClasses();
