#pragma once

#include "filters/GVColorWheelFilter.h"

// The colour picker's hue and saturation disc: hue by angle as GVColorWheelFilter draws it,
// saturation growing from 0 at "inputCenter" to 1 at "inputRadius", brightness "inputValue"
// everywhere. Missing inputs take their attribute defaults.
class GVColorWheelFilterHSV : public GVColorWheelFilter {
public:
    GVColorWheelFilterHSV();
    ci::CIImagePtr outputImage() const override;
};
