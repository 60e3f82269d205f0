/*
 * Switches a zoom label between a plain label and a percentage field by changing its look,
 * formatter and action together. setUpLabel prepares it once, then beginEditing and endEditing
 * alternate, each leaving the label with the action that leads to the other.
 */
#include "window/GVScaleLabelEditing.h"

#include <QApplication>

namespace GVScaleLabelEditing {

void styleAsLabel(GVActionLabel *label) {
    label->setEditable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
}

void setUpLabel(GVActionLabel *label, QObject *target) {
    styleAsLabel(label);
    label->setAction(QStringLiteral("beginEditingScaleField:"));
    label->setTarget(target);
    label->clickCountToTrigger = 1;
}

void setUpSlider(GVDoubleActionSlider *slider, QObject *target) {
    slider->setMinValue(-1);
    slider->setMaxValue(1);
    slider->setNeutralValue(0);
    slider->setTarget(target);
    slider->setDoubleClickAction(QStringLiteral("scaleToActualSize:"));
}

void beginEditing(GVActionLabel *label, QObject *target, std::shared_ptr<ns::Formatter> formatter,
                  double scale) {
    label->setEditable(true);
    label->setDrawsBackground(true);
    label->setTarget(target);
    label->setAction(QStringLiteral("scaleLabelValueChange:"));
    label->setFormatter(std::move(formatter));
    // The field works in percent and callers in scale: 1.5 is shown as 150, and endEditing turns
    // 150 back into 1.5.
    label->setObjectValue(scale * 100);
    label->setFocus(Qt::OtherFocusReason);
    label->beginEditing();
}

std::optional<double> endEditing(GVActionLabel *label, QObject *target) {
    // Read first, while the field still has its formatter and is still editable.
    const QVariant value = label->objectValue();
    bool ok = false;
    const double percent = value.toDouble(&ok);
    styleAsLabel(label);
    label->setFormatter(nullptr);
    label->setTarget(target);
    label->setAction(QStringLiteral("beginEditingScaleField:"));
    if (!ok || !value.isValid()) return std::nullopt;
    return percent / 100.0;
}

} // namespace GVScaleLabelEditing
