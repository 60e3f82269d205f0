#pragma once

#include "filters/GVFilterFrame.h"

// "Rectangle Mask": "inputColor" everywhere outside "inputRectangle" (x, y, width, height) and clear
// inside ("inputInvert", "Mask Inside", swaps the roles), with a one-pixel antialiased edge. A
// generator without bounds.
class KLRectangleMaskFilter : public GVImageFilter {
public:
    KLRectangleMaskFilter();
    ci::CIImagePtr outputImage() const override;
    // Colour black at 0.75; with a document the rectangle becomes the middle third (w, h, w, h) with
    // w = ⌊W / 3⌋ and h = ⌊H / 3⌋.
    void applyDefaultsForOrviaCanvas(const std::optional<QSize> &documentCanvasSize) override;
};

void GVRegisterRectangleMaskFilter();
