#pragma once

#include "filters/GVFilterFrame.h"

// "Outside sRGB Range Mask": white where the input's colour, taken as linear RGB, lies outside the
// sRGB range (a component beyond 0 … 1 by more than 10⁻⁴), black elsewhere; cropped to the input.
class GVMaskPixelsOutsideSRGBRange : public GVImageFilter {
public:
    GVMaskPixelsOutsideSRGBRange();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterMaskPixelsOutsideSRGBRange();
