#pragma once

#include "filters/GVFilterFrame.h"

// "Simple Film Grain": random grey noise of "inputSeed" over the input's extent, overlaid, softened,
// at "inputBlendingAlpha" over the input and cropped to it. The same seed and size give the same
// grain. An undrawable extent is cropped to the document's canvas; the filter's own "inputImage" is
// never changed while it makes its output.
class GVSimpleFilmGrainFilter : public GVImageFilter {
public:
    GVSimpleFilmGrainFilter();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterSimpleFilmGrainFilter();
