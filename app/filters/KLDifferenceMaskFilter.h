#pragma once

#include "filters/GVFilterFrame.h"

// The mask of the pixels where two images differ: opaque white where any premultiplied working-space
// channel of "inputImage" and "inputCompareImage" differs by more than "inputTolerance", clear
// elsewhere, over the input image's extent (a compare image of another extent is cropped to it).
// Null unless both images are set. Main thread.
class KLDifferenceMaskFilter : public GVImageFilter {
public:
    KLDifferenceMaskFilter();
    ci::CIImagePtr outputImage() const override;
};

// The mask's per-pixel kernel, "KLImageDiffMaskKernel" of the kernel library.
GVKernelRef KLDifferenceMaskFilterKernel();
