#pragma once

#include "filters/GVFilterFrame.h"

// "Transparentomatic": pixels whose colour lies within "inputTolerance" (0 … 255 per channel) of
// "inputColor" become transparent; the others stay.
class GVTransparentomaticFilter : public GVImageFilter {
public:
    GVTransparentomaticFilter();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterTransparentomaticFilter();
