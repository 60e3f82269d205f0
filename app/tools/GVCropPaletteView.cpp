/*
 * Builds the widgets of the crop palette in code and hands out the four rectangle fields by
 * number. The constructor makes each control a child of the view, so Qt's parent ownership frees
 * it, and keeps its pointer in a public member. No signal is connected here, so the controls
 * change nothing until a controller attaches to them. The numbering is written twice, once where
 * the fields are created and once in the lookup, and the two must agree.
 */
#include "tools/GVCropPaletteView.h"

#include "foundation/KLLocalizedString.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QVBoxLayout>

namespace {
// The tag is kept as a dynamic property on the widget. The lookup by tag goes through its own
// switch and does not read this property, so renumbering a field means changing both.
QLineEdit *numberField(QWidget *parent, int tag) {
    auto *field = new QLineEdit(parent);
    field->setProperty("tag", tag);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(56);
    return field;
}
} // namespace

GVCropPaletteView::GVCropPaletteView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GVCropPaletteView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    cropXField = numberField(this, 1);
    cropYField = numberField(this, 2);
    cropWidthField = numberField(this, 3);
    cropHeightField = numberField(this, 4);
    // Rotation and DPI share tag 0, which keeps them outside the 1 to 4 range that stands for the
    // rectangle.
    cropRotationAngleField = numberField(this, 0);
    cropDPIField = numberField(this, 0);
    // The validator limits what the user types; text set from code with setText() is not checked
    // against it.
    cropDPIField->setValidator(new QIntValidator(1, 100000, cropDPIField));
    grid->addWidget(new QLabel(KLLocalizedString("X:"), this), 0, 0);
    grid->addWidget(cropXField, 0, 1);
    grid->addWidget(new QLabel(KLLocalizedString("Y:"), this), 0, 2);
    grid->addWidget(cropYField, 0, 3);
    grid->addWidget(new QLabel(KLLocalizedString("W:"), this), 1, 0);
    grid->addWidget(cropWidthField, 1, 1);
    grid->addWidget(new QLabel(KLLocalizedString("H:"), this), 1, 2);
    grid->addWidget(cropHeightField, 1, 3);
    grid->addWidget(new QLabel(KLLocalizedString("Rotation:"), this), 2, 0);
    grid->addWidget(cropRotationAngleField, 2, 1);
    grid->addWidget(new QLabel(KLLocalizedString("DPI:"), this), 2, 2);
    grid->addWidget(cropDPIField, 2, 3);
    layout->addLayout(grid);

    auto *locks = new QHBoxLayout;
    cropKeepAspectRatioButton = new QCheckBox(KLLocalizedString("Keep Aspect Ratio"), this);
    cropLockPixelDimensionsButton = new QPushButton(KLLocalizedString("Lock Dimensions"), this);
    cropLockPixelDimensionsButton->setCheckable(true);
    locks->addWidget(cropKeepAspectRatioButton);
    locks->addWidget(cropLockPixelDimensionsButton);
    locks->addStretch();
    layout->addLayout(locks);

    auto *presets = new QHBoxLayout;
    cropPresetButton = new QComboBox(this);
    cropPresetButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cropSavePresetButton = new QPushButton(KLLocalizedString("Save Preset…"), this);
    presets->addWidget(cropPresetButton, 1);
    presets->addWidget(cropSavePresetButton);
    layout->addLayout(presets);

    cropApplyButton = new QPushButton(KLLocalizedString("Crop Image"), this);
    cropApplyButton->setDefault(true);
    layout->addWidget(cropApplyButton);
    hintTextField = new QLabel(this);
    // Wrapping lets a long hint grow downwards instead of widening the palette.
    hintTextField->setWordWrap(true);
    layout->addWidget(hintTextField);
    layout->addStretch();
    setTabOrder(cropXField, cropYField);
    setTabOrder(cropYField, cropWidthField);
    setTabOrder(cropWidthField, cropHeightField);
}

// Callers that loop over 1 to 4 use the result without a null check, so those four cases must keep
// returning a field.
QLineEdit *GVCropPaletteView::fieldWithTag(int tag) const {
    switch (tag) {
    case 1:
        return cropXField;
    case 2:
        return cropYField;
    case 3:
        return cropWidthField;
    case 4:
        return cropHeightField;
    default:
        return nullptr;
    }
}
