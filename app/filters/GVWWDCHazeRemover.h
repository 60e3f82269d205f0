#pragma once

#include "filters/GVFilterFrame.h"

// "Haze Removal WWDC": removes a haze of "inputColor" whose density is "inputDistance" plus
// "inputSlope" per pixel of height. Experimental.
class GVWWDCHazeRemover : public GVImageFilter {
public:
    GVWWDCHazeRemover();
    ci::CIImagePtr outputImage() const override;
    QVariantMap customAttributes() const override { return {}; }
    // The region of the input a destination rectangle needs: the rectangle itself.
    static QRectF regionOf(int sampler, const QRectF &destination);
};

void GVRegisterWWDCHazeRemover();
