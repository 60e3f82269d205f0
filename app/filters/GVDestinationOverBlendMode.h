#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 21: Porter-Duff destination over.
class GVDestinationOverBlendMode : public GVImageFilter {
public:
    GVDestinationOverBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVDestinationOverBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
