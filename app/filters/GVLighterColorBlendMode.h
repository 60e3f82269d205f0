#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 504: of source and destination the colour of greater luminosity.
class GVLighterColorBlendMode : public GVImageFilter {
public:
    GVLighterColorBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVLighterColorBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
