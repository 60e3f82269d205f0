#pragma once

#include "filters/GVFilterFrame.h"

// Isolates one channel of an image (not registered; made directly): red when `redOnly`, else green
// when `greenOnly`, else blue. The other two channels become 0; alpha stays.
class GVColorOnlyFilter : public GVImageFilter {
public:
    GVColorOnlyFilter();
    bool redOnly = false;
    bool greenOnly = false;
    bool blueOnly = false;
    ci::CIImagePtr outputImage() const override;
};
