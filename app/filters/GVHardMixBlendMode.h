#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 507: hard mix, each channel 1 where source and destination add up to at least 1, else 0.
class GVHardMixBlendMode : public GVImageFilter {
public:
    GVHardMixBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVHardMixBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
