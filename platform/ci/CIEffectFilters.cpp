// Built-in effect filters: CIUnsharpMask, CIBloom, CIDiscBlur, CIMaskedVariableBlur and CISpotLight,
// each the standard form of its operation on premultiplied working-space pixels.

#include "ci/CIColorKernel.h"
#include "ci/CIFilter.h"
#include "ci/CIFilterDefinition.h"
#include "ci/CIKernel.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ci {

namespace {

using builtin::define;
using builtin::imageInput;
using builtin::Input;
using builtin::numberInput;
using builtin::tr;
using builtin::vectorInput;

// Declares an opaque-colour input from only its key, default and display name; the empty arguments
// leave the other attributes unset.
Input color(const QString &key, const CIColor &def, const QString &display) {
    return {key, CIFilterInputAttributes(QStringLiteral("CIColor"), kCIAttributeTypeOpaqueColor,
                                         QVariant::fromValue(def), {}, {}, {}, {}, {}, display)};
}

// Goes through the registered CIGaussianBlur filter by name. A null input gives null, so callers
// can pass an optional image straight in.
CIImagePtr blur(const CIImagePtr &input, double radius) {
    return input
               ? input->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, radius}})
               : nullptr;
}

// A uniform disc of the radius: each output pixel is the mean of the input pixels whose centres lie
// within the radius, summed row by row from prefix sums.
CIImagePtr discBlur(const CIImagePtr &input, double radius) {
    // Null is passed on here, so the filter that calls this needs no check of its own.
    if (!input) return nullptr;
    // The disc works in whole pixels: 8.9 blurs like 8, and a radius below 1, negative ones
    // included, returns the input untouched.
    const int r = int(std::floor(std::max(0.0, radius)));
    if (r == 0 || CIRectIsEmpty(input->extent())) return input;
    std::vector<int> halfWidth(size_t(2 * r + 1));
    int count = 0;
    // Each row dy of the disc reaches floor(sqrt(r² − dy²)) pixels to either side. For r = 2 the
    // half widths are 0, 1, 2, 1, 0, so the rows hold 1, 3, 5, 3 and 1 pixels and count is 13.
    for (int dy = -r; dy <= r; ++dy) {
        halfWidth[size_t(dy + r)] = int(std::floor(std::sqrt(double(r) * r - double(dy) * dy)));
        count += 2 * halfWidth[size_t(dy + r)] + 1;
    }
    // The divisor is the full disc even where part of it falls outside the source, so edges fade
    // into transparency instead of being renormalised.
    const float inv = 1.0f / float(count);
    // The disc carries colour r pixels beyond each edge, so a finite extent grows by that much; an
    // infinite one stays as it is.
    const QRectF extent =
        CIRectIsInfinite(input->extent()) ? input->extent() : input->extent().adjusted(-r, -r, r, r);
    // The radius, half widths and scale are captured by value because the kernel runs at render
    // time, after this function has returned. Its working arrays are local to each call, so tiles
    // rendered at once share nothing that is written.
    CIKernel kernel(
        QStringLiteral("discBlur"), [r, halfWidth, inv](const std::vector<CISampler> &s, CIBuffer &out) {
            const CIBuffer &src = s[0].buffer();
            const QRect o = out.rect();
            const QRect need = o.adjusted(-r, -r, r, r);
            const int w = need.width();
            // Entry i holds the sum of the first i pixels of the needed span, four channels each,
            // hence w + 1 entries. Doubles keep the difference of two long running sums accurate.
            std::vector<double> prefix(size_t(w + 1) * 4);
            std::vector<double> acc(size_t(o.width()) * 4);
            for (int y = o.y(); y <= o.bottom(); ++y) {
                // The accumulator gathers all 2r + 1 source rows for one output row and must start
                // from zero for each.
                std::fill(acc.begin(), acc.end(), 0.0);
                for (int dy = -r; dy <= r; ++dy) {
                    const int sy = y + dy;
                    // Prefix sums of the source row over the needed span (transparent outside the buffer).
                    std::fill(prefix.begin(), prefix.begin() + 4, 0.0);
                    for (int i = 0; i < w; ++i) {
                        const int sx = need.x() + i;
                        // A pixel outside the source buffer adds zero but still gets an entry, so
                        // the indices below need no bounds checks.
                        const bool inside = src.rect().contains(sx, sy);
                        const float *p = inside ? src.pixel(sx, sy) : nullptr;
                        for (int c = 0; c < 4; ++c)
                            prefix[size_t(i + 1) * 4 + c] = prefix[size_t(i) * 4 + c] + (p ? p[c] : 0.0f);
                    }
                    const int hw = halfWidth[size_t(dy + r)];
                    for (int x = 0; x < o.width(); ++x) {
                        // Output column x sits at index x + r of the needed span, and the sum
                        // covers lo up to but not including hi. With r = 2, hw = 1 and x = 0 that
                        // is entries 1 to 3, the source columns −1, 0 and 1 relative to the
                        // output's left edge. At the last column and widest row, hi equals w, the
                        // final prefix entry.
                        const int lo = x + r - hw, hi = x + r + hw + 1;
                        for (int c = 0; c < 4; ++c)
                            acc[size_t(x) * 4 + c] += prefix[size_t(hi) * 4 + c] - prefix[size_t(lo) * 4 + c];
                    }
                }
                float *d = out.row(y);
                for (size_t i = 0; i < acc.size(); ++i)
                    d[i] = float(acc[i]) * inv;
            }
        });
    // To produce a region the kernel asks for that region widened by r on every side, matching the
    // span the loop above reads.
    return kernel.applyWithExtent(extent, [r](int, const QRectF &d) { return d.adjusted(-r, -r, r, r); },
                                  {input});
}

