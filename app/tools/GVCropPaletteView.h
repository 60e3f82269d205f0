#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// The controls of the crop tool's option palette, laid out in code: the rectangle's X, Y, width and
// height fields (tags 1–4), rotation and resolution, the aspect and dimension locks, the presets
// popup with its save button, the apply button and the hint. The controls size to their text, so
// longer translations of the buttons fit. The controller (GVCropPaletteViewController) wires them.
class GVCropPaletteView : public QWidget {
public:
    explicit GVCropPaletteView(QWidget *parent = nullptr);

    QLineEdit *cropXField = nullptr;
    QLineEdit *cropYField = nullptr;
    QLineEdit *cropWidthField = nullptr;
    QLineEdit *cropHeightField = nullptr;
    QLineEdit *cropRotationAngleField = nullptr;
    QLineEdit *cropDPIField = nullptr;
    QPushButton *cropApplyButton = nullptr;
    QComboBox *cropPresetButton = nullptr;
    QPushButton *cropSavePresetButton = nullptr;
    QPushButton *cropLockPixelDimensionsButton = nullptr;
    QCheckBox *cropKeepAspectRatioButton = nullptr;
    QLabel *hintTextField = nullptr;

    // The field of a tag (1 X, 2 Y, 3 width, 4 height); none for another.
    QLineEdit *fieldWithTag(int tag) const;
};
