#pragma once

#include "filters/GVFilterFrame.h"
#include "filters/OKLabColorStop.h"

// A multi-stop gradient interpolated in OKLab in rings around inputCenter: ramp position
// ((distance − r0) / (r1 − r0)) × (n − 1) at each point's distance from the centre, the first sample
// inside r0 and the last beyond r1, dithered by half an 8-bit step. Equal radii give the first sample
// over the plane, without dither. Internal, like KLOKLabLinearGradientFilter.
class KLOKLabRadialGradientFilter : public GVImageFilter {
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
    const std::vector<OKLabColorStop> &inputColorStops() const { return stops_; }
    void setInputColorStops(std::vector<OKLabColorStop> stops) { stops_ = std::move(stops); }
    qint64 inputRampSampleCount() const {
        return qint64(doubleValue(QStringLiteral("inputRampSampleCount"), 512));
    }
    void setInputRampSampleCount(qint64 n) { setValue(n, QStringLiteral("inputRampSampleCount")); }

    std::vector<OKLabRampStop> normalizedStops() const { return OKLabNormalizedStops(stops_); }
    ci::CIImagePtr makeRampImageWithSampleCount(int n) const { return OKLabRampImage(normalizedStops(), n); }
    ci::CIImagePtr outputImage() const override;

private:
    std::vector<OKLabColorStop> stops_;
};
