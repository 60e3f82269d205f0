/*
 * Turns colour stops into a row of gradient samples and adds the final noise. OKLabNormalizedStops
 * converts and sorts the stops, OKLabRampSamples interpolates between them in OKLab and encodes
 * each sample back to sRGB, and OKLabRampImage wraps the floats as an image. The sampler depends
 * on the sorted, clamped locations of the first step. OKLabDither comes last, on the gradient
 * already laid out.
 */
#include "filters/OKLabColorStop.h"

#include "ci/CIColorKernel.h"
#include "ci/CIFilter.h"
#include "ci/CIRect.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace {

// Negative values take the straight-line branch, so pow never gets a negative base, which would
// give NaN: -0.1 becomes about -0.0077, and 0.5 about 0.214.
float decode(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
// Inverse of decode, with the same linear branch for negative values.
float encode(float v) {
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

} // namespace

bool ExtendedSRGBComponentsFromColor(const cg::Color &color, float *red, float *green, float *blue,
                                     float *alpha) {
    if (!color.isValid()) return false;
    const cg::ColorSpaceRef extended = cg::ColorSpace::extendedSRGB();
    if (!extended) return false;
    const cg::Color converted = color.convertedTo(extended);
    if (!converted.isValid() || converted.numberOfComponents() < 4) return false;
    const auto &c = converted.components();
    *red = float(c[0]);
    *green = float(c[1]);
    *blue = float(c[2]);
    *alpha = float(converted.alpha());
    // The outputs are already written here, so a caller must go by the result and not by the
    // values.
    return std::isfinite(*red) && std::isfinite(*green) && std::isfinite(*blue);
}

void OKLabFromExtendedSRGB(float red, float green, float blue, float *L, float *a, float *b) {
    const float r = decode(red), g = decode(green), bl = decode(blue);
    // cbrt accepts the negative sums that extended-range colours can give, where pow would not.
    // The weights of each row add up to 1, so white gives l = m = s = 1 and from that L = 1 and a
    // = b = 0.
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * bl);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * bl);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * bl);
    *L = 0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s;
    *a = 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s;
    *b = 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s;
}

void ExtendedSRGBFromOKLab(float L, float a, float b, float *red, float *green, float *blue) {
    const float l_ = L + 0.3963377774f * a + 0.2158037573f * b;
    const float m_ = L - 0.1055613458f * a - 0.0638541728f * b;
    const float s_ = L - 0.0894841775f * a - 1.2914855480f * b;
    // Cubing keeps the sign and so undoes cbrt for negative values too.
    const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    *red = encode(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s);
    *green = encode(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s);
    *blue = encode(-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s);
}

std::vector<OKLabRampStop> OKLabNormalizedStops(const std::vector<OKLabColorStop> &stops) {
    std::vector<OKLabRampStop> out;
    for (const OKLabColorStop &stop : stops) {
        float r, g, b, alpha;
        if (!ExtendedSRGBComponentsFromColor(stop.color, &r, &g, &b, &alpha)) continue;
        OKLabRampStop ramp;
        // A NaN location would break the ordering the sort needs. Infinities also become 0, even
        // the positive one.
        ramp.location = std::isfinite(stop.location) ? std::clamp(stop.location, 0.0, 1.0) : 0.0;
        OKLabFromExtendedSRGB(r, g, b, &ramp.oklab[0], &ramp.oklab[1], &ramp.oklab[2]);
        ramp.alpha = alpha;
        out.push_back(ramp);
    }
    // Two stops at one location make a hard edge: red then blue, both at 0.5, switches from red to
    // blue, and swapping them would change the colours on both sides of the edge.
    std::stable_sort(out.begin(), out.end(),
                     [](const OKLabRampStop &x, const OKLabRampStop &y) { return x.location < y.location; });
    return out;
}

