#pragma once

#include "filters/GVFilterFrame.h"

// "Monotone": Converts all opaque areas of your image to a configurable color.
class GVMonotoneFilter : public GVImageFilter {
public:
    GVMonotoneFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMonotoneFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
