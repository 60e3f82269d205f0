#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 24: Porter-Duff destination atop, over the background's extent only.
class GVDestinationAtopFilter : public GVImageFilter {
public:
    GVDestinationAtopFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVDestinationAtopFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
