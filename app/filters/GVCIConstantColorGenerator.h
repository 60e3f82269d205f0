#pragma once

#include "filters/GVFilterFrame.h"

// An infinite image of "inputColor", made by a colour kernel. Created by class (scripts); not in the
// filter registry.
class GVCIConstantColorGenerator : public GVImageFilter {
public:
    GVCIConstantColorGenerator();
    ci::CIImagePtr outputImage() const override;
};
