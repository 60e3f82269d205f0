#pragma once

#include "filters/OKLabGradientFilter.h"

// A multi-stop gradient interpolated in OKLab in rings around inputCenter: ramp position
// ((distance − r0) / (r1 − r0)) × (n − 1) at each point's distance from the centre, the first sample
// inside r0 and the last beyond r1, dithered by half an 8-bit step. Equal radii give the first sample
// over the plane, without dither. Internal, like KLOKLabLinearGradientFilter.
class KLOKLabRadialGradientFilter : public OKLabGradientFilter {
public:
    KLOKLabRadialGradientFilter();

    ci::CIVector inputCenter() const { return vectorValue(QStringLiteral("inputCenter")); }
    void setInputCenter(const ci::CIVector &v) {
        setValue(QVariant::fromValue(v), QStringLiteral("inputCenter"));
    }
    double inputRadius0() const { return doubleValue(QStringLiteral("inputRadius0"), 0); }
    void setInputRadius0(double r) { setValue(r, QStringLiteral("inputRadius0")); }
    double inputRadius1() const { return doubleValue(QStringLiteral("inputRadius1"), 300); }
    void setInputRadius1(double r) { setValue(r, QStringLiteral("inputRadius1")); }
    ci::CIImagePtr outputImage() const override;
};
