#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 508 "mask": what lies below ("inputBackgroundImage") shows through where the layer
// ("inputImage") is bright, nothing elsewhere.
class GVMaskBlendMode : public GVImageFilter {
public:
    GVMaskBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMaskBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
