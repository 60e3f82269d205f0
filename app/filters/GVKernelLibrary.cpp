#include "filters/GVKernelLibrary.h"

#include "ci/CIColorKernel.h"
#include "ns/Log.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <mutex>

using ci::CIImagePtr;

// The kernels of the gradient filters (GVGradientKernels.cpp).
std::vector<GVKernelRef> GVGradientKernels();
// The kernels of the tone filters (GVToneKernels.cpp).
std::vector<GVKernelRef> GVToneKernels();
// The kernels of the effect filters (GVEffectKernels.cpp).
std::vector<GVKernelRef> GVEffectKernels();
// The kernels of the generator filters (GVGeneratorKernels.cpp).
std::vector<GVKernelRef> GVGeneratorKernels();

// The kernels of the image comparison filters, each in its filter's file.
GVKernelRef KLDifferenceMaskFilterKernel();
GVKernelRef KLDifferenceAnimatedHighlightFilterKernel();
GVKernelRef KLMarchingDifferenceAnimatedHighlightFilterKernel();
GVKernelRef KLMaskPixelsOutsideGamutFilterKernel();

// ---- GVKernel ----

GVKernel::GVKernel(QString name, Class kernelClass, SamplerFunction function)
    : name_(std::move(name)), class_(kernelClass), samplerFunction_(std::move(function)) {}

GVKernel::GVKernel(QString name, Class kernelClass, PixelFunction function, bool pointwise)
    : name_(std::move(name)), class_(kernelClass), pixelFunction_(std::move(function)),
      pointwise_(pointwise) {}

GVKernel::GVKernel(QString name, std::shared_ptr<const ci::CIBlendKernel> blend)
    : name_(std::move(name)), class_(Class::Blend), blend_(std::move(blend)) {}

CIImagePtr GVKernel::applyWithExtent(const QRectF &extent, const std::vector<CIImagePtr> &images,
                                     const Arguments &args, const ci::CIKernel::ROIFunction &roi,
                                     ci::CISampler::Filter filter) const {
    if (pixelFunction_) {
        const PixelFunction f = pixelFunction_;
        ci::CIColorKernel kernel(name_, [f, args](const float *const *in, float *out, int n, int x, int y) {
            f(in, out, n, x, y, args);
        });
        kernel.setPointwise(pointwise_);
        return kernel.applyWithExtent(extent, images);
    }
    if (samplerFunction_) {
        const SamplerFunction f = samplerFunction_;
        ci::CIKernel kernel(
            name_, [f, args](const std::vector<ci::CISampler> &s, ci::CIBuffer &out) { f(s, args, out); });
        return kernel.applyWithExtent(extent, roi, images, filter);
    }
    if (blend_ && images.size() == 2) return blend_->applyWithForeground(images[1], images[0]);
    return nullptr;
}

CIImagePtr GVKernel::applyWithForeground(const CIImagePtr &foreground, const CIImagePtr &background) const {
    if (blend_) return blend_->applyWithForeground(foreground, background);
    return nullptr;
}

// ---- Maths ----

