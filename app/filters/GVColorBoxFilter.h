#pragma once

#include "filters/GVFilterFrame.h"

// The colour picker's saturation and brightness square: a box of "inputSize" from the origin in
// one hue, saturation i / width across the pixel columns i and brightness j / height up the rows j.
// The hue is that of "inputHue" when it has one, else the hue angle. Missing inputs take their
// attribute defaults (red, 250 by 250).
class GVColorBoxFilter : public GVImageFilter {
public:
    GVColorBoxFilter();
    ci::CIImagePtr outputImage() const override;
    // The hue as a fraction of a turn: no input key, so set only here (0 when unset).
    void setInputHueAngle(double angle) { hueAngle_ = angle; }
    double inputHueAngle() const { return hueAngle_; }

private:
    double hueAngle_ = 0;
};
