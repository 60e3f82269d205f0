/*
 * Derives correction filters for an image from a small rendered copy of its pixels. The analysis
 * copy is made once and feeds two independent measurements: a luminance histogram with a mean
 * saturation, which leads to a levels stretch and a saturation lift, and a Hough transform over
 * edge pixels, which finds a tilted horizon. The copy has its top row first while image space has
 * y up, so angles change sign between the two. Nothing is applied here; callers get filters to
 * chain, or an angle.
 */
#include "ci/CIAutoAdjust.h"

#include "ci/CIContext.h"
#include "ci/CIRect.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace ci {

namespace {

constexpr int kAnalysisSide = 512;

// The image's pixels at most kAnalysisSide a side, unpremultiplied working-space floats, top row
// first.
struct Analysis {
    int width = 0;
    int height = 0;
    // Four floats a pixel, width * height * 4 in all; alpha 0 marks a pixel that carries no weight
    // in the histogram.
    std::vector<float> rgba;
};

// Fills the copy, or returns false for a null, empty, infinite or enormous image before anything
// is allocated. Without a context the default one renders.
bool analyse(const CIImagePtr &image, Analysis *out, const CIContextPtr &context = nullptr) {
    if (!image) return false;
    const QRectF extent = image->extent();
    if (extent.isEmpty() || CIRectIsInfinite(extent) || extent.width() > 1e7 || extent.height() > 1e7)
        return false;
    // Only ever shrinks: 4000 x 3000 gets the scale 0.128 and becomes 512 x 384, while a 300 x 200
    // image keeps its size.
    const double scale = std::min(1.0, double(kAnalysisSide) / std::max(extent.width(), extent.height()));
    // At least one pixel a side: a 4000 x 1 strip would otherwise round down to height 0.
    const int width = std::max(1, int(std::floor(extent.width() * scale)));
    const int height = std::max(1, int(std::floor(extent.height() * scale)));
    // The left factor applies first: the extent's corner moves to the origin, then the image is
    // scaled, so it fills the rectangle rendered below.
    const CIImagePtr small = image->imageByApplyingTransform(
        QTransform::fromTranslate(-extent.x(), -extent.y()) * QTransform::fromScale(scale, scale));
    out->width = width;
    out->height = height;
    out->rgba.assign(size_t(width) * size_t(height) * 4, 0.0f);
    (context ? context : CIContext::context())
        ->render(small, out->rgba.data(), ptrdiff_t(width) * 16, QRectF(0, 0, width, height), CIFormat::RGBAf,
                 nullptr);
    for (size_t i = 0; i < out->rgba.size(); i += 4) {
        float *p = &out->rgba[i];
        // A pixel without usable alpha is cleared, which also avoids the division by zero below.
        if (!std::isfinite(p[3]) || p[3] <= 0) {
            p[0] = p[1] = p[2] = p[3] = 0;
            continue;
        }
        // Undoes the premultiplication: 0.25 at alpha 0.5 becomes 0.5. A channel that is not
        // finite becomes 0 so that it cannot spoil the sums.
        for (int c = 0; c < 3; ++c)
            p[c] = std::isfinite(p[c]) ? p[c] / p[3] : 0.0f;
    }
    return true;
}

// The Rec. 709 weights for linear light; they add up to 1, so a grey keeps its own value.
float luminance(const float *p) {
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

// The levels stretch and the saturation lift.
void addEnhanceFilters(const Analysis &a, std::vector<CIFilterPtr> &filters) {
    constexpr int kBins = 1024;
    std::vector<double> histogram(kBins, 0.0);
    double total = 0;
    double saturationSum = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        const float *p = &a.rgba[i];
        if (p[3] <= 0) continue;
        const float l = std::clamp(luminance(p), 0.0f, 1.0f);
        // Luminance 1.0 would land in bin 1024, one past the end, so it joins bin 1023.
        histogram[size_t(std::min(kBins - 1, int(l * kBins)))] += p[3];
        total += p[3];
        const float hi = std::max({p[0], p[1], p[2]});
        const float lo = std::min({p[0], p[1], p[2]});
        // Spread over maximum, as in HSV: (0.5, 0.45, 0.4) gives 0.2. Nearly black pixels count as
        // colourless, since the quotient means little there.
        saturationSum += p[3] * (hi > 1e-4f ? double(hi - lo) / double(hi) : 0.0);
    }
    if (total <= 0) return;
    // The centre of the first bin at which the running sum reaches the fraction; 1.0 if rounding
    // keeps the sum just short.
    auto point = [&](double fraction) {
        double sum = 0;
        for (int b = 0; b < kBins; ++b) {
            sum += histogram[size_t(b)];
            if (sum >= fraction * total) return (b + 0.5) / kBins;
        }
        return 1.0;
    };
    // Half a bin outwards turns the centres into the outer edges of their bins, so an image that
    // already reaches bins 0 and 1023 gives exactly 0 and 1 and needs no stretch.
    const double black = std::max(0.0, point(0.005) - 0.5 / kBins);
    const double white = std::min(1.0, point(0.995) + 0.5 / kBins);
    // A stretch only where there is room and the image is not (nearly) one flat tone.
    if (white - black > 0.02 && (black > 0.01 || white < 0.99)) {
        // With black 0.1 and white 0.6 the gain is 2 and the bias -0.2, so 0.1 maps to 0 and 0.6
        // to 1. All three channels share both numbers, which keeps greys grey.
        const double gain = 1.0 / (white - black);
        const double bias = -black * gain;
        filters.push_back(CIFilter::filterWithName(
            QStringLiteral("CIColorMatrix"),
            {{QStringLiteral("inputRVector"), QVariant::fromValue(CIVector::vectorWithX(gain, 0, 0, 0))},
             {QStringLiteral("inputGVector"), QVariant::fromValue(CIVector::vectorWithX(0, gain, 0, 0))},
             {QStringLiteral("inputBVector"), QVariant::fromValue(CIVector::vectorWithX(0, 0, gain, 0))},
             {QStringLiteral("inputBiasVector"),
              QVariant::fromValue(CIVector::vectorWithX(bias, bias, bias, 0))}}));
    }
    const double saturation = saturationSum / total;
    // An image at or below 0.02 is taken as grey and left so; from 0.15 on it has colour enough.
    if (saturation > 0.02 && saturation < 0.15)
        filters.push_back(
            CIFilter::filterWithName(QStringLiteral("CIColorControls"), {{kCIInputSaturationKey, 1.25}}));
}

// The angle (y down, degrees, positive descending to the right) of the strongest near-horizontal
// line of the analysis copy; false when no line spans a quarter of the width.
bool houghHorizon(const Analysis &a, double maxDegrees, double *angle) {
    const int w = a.width;
    const int h = a.height;
    if (w < 8 || h < 8) return false;
    // Luminance times alpha: transparent areas count as black, so the border of an opaque shape
    // can give edges too.
    std::vector<float> lum(size_t(w) * size_t(h));
    for (size_t i = 0; i < lum.size(); ++i)
        lum[i] = std::clamp(luminance(&a.rgba[i * 4]), 0.0f, 1.0f) * a.rgba[i * 4 + 3];
    auto at = [&](int x, int y) { return lum[size_t(y) * size_t(w) + size_t(x)]; };
    struct Edge {
        int x, y;
    };
    std::vector<Edge> edges;
    std::vector<float> magnitude(lum.size(), 0.0f);
    std::vector<float> gxs(lum.size(), 0.0f), gys(lum.size(), 0.0f);
    float maxMagnitude = 0;
    // Sobel gradients; the outermost pixels are left out because the 3 x 3 window needs all its
    // neighbours.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const float gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                             (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const float gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                             (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            gxs[i] = gx;
            gys[i] = gy;
            magnitude[i] = std::hypot(gx, gy);
            maxMagnitude = std::max(maxMagnitude, magnitude[i]);
        }
    // A sharp step of height s gives a magnitude of 4s, so an image whose steps all stay below
    // about 0.0125 counts as flat.
    if (maxMagnitude < 0.05f) return false;
    // Strong edges whose gradient points within the search range of vertical.
    const float slope = float(std::tan((maxDegrees + 2) * M_PI / 180));
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (magnitude[i] >= 0.25f * maxMagnitude && std::abs(gxs[i]) <= slope * std::abs(gys[i]))
                edges.push_back({x, y});
        }
    if (edges.empty()) return false;
    // Lines y = x·tanθ + c in normal form: ρ = y·cosθ − x·sinθ, θ in steps of 0.1°.
    const int steps = int(std::lround(maxDegrees * 10));
    const int angles = 2 * steps + 1;
    // ρ can be negative or exceed the height by up to w·sin(maxDegrees). At w = 512 and 10° that
    // is 88.9, so the offset is 91 and the table has h + 182 bins for each angle.
    const int rhoOffset = int(std::ceil(w * std::sin(maxDegrees * M_PI / 180))) + 2;
    const int rhos = h + 2 * rhoOffset;
    std::vector<int> votes(size_t(angles) * size_t(rhos), 0);
    std::vector<double> sines(static_cast<size_t>(angles));
    std::vector<double> cosines(static_cast<size_t>(angles));
    for (int k = 0; k < angles; ++k) {
        const double theta = (k - steps) * 0.1 * M_PI / 180;
        sines[size_t(k)] = std::sin(theta);
        cosines[size_t(k)] = std::cos(theta);
    }
    // Each edge pixel votes once per angle, for the line through it at that angle; pixels on a
    // common line meet in the same bin.
    for (const Edge &e : edges)
        for (int k = 0; k < angles; ++k) {
            const int rho = int(std::lround(e.y * cosines[size_t(k)] - e.x * sines[size_t(k)])) + rhoOffset;
            if (rho >= 0 && rho < rhos) ++votes[size_t(k) * size_t(rhos) + size_t(rho)];
        }
    // The best angle sums the two neighbouring ρ bins (a step edge gives two rows of edge pixels).
    int best = 0;
    int bestAngle = -1;
    for (int k = 0; k < angles; ++k)
        for (int r = 0; r + 1 < rhos; ++r) {
            const int v =
                votes[size_t(k) * size_t(rhos) + size_t(r)] + votes[size_t(k) * size_t(rhos) + size_t(r) + 1];
            // Strictly greater, so among equal scores the first one found, at the lowest angle,
            // wins.
            if (v > best) {
                best = v;
                bestAngle = k;
            }
        }
    // At w = 512 the winning pair of bins needs at least 128 votes.
    if (bestAngle < 0 || best < w / 4) return false;
    *angle = (bestAngle - steps) * 0.1;
    return true;
}

} // namespace

