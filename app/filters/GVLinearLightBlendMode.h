#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 511: linear light (destination + 2 × source − 1).
class GVLinearLightBlendMode : public GVImageFilter {
public:
    GVLinearLightBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVLinearLightBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
