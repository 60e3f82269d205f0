#pragma once

#include "filters/GVFilterFrame.h"

// The colour ("inputColor") wherever the image is transparent, over the whole plane.
class GVAlphaInverterFilter : public GVImageFilter {
public:
    GVAlphaInverterFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVAlphaInverterFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
