#pragma once

#include "filters/GVFilterFrame.h"

// "Background Blur": the composite of everything below the layer ("inputBackgroundCompositeImage"),
// edges clamped and blurred by "inputRadius", masked by "inputImage". Without the composite or the
// radius the input passes unchanged.
class GVBlurBackgroundFilter : public GVImageFilter {
public:
    GVBlurBackgroundFilter();
    ci::CIImagePtr outputImage() const override;
    QVariantMap customAttributes() const override;

private:
    mutable ci::CIFilterPtr blurFilter_;
    mutable ci::CIFilterPtr clampFilter_;
};

void GVRegisterBlurBackgroundFilter();
