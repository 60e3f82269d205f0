#pragma once

#include "filters/GVFilterFrame.h"
#include "filters/OKLabColorStop.h"

#include <vector>

// What the OKLab gradient filters (KLOKLabLinearGradientFilter, KLOKLabRadialGradientFilter) share:
// the colour stops, the number of ramp samples ("inputRampSampleCount", default 512) and the ramp
// made of them. Used by one thread at a time.
class OKLabGradientFilter : public GVImageFilter {
public:
    const std::vector<OKLabColorStop> &inputColorStops() const { return stops_; }
    void setInputColorStops(std::vector<OKLabColorStop> stops) { stops_ = std::move(stops); }
    qint64 inputRampSampleCount() const {
        return qint64(doubleValue(QStringLiteral("inputRampSampleCount"), 512));
    }
    void setInputRampSampleCount(qint64 n) { setValue(n, QStringLiteral("inputRampSampleCount")); }

    std::vector<OKLabRampStop> normalizedStops() const { return OKLabNormalizedStops(stops_); }
    ci::CIImagePtr makeRampImageWithSampleCount(int n) const { return OKLabRampImage(normalizedStops(), n); }

protected:
    using GVImageFilter::GVImageFilter;

private:
    std::vector<OKLabColorStop> stops_;
};
