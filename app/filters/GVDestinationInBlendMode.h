#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 22: Porter-Duff destination in: the background kept only where the image is opaque.
class GVDestinationInBlendMode : public GVImageFilter {
public:
    GVDestinationInBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVDestinationInBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
