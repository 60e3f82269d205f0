#pragma once

#include "filters/GVFilterFrame.h"

// A mask ("inputImage") painted in diagonal stripes 4 pixels wide, alternately the shared highlight
// colour and black, that move along with the shared time phase (one stripe pair every 8 / 25 / 8 s):
// the marching form of KLDifferenceAnimatedHighlightFilter. Main thread.
class KLMarchingDifferenceAnimatedHighlightFilter : public GVImageFilter {
public:
    KLMarchingDifferenceAnimatedHighlightFilter();
    ci::CIImagePtr outputImage() const override;
    // The phase the stripes take now: KLGlobalTime() / 0.005 × 0.125, from 0 to 25 over 8 seconds.
    static double currentPhase();
};

// "KLDifferenceMarchingAnts" of the kernel library.
GVKernelRef KLMarchingDifferenceAnimatedHighlightFilterKernel();
