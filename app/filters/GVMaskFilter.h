#pragma once

#include "filters/GVFilterFrame.h"

// An image ("inputImage") masked by the luminance of "inputMaskImage", over the union of both extents.
class GVMaskFilter : public GVImageFilter {
public:
    GVMaskFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMaskFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
