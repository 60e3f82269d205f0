#pragma once

#include "cg/Color.h"
#include "ci/CIImage.h"

#include <vector>

// The stops and colour conversions of the OKLab gradient filters (KLOKLabLinearGradientFilter,
// KLOKLabRadialGradientFilter). All conversions run in 32-bit floats on extended-range values: the
// sRGB transfer curve is applied to values outside 0 … 1 as they are (no mirroring, no clamping).

// An input stop: a location (0 start, 1 end; clamped when used) and a colour.
struct OKLabColorStop {
    double location = 0;
    cg::Color color;
    OKLabColorStop() = default;
    OKLabColorStop(double location, cg::Color color) : location(location), color(std::move(color)) {}
};

// A stop prepared for sampling: location clamped to 0 … 1, OKLab L, a, b, and alpha.
struct OKLabRampStop {
    double location = 0;
    float oklab[3] = {0, 0, 0};
    float alpha = 1;
};

// The colour in extended sRGB (default intent): false when it does not convert or has fewer than
// three components.
bool ExtendedSRGBComponentsFromColor(const cg::Color &color, float *red, float *green, float *blue,
                                     float *alpha);
// Encoded extended sRGB to OKLab and back (the published transforms).
void OKLabFromExtendedSRGB(float red, float green, float blue, float *L, float *a, float *b);
void ExtendedSRGBFromOKLab(float L, float a, float b, float *red, float *green, float *blue);

// The stops converted and sorted by location (stable: equal locations keep their order); stops whose
// colour does not convert are left out.
std::vector<OKLabRampStop> OKLabNormalizedStops(const std::vector<OKLabColorStop> &stops);
// n samples (n ≥ 2) of the stops interpolated in OKLab, as straight extended-sRGB floats (four per
// sample); empty without stops.
std::vector<float> OKLabRampSamples(const std::vector<OKLabRampStop> &stops, int n);
// The sample count used for a requested one: below 3 it is 2 (the two ends).
int OKLabSampleCount(qint64 requested);
// The ramp's first sample over the whole plane.
ci::CIImagePtr OKLabFlatImage(const ci::CIImagePtr &ramp);
// The ramp as an n × 1 image (RGBAf, extended sRGB); nullptr without stops.
ci::CIImagePtr OKLabRampImage(const std::vector<OKLabRampStop> &stops, int n);
// The image plus a dither of at most half an 8-bit step in each colour channel (alpha untouched),
// from the random generator: the same pixel gets the same dither on every render.
ci::CIImagePtr OKLabDither(const ci::CIImagePtr &image);
