#pragma once

#include "filters/GVFilterFrame.h"

// "Haze Removal": removes atmospheric haze by contrast, saturation and exposure ("inputDistance",
// "inputStrength", "inputEV"). Experimental.
class GVHazeRemover : public GVImageFilter {
public:
    GVHazeRemover();
    ci::CIImagePtr outputImage() const override;
    QVariantMap customAttributes() const override { return {}; }
    // The region of the input a destination rectangle needs: the rectangle itself.
    static QRectF regionOf(int sampler, const QRectF &destination);
};

void GVRegisterHazeRemover();