std::vector<float> OKLabRampSamples(const std::vector<OKLabRampStop> &stops, int n) {
    // A single sample would make the position below divide by zero.
    if (stops.empty() || n < 2) return {};
    std::vector<float> samples(size_t(n) * 4);
    size_t i = 0;
    for (int j = 0; j < n; ++j) {
        const double t = double(j) / double(n - 1);
        // t only grows, so i never has to go back. It stops at the last pair. With stops at 0, 0.5
        // and 1 and n = 5, t = 0.5 still ends the first pair with f = 1, and t = 0.75 is halfway
        // through the second.
        while (i + 2 < stops.size() && t > stops[i + 1].location)
            ++i;
        const OKLabRampStop &s0 = stops[i];
        // With one stop both ends are that stop, and the ramp has a single colour.
        const OKLabRampStop &s1 = i + 1 < stops.size() ? stops[i + 1] : stops.back();
        const double span = s1.location - s0.location;
        // The clamp holds the end colours outside the stops: with stops at 0.2 and 0.8, t = 0.1
        // gives f = 0. Coinciding stops give f = 0 instead of a division by zero.
        const float f = span > 0 ? float(std::clamp((t - s0.location) / span, 0.0, 1.0)) : 0.0f;
        float lab[3];
        for (int k = 0; k < 3; ++k)
            lab[k] = s0.oklab[k] + (s1.oklab[k] - s0.oklab[k]) * f;
        float *out = samples.data() + size_t(j) * 4;
        ExtendedSRGBFromOKLab(lab[0], lab[1], lab[2], &out[0], &out[1], &out[2]);
        out[3] = s0.alpha + (s1.alpha - s0.alpha) * f;
    }
    return samples;
}

int OKLabSampleCount(qint64 requested) {
    // The limit is applied before narrowing to int and keeps a ramp to 1,048,576 samples, which is
    // 16 MiB.
    return requested < 3 ? 2 : int(std::min<qint64>(requested, 1 << 20));
}

ci::CIImagePtr OKLabFlatImage(const ci::CIImagePtr &ramp) {
    return ramp->imageByCroppingToRect(QRectF(0, 0, 1, 1))->imageByClampingToExtent();
}

ci::CIImagePtr OKLabRampImage(const std::vector<OKLabRampStop> &stops, int n) {
    const std::vector<float> samples = OKLabRampSamples(stops, n);
    if (samples.empty()) return nullptr;
    // The byte array copies the floats, so the image does not depend on the local vector.
    const QByteArray bytes(reinterpret_cast<const char *>(samples.data()),
                           qsizetype(samples.size() * sizeof(float)));
    return ci::CIImage::imageWithData(bytes, size_t(n) * 16, n, 1, ci::CIFormat::RGBAf, false,
                                      cg::ColorSpace::extendedSRGB());
}

ci::CIImagePtr OKLabDither(const ci::CIImagePtr &image) {
    if (!image) return nullptr;
    const ci::CIFilterPtr random = ci::CIFilter::filterWithName(QStringLiteral("CIRandomGenerator"));
    // Without the generator the gradient is still delivered, just undithered.
    if (!random) return image;
    // The noise mapped to (value − ½) / 255 in each colour channel, zero alpha, added to the image: the
    // colour matrix and the addition of the platform folded into one pass, since a matrix that
    // answers zero alpha would premultiply the noise away.
    ci::CIColorKernel kernel(QStringLiteral("oklabDither"),
                             [](const float *const *in, float *out, int n, int, int) {
                                 const float *g = in[0], *noise = in[1];
                                 for (int i = 0; i < n; ++i, g += 4, noise += 4, out += 4) {
                                     // Noise of 0 shifts a channel by about -0.00196 and noise of
                                     // 1 by +0.00196; the mean shift is zero for evenly spread
                                     // noise.
                                     for (int c = 0; c < 3; ++c)
                                         out[c] = g[c] + (noise[c] - 0.5f) * (1.0f / 255.0f);
                                     out[3] = g[3];
                                 }
                             });
    // The noise has no bounds, so the image's own extent limits the result.
    return kernel.applyWithExtent(image->extent(), {image, random->outputImage()});
}
