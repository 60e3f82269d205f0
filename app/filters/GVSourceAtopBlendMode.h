#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 20: Porter-Duff source atop, the source ("inputImage") on the destination
// ("inputBackgroundImage").
class GVSourceAtopBlendMode : public GVImageFilter {
public:
    GVSourceAtopBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVSourceAtopBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
