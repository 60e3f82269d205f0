#pragma once

#include "filters/GVFilterFrame.h"

// Removes red from "inputImage" by "inputIntensity" (0 … 1): red is pulled towards the mean of green
// and blue where it stands above it. Internal: the red-eye brush makes it by class; it declares no
// attributes, so `setDefaults` leaves the intensity unset and the caller sets it.
class GVRedEyeFilter : public GVImageFilter {
public:
    GVRedEyeFilter();
    ci::CIImagePtr outputImage() const override;
};
