#pragma once

#include "filters/GVFilterFrame.h"

// "1Bit": Black. Or white. Pick two. Every pixel becomes black or white by its luminance against one
// half; with "inputRemoveTransparency" on the result is opaque as well (off when unset).
class GVOneBitFilter : public GVImageFilter {
public:
    GVOneBitFilter();
    static std::shared_ptr<GVOneBitFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterOneBitFilter();
