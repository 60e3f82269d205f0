#pragma once

#include "filters/GVFilterFrame.h"

// "Circle Mask": "inputColor" everywhere outside the circle of "inputRadius" around "inputCenter"
// and clear inside ("inputInvert", "Mask Inside", swaps the roles), with a one-pixel antialiased
// edge. A generator without bounds.
class KLCircleMaskFilter : public GVImageFilter {
public:
    KLCircleMaskFilter();
    ci::CIImagePtr outputImage() const override;
    // Colour black at 0.75; with a document the radius becomes ⌊min(W, H) × 0.3333⌋.
    void applyDefaultsForOrviaCanvas(const std::optional<QSize> &documentCanvasSize) override;
};

void GVRegisterCircleMaskFilter();
