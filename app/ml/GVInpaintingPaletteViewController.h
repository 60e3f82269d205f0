#pragma once

#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"

class GVBrushSizeSlider;
class QDoubleSpinBox;
namespace ns {
class PopUpButton;
}

// The option palette of the repair brush (tool 49) and of the model-fill brush (tool 50): the brush
// size in "repairBrushSize" (the slider through the exponential transformer, the field and its
// stepper arrows directly) and the blend mode of the result in "repairBrushCompositeMode". The brushes
// read both at each mouse-down, so a change applies to the next stroke. Main thread.
class GVInpaintingPaletteViewController : public GVPaletteViewController {
    Q_OBJECT
public:
    GVInpaintingPaletteViewController();

    GVBrushSizeSlider *brushSizeSlider() const { return brushSizeSlider_; }
    QDoubleSpinBox *brushSizeTextField() const { return brushSizeTextField_; }
    ns::PopUpButton *brushBlendingPopUpButton() const { return brushBlendingPopUpButton_; }

    // Stores the pop-up's selected tag under "repairBrushCompositeMode".
    void compositePopUpDidChangeAction();
    void jettison() override;

    // Makes the palette class known by its name to the tool palette controller.
    static void registerPaletteClass();

protected:
    void loadView() override;

private:
    GVBrushSizeSlider *brushSizeSlider_ = nullptr;
    QDoubleSpinBox *brushSizeTextField_ = nullptr;
    ns::PopUpButton *brushBlendingPopUpButton_ = nullptr;
};
