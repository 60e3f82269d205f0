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

// "Radial Gradient Blur": sharp inside "inputRadius0" around the centre, blurred by "inputBlurRadius"
// beyond "inputRadius1", a ramp between; the edges clamped, the result unbounded.
class GVRadialGradientBlur : public GVImageFilter {
public:
    GVRadialGradientBlur();
    ci::CIImagePtr outputImage() const override;
};

// "Linear Gradient Blur": sharp at "inputPoint0", fully blurred at and beyond "inputPoint1".
class GVLinearGradientBlur : public GVImageFilter {
public:
    GVLinearGradientBlur();
    ci::CIImagePtr outputImage() const override;
};

// The input cropped to the whole pixels inside its extent and clamped to them: edge pixels repeat
// outward without end.
ci::CIImagePtr GVClampedToIntegralExtent(const ci::CIImagePtr &image);

void GVRegisterBlurFilters();
