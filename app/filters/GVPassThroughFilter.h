#pragma once

#include "filters/GVFilterFrame.h"

// Passes "inputImage" through a kernel unchanged.
class GVPassThroughFilter : public GVImageFilter {
public:
    GVPassThroughFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVPassThroughFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
