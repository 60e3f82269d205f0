#pragma once

#include "filters/GVFilterFrame.h"

// A filter result ("inputImage") laid on its layer ("inputBackgroundImage") keeping the layer's
// transparency.
class GVZaredaPreserveAlphaBlendMode : public GVImageFilter {
public:
    GVZaredaPreserveAlphaBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVZaredaPreserveAlphaBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
