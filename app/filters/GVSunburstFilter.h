#pragma once

#include "filters/GVFilterFrame.h"

// "Sunburst": "inputCount" rays around "inputCenter" alternating between "inputColor0" and
// "inputColor1". A generator without bounds.
class GVSunburstFilter : public GVImageFilter {
public:
    GVSunburstFilter();
    ci::CIImagePtr outputImage() const override;
    QVariantMap customAttributes() const override;
    // The kernel, fetched at the first output.
    static GVKernelRef fKernel();
};
