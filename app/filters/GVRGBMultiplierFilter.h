#pragma once

#include "filters/GVFilterFrame.h"

// "RGBA Multiplier": Multiply the RGBA components by a specified amount.
class GVRGBMultiplierFilter : public GVImageFilter {
public:
    GVRGBMultiplierFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVRGBMultiplierFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
