// The kernels of the effect filters: retouching, one-bit, masks, alpha multiply, the sRGB range
// test, the curve, colour to transparency, high pass, tilt shift and haze removal. Each is the
// standard form of its operation; pixels are premultiplied working-space floats, and colour
// arithmetic runs on the unpremultiplied values, alpha kept unless the kernel says otherwise.

#include "filters/GVKernelLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Args = GVKernel::Arguments;
using Class = GVKernel::Class;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

double arg(const Args &a, size_t i, double fallback = 0) {
    return i < a.size() ? a[i] : fallback;
}

// A colour kernel over one image: f(unpremultiplied rgb, alpha, args) edits rgb in place.
template <typename F> GVKernelRef colorKernel(const char *name, F f) {
    return std::make_shared<GVKernel>(
        QString::fromLatin1(name), Class::General,
        GVKernel::PixelFunction([f](const float *const *in, float *out, int n, int, int, const Args &args) {
            const float *p = in[0];
            for (int i = 0; i < n; ++i, p += 4, out += 4) {
                const float a = p[3];
                if (a <= 0) {
                    std::fill(out, out + 4, 0.0f);
                    continue;
                }
                float c[3] = {p[0] / a, p[1] / a, p[2] / a};
                f(c, args);
                out[0] = c[0] * a;
                out[1] = c[1] * a;
                out[2] = c[2] * a;
                out[3] = a;
            }
        }));
}

// A kernel of no image: f(x + 0.5, y + 0.5, args, out) per pixel.
template <typename F> GVKernelRef generator(const char *name, F f) {
    return std::make_shared<GVKernel>(
        QString::fromLatin1(name), Class::General,
        GVKernel::PixelFunction([f](const float *const *, float *out, int n, int x, int y, const Args &args) {
            for (int i = 0; i < n; ++i, out += 4)
                f(x + i + 0.5, y + 0.5, args, out);
        }));
}

float luminance(const float *c) {
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

// Dodge (exposure e > 0) or burn (e < 0) of one tone range, the common retouching-tool form:
// highlights scale the value, midtones bend it with a gamma, shadows lift or press the low end.
// Shadows and highlights move by a third of the exposure so that a full dab stays gentle.
enum class Range { Shadows, Midtones, Highlights };
float dodgeBurn(float v, float e, Range range) {
    v = clamp01(v);
    switch (range) {
    case Range::Highlights:
        return clamp01(v * (1 + e / 3));
    case Range::Midtones:
        return clamp01(std::pow(v, e >= 0 ? 1 / (1 + e) : 1 - e));
    case Range::Shadows: {
        const float f = std::fabs(e) / 3;
        // Dodge lifts the low end towards f, burn presses it (and only it) towards 0.
        return e >= 0 ? clamp01(f + v - f * v) : clamp01((v - f) / (1 - f));
    }
    }
    return v;
}

template <int Sign, Range R> GVKernelRef dodgeBurnKernel(const char *name) {
    return colorKernel(name, [](float *c, const Args &a) {
        const float e = float(Sign * std::clamp(arg(a, 0), 0.0, 1.0));
        if (e == 0) return;
        for (int i = 0; i < 3; ++i)
            c[i] = dodgeBurn(c[i], e, R);
    });
}

// Coverage of a one-pixel antialiased edge at signed distance d inside (positive) the shape.
float edgeCoverage(double d) {
    return float(std::clamp(d + 0.5, 0.0, 1.0));
}

void maskColor(const Args &a, size_t at, float coverageInside, float *out) {
    const bool invert = arg(a, at + 4) != 0;
    const float cover = invert ? coverageInside : 1 - coverageInside;
    const float alpha = float(arg(a, at + 3)) * cover;
    out[0] = float(arg(a, at)) * alpha;
    out[1] = float(arg(a, at + 1)) * alpha;
    out[2] = float(arg(a, at + 2)) * alpha;
    out[3] = alpha;
}

double distanceToQuadBezier(double px, double py, const double *p0, const double *p1, const double *p2) {
    // The curve as a fine polyline: distance to its nearest segment.
    constexpr int kSteps = 64;
    double best = 1e300, lx = p0[0], ly = p0[1];
    for (int i = 1; i <= kSteps; ++i) {
        const double t = double(i) / kSteps, u = 1 - t;
        const double x = u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0];
        const double y = u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1];
        const double dx = x - lx, dy = y - ly, len2 = dx * dx + dy * dy;
        double s = len2 > 0 ? ((px - lx) * dx + (py - ly) * dy) / len2 : 0;
        s = std::clamp(s, 0.0, 1.0);
        const double ex = lx + s * dx - px, ey = ly + s * dy - py;
        best = std::min(best, ex * ex + ey * ey);
        lx = x;
        ly = y;
    }
    return std::sqrt(best);
}

} // namespace

