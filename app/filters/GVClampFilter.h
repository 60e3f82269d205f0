#pragma once

#include "filters/GVFilterFrame.h"

// "Clamp": the input with its edge pixels repeated outward without end, so that blurs do not pull
// transparency in at the edges.
class GVClampFilter : public GVImageFilter {
public:
    GVClampFilter();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterClampFilter();
