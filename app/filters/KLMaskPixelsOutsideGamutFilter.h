#pragma once

#include "filters/GVFilterFrame.h"

// The mask of the pixels outside the gamut: the input ("inputImage") is colour-matched from the
// working space to generic linear RGB, and a pixel whose unpremultiplied red, green or blue lies
// outside 0 … 1 by more than 1/1024 becomes opaque white, every other pixel clear; cropped to the
// input's extent. Registered by name as "KLMaskPixelsOutsideGamutFilter". Main thread.
class KLMaskPixelsOutsideGamutFilter : public GVImageFilter {
public:
    KLMaskPixelsOutsideGamutFilter();
    ci::CIImagePtr outputImage() const override;
};

// "KLImageDiffOutsideGamutRangeKernel" of the kernel library.
GVKernelRef KLMaskPixelsOutsideGamutFilterKernel();

void GVRegisterMaskPixelsOutsideGamutFilter();
