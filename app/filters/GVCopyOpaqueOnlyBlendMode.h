#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 512: the source where it is fully opaque, the destination elsewhere.
class GVCopyOpaqueOnlyBlendMode : public GVImageFilter {
public:
    GVCopyOpaqueOnlyBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVCopyOpaqueOnlyBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
