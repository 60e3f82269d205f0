#pragma once

#include "filters/OKLabGradientFilter.h"

// A multi-stop gradient interpolated in OKLab along the line from inputPoint0 to inputPoint1: the
// stops are sampled into a ramp of inputRampSampleCount extended-sRGB samples (at least 2), laid
// along the line (ramp position n − 1 on inputPoint1, the end samples repeating beyond both ends) and
// dithered by half an 8-bit step. Internal: made by class by the multi-stop gradient filters, not
// registered by name. Used by one thread at a time.
class KLOKLabLinearGradientFilter : public OKLabGradientFilter {
public:
    KLOKLabLinearGradientFilter();

    ci::CIVector inputPoint0() const { return vectorValue(QStringLiteral("inputPoint0")); }
    void setInputPoint0(const ci::CIVector &v) {
        setValue(QVariant::fromValue(v), QStringLiteral("inputPoint0"));
    }
    ci::CIVector inputPoint1() const { return vectorValue(QStringLiteral("inputPoint1")); }
    void setInputPoint1(const ci::CIVector &v) {
        setValue(QVariant::fromValue(v), QStringLiteral("inputPoint1"));
    }
    // None when no stop is usable.
    ci::CIImagePtr outputImage() const override;
};
