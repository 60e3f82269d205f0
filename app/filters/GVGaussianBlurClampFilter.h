#pragma once

#include "filters/GVFilterFrame.h"

#include <optional>

// "Gaussian Blur": the platform Gaussian blur, optionally of the image with its edges clamped (the
// extent kept and the edges opaque) or laid over the unblurred image. "inputOption" 0 Default,
// 1 Clamp, 2 Blend (any other value acts as Default); when it is unset the older switches
// `inputClamp` and `inputBlend` decide.
class GVGaussianBlurClampFilter : public GVImageFilter {
public:
    GVGaussianBlurClampFilter();
    static std::shared_ptr<GVGaussianBlurClampFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;

    bool inputClamp() const { return inputClamp_; }
    void setInputClamp(bool clamp) { inputClamp_ = clamp; }
    bool inputBlend() const { return inputBlend_; }
    void setInputBlend(bool blend) { inputBlend_ = blend; }

private:
    bool inputClamp_ = false;
    bool inputBlend_ = false;
    mutable ci::CIFilterPtr blur_;
};

// The input cropped to the whole pixels inside its extent and clamped to them: edge pixels repeat
// outward without end.
ci::CIImagePtr GVClampedToIntegralExtent(const ci::CIImagePtr &image);
// The image blurred by the platform masked variable blur of the radius, its edges clamped first.
ci::CIImagePtr GVMaskedClampedBlur(const ci::CIImagePtr &image, const ci::CIImagePtr &mask, double radius);

void GVRegisterGaussianBlurClampFilter();
