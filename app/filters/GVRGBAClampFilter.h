#pragma once

#include "filters/GVFilterFrame.h"

// Returns its input unchanged.
class GVRGBAClampFilter : public GVImageFilter {
public:
    GVRGBAClampFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVRGBAClampFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
