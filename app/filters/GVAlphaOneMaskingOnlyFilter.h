#pragma once

#include "filters/GVFilterFrame.h"

// Fully opaque where the image has any alpha, transparent elsewhere (the seed fill's non-contiguous
// selection).
class GVAlphaOneMaskingOnlyFilter : public GVImageFilter {
public:
    GVAlphaOneMaskingOnlyFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVAlphaOneMaskingOnlyFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
