#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 17 "copy": the result is the source ("inputImage") over the union of both extents.
class GVCopyBlendMode : public GVImageFilter {
public:
    GVCopyBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVCopyBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