namespace GVKernelMath {

float lum(const float *c) {
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

void blendSeparable(const float *s, const float *d, float *out, Separable blend) {
    const float as = s[3], ad = d[3];
    const float is = as > 0 ? 1.0f / as : 0.0f, id = ad > 0 ? 1.0f / ad : 0.0f;
    for (int c = 0; c < 3; ++c)
        out[c] = s[c] * (1 - ad) + d[c] * (1 - as) + as * ad * blend(d[c] * id, s[c] * is);
    out[3] = as + ad - as * ad;
}

void blendNonSeparable(const float *s, const float *d, float *out, NonSeparable blend) {
    const float as = s[3], ad = d[3];
    const float is = as > 0 ? 1.0f / as : 0.0f, id = ad > 0 ? 1.0f / ad : 0.0f;
    const float cs[3] = {s[0] * is, s[1] * is, s[2] * is}, cb[3] = {d[0] * id, d[1] * id, d[2] * id};
    float b[3];
    blend(cb, cs, b);
    for (int c = 0; c < 3; ++c)
        out[c] = s[c] * (1 - ad) + d[c] * (1 - as) + as * ad * b[c];
    out[3] = as + ad - as * ad;
}

} // namespace GVKernelMath

namespace {

using Args = GVKernel::Arguments;
using Class = GVKernel::Class;
using namespace GVKernelMath;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The standard separable functions the own blend kernels are built from (W3C compositing and the PDF
// blend modes), on unpremultiplied channels.
float colorDodge(float cb, float cs) {
    return cb <= 0 ? 0.0f : (cs >= 1 ? 1.0f : std::min(1.0f, cb / (1 - cs)));
}
float colorBurn(float cb, float cs) {
    return cb >= 1 ? 1.0f : (cs <= 0 ? 0.0f : 1 - std::min(1.0f, (1 - cb) / cs));
}

// A row function that reads neither x nor y, so marked pointwise when added to the table.
struct Pointwise {
    GVKernel::PixelFunction function;
};

// Pointwise kernel over two images whose arguments are background, image: f(s, d, out) per pixel.
template <typename F> Pointwise twoImages(F f) {
    return {[f](const float *const *in, float *out, int n, int, int, const Args &) {
        const float *d = in[0], *s = in[1];
        for (int i = 0; i < n; ++i, s += 4, d += 4, out += 4)
            f(s, d, out);
    }};
}

// Pointwise kernel over one image: f(p, out, args).
template <typename F> Pointwise oneImage(F f) {
    return {[f](const float *const *in, float *out, int n, int, int, const Args &args) {
        const float *p = in[0];
        for (int i = 0; i < n; ++i, p += 4, out += 4)
            f(p, out, args);
    }};
}

// Blend kernels of the own modes, composited the standard way.
template <typename F> ci::CIBlendKernel::Function blendRows(F f) {
    return [f](const float *s, const float *d, float *o, int n) {
        for (int i = 0; i < n; ++i, s += 4, d += 4, o += 4)
            f(s, d, o);
    };
}

std::shared_ptr<const ci::CIBlendKernel>
blend(const char *name, ci::CIBlendKernel::Function f,
      ci::CIBlendKernel::ExtentRule rule = ci::CIBlendKernel::ExtentRule::Union) {
    return std::make_shared<ci::CIBlendKernel>(QString::fromLatin1(name), std::move(f), rule);
}

// The value of a mask pixel: its (premultiplied) luminance.
float maskValueOf(const float *m) {
    return clamp01(0.2126f * m[0] + 0.7152f * m[1] + 0.0722f * m[2]);
}

void unpremultiply(const float *p, float *c) {
    const float inv = p[3] > 0 ? 1.0f / p[3] : 0.0f;
    c[0] = p[0] * inv;
    c[1] = p[1] * inv;
    c[2] = p[2] * inv;
    c[3] = p[3];
}

void premultiplyInto(const float *c, float *out) {
    out[0] = c[0] * c[3];
    out[1] = c[1] * c[3];
    out[2] = c[2] * c[3];
    out[3] = c[3];
}

using Table = QHash<QString, GVKernelRef>;

void add(Table &t, GVKernelRef kernel) {
    t.insert(kernel->name(), std::move(kernel));
}

void addPixel(Table &t, const char *name, Class c, GVKernel::PixelFunction f) {
    add(t, std::make_shared<GVKernel>(QString::fromLatin1(name), c, std::move(f)));
}

void addPixel(Table &t, const char *name, Class c, Pointwise f) {
    add(t, std::make_shared<GVKernel>(QString::fromLatin1(name), c, std::move(f.function), true));
}

void addSampler(Table &t, const char *name, GVKernel::SamplerFunction f) {
    add(t, std::make_shared<GVKernel>(QString::fromLatin1(name), Class::General, std::move(f)));
}

void addBlend(Table &t, const char *name, ci::CIBlendKernel::Function f,
              ci::CIBlendKernel::ExtentRule rule = ci::CIBlendKernel::ExtentRule::Union) {
    add(t, std::make_shared<GVKernel>(QString::fromLatin1(name), blend(name, std::move(f), rule)));
}

// ---- Compositing and blend kernels (image = source s, background = destination d) ----

void addCompositing(Table &t) {
    // Copy: the result is the source.
    addPixel(t, "GVCopyBlendModeKernel", Class::General,
             twoImages([](const float *s, const float *, float *o) { std::copy(s, s + 4, o); }));
    // Porter-Duff source atop: s·αd + d·(1 − αs).
    addPixel(t, "GVSourceAtopBlendModeKernel", Class::General,
             twoImages([](const float *s, const float *d, float *o) {
                 for (int c = 0; c < 4; ++c)
                     o[c] = s[c] * d[3] + d[c] * (1 - s[3]);
             }));
    // Porter-Duff destination over: s·(1 − αd) + d.
    addPixel(t, "GVDestinationOverBlendModeKernel", Class::General,
             twoImages([](const float *s, const float *d, float *o) {
                 for (int c = 0; c < 4; ++c)
                     o[c] = s[c] * (1 - d[3]) + d[c];
             }));
    // Porter-Duff destination in: d·αs.
    addPixel(t, "GVDestinationInBlendModeKernel", Class::General,
             twoImages([](const float *s, const float *d, float *o) {
                 for (int c = 0; c < 4; ++c)
                     o[c] = d[c] * s[3];
             }));
    // Porter-Duff destination out: d·(1 − αs), over the destination's extent only.
    addBlend(t, "GVDestinationOutFilterKernel", blendRows([](const float *s, const float *d, float *o) {
                 for (int c = 0; c < 4; ++c)
                     o[c] = d[c] * (1 - s[3]);
             }),
             ci::CIBlendKernel::ExtentRule::Destination);
    // Lighter colour: of the two colours the one of greater luminosity, composited the standard way.
    addPixel(t, "GVLighterColorBlendModeKernel", Class::General,
             twoImages([](const float *s, const float *d, float *o) {
                 blendNonSeparable(s, d, o, [](const float *cb, const float *cs, float *r) {
                     std::copy_n(lum(cs) > lum(cb) ? cs : cb, 3, r);
                 });
             }));
    // Copy opaque only: the source where it is fully opaque, the destination elsewhere.
    addPixel(
        t, "GVCopyOpaqueOnlyBlendModeKernel", Class::General,
        twoImages([](const float *s, const float *d, float *o) { std::copy_n(s[3] >= 1.0f ? s : d, 4, o); }));
    // Preserve alpha: the filter result laid on the layer without changing the layer's alpha
    // (source atop).
    addBlend(t, "GVZaredaPreserveAlphaBlendModeKernel",
             blendRows([](const float *s, const float *d, float *o) {
                 for (int c = 0; c < 4; ++c)
                     o[c] = s[c] * d[3] + d[c] * (1 - s[3]);
             }));
    // Copy over extent: the source inside its own extent (arguments x, y, width, height), the
    // destination elsewhere.
    addPixel(t, "GVCopyOverExtentCompositingKernel", Class::General,
             [](const float *const *in, float *out, int n, int x, int y, const Args &a) {
                 const float *d = in[0], *s = in[1];
                 const bool rowInside = a.size() == 4 && y + 0.5 >= a[1] && y + 0.5 < a[1] + a[3];
                 for (int i = 0; i < n; ++i, s += 4, d += 4, out += 4) {
                     const double px = x + i + 0.5;
                     const bool inside = rowInside && px >= a[0] && px < a[0] + a[2];
                     std::copy_n(inside ? s : d, 4, out);
                 }
             });
    // Mask: the image scaled by the mask's (premultiplied) luminance. Arguments: image, mask.
    addPixel(t, "GVMaskFilterKernel", Class::General,
             [](const float *const *in, float *out, int n, int, int, const Args &) {
                 const float *p = in[0], *m = in[1];
                 for (int i = 0; i < n; ++i, p += 4, m += 4, out += 4) {
                     const float w = maskValueOf(m);
                     for (int c = 0; c < 4; ++c)
                         out[c] = p[c] * w;
                 }
             });
    addPixel(t, "GVPassThroughFilterKernel", Class::General,
             oneImage([](const float *p, float *o, const Args &) { std::copy_n(p, 4, o); }));

    // Modes Core Image offers as kernels of its own; the engine here has no such kernels, so the
    // library carries them under these names.
    addBlend(t, "GVDarkerColorBlendModeKernel", blendRows([](const float *s, const float *d, float *o) {
                 blendNonSeparable(s, d, o, [](const float *cb, const float *cs, float *r) {
                     std::copy_n(lum(cs) < lum(cb) ? cs : cb, 3, r);
                 });
             }));
    // Hard mix: 1 where cb + cs ≥ 1, else 0.
    addBlend(t, "GVHardMixBlendModeKernel", blendRows([](const float *s, const float *d, float *o) {
                 blendSeparable(s, d, o, [](float cb, float cs) { return cb + cs >= 1.0f ? 1.0f : 0.0f; });
             }));
    // Vivid light: colour burn with 2cs below one half, colour dodge with 2cs − 1 above.
    addBlend(t, "GVVividLightBlendModeKernel", blendRows([](const float *s, const float *d, float *o) {
                 blendSeparable(s, d, o, [](float cb, float cs) {
                     return cs <= 0.5f ? colorBurn(cb, 2 * cs) : colorDodge(cb, 2 * cs - 1);
                 });
             }));
    // Linear light: cb + 2cs − 1, clamped.
    addBlend(t, "GVLinearLightBlendModeKernel", blendRows([](const float *s, const float *d, float *o) {
                 blendSeparable(s, d, o, [](float cb, float cs) { return clamp01(cb + 2 * cs - 1); });
             }));
}

// ---- Layer-style, alpha and mask kernels ----

void addAlphaKernels(Table &t) {
    // Opacity: arguments image, opacity.
    addPixel(t, "GVAlphaFilter", Class::General, oneImage([](const float *p, float *o, const Args &a) {
                 const float k = a.empty() ? 1.0f : float(a[0]);
                 for (int c = 0; c < 4; ++c)
                     o[c] = p[c] * k;
             }));
    // Alpha inverter: the colour (arguments r, g, b, a) wherever the image is transparent.
    addPixel(t, "GVAlphaInverterFilterKernel", Class::General,
             oneImage([](const float *p, float *o, const Args &a) {
                 const float c[4] = {float(a[0]), float(a[1]), float(a[2]), float(a[3]) * (1 - p[3])};
                 premultiplyInto(c, o);
             }));
    // Alpha one: the colour made fully opaque.
    addPixel(t, "GVAlphaOneFilterKernel", Class::General,
             oneImage([](const float *p, float *o, const Args &) {
                 unpremultiply(p, o);
                 o[3] = 1;
             }));
    // Alpha one for masking: fully opaque where the pixel has any alpha, transparent elsewhere.
    addPixel(t, "GVAlphaOneMaskingOnlyFilter", Class::General,
             oneImage([](const float *p, float *o, const Args &) {
                 if (p[3] > 0) {
                     unpremultiply(p, o);
                     o[3] = 1;
                 } else {
                     std::fill_n(o, 4, 0.0f);
                 }
             }));
    // Pencil dab: a disc of the colour. Arguments: centre x, y, radius, colour r, g, b, a, anti-alias.
    addPixel(t, "GVPencilFilterKernel", Class::General,
             [](const float *const *, float *out, int n, int x, int y, const Args &a) {
                 const double cx = a[0], cy = a[1], r = a[2];
                 const bool smooth = a[7] != 0;
                 for (int i = 0; i < n; ++i, out += 4) {
                     const double dist = std::hypot(x + i + 0.5 - cx, y + 0.5 - cy);
                     const float cover = smooth ? clamp01(float(r - dist + 0.5)) : (dist <= r ? 1.0f : 0.0f);
                     const float c[4] = {float(a[3]), float(a[4]), float(a[5]), float(a[6]) * cover};
                     premultiplyInto(c, out);
                 }
             });
    // Monotone: every visible area in the colour (arguments r, g, b, a), keeping the image's shape.
    addPixel(t, "GVMonotoneFilter", Class::Color, oneImage([](const float *p, float *o, const Args &a) {
                 const float c[4] = {float(a[0]), float(a[1]), float(a[2]), float(a[3]) * p[3]};
                 premultiplyInto(c, o);
             }));
    // RGBA multiplier: each unpremultiplied component times its multiplier (alpha kept within 0…1).
    addPixel(t, "GVRGBMultiplierFilterKernel", Class::Color,
             oneImage([](const float *p, float *o, const Args &a) {
                 float c[4];
                 unpremultiply(p, c);
                 for (int i = 0; i < 3; ++i)
                     c[i] *= float(a[i]);
                 c[3] = clamp01(c[3] * float(a[3]));
                 premultiplyInto(c, o);
             }));
    // Fuzz stroke: the stroke colour (r, g, b) at the blurred alpha times the reciprocal softness.
    addPixel(t, "GVFuzzStrokeFilterKernel", Class::Color,
             oneImage([](const float *p, float *o, const Args &a) {
                 const float c[4] = {float(a[0]), float(a[1]), float(a[2]), clamp01(p[3] * float(a[3]))};
                 premultiplyInto(c, o);
             }));
}

// ---- Geometry kernels ----

void addGeometryKernels(Table &t) {
    // Nearest-neighbour scale: each output pixel from the source pixel nearest to its position
    // divided by the scales (arguments x scale, y scale).
    addSampler(t, "GVNNScaleFilterKernel",
               [](const std::vector<ci::CISampler> &s, const Args &a, ci::CIBuffer &out) {
                   const double xs = a[0], ys = a[1];
                   for (int y = out.y(); y < out.y() + out.height(); ++y) {
                       const int sy = int(std::floor((y + 0.5) / ys));
                       float *row = out.row(y);
                       for (int x = out.x(); x < out.x() + out.width(); ++x, row += 4)
                           s[0].pixel(int(std::floor((x + 0.5) / xs)), sy, row);
                   }
               });
    addPixel(t, "GVReExtentFilterKernel", Class::General,
             oneImage([](const float *p, float *o, const Args &) { std::copy_n(p, 4, o); }));
    // Mirror: the part left of and below the centre (arguments cx, cy) reflected into the other three
    // quarters.
    addSampler(t, "GVMirrorFilterKernel",
               [](const std::vector<ci::CISampler> &s, const Args &a, ci::CIBuffer &out) {
                   const double cx = a[0], cy = a[1];
                   for (int y = out.y(); y < out.y() + out.height(); ++y) {
                       const double py = y + 0.5, my = py <= cy ? py : 2 * cy - py;
                       float *row = out.row(y);
                       for (int x = out.x(); x < out.x() + out.width(); ++x, row += 4) {
                           const double px = x + 0.5, mx = px <= cx ? px : 2 * cx - px;
                           s[0].pixel(int(std::floor(mx)), int(std::floor(my)), row);
                       }
                   }
               });
}

// ---- Selection kernels ----

void addSelectionKernels(Table &t) {
    // Quick mask: the tint colour (r, g, b, a) over everything outside the selection.
    addPixel(
        t, "GVQuickMaskFilterKernel", Class::General, oneImage([](const float *m, float *o, const Args &a) {
            const float c[4] = {float(a[0]), float(a[1]), float(a[2]), float(a[3]) * (1 - maskValueOf(m))};
            premultiplyInto(c, o);
        }));
    // Marching ants: a dashed line on the selected pixels next to unselected ones. Arguments: time
    // delta, colour r, g, b, a, scale. Dashes of 4 × scale pixels run diagonally and move with time.
    addSampler(t, "GVMarchingAnts",
               [](const std::vector<ci::CISampler> &s, const Args &a, ci::CIBuffer &out) {
                   const double time = a[0], scale = std::max(a[5], 1.0);
                   auto selected = [&](int x, int y) {
                       float p[4];
                       s[0].pixel(x, y, p);
                       return p[3] >= 0.5f;
                   };
                   for (int y = out.y(); y < out.y() + out.height(); ++y) {
                       float *row = out.row(y);
                       for (int x = out.x(); x < out.x() + out.width(); ++x, row += 4) {
                           const bool edge = selected(x, y) && (!selected(x - 1, y) || !selected(x + 1, y) ||
                                                                !selected(x, y - 1) || !selected(x, y + 1));
                           if (!edge) {
                               std::fill_n(row, 4, 0.0f);
                               continue;
                           }
                           const bool dark = int(std::floor((x + y) / (4 * scale) + time)) % 2 == 0;
                           const float c[4] = {dark ? float(a[1]) : 1.0f, dark ? float(a[2]) : 1.0f,
                                               dark ? float(a[3]) : 1.0f, 1.0f};
                           premultiplyInto(c, row);
                       }
                   }
               });
    // Non-contiguous wand: white where the unpremultiplied colour lies within the tolerance (largest
    // channel difference, alpha included) of the colour. Arguments: r, g, b, a, tolerance.
    addPixel(t, "GVNonContiguousWandSelectionMaskFilterFilter", Class::General,
             oneImage([](const float *p, float *o, const Args &a) {
                 float c[4];
                 unpremultiply(p, c);
                 float dist = 0;
                 for (int i = 0; i < 4; ++i)
                     dist = std::max(dist, std::fabs(c[i] - float(a[i])));
                 std::fill_n(o, 4, dist <= float(a[4]) ? 1.0f : 0.0f);
             }));
    // Smoother: half the pixel and an eighth of each of its four neighbours (inputs: pixel, left,
    // right, below, above).
    addPixel(t, "GVContiguousWandSelectionMaskSmootherFilterKernel", Class::Color,
             [](const float *const *in, float *out, int n, int, int, const Args &) {
                 for (int i = 0; i < n; ++i, out += 4)
                     for (int c = 0; c < 4; ++c)
                         out[c] = 0.5f * in[0][4 * i + c] + 0.125f * (in[1][4 * i + c] + in[2][4 * i + c] +
                                                                      in[3][4 * i + c] + in[4][4 * i + c]);
             });
    // Seed to mask: white at the fill result's alpha.
    addPixel(t, "GVSeedToMaskFilterKernel", Class::General,
             oneImage([](const float *p, float *o, const Args &) { std::fill_n(o, 4, clamp01(p[3])); }));
    // Grayscale: the unpremultiplied channels weighted by the three biases.
    addPixel(t, "GVGrayscaleFilterKernel", Class::General,
             oneImage([](const float *p, float *o, const Args &a) {
                 float c[4];
                 unpremultiply(p, c);
                 const float g = c[0] * float(a[0]) + c[1] * float(a[1]) + c[2] * float(a[2]);
                 const float grey[4] = {g, g, g, c[3]};
                 premultiplyInto(grey, o);
             }));
}

// ---- Bevel kernels ----

// The engine has no height-field or shaded-material filters; the bevel builds them from these two.
void addBevelKernels(Table &t) {
    // Height field: inputs mask, blurred mask; 0 at the mask's edge rising to 1 a blur radius inside,
    // carried at the mask's coverage (transparent outside the mask).
    addPixel(t, "GVHeightFieldFromMaskKernel", Class::Color,
             [](const float *const *in, float *out, int n, int, int, const Args &) {
                 const float *m = in[0], *b = in[1];
                 for (int i = 0; i < n; ++i, m += 4, b += 4, out += 4) {
                     const float coverage = clamp01(m[3]);
                     const float h = clamp01(2 * maskValueOf(b) - 1);
                     out[0] = out[1] = out[2] = h * coverage;
                     out[3] = coverage;
                 }
             });
    // Shaded material: the surface normal from the height field's slope (scaled by the argument) looks
    // up the shading image (a lit sphere: its centre is a flat surface). Inputs height, shading image.
    addSampler(t, "GVShadedMaterialKernel",
               [](const std::vector<ci::CISampler> &s, const Args &a, ci::CIBuffer &out) {
                   const double scale = a.empty() ? 1.0 : a[0];
                   const QRectF shade = s[1].extent();
                   auto height = [&](int x, int y) {
                       float p[4];
                       s[0].pixel(x, y, p);
                       return p[3] > 0 ? p[0] / p[3] : 0.0f;
                   };
                   for (int y = out.y(); y < out.y() + out.height(); ++y) {
                       float *row = out.row(y);
                       for (int x = out.x(); x < out.x() + out.width(); ++x, row += 4) {
                           float here[4];
                           s[0].pixel(x, y, here);
                           if (here[3] <= 0) {
                               std::fill_n(row, 4, 0.0f);
                               continue;
                           }
                           const double dx = (height(x + 1, y) - height(x - 1, y)) * 0.5 * scale;
                           const double dy = (height(x, y + 1) - height(x, y - 1)) * 0.5 * scale;
                           const double len = std::sqrt(dx * dx + dy * dy + 1);
                           const double u = (-dx / len + 1) * 0.5, v = (-dy / len + 1) * 0.5;
                           float c[4];
                           s[1].sample(shade.x() + u * shade.width(), shade.y() + v * shade.height(), c);
                           for (int i = 0; i < 4; ++i)
                               row[i] = c[i] * here[3];
                       }
                   }
               });
}

const Table &library() {
    static const Table table = [] {
        Table t;
        for (GVKernelRef kernel : GVGradientKernels())
            add(t, std::move(kernel));
        for (GVKernelRef kernel : GVToneKernels())
            add(t, std::move(kernel));
        for (GVKernelRef kernel : GVEffectKernels())
            add(t, std::move(kernel));
        for (GVKernelRef kernel : GVGeneratorKernels())
            add(t, std::move(kernel));
        addCompositing(t);
        addAlphaKernels(t);
        addGeometryKernels(t);
        addSelectionKernels(t);
        addBevelKernels(t);
        for (GVKernelRef kernel :
             {KLDifferenceMaskFilterKernel(), KLDifferenceAnimatedHighlightFilterKernel(),
              KLMarchingDifferenceAnimatedHighlightFilterKernel(), KLMaskPixelsOutsideGamutFilterKernel()})
            add(t, std::move(kernel));
        return t;
    }();
    return table;
}

const char *className(Class c) {
    switch (c) {
    case Class::General:
        return "CIKernel";
    case Class::Color:
        return "CIColorKernel";
    case Class::Blend:
        return "CIBlendKernel";
    }
    return "?";
}

} // namespace

GVKernelRef GVMetalKernelNamedOfClass(const QString &name, GVKernel::Class kernelClass) {
    const GVKernelRef kernel = library().value(name);
    QString reason;
    if (!kernel) {
        reason = QStringLiteral("No function named '%1' in the kernel library.").arg(name);
    } else if (kernel->kernelClass() != kernelClass) {
        reason =
            QStringLiteral("The function is a %1, not a %2.")
                .arg(QLatin1String(className(kernel->kernelClass())), QLatin1String(className(kernelClass)));
    } else {
        return kernel;
    }
    ns::log(QStringLiteral("Can't find Metal CI kernel '%1':\n%2").arg(name, reason));
    return nullptr;
}

GVKernelRef GVKernelStatic::fetch() {
    std::lock_guard guard(mutex_);
    if (!kernel_) kernel_ = GVMetalKernelNamedOfClass(name_, class_);
    return kernel_;
}
