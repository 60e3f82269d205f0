#pragma once

#include "filters/GVFilterFrame.h"

// Turns the raw result of the contiguous seed fill into a selection mask.
class GVSeedToMaskFilter : public GVImageFilter {
public:
    GVSeedToMaskFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVSeedToMaskFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