// Uses the default context. The result is written only on success, and a null pointer just asks
// whether there is a horizon.
bool dominantHorizonAngle(const CIImagePtr &image, double *degrees, double maxDegrees) {
    Analysis a;
    double angle = 0;
    if (!analyse(image, &a) || !houghHorizon(a, maxDegrees, &angle)) return false;
    // The analysis copy is y down: a line descending to the right there turns clockwise with y up.
    if (degrees) *degrees = -angle;
    return true;
}

std::vector<CIFilterPtr> autoAdjustmentFilters(const CIImagePtr &image, const QVariantMap &options,
                                               const CIContextPtr &context) {
    std::vector<CIFilterPtr> filters;
    Analysis a;
    if (!analyse(image, &a, context)) return filters;
    if (options.value(kCIImageAutoAdjustEnhance, true).toBool()) addEnhanceFilters(a, filters);
    double angle = 0;
    // The Hough search runs only when levelling is asked for. Angles come in steps of 0.1°, so the
    // 0.05 limit drops just the line that is level already.
    if (options.value(kCIImageAutoAdjustLevel, false).toBool() && houghHorizon(a, 10, &angle) &&
        std::abs(angle) >= 0.05) {
        // With y up the line runs at −angle; turning the image by +angle about its centre levels it.
        const QPointF centre = image->extent().center();
        // Each product applies after the ones before it: centre to the origin, turn, then back.
        // Another order would swing the image away from its place.
        QTransform transform = QTransform::fromTranslate(-centre.x(), -centre.y());
        transform *= QTransform().rotate(angle);
        transform *= QTransform::fromTranslate(centre.x(), centre.y());
        filters.push_back(CIFilter::filterWithName(QStringLiteral("CIAffineTransform"),
                                                   {{kCIInputTransformKey, QVariant::fromValue(transform)}}));
    }
    // Drops any filter that could not be created, so callers can chain the list without testing
    // for null.
    filters.erase(std::remove(filters.begin(), filters.end(), nullptr), filters.end());
    return filters;
}

} // namespace ci