std::vector<GVKernelRef> GVEffectKernels() {
    std::vector<GVKernelRef> k;
    k.push_back(dodgeBurnKernel<-1, Range::Shadows>("GVBurnShadowsKernel"));
    k.push_back(dodgeBurnKernel<-1, Range::Midtones>("GVBurnMidtonesKernel"));
    k.push_back(dodgeBurnKernel<-1, Range::Highlights>("GVBurnHighlightsKernel"));
    k.push_back(dodgeBurnKernel<1, Range::Shadows>("GVDodgeShadowsKernel"));
    k.push_back(dodgeBurnKernel<1, Range::Midtones>("GVDodgeMidtonesKernel"));
    k.push_back(dodgeBurnKernel<1, Range::Highlights>("GVDodgeHighlightsKernel"));
    // Red pulled towards the mean of green and blue by the intensity, where red stands above it.
    k.push_back(colorKernel("GVRedEyeRemovalKernel", [](float *c, const Args &a) {
        const float mean = (c[1] + c[2]) / 2, t = float(std::clamp(arg(a, 0), 0.0, 1.0));
        if (c[0] > mean) c[0] += (mean - c[0]) * t;
    }));
    // Black or white by luminance against one half; argument 1: opaque as well.
    k.push_back(std::make_shared<GVKernel>(
        QStringLiteral("GVOneBitFilter"), Class::General,
        GVKernel::PixelFunction([](const float *const *in, float *out, int n, int, int, const Args &a) {
            const bool opaque = arg(a, 0) != 0;
            const float *p = in[0];
            for (int i = 0; i < n; ++i, p += 4, out += 4) {
                const float alpha = p[3];
                float c[3] = {0, 0, 0};
                if (alpha > 0)
                    for (int j = 0; j < 3; ++j)
                        c[j] = p[j] / alpha;
                const float level = luminance(c) >= 0.5f ? 1.0f : 0.0f;
                const float outAlpha = opaque ? 1.0f : alpha;
                out[0] = out[1] = out[2] = level * outAlpha;
                out[3] = outAlpha;
            }
        })));
    // Arguments: centre x, y, radius, colour r, g, b, a, invert.
    k.push_back(generator("KLCircleMaskKernel", [](double x, double y, const Args &a, float *out) {
        const double d = std::hypot(x - arg(a, 0), y - arg(a, 1));
        maskColor(a, 3, edgeCoverage(arg(a, 2) - d), out);
    }));
    // Arguments: rectangle x, y, width, height, colour r, g, b, a, invert.
    k.push_back(generator("KLRectangleMaskKernel", [](double x, double y, const Args &a, float *out) {
        const double x0 = arg(a, 0), y0 = arg(a, 1), x1 = x0 + arg(a, 2), y1 = y0 + arg(a, 3);
        const double inside = std::min(std::min(x - x0, x1 - x), std::min(y - y0, y1 - y));
        maskColor(a, 4, edgeCoverage(inside), out);
    }));
    // Alpha times the amount, for every pixel or leaving fully opaque ones; colour scales with it.
    for (const bool targetOpaque : {true, false}) {
        k.push_back(std::make_shared<GVKernel>(
            QString::fromLatin1(targetOpaque ? "GVAlphaMultiplyFilterKernel"
                                             : "GVAlphaMultiplyFilterNoOpaqueKernel"),
            Class::General,
            GVKernel::PixelFunction(
                [targetOpaque](const float *const *in, float *out, int n, int, int, const Args &a) {
                    const float m = float(std::max(0.0, arg(a, 0, 1)));
                    const float *p = in[0];
                    for (int i = 0; i < n; ++i, p += 4, out += 4) {
                        float f = m;
                        if (!targetOpaque && p[3] >= 1.0f) f = 1;
                        if (p[3] > 0) f = std::min(f, 1.0f / p[3]);
                        for (int j = 0; j < 4; ++j)
                            out[j] = p[j] * f;
                    }
                })));
    }
    // Opaque white where a component leaves 0 … 1 by more than 10⁻⁴, opaque black elsewhere.
    k.push_back(std::make_shared<GVKernel>(
        QStringLiteral("GVMaskPixelsOutsideSRGBRangeKernel"), Class::General,
        GVKernel::PixelFunction([](const float *const *in, float *out, int n, int, int, const Args &) {
            constexpr float kTolerance = 1e-4f;
            const float *p = in[0];
            for (int i = 0; i < n; ++i, p += 4, out += 4) {
                bool outside = false;
                if (p[3] > 0)
                    for (int j = 0; j < 3; ++j) {
                        const float c = p[j] / p[3];
                        outside = outside || c < -kTolerance || c > 1 + kTolerance;
                    }
                out[0] = out[1] = out[2] = outside ? 1.0f : 0.0f;
                out[3] = 1;
            }
        })));
    // The quadratic curve from A to C with control point B as an antialiased black line of the width.
    // Arguments: A x, y, B x, y, C x, y, width.
    k.push_back(generator("GVQuadBezierCurve", [](double x, double y, const Args &a, float *out) {
        const double p0[2] = {arg(a, 0), arg(a, 1)}, p1[2] = {arg(a, 2), arg(a, 3)},
                     p2[2] = {arg(a, 4), arg(a, 5)};
        const double d = distanceToQuadBezier(x, y, p0, p1, p2);
        const float cover = edgeCoverage(arg(a, 6) / 2 - d);
        out[0] = out[1] = out[2] = 0;
        out[3] = cover;
    }));
    // The colour of a blur cropped to a frame divided by its alpha, made opaque: the frame's edges
    // do not darken.
    k.push_back(std::make_shared<GVKernel>(
        QStringLiteral("GVTiltShiftAlphaNormalize"), Class::General,
        GVKernel::PixelFunction([](const float *const *in, float *out, int n, int, int, const Args &) {
            const float *p = in[0];
            for (int i = 0; i < n; ++i, p += 4, out += 4) {
                const float inv = p[3] > 1e-6f ? 1 / p[3] : 0;
                for (int c = 0; c < 3; ++c)
                    out[c] = p[c] * inv;
                out[3] = p[3] > 1e-6f ? 1 : 0;
            }
        })));
    // Images: sharp, input, small blur, large blur. Arguments: canvas width, height, band width (0 … 1
    // of the canvas height, or of the line's length without a canvas), P0 x, y, P1 x, y. The sharp
    // band lies within half the band of the line; the small blur takes over in a smooth ramp of a
    // quarter band beyond it, the large blur in a further ramp of half a band. The input's alpha is
    // kept.
    k.push_back(std::make_shared<GVKernel>(
        QStringLiteral("GVTiltShiftMini"), Class::General,
        GVKernel::PixelFunction([](const float *const *in, float *out, int n, int, int y, const Args &a) {
            const double height = arg(a, 1) > 0 ? arg(a, 1) : std::fabs(arg(a, 5) - arg(a, 3));
            const double half = std::max(0.0, arg(a, 2)) * height / 2;
            const double ramp1 = std::max(2.0, half / 2), ramp2 = std::max(4.0, half);
            const double lineY = arg(a, 4) + (arg(a, 6) - arg(a, 4)) * 0.5;
            const double d = std::fabs(y + 0.5 - lineY);
            const auto smooth = [](double t) {
                t = std::clamp(t, 0.0, 1.0);
                return float(t * t * (3 - 2 * t));
            };
            const float toSmall = smooth((d - half) / ramp1), toLarge = smooth((d - half - ramp1) / ramp2);
            const float *sharp = in[0], *src = in[1], *small = in[2], *large = in[3];
            for (int i = 0; i < n; ++i, out += 4) {
                const size_t o = size_t(i) * 4;
                const float alpha = src[o + 3];
                float sharpColor[3];
                for (int c = 0; c < 3; ++c)
                    sharpColor[c] = sharp[o + 3] > 1e-6f ? sharp[o + c] / sharp[o + 3] : 0;
                for (int c = 0; c < 3; ++c) {
                    const float blurred = small[o + c] + (large[o + c] - small[o + c]) * toLarge;
                    out[c] = clamp01(sharpColor[c] + (blurred - sharpColor[c]) * toSmall) * alpha;
                }
                out[3] = alpha;
            }
        })));
    // Haze removal by the atmospheric scattering model I = J·t + A·(1 − t) with white airlight A and
    // transmission t = 1 − distance: J = (I − (1 − t)) / t; strength mixes J in and raises the
    // saturation with it (contrast and saturation), then the exposure scales by 2^EV.
    // Arguments: distance, strength, EV.
    k.push_back(colorKernel("GVHazeRemoverKernel", [](float *c, const Args &a) {
        const float haze = float(std::clamp(arg(a, 0), 0.0, 0.95)),
                    strength = float(std::max(0.0, arg(a, 1)));
        const float gain = float(std::exp2(arg(a, 2)));
        float dehazed[3];
        for (int i = 0; i < 3; ++i) {
            const float j = (c[i] - haze) / (1 - haze);
            dehazed[i] = c[i] + (j - c[i]) * std::min(strength, 1.0f);
        }
        const float l = luminance(dehazed), saturation = 1 + strength * 0.5f;
        for (int i = 0; i < 3; ++i)
            c[i] = std::max(0.0f, (l + (dehazed[i] - l) * saturation) * gain);
    }));
    // Haze of a colour growing with height: d = distance + slope · y; c = (c − d · haze) / (1 − d).
    // Arguments: haze colour r, g, b, a, distance, slope.
    k.push_back(std::make_shared<GVKernel>(
        QStringLiteral("GVWWDCHazeRemoverKernel"), Class::Color,
        GVKernel::PixelFunction([](const float *const *in, float *out, int n, int, int y, const Args &a) {
            const float d = float(std::clamp(arg(a, 4) + arg(a, 5) * (y + 0.5), 0.0, 0.99));
            const float *p = in[0];
            for (int i = 0; i < n; ++i, p += 4, out += 4) {
                const float alpha = p[3];
                for (int c = 0; c < 3; ++c) {
                    const float v = alpha > 0 ? p[c] / alpha : 0;
                    out[c] = std::max(0.0f, (v - d * float(arg(a, size_t(c)))) / (1 - d)) * alpha;
                }
                out[3] = alpha;
            }
        })));
    // Alpha 0 where each colour channel lies within the tolerance of the colour, both on a 0 … 255
    // scale; other pixels unchanged. Arguments: colour r, g, b, a, tolerance.
    k.push_back(std::make_shared<GVKernel>(
        QStringLiteral("GVTransparentomaticFilter"), Class::General,
        GVKernel::PixelFunction([](const float *const *in, float *out, int n, int, int, const Args &a) {
            const double tolerance = std::max(0.0, arg(a, 4));
            const float *p = in[0];
            for (int i = 0; i < n; ++i, p += 4, out += 4) {
                bool within = p[3] > 0;
                for (int c = 0; c < 3 && within; ++c)
                    within = std::fabs(double(p[c] / p[3]) * 255 - arg(a, size_t(c)) * 255) <= tolerance;
                for (int c = 0; c < 4; ++c)
                    out[c] = within ? 0.0f : p[c];
            }
        })));
    // Mid grey plus the difference between the image and its blur, per channel or (third argument 1)
    // as one grey of the difference's luminance; the image's alpha. Images: image, blurred.
    k.push_back(std::make_shared<GVKernel>(
        QStringLiteral("GVHighPassFilterKernel"), Class::Color,
        GVKernel::PixelFunction([](const float *const *in, float *out, int n, int, int, const Args &a) {
            const bool monochrome = arg(a, 0) != 0;
            const float *p = in[0], *b = in[1];
            for (int i = 0; i < n; ++i, p += 4, b += 4, out += 4) {
                float diff[3];
                for (int c = 0; c < 3; ++c)
                    diff[c] = (p[3] > 0 ? p[c] / p[3] : 0) - (b[3] > 0 ? b[c] / b[3] : 0);
                if (monochrome) diff[0] = diff[1] = diff[2] = luminance(diff);
                for (int c = 0; c < 3; ++c)
                    out[c] = clamp01(0.5f + diff[c]) * p[3];
                out[3] = p[3];
            }
        })));
    return k;
}
