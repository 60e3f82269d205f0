#pragma once

#include "filters/GVFilterFrame.h"

// "Circles": concentric rings "inputDistance" apart and "inputWidth" wide around "inputCenter", in
// "inputColor0". A generator without bounds.
class GVCirclesFilter : public GVImageFilter {
public:
    GVCirclesFilter();
    ci::CIImagePtr outputImage() const override;
    QVariantMap customAttributes() const override;
};
