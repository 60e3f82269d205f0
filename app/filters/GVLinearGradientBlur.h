#pragma once

#include "filters/GVFilterFrame.h"

// "Linear Gradient Blur": sharp at "inputPoint0", fully blurred at and beyond "inputPoint1"; the
// edges clamped, the result unbounded.
class GVLinearGradientBlur : public GVImageFilter {
public:
    GVLinearGradientBlur();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterLinearGradientBlur();
