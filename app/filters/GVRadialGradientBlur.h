#pragma once

#include "filters/GVFilterFrame.h"

// "Radial Gradient Blur": sharp inside "inputRadius0" around the centre, blurred by "inputBlurRadius"
// beyond "inputRadius1", a ramp between; the edges clamped, the result unbounded.
class GVRadialGradientBlur : public GVImageFilter {
public:
    GVRadialGradientBlur();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterRadialGradientBlur();
