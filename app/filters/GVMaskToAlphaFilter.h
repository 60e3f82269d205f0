#pragma once

#include "filters/GVFilterFrame.h"

// "Mask To Alpha": Converts a grayscale image to a white image that is masked by alpha. Additional option
// to invert colors before and after the mask.
class GVMaskToAlphaFilter : public GVImageFilter {
public:
    GVMaskToAlphaFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMaskToAlphaFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
