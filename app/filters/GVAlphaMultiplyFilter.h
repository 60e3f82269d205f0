#pragma once

#include "filters/GVFilterFrame.h"

// "Alpha Multiply": each pixel's alpha times "inputMultiply"; with "inputTargetOpaqueColors" off,
// fully opaque pixels stay as they are.
class GVAlphaMultiplyFilter : public GVImageFilter {
public:
    GVAlphaMultiplyFilter();
    ci::CIImagePtr outputImage() const override;
    // The class dictionary (it also names the filter).
    static QVariantMap classCustomAttributes();
    QVariantMap customAttributes() const override { return classCustomAttributes(); }
};

void GVRegisterAlphaMultiplyFilter();