// A Gaussian whose radius at each pixel is the radius times the mask's luminance: five blur levels
// (0, ¼, ½, ¾ and the whole radius) blended linearly by that product.
CIImagePtr maskedVariableBlur(const CIImagePtr &input, const CIImagePtr &mask, double radius) {
    if (!input) return nullptr;
    // Written as a negated comparison so that a NaN radius also returns the input unblurred, as a
    // missing mask does.
    if (!mask || !(radius > 0)) return input;
    // The order is what the kernel indexes by: the mask at 0, then blur levels 0 to 4 at 1 to 5. A
    // radius of 8 gives levels of 0, 2, 4, 6 and 8.
    std::vector<CIImagePtr> images{mask};
    for (int level = 0; level <= 4; ++level)
        images.push_back(level == 0 ? input : blur(input, radius * level / 4));
    CIColorKernel kernel(
        QStringLiteral("maskedVariableBlur"), [](const float *const *in, float *out, int n, int, int) {
            for (int i = 0; i < n; ++i, out += 4) {
                const float *m = in[0] + i * 4;
                // Luminance by the Rec. 709 weights, clamped to 0 … 1 and scaled to 0 … 4 level
                // steps. The mask is premultiplied, so its transparent areas count as black and
                // leave the input sharp.
                const float t = std::clamp(0.2126f * m[0] + 0.7152f * m[1] + 0.0722f * m[2], 0.0f, 1.0f) * 4;
                // A luminance of 0.6 gives t = 2.4, so lo = 2 and f = 0.4: 60% of the half-radius
                // blur and 40% of the three-quarter one. The cap at 3 matters for white, where t =
                // 4: it becomes lo = 3 with f = 1, the full blur, instead of reading past the last
                // image.
                const int lo = std::min(3, int(t));
                const float f = t - float(lo);
                const float *a = in[1 + lo] + i * 4, *b = in[2 + lo] + i * 4;
                for (int c = 0; c < 4; ++c)
                    out[c] = a[c] + (b[c] - a[c]) * f;
            }
        });
    // The result keeps the input's extent, so blur spreading past its edges is cut off.
    return kernel.applyWithExtent(input->extent(), images);
}

} // namespace

