#pragma once

#include "filters/GVFilterFrame.h"
#include "filters/GVGradientConfig.h"
#include "filters/OKLabColorStop.h"

#include <mutex>
#include <optional>
#include <vector>

// The attribute keys and the ordered "Interpolation" menu both multi-stop gradient filters share.
inline const QString kGVInputGradientConfigDataKey = QStringLiteral("inputGradientConfigData");
inline const QString kGVInputColorInterpolationKey = QStringLiteral("inputColorInterpolation");

// "Linear Multi-Stop Gradient": a generator that fills the plane with the gradient held in archived
// form in "inputGradientConfigData", along the line from "inputPoint0" to "inputPoint1" (every line
// across it has one colour; the end colours continue beyond both points). "inputColorInterpolation"
// chooses the colour space of interpolation (the gradient model's codes); 6, "Perceptual (Oklab)",
// hands over to KLOKLabLinearGradientFilter.
//
// The colour space and pixel format of the ramp come from the calling thread's drawing context
// (GVFilterDrawingContextService): the document's, else the default space and 8 bits. The last
// ramp is kept for as long as its inputs stay the same: the gradient data's bytes, both points, the
// code, the colour space and the format (compared by value, never by object address). A filter
// instance is used by one thread at a time.
class GVLinearMultistopGradient : public GVImageFilter {
public:
    GVLinearMultistopGradient();
    static std::shared_ptr<GVLinearMultistopGradient> filterWithName(const QString &name = {});

    // None without gradient data, and none with a log line when the data does not decode or holds
    // no stop.
    ci::CIImagePtr outputImage() const override;
    ci::CIImagePtr OKLABOutputImageCO() const;
    // Sets "inputGradientConfigData" to a linear two-stop gradient: start at 0, end at 1, code 0.
    void resetFilterWithStartColor(const cg::Color &startColor, const cg::Color &endColor);

    // The model's colour ramp as a one-pixel-high 16-bit half-float image of the width (at least 2),
    // in extended linear sRGB or in the model's own space; none, with a log line, for a model without
    // a stop.
    static ci::CIImagePtr gradientLUTWithStops(const GVGradientConfig &config, int width, bool linearSpace);

    // How many ramps were drawn (the cache's misses), for tests.
    int rampsDrawn() const { return rampsDrawn_; }

private:
    struct CacheKey {
        QByteArray data;
        QPointF point0, point1;
        quint64 code = 0;
        cg::ColorSpaceRef space;
        ci::CIFormat format = ci::CIFormat::RGBA8;
        bool operator==(const CacheKey &other) const;
    };
    mutable std::mutex cacheMutex_;
    mutable std::optional<CacheKey> lastCacheID_;
    mutable ci::CIImagePtr lastRamp_;
    mutable int rampsDrawn_ = 0;
};

// The attribute dictionaries of the shared inputs.
GVImageFilter::Input GVMultistopGradientDataInput(bool radial);
GVImageFilter::Input GVMultistopGradientInterpolationInput();
// The archived two-stop model of the default and of resetFilterWithStartColor.
QByteArray GVMultistopGradientTwoStopData(const cg::Color &start, const cg::Color &end, bool radial);
// The stops of the archived gradient model for the OKLab gradient filters: the model decoded in the
// drawing context's colour space with the interpolation code set; none when the data does not decode.
std::optional<std::vector<OKLabColorStop>> GVMultistopGradientOKLabStops(const QByteArray &data,
                                                                         quint64 interpolationCode);
