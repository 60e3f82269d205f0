#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 16 "clear": Porter-Duff clear; nothing of either image remains.
class GVClearBlendMode : public GVImageFilter {
public:
    GVClearBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVClearBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
