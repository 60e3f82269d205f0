#pragma once

#include "filters/GVFilterFrame.h"

// "Canvas Grid": one-pixel lines every "inputDistance" output pixels counted from "inputCenter", in
// "inputColor"; the pixel grid the canvas lays over the picture at high zoom. A generator without
// bounds.
class GVCanvasGridGenerator : public GVImageFilter {
public:
    GVCanvasGridGenerator();
    ci::CIImagePtr outputImage() const override;

    // The grid colour the canvas uses at a zoom factor: white level 0.1 with an alpha rising from 0
    // at zoom 8 to 1 at zoom 32; nothing below zoom 8.
    static std::optional<ci::CIColor> canvasGridColorForZoom(double zoom);
};

// Adds "GVCanvasGridGenerator" to the filter registry (done on first use of the generator too).
void GVRegisterCanvasGridGenerator();
