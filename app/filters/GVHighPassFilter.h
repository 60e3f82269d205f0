#pragma once

#include "filters/GVFilterFrame.h"

// "High Pass": mid grey plus the difference between the image and its Gaussian blur of "inputRadius"
// (10 when unset), grey when "inputMonochrome" is on; the input's extent.
class GVHighPassFilter : public GVImageFilter {
public:
    GVHighPassFilter();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterHighPassFilter();
