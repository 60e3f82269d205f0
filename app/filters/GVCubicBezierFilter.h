#pragma once

#include "filters/GVFilterFrame.h"

// "Cubic Bezier": the quadratic curve from "inputA" to "inputC" with control point "inputB" drawn as
// an antialiased black line of "inputWidth". A generator without bounds.
class GVCubicBezierFilter : public GVImageFilter {
public:
    GVCubicBezierFilter();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterCubicBezierFilter();
