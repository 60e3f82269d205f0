#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 505: of source and destination the colour of lesser luminosity.
class GVDarkerColorBlendMode : public GVImageFilter {
public:
    GVDarkerColorBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVDarkerColorBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
