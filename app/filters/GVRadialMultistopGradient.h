#pragma once

#include "filters/GVLinearMultistopGradient.h"

// "Radial Multi-Stop Gradient": the gradient of "inputGradientConfigData" in rings around
// "inputCenter", the first colour at "inputRadius0" and the last at "inputRadius1" (and beyond each),
// interpolated in the document's colour space whatever the code, except 6, "Perceptual (Oklab)",
// which hands over to KLOKLabRadialGradientFilter. Used by one thread at a time.
class GVRadialMultistopGradient : public GVImageFilter {
public:
    GVRadialMultistopGradient();
    static std::shared_ptr<GVRadialMultistopGradient> filterWithName(const QString &name = {});

    // None without gradient data, and none with a log line when it does not decode or holds no stop.
    ci::CIImagePtr outputImage() const override;
    ci::CIImagePtr OKLABOutputImageCO() const;
    // Sets "inputGradientConfigData" to a radial two-stop gradient: start at 0, end at 1, code 0.
    void resetFilterWithStartColor(const cg::Color &startColor, const cg::Color &endColor);
    static ci::CIImagePtr gradientLUTWithStops(const GVGradientConfig &config, int width, bool linearSpace) {
        return GVLinearMultistopGradient::gradientLUTWithStops(config, width, linearSpace);
    }
};
