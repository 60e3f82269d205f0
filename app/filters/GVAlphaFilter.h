#pragma once

#include "filters/GVFilterFrame.h"

// "Opacity": Adjust the opacity of an image.
class GVAlphaFilter : public GVImageFilter {
public:
    GVAlphaFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVAlphaFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
