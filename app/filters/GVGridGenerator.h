#pragma once

#include "filters/GVFilterFrame.h"

// "Grid": lines "inputWidth" wide through "inputCenter", every "inputDistance" both ways, in
// "inputColor". A generator without bounds.
class GVGridGenerator : public GVImageFilter {
public:
    GVGridGenerator();
    ci::CIImagePtr outputImage() const override;
    // The filter palette starts a grid at the origin rather than at the canvas centre.
    void applyDefaultsForOrviaCanvas(const std::optional<QSize> &documentCanvasSize) override;
};
