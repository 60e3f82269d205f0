#pragma once

#include "filters/GVFilterFrame.h"

// "Spotlight": the platform spot light over an endless surround of "inputDarknessColor" (black when
// unset), cropped to the spot light's extent. Its other inputs and defaults are the platform
// spot light's.
class GVSpotlightFilter : public GVImageFilter {
public:
    GVSpotlightFilter();
    ci::CIImagePtr outputImage() const override;
    // This filter's defaults, then the inner spot light's values copied in.
    void setDefaults() override;

private:
    ci::CIFilterPtr spotlightFilter_;
};

void GVRegisterSpotlightFilter();
