#pragma once

#include "filters/GVFilterFrame.h"

// "Fuzz Stroke": Adds a fuzzy stroke to the edges of your image.
class GVFuzzStrokeFilter : public GVImageFilter {
public:
    GVFuzzStrokeFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVFuzzStrokeFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
