#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 510: vivid light (colour burn of the doubled dark half, colour dodge of the light half).
class GVVividLightBlendMode : public GVImageFilter {
public:
    GVVividLightBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVVividLightBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
