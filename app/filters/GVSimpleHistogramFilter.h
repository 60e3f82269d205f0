#pragma once

#include "filters/GVFilterFrame.h"

// A picture of an image's histogram (not registered; made directly): one bar per bin and channel over
// the rectangle from (0, 0) of "inputSize", scaled so that the largest count of bins 1 to 254 reaches
// the top (the end bins may be cut there).
class GVSimpleHistogramFilter : public GVImageFilter {
public:
    GVSimpleHistogramFilter();
    // nullptr for a missing or infinite input.
    ci::CIImagePtr outputImage() const override;
};
