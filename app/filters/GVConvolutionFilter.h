#pragma once

#include "filters/GVFilterFrame.h"

// "Custom Filter": Make a custom filter using a 5x5 convolution kernel. "inputMatrixString" holds 25
// weights (the top-left of the picture as shown first), all divided by "inputScale"; "inputBias" is
// added; alpha is convolved too only with "inputIncludeAlpha". A scale of 0 (or one that is not a
// number) counts as 1, and weights that are not finite count as 0, so no pixel becomes infinite or NaN.
class GVConvolutionFilter : public GVImageFilter {
public:
    GVConvolutionFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVConvolutionFilter> filterWithName(const QString &name = {});
    static QVariantMap classCustomAttributes();
    QVariantMap customAttributes() const override { return classCustomAttributes(); }
    bool shouldScaleWithCanvas() const override { return false; }
    // The weights the current inputs give the platform convolution.
    ci::CIVector scaledWeights() const;
    ci::CIImagePtr outputImage() const override;
};
