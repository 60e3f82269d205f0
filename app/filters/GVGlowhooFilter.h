#pragma once

#include "filters/GVFilterFrame.h"

// "Glowhoo": the input in false colour from black to a bright cyan, bloomed.
class GVGlowhooFilter : public GVImageFilter {
public:
    GVGlowhooFilter();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterGlowhooFilter();
