#pragma once

#include "filters/GVFilterFrame.h"

// "Drop Shadow": Creates a drop shadow for the transparent areas of your image. A blurred, offset,
// tinted copy of the image's coverage behind the image; offsets in pixels, y upwards.
class GVShadowFilter : public GVImageFilter {
public:
    GVShadowFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVShadowFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // Sets both offsets from the vector's x and y.
    void setInputShadowOffset(const ci::CIVector &offset);
};

// Adds the filter to the registry under its name.
void GVRegisterShadowFilter();
