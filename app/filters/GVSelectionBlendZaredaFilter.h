#pragma once

#include "filters/GVFilterFrame.h"

// "Selection Blend": Blend filter(s) with a canvas selection.
class GVSelectionBlendZaredaFilter : public GVImageFilter {
public:
    GVSelectionBlendZaredaFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVSelectionBlendZaredaFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
