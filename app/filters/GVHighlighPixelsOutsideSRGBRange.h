#pragma once

#include "filters/GVFilterFrame.h"

// "sRGB Out of Range Highlight": pixels outside the sRGB range keep their colour; all others are
// darkened by "inputOpacity" (black at that alpha over them).
class GVHighlighPixelsOutsideSRGBRange : public GVImageFilter {
public:
    GVHighlighPixelsOutsideSRGBRange();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterHighlighPixelsOutsideSRGBRange();