// Each definition pairs a filter's inputs with a function that reads their current values and
// returns an image recipe, or null without an input image. Pixels are computed only at render
// time, so the kernels capture their parameters by value. The fallbacks given to doubleValue
// repeat the declared defaults; change both together.
void CIRegisterEffectFilters() {
    define(QStringLiteral("CIUnsharpMask"), tr("Unsharp Mask"), {kCICategorySharpen, kCICategoryVideo},
           {imageInput(),
            numberInput(kCIInputRadiusKey, kCIAttributeTypeDistance, 2.5, 0, {}, 0, 100, {}, tr("Radius")),
            numberInput(QStringLiteral("inputIntensity"), kCIAttributeTypeScalar, 0.5, 0, {}, 0, 1, {},
                        tr("Intensity"))},
           [](const CIFilter &f) -> CIImagePtr {
               const CIImagePtr in = f.imageValue(kCIInputImageKey);
               if (!in) return nullptr;
               const float k = float(f.doubleValue(QStringLiteral("inputIntensity"), 0.5));
               const CIImagePtr blurred = blur(in, f.doubleValue(kCIInputRadiusKey, 2.5));
               // input + intensity × (input − blurred)
               CIColorKernel kernel(QStringLiteral("unsharpMask"),
                                    [k](const float *const *p, float *o, int n, int, int) {
                                        // A pixel per vector register.
                                        using Float4 = float __attribute__((vector_size(16)));
                                        for (int i = 0; i < n * 4; i += 4) {
                                            // Copying through memcpy allows pixel pointers that
                                            // are not aligned to 16 bytes, which dereferencing a
                                            // Float4 pointer would require.
                                            Float4 a, b;
                                            std::memcpy(&a, p[0] + i, sizeof a);
                                            std::memcpy(&b, p[1] + i, sizeof b);
                                            // Flat areas, where pixel and blur agree, stay
                                            // unchanged, while differences grow: 0.6 over a blur
                                            // of 0.4 at intensity 0.5 becomes 0.7. Alpha goes
                                            // through the same formula.
                                            const Float4 r = a + k * (a - b);
                                            std::memcpy(o + i, &r, sizeof r);
                                        }
                                    });
               return kernel.applyWithExtent(in->extent(), {in, blurred});
           });
    define(QStringLiteral("CIBloom"), tr("Bloom"), {kCICategoryStylize, kCICategoryVideo},
           {imageInput(),
            numberInput(kCIInputRadiusKey, kCIAttributeTypeDistance, 10, 0, {}, 0, 100, {}, tr("Radius")),
            numberInput(QStringLiteral("inputIntensity"), kCIAttributeTypeScalar, 0.5, 0, 1, 0, 1, 0,
                        tr("Intensity"))},
           [](const CIFilter &f) -> CIImagePtr {
               const CIImagePtr in = f.imageValue(kCIInputImageKey);
               if (!in) return nullptr;
               const float k = float(f.doubleValue(QStringLiteral("inputIntensity"), 0.5));
               const CIImagePtr blurred = blur(in, f.doubleValue(kCIInputRadiusKey, 10));
               // The input screened with its blur at the intensity: s + d − s·d per channel.
               CIColorKernel kernel(QStringLiteral("bloom"),
                                    [k](const float *const *p, float *o, int n, int, int) {
                                        for (int i = 0; i < n * 4; ++i) {
                                            // With k = 0.5, a blur of 0.8 and an input of 0.5, s
                                            // is 0.4 and the result 0.4 + 0.5 − 0.2 = 0.7. For
                                            // values in 0 … 1 the screen never darkens or passes
                                            // 1, and treating alpha alike keeps premultiplied
                                            // colour at or below it.
                                            const float s = k * p[1][i], d = p[0][i];
                                            o[i] = s + d - s * d;
                                        }
                                    });
               // The glow shows only inside the input's extent; what the blur spreads beyond is
               // dropped.
               return kernel.applyWithExtent(in->extent(), {in, blurred});
           });
    define(QStringLiteral("CIDiscBlur"), tr("Disc Blur"), {kCICategoryBlur, kCICategoryVideo},
           {imageInput(),
            numberInput(kCIInputRadiusKey, kCIAttributeTypeDistance, 8, 0, {}, 0, 100, {}, tr("Radius"))},
           [](const CIFilter &f) {
               return discBlur(f.imageValue(kCIInputImageKey), f.doubleValue(kCIInputRadiusKey, 8));
           });
    define(QStringLiteral("CIMaskedVariableBlur"), tr("Masked Variable Blur"),
           {kCICategoryBlur, kCICategoryVideo},
           {imageInput(), imageInput(QStringLiteral("inputMask"), tr("Mask")),
            numberInput(kCIInputRadiusKey, kCIAttributeTypeDistance, 5, 0, {}, 0, 100, {}, tr("Radius"))},
           [](const CIFilter &f) {
               // A missing image or mask is dealt with in the helper: no image gives null, no mask
               // gives the input back.
               return maskedVariableBlur(f.imageValue(kCIInputImageKey),
                                         f.imageValue(QStringLiteral("inputMask")),
                                         f.doubleValue(kCIInputRadiusKey, 5));
           });
    define(QStringLiteral("CISpotLight"), tr("Spot Light"), {kCICategoryStylize, kCICategoryVideo},
           {imageInput(),
            vectorInput(QStringLiteral("inputLightPosition"), kCIAttributeTypePosition3,
                        CIVector::vectorWithX(400, 600, 150), tr("Light Position")),
            vectorInput(QStringLiteral("inputLightPointsAt"), kCIAttributeTypePosition3,
                        CIVector::vectorWithX(200, 200, 0), tr("Light Points At")),
            numberInput(QStringLiteral("inputBrightness"), kCIAttributeTypeDistance, 3, 0, {}, 0, 10, {},
                        tr("Brightness")),
            numberInput(QStringLiteral("inputConcentration"), kCIAttributeTypeScalar, 0.1, 0.001, {}, 0.001,
                        1.5, 20, tr("Concentration")),
            color(QStringLiteral("inputColor"), CIColor(1, 1, 1, 1), tr("Color"))},
           [](const CIFilter &f) -> CIImagePtr {
               const CIImagePtr in = f.imageValue(kCIInputImageKey);
               if (!in) return nullptr;
               const CIVector pos = f.vectorValue(QStringLiteral("inputLightPosition"));
               const CIVector at = f.vectorValue(QStringLiteral("inputLightPointsAt"));
               const double lx = pos.valueAtIndex(0), ly = pos.valueAtIndex(1), lz = pos.valueAtIndex(2);
               // S, the unit vector from the light towards its target. The defaults give (−200,
               // −400, −150), of length about 471.7, so S is about (−0.424, −0.848, −0.318).
               double sx = at.valueAtIndex(0) - lx, sy = at.valueAtIndex(1) - ly,
                      sz = at.valueAtIndex(2) - lz;
               const double sl = std::sqrt(sx * sx + sy * sy + sz * sz);
               // When the light sits on its own target S stays zero; the cone term is then zero
               // everywhere and the colour goes black.
               if (sl > 0) sx /= sl, sy /= sl, sz /= sl;
               const double brightness = f.doubleValue(QStringLiteral("inputBrightness"), 3);
               // Used as an exponent, so larger values narrow the beam: where the cone term is
               // 0.5, a concentration of 0.1 leaves 0.93 of the light and 1.5 leaves 0.35.
               const double concentration = f.doubleValue(QStringLiteral("inputConcentration"), 0.1);
               const CIColor c = f.colorValue(QStringLiteral("inputColor"));
               const float color[3] = {float(c.red()), float(c.green()), float(c.blue())};
               // The picture on the z = 0 plane with normal (0, 0, 1), lit by a spot light: the light
               // vector L from the pixel to the light, the cone term (−L·S)^concentration and the
               // diffuse term N·L, times the brightness and colour, multiplied into the picture.
               CIColorKernel kernel(
                   QStringLiteral("spotLight"), [=](const float *const *p, float *o, int n, int x, int y) {
                       // Lighting is measured at pixel centres, half a pixel in from the integer
                       // position.
                       const double py = y + 0.5;
                       for (int i = 0; i < n; ++i) {
                           const double px = x + i + 0.5;
                           double Lx = lx - px, Ly = ly - py, Lz = lz;
                           const double len = std::sqrt(Lx * Lx + Ly * Ly + Lz * Lz);
                           double factor = 0;
                           // A pixel centre exactly at the light has no direction; it stays unlit
                           // rather than dividing by zero.
                           if (len > 0) {
                               Lx /= len, Ly /= len, Lz /= len;
                               const double cone = -(Lx * sx + Ly * sy + Lz * sz);
                               // Points at or behind the plane through the light across its axis
                               // get nothing, which also keeps pow from a negative base. With the
                               // default positions and brightness, the target point has cone 1 and
                               // Lz 0.318, so its factor is about 0.95.
                               if (cone > 0)
                                   factor = brightness * std::pow(cone, concentration) * std::max(0.0, Lz);
                           }
                           const float *s = p[0] + i * 4;
                           float *d = o + i * 4;
                           // Capping at the pixel's alpha keeps the colour validly premultiplied:
                           // 0.5 at alpha 0.8 with a factor of 3 would reach 1.5 and is held to
                           // 0.8.
                           for (int ch = 0; ch < 3; ++ch)
                               d[ch] = std::min(s[3], float(s[ch] * color[ch] * factor));
                           // Light changes colour, not coverage, so alpha is copied through.
                           d[3] = s[3];
                       }
                   });
               return kernel.applyWithExtent(in->extent(), {in});
           });
}

} // namespace ci
