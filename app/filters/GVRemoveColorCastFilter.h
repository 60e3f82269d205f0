#pragma once

#include "filters/GVFilterFrame.h"

// "Remove Color Cast": Pick a color in your image that should be white, and we'll do the rest. The
// picture's channels are scaled by the picked colour's opposite hue (a white-point adjustment), then
// the exposure is changed by "inputEV" stops.
class GVRemoveColorCastFilter : public GVImageFilter {
public:
    GVRemoveColorCastFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVRemoveColorCastFilter> filterWithName(const QString &name = {});
    // The colour with its hue turned by half a turn (saturation, brightness and alpha kept).
    static ci::CIColor colorWithInvertedHue(const ci::CIColor &color);
    ci::CIImagePtr outputImage() const override;
};
