#pragma once

#include "filters/GVFilterFrame.h"

// "Zareda Debug Filter": one input of every kind for trying out the filter palette's editors; its
// output is its "inputImage" unchanged. It registers itself when the class is first made, and
// nothing in the program makes it, so it stays out of the Filter menu.
class GVZaredaUIDebugFilter : public GVImageFilter {
public:
    GVZaredaUIDebugFilter();
    ci::CIImagePtr outputImage() const override;
};
