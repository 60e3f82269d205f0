#pragma once

#include "foundation/GVActionLabel.h"
#include "foundation/KLDoubleActionSlider.h"
#include "foundation/KLFloatFormatter.h"

#include <memory>
#include <optional>

// The editing cycle shared by the zoom labels (zoom palette, tool palette, zoom slider group): a click
// turns the percentage label into a field that takes a percentage clamped to 1 … 25600; Return turns
// it back into a label and gives the typed scale (the value / 100). Main thread.
namespace GVScaleLabelEditing {

// The formatter of the editing field: minimum 1, maximum 25600, the percent symbol shown.
template <class Formatter = KLFloatFormatter> std::shared_ptr<Formatter> makeFormatter() {
    auto formatter = std::make_shared<Formatter>();
    formatter->setMinimum(1.0);
    formatter->setMaximum(25600.0);
    formatter->shouldShowPercentSymbol = true;
    return formatter;
}

// The label becomes an editable field with the formatter, showing the present scale, sending
// `scaleLabelValueChange:` to the target, and takes the keyboard focus.
void beginEditing(GVActionLabel *label, QObject *target, std::shared_ptr<ns::Formatter> formatter,
                  double scale);
// The field becomes a label again (action `beginEditingScaleField:`); the typed scale, or nothing when
// the field held no number.
std::optional<double> endEditing(GVActionLabel *label, QObject *target);
// The label's look while not edited: no background, not editable, small right-aligned text.
void styleAsLabel(GVActionLabel *label);
// The label ready for the cycle: styled as a label, a single click sending `beginEditingScaleField:`
// to the target.
void setUpLabel(GVActionLabel *label, QObject *target);
// The zoom slider beside such a label: values −1 … 1 around 0 sent to the target, a double click
// sending `scaleToActualSize:`.
void setUpSlider(GVDoubleActionSlider *slider, QObject *target);

} // namespace GVScaleLabelEditing
