#pragma once

#include "brushes/GVBrushWidgets.h"
#include "ns/NotificationCenter.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"

#include "ns/PopUpButton.h"
#include "ns/Slider.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <vector>

// The paint brush's option palette: the preset pull-down (titled with the brush's name), the brush
// tile (the brush's sample stroke), size, softness, flow, spacing and layer opacity (slider and
// field each), the pressure and velocity switches with the velocity amount, the blend-mode pop-up
// and the button that opens the designer. Every control is bound to "paintBrush.<property>" of the
// shared designer, so the designer, the palette and the next stroke show one brush. Main thread.
class GVBrushPaletteViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    explicit GVBrushPaletteViewController(QObject *parent = nullptr);
    ~GVBrushPaletteViewController() override;

    void updateBrushMenu();
    void updateBlendMode();
    void compositePopUpDidChangeAction();
    void updateButtonStatesForSelectedTool() override;
    void updateKeyAppearance(double alpha) override;
    void jettison() override;

    // The controls (tests reach them by these).
    GVBrushSizeSlider *brushSizeSlider() const { return brushSizeSlider_; }
    QDoubleSpinBox *brushSizeTextField() const { return brushSizeTextField_; }
    QDoubleSpinBox *brushSoftnessTextField() const { return brushSoftnessTextField_; }
    ns::Slider *brushSoftnessSlider() const { return brushSoftnessSlider_; }
    QDoubleSpinBox *brushFlowTextField() const { return brushFlowTextField_; }
    QDoubleSpinBox *brushSpacingTextField() const { return brushSpacingTextField_; }
    QDoubleSpinBox *brushScratchPadTextField() const { return brushScratchPadTextField_; }
    ns::Slider *brushScratchPadOpacitySlider() const { return brushScratchPadOpacitySlider_; }
    QCheckBox *velocityWidthCheckbox() const { return velocityWidthCheckbox_; }
    ns::Slider *velocityAmtSlider() const { return velocityAmtSlider_; }
    QDoubleSpinBox *velocityAmtTextField() const { return velocityAmtTextField_; }
    QLabel *velocityAmtLabel() const { return velocityAmtLabel_; }
    QToolButton *brushPickerButton() const { return brushPickerButton_; }
    ns::PopUpButton *brushBlendingPopUpButton() const { return brushBlendingPopUpButton_; }
    QPushButton *openBrushDesignerButton() const { return openBrushDesignerButton_; }
    GVBrushPickerButton *currentBrushView() const { return currentBrushView_; }

protected:
    void loadView() override;

private:
    void updateVelocityControls();
    void updateBrushTile();
    QList<QObject *> boundControls() const;

    QPointer<GVBrushPickerButton> currentBrushView_;
    QPointer<QPushButton> openBrushDesignerButton_;
    QPointer<GVBrushSizeSlider> brushSizeSlider_;
    QPointer<QDoubleSpinBox> brushSizeTextField_;
    QPointer<ns::Slider> brushSoftnessSlider_;
    QPointer<QDoubleSpinBox> brushSoftnessTextField_;
    QPointer<ns::Slider> brushFlowSlider_;
    QPointer<QDoubleSpinBox> brushFlowTextField_;
    QPointer<ns::Slider> brushSpacingSlider_;
    QPointer<QDoubleSpinBox> brushSpacingTextField_;
    QPointer<ns::Slider> brushScratchPadOpacitySlider_;
    QPointer<QDoubleSpinBox> brushScratchPadTextField_;
    QPointer<QCheckBox> pressureWidthCheckbox_;
    QPointer<QCheckBox> pressureOpacityCheckbox_;
    QPointer<QCheckBox> velocityWidthCheckbox_;
    QPointer<ns::Slider> velocityAmtSlider_;
    QPointer<QDoubleSpinBox> velocityAmtTextField_;
    QPointer<QLabel> velocityAmtLabel_;
    QPointer<QLabel> velocityAmtPercLabel_;
    QPointer<QToolButton> brushPickerButton_;
    QPointer<ns::PopUpButton> brushBlendingPopUpButton_;
    std::vector<ns::ScopedObserver> observers_;
    QMetaObject::Connection brushConnection_;
};

// Registers the paint palette's factory under "GVBrushPaletteViewController".
void GVRegisterBrushPaletteClasses();
