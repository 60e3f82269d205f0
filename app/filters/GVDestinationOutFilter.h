#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 23: Porter-Duff destination out, over the background's extent only. The document asks for it
// by name.
class GVDestinationOutFilter : public GVImageFilter {
public:
    GVDestinationOutFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVDestinationOutFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
