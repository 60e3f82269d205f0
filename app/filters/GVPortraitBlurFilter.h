#pragma once

#include "filters/GVFilterFrame.h"

// "Masked Blur": the input blurred by "inputRadius" where the mask of the layer being composited is
// white, sharp where it is black; edges clamped, cropped to the input. The mask is scaled by the
// compositing scale when that is below 1.
class GVPortraitBlurFilter : public GVImageFilter {
public:
    GVPortraitBlurFilter();
    ci::CIImagePtr outputImage() const override;
    std::optional<QRectF> zaredaFilterSwellForRect(const QRectF &rect) const override;
};

void GVRegisterPortraitBlurFilter();
