#pragma once

#include "foundation/GVPaletteToggleButton.h"
#include "ns/Stepper.h"
#include "ns/TextField.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// The controls of the selection tools' option palette, laid out in code: the four selection-mode
// buttons as one segmented row (new, add, subtract, intersect); the feather and expansion of the
// selection, each a field with its stepper and a button that makes it permanent; the selection's
// position, size and pixel count with the resize button; the magic wand's tolerance and contiguous
// switch; the marquee's corner radius. The controller (GVSelectionPaletteViewController) wires them.
class GVSelectionPaletteView : public QWidget {
public:
    explicit GVSelectionPaletteView(QWidget *parent = nullptr);

    // Read-outs in the document's unit: each field has its own measurement formatter, its value is
    // in pixels.
    ns::TextField *selectionWidthField = nullptr;
    ns::TextField *selectionHeightField = nullptr;
    ns::TextField *selectionXField = nullptr;
    ns::TextField *selectionYField = nullptr;
    QLabel *selectionWidthFieldLabel = nullptr;
    QLabel *selectionHeightFieldLabel = nullptr;
    QLabel *selectionXFieldLabel = nullptr;
    QLabel *selectionYFieldLabel = nullptr;
    QPushButton *selectionResizeButton = nullptr;
    QLabel *wandToleranceLabel = nullptr;
    QLineEdit *wandToleranceField = nullptr;
    ns::Stepper *wandToleranceStepper = nullptr;
    QCheckBox *wandContiguousButton = nullptr;
    QCheckBox *selectionCornerRadiusLabel = nullptr;
    QLineEdit *selectionCornerRadiusField = nullptr;
    ns::Stepper *selectionCornerRadiusStepper = nullptr;
    GVPaletteToggleButton *selectionNormalButton = nullptr;
    GVPaletteToggleButton *selectionAddButton = nullptr;
    GVPaletteToggleButton *selectionSubtractButton = nullptr;
    GVPaletteToggleButton *selectionIntersectButton = nullptr;
    ns::Stepper *featherStepper = nullptr;
    QLineEdit *featherTextField = nullptr;
    QPushButton *commitFeatherButton = nullptr;
    ns::Stepper *expandSelectionStepper = nullptr;
    QLineEdit *expandSelectionTextField = nullptr;
    QPushButton *commitExpandSelectionButton = nullptr;
    QLabel *selectionPixelsField = nullptr;
    QLabel *selectionPixelsFieldLabel = nullptr;
};
