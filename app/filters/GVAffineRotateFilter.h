#pragma once

#include "filters/GVFilterFrame.h"

// "Rotate": the input rotated by "inputAngle" degrees (counter-clockwise, y up) around "inputCenter".
class GVAffineRotateFilter : public GVImageFilter {
public:
    GVAffineRotateFilter();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterAffineRotateFilter();
