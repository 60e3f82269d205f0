#pragma once

#include "filters/GVFilterFrame.h"

// "Matte": Adds a background to transparent areas of your image.
class GVMatteColorFilter : public GVImageFilter {
public:
    GVMatteColorFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMatteColorFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
