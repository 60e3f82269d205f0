#pragma once

#include "filters/GVFilterFrame.h"

// A mask ("inputImage") painted in the shared highlight colour (KLGlobalCIColor, whose hue cycles
// every 8 seconds): each covered pixel takes the colour at the mask's coverage, the rest stays clear.
// The mask is sampled nearest-neighbour, so a single marked pixel stays one sharp pixel at any zoom.
// Each output image takes the colour of the moment it is made. Main thread.
class KLDifferenceAnimatedHighlightFilter : public GVImageFilter {
public:
    KLDifferenceAnimatedHighlightFilter();
    ci::CIImagePtr outputImage() const override;
};

// "KLDifferenceAnimatedHighlightKernel" of the kernel library.
GVKernelRef KLDifferenceAnimatedHighlightFilterKernel();

// The working-space components (not premultiplied) of a colour, for a kernel's arguments.
GVKernel::Arguments KLHighlightColorArguments(const ci::CIColor &color);
