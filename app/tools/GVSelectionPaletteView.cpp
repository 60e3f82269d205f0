/*
 * Builds the selection palette's controls and arranges them from top to bottom. Small helpers each
 * make one kind of control with its limits and focus behaviour. The constructor stores the results
 * in the view's members and places them in nested layouts. It connects no signals, so a number
 * field and the stepper beside it share a range here but not a value.
 */
#include "tools/GVSelectionPaletteView.h"

#include "foundation/KLLocalizedString.h"
#include "foundation/KLMeasurementFormatter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QVBoxLayout>

namespace {

// The validator is a child of the field and is deleted with it. It checks typing only: with a
// range of 0 to 255 a fourth digit, as in 1000, is refused, but text set from code passes
// unchecked, and an empty field counts as unfinished input.
QLineEdit *numberField(QWidget *parent, int minimum, int maximum) {
    auto *field = new QLineEdit(parent);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(48);
    field->setMaximumWidth(72);
    field->setValidator(new QIntValidator(minimum, maximum, field));
    return field;
}

// A read-out of a length kept in whole pixels, shown in the measurement unit with its mark ("235 px",
// "8.29 cm") through a formatter of its own.
ns::TextField *measurementField(QWidget *parent) {
    auto *field = new ns::TextField(parent);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(56);
    field->setMaximumWidth(84);
    field->setEditable(false);
    // The mark is switched on before the field receives the formatter, so the field never holds
    // one that leaves it out.
    auto formatter = std::make_shared<KLMeasurementFieldFormatter>();
    formatter->showsMarkInText = true;
    field->setFormatter(formatter);
    return field;
}

// The limits must equal those of the number field beside it, since each control checks its own
// range. Holding a button down repeats steps of 1.
ns::Stepper *stepper(QWidget *parent, double minimum, double maximum) {
    auto *control = new ns::Stepper(parent);
    control->setMinValue(minimum);
    control->setMaxValue(maximum);
    control->setIncrement(1);
    control->setAutorepeat(true);
    return control;
}

// `layout` selects the piece of the segmented row: 1 for the left end, 2 for a middle piece, 3 for
// the right end.
GVPaletteToggleButton *modeButton(QWidget *parent, const QString &image, const QString &tip, qint64 layout) {
    auto *button = new GVPaletteToggleButton(parent);
    button->setImageName(image);
    button->setToolTip(tip);
    button->setKllayout(layout);
    button->setFixedSize(34, 24);
    // A click leaves the keyboard focus where it was, so a number field being edited stays in
    // editing.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Without focus, a click does not make a number field emit editingFinished; a click handler can't
// count on that signal having come first.
QPushButton *bakeButton(QWidget *parent, const QString &title) {
    auto *button = new QPushButton(title, parent);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Every widget gets this view as its parent, which deletes it. The order of creation is also the
// default Tab order, so moving a block changes keyboard navigation.
GVSelectionPaletteView::GVSelectionPaletteView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GVSelectionPaletteView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    // The modes, one segmented row: the left end, two middle pieces and the right end.
    auto *modes = new QHBoxLayout;
    // No gap, so that the four pieces touch and read as one control.
    modes->setSpacing(0);
    selectionNormalButton =
        modeButton(this, QStringLiteral("selection-mode-normal"), KLLocalizedString("Normal"), 1);
    selectionAddButton =
        modeButton(this, QStringLiteral("selection-mode-add"), KLLocalizedString("Addition"), 2);
    selectionSubtractButton =
        modeButton(this, QStringLiteral("selection-mode-subtract"), KLLocalizedString("Subtraction"), 2);
    selectionIntersectButton =
        modeButton(this, QStringLiteral("selection-mode-intersect"), KLLocalizedString("Intersect"), 3);
    // The order must follow the piece numbers 1, 2, 2, 3, or an end piece lands in the middle.
    for (GVPaletteToggleButton *button :
         {selectionNormalButton, selectionAddButton, selectionSubtractButton, selectionIntersectButton})
        modes->addWidget(button);
    modes->addStretch();
    layout->addLayout(modes);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    int row = 0;
    // The pointers are taken by reference, so each call fills three members. `row` is captured by
    // reference too: Feather takes row 0, Expand row 1.
    auto amountRow = [&](const QString &title, QLineEdit *&field, ns::Stepper *&control, QPushButton *&bake,
                         const QString &bakeTitle) {
        field = numberField(this, 0, 9999);
        control = stepper(this, 0, 9999);
        bake = bakeButton(this, bakeTitle);
        grid->addWidget(new QLabel(title, this), row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(control, row, 2);
        grid->addWidget(bake, row, 3);
        ++row;
    };
    amountRow(KLLocalizedString("Feather:"), featherTextField, featherStepper, commitFeatherButton,
              KLLocalizedString("Apply"));
    amountRow(KLLocalizedString("Expand:"), expandSelectionTextField, expandSelectionStepper,
              commitExpandSelectionButton, KLLocalizedString("Apply"));
    layout->addLayout(grid);

    // Position, size and pixel count of the selection.
    auto *frame = new QGridLayout;
    frame->setHorizontalSpacing(4);
    selectionXFieldLabel = new QLabel(KLLocalizedString("X:"), this);
    selectionYFieldLabel = new QLabel(KLLocalizedString("Y:"), this);
    selectionWidthFieldLabel = new QLabel(KLLocalizedString("W:"), this);
    selectionHeightFieldLabel = new QLabel(KLLocalizedString("H:"), this);
    selectionXField = measurementField(this);
    selectionYField = measurementField(this);
    selectionWidthField = measurementField(this);
    selectionHeightField = measurementField(this);
    frame->addWidget(selectionXFieldLabel, 0, 0);
    frame->addWidget(selectionXField, 0, 1);
    frame->addWidget(selectionYFieldLabel, 0, 2);
    frame->addWidget(selectionYField, 0, 3);
    frame->addWidget(selectionWidthFieldLabel, 1, 0);
    frame->addWidget(selectionWidthField, 1, 1);
    frame->addWidget(selectionHeightFieldLabel, 1, 2);
    frame->addWidget(selectionHeightField, 1, 3);
    selectionPixelsFieldLabel = new QLabel(KLLocalizedString("Size:"), this);
    // Placeholder shown until a pixel count is set.
    selectionPixelsField = new QLabel(QStringLiteral("…"), this);
    frame->addWidget(selectionPixelsFieldLabel, 2, 0);
    // Spans columns 1 to 3, so a long count does not widen the X and W fields' column.
    frame->addWidget(selectionPixelsField, 2, 1, 1, 3);
    layout->addLayout(frame);
    selectionResizeButton = bakeButton(this, KLLocalizedString("Resize Selection…"));
    layout->addWidget(selectionResizeButton, 0, Qt::AlignLeft);

    // The magic wand and the marquee's corners.
    auto *tools = new QGridLayout;
    tools->setHorizontalSpacing(4);
    wandToleranceLabel = new QLabel(KLLocalizedString("Tolerance:"), this);
    wandToleranceField = numberField(this, 0, 255);
    wandToleranceStepper = stepper(this, 0, 255);
    wandContiguousButton = new QCheckBox(KLLocalizedString("Contiguous"), this);
    // A check box, so it carries an on/off state as well as the row's title.
    selectionCornerRadiusLabel = new QCheckBox(KLLocalizedString("Corner Radius:"), this);
    selectionCornerRadiusField = numberField(this, 0, 9999);
    selectionCornerRadiusStepper = stepper(this, 0, 9999);
    tools->addWidget(wandToleranceLabel, 0, 0);
    tools->addWidget(wandToleranceField, 0, 1);
    tools->addWidget(wandToleranceStepper, 0, 2);
    tools->addWidget(wandContiguousButton, 0, 3);
    tools->addWidget(selectionCornerRadiusLabel, 1, 0);
    tools->addWidget(selectionCornerRadiusField, 1, 1);
    tools->addWidget(selectionCornerRadiusStepper, 1, 2);
    layout->addLayout(tools);
    // Takes up spare height, keeping the rows together at the top.
    layout->addStretch();
}
