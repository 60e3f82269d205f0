// The built-in filters: their attribute dictionaries and how each builds its output recipe.

#include "ci/CIBlendKernel.h"
#include "ci/CIColorKernel.h"
#include "ci/CIColorRows.h"
#include "ci/CIConvolution.h"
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

// The vector helpers below pass AVX-sized values between inlined functions only.
#pragma GCC diagnostic ignored "-Wpsabi"

// Not under ThreadSanitizer: the clones' resolver runs while libraries load, before its runtime.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define CI_HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define CI_HOT_LOOP
#endif

namespace ci {

namespace {

// The sampler's buffer when it covers `rect`, else a copy of it widened to `rect` (the part outside
// the given buffer transparent) made in `local`.
const CIBuffer &coveringBuffer(const CIBuffer &given, const QRect &rect, CIBuffer &local) {
    // Returned by reference without a copy, so the result points into either the sampler's buffer
    // or `local`. The caller must keep both alive for as long as it reads from it.
    if (given.rect().contains(rect)) return given;
    // reset() zeroes by default, and the copy that follows writes just the overlap. With an
    // unzeroed buffer the margin would hold leftover values from a recycled block instead of
    // transparency.
    local.reset(rect);
    local.copyFrom(given);
    return local;
}

// ---- inputs (the filter class and its registration: CIFilterDefinition)

using builtin::Builder;
using builtin::define;
using builtin::imageInput;
using builtin::Input;
using builtin::numberInput;
using builtin::tr;
using builtin::vectorInput;

const QString kColorClass = QStringLiteral("CIColor");
const QString kTransformClass = QStringLiteral("NSAffineTransform");

// Describes a colour input: the default is stored as a QVariant holding a CIColor, and the empty
// arguments leave the remaining attributes unset.
Input colorInput(const QString &key, const CIColor &def, const QString &display) {
    return {key, CIFilterInputAttributes(kColorClass, kCIAttributeTypeColor, QVariant::fromValue(def), {}, {},
                                         {}, {}, {}, display)};
}

// ---- hot loops: eight floats at a time in vector registers (two pixels), with a clone for
// processors with AVX2 chosen at load time

using Float8 = float __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));

// Always inlined, also in unoptimised builds: called as functions, they would pass the vectors
// between the AVX2 clone and code built for the baseline processor, which disagree on how.
[[gnu::always_inline]] inline Float8 load8(const float *p) {
    Float8 v;
    // memcpy rather than a pointer cast: rows start at arbitrary multiples of four floats, so the
    // address need not be aligned to 32 bytes.
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store8(float *p, Float8 v) {
    std::memcpy(p, &v, sizeof v);
}

// Adds a weighted row to an accumulating row: dst[i] += a[i] × w for n floats. It never clears
// dst, so the caller zeroes it first. `__restrict` promises the compiler that dst and a do not
// overlap; here they are an output row and a row of the temporary buffer.
CI_HOT_LOOP void addScaled(float *__restrict dst, const float *a, float w, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        store8(dst + i, load8(dst + i) + load8(a + i) * w);
    // Finishes what does not fill a vector. A row of 5 pixels has n = 20: the loop above handles
    // floats 0 to 15 and this one the last pixel, 16 to 19.
    for (; i < n; ++i)
        dst[i] += a[i] * w;
}

// ---- colour-kernel helpers on unpremultiplied values

template <typename F> CIColorKernel::Function unpremultiplied(F f) {
    // Wraps a per-pixel function on straight colour into a row function on premultiplied pixels.
    // `f` is captured by value because the kernel runs at render time, after the filter's build
    // function has returned.
    return [f](const float *const *in, float *out, int n, int, int) {
        const float *s = in[0];
        for (int i = 0; i < n; ++i, s += 4, out += 4) {
            const float a = s[3];
            // A transparent pixel has no colour to recover, so it becomes black instead of
            // dividing by zero. `f` still runs on it, and whatever colour it gives vanishes again
            // in the multiplication below unless `f` also raises the alpha.
            const float inv = a > 0 ? 1.0f / a : 0.0f;
            float c[4] = {s[0] * inv, s[1] * inv, s[2] * inv, a};
            f(c);
            // Premultiplies with c[3] as `f` left it, not with the input's alpha, so a function
            // that changes the alpha still yields a consistent premultiplied pixel.
            out[0] = c[0] * c[3];
            out[1] = c[1] * c[3];
            out[2] = c[2] * c[3];
            out[3] = c[3];
        }
    };
}

// Common path of filters that map one image pixel by pixel: reads the input image, passes a
// missing one on as null, and keeps the image's extent, since such a kernel never spreads colour
// to neighbouring pixels.
CIImagePtr applyColor(const CIFilter &f, const char *name, CIColorKernel::Function fn) {
    CIImagePtr image = f.imageValue(kCIInputImageKey);
    if (!image) return nullptr;
    CIColorKernel kernel(QString::fromLatin1(name), std::move(fn));
    return kernel.applyWithExtent(image->extent(), {image});
}

// ---- Gaussian blur: separable, on a padded copy of the region it needs

std::vector<float> gaussianWeights(double sigma, int *halfWidth) {
    // Three sigmas hold nearly all of a Gaussian, so the tails beyond are dropped: sigma 10 gives
    // k = 30, a window of 61 pixels. At least 1, so that a tiny sigma still has an outer weight
    // for the correction below to adjust.
    const int k = std::max(1, int(std::ceil(sigma * 3.0)));
    // Half of the symmetric kernel: w[0] is the centre and w[i] serves the pixels at both +i and
    // −i, which is why the sum counts it twice.
    std::vector<float> w(size_t(k) + 1);
    double sum = 0;
    for (int i = 0; i <= k; ++i) {
        double v = std::exp(-(double(i) * i) / (2 * sigma * sigma));
        w[size_t(i)] = float(v);
        sum += i == 0 ? v : 2 * v;
    }
    for (auto &v : w)
        v = float(v / sum);
    // The weights of a constant image of 1 summed as the blur sums them (CIBlurSeparable: w[0], then
    // one multiply-add of 1 + 1 per tap, whose product is exact) give 1 exactly once the outermost
    // weight takes up what rounding left (a few units in the last place of the sum): a blur then
    // leaves an opaque area opaque, so that what is composited under it need not be computed there.
    float partial = w[0];
    // Sums all weights but the outermost, in float and in the blur's own order, so that the
    // rounding matches. With k = 1 the loop does not run and `partial` is the centre weight alone.
    for (int t = 1; t < k; ++t)
        partial = std::fma(2.0f, w[size_t(t)], partial);
    // Solves partial + 2 × w[k] = 1 for the last weight. Rounding to float can leave this slightly
    // off, hence the stepping below.
    w[size_t(k)] = float((1.0 - double(partial)) / 2);
    // Moves the last weight by one representable float at a time, up when the sum falls short of 1
    // and down when it exceeds it. The step limit ends the search should the sum alternate around
    // 1 without hitting it.
    for (int step = 0; step < 8; ++step) {
        const float s = std::fma(2.0f, w[size_t(k)], partial);
        if (s == 1.0f) break;
        w[size_t(k)] = std::nextafter(w[size_t(k)], s < 1.0f ? 1.0f : 0.0f);
    }
    *halfWidth = k;
    return w;
}

} // namespace

namespace {

// The Gaussian blur of the input, or with a second input (a colour) of its coverage in that colour.
CIImagePtr gaussianBlurKernel(const CIImagePtr &image, double sigma, const CIImagePtr &tint) {
    int k = 0;
    // Shared, so that copies of the kernel function refer to one table. This line must come before
    // the uses of `k` below, because gaussianWeights() sets it.
    auto weights = std::make_shared<std::vector<float>>(gaussianWeights(sigma, &k));
    // The blur spreads colour k pixels past each edge, so the extent grows by that much. An
    // infinite extent is passed through as it is, since growing it would turn it into some other
    // rectangle.
    QRectF extent =
        CIRectIsInfinite(image->extent()) ? image->extent() : image->extent().adjusted(-k, -k, k, k);
    // Captures just whether there is a tint, not the image: its pixels arrive at render time as
    // the second sampler.
    auto fn = [weights, k, tinted = bool(tint)](const std::vector<CISampler> &s, CIBuffer &out) {
        const QRect padded = out.rect().adjusted(-k, -k, k, k);
        float colour[4];
        // Reads the colour at the bottom-left pixel of the output. The region callback below
        // requests exactly this pixel of input 1, so the two places have to change together.
        if (tinted) s[1].pixel(out.rect().x(), out.rect().y(), colour);
        CIBuffer local;
        // Each output pixel reads k neighbours on both sides, hence the padded source. Where the
        // sampler's buffer stops short, `local` supplies transparent pixels, and the blur fades
        // out at the image's border.
        CIBlurSeparable(coveringBuffer(s[0].buffer(), padded, local), out, weights->data(), k,
                        tinted ? colour : nullptr);
    };
    CIKernel kernel(QString::fromLatin1(tint ? "gaussianBlurCoverage" : "gaussianBlur"), fn);
    kernel.setWritesWholeRegion(true);
    // The blur reads its input over the padded region alone.
    kernel.setReadsOnlyRegionOfInterest(true);
    // The order matters: index 0 is the image and index 1 the tint, both in the sampler list of
    // the function above and in the index the region callback receives.
    std::vector<CIImagePtr> inputs{image};
    if (tint) inputs.push_back(tint);
    return kernel.applyWithExtent(
        extent,
        [k](int i, const QRectF &r) {
            // The colour is constant: one pixel of it.
            return i == 0 ? r.adjusted(-k, -k, k, k) : QRectF(r.x(), r.y(), 1, 1);
        },
        inputs);
}

} // namespace

// Returns the input itself, with no kernel added to the recipe, when there is nothing to blur. A
// null image gives null.
CIImagePtr CIGaussianBlurImage(const CIImagePtr &image, double sigma) {
    if (!image) return nullptr;
    // Written as a negated comparison so that a NaN sigma also counts as no blur; `sigma <= 0`
    // would let it through to the weights.
    if (!(sigma > 0) || CIRectIsEmpty(image->extent())) return image;
    return gaussianBlurKernel(image, sigma, nullptr);
}

// Uses just the alpha of `image`, painting its shape in `color`, blurred or not. Unlike
// CIGaussianBlurImage it cannot hand back the input when sigma is zero, because the colour still
// has to replace the image's own.
CIImagePtr CIGaussianBlurCoverage(const CIImagePtr &image, double sigma, const CIColor &color) {
    if (!image) return nullptr;
    const CIImagePtr tint = CIImage::imageWithColor(color);
    if (sigma > 0 && !CIRectIsEmpty(image->extent())) return gaussianBlurKernel(image, sigma, tint);
    // Unblurred: the colour times each pixel's coverage.
    CIColorKernel kernel(QStringLiteral("tintedCoverage"),
                         [](const float *const *in, float *out, int n, int, int) {
                             // The tint is premultiplied, so scaling all four channels by the
                             // coverage keeps it so: black at alpha 0.5 over a coverage of 0.5
                             // gives alpha 0.25.
                             const float *s = in[0], *t = in[1];
                             for (int i = 0; i < n; ++i, s += 4, t += 4, out += 4)
                                 for (int c = 0; c < 4; ++c)
                                     out[c] = t[c] * s[3];
                         });
    // Keeps the image's extent: outside it the coverage is zero, and so is the product.
    return kernel.applyWithExtent(image->extent(), {image, tint});
}

namespace {

// The filter's radius is taken as sigma, not as the reach of the blur: radius 10 touches pixels up
// to 30 away.
CIImagePtr gaussianBlur(const CIImagePtr &image, double sigma) {
    return CIGaussianBlurImage(image, sigma);
}

// ---- separable resampling (Lanczos, bicubic)

struct Taps {
    // These are absolute input coordinates, not offsets into a buffer. They may be negative or lie
    // past the image, so the source read through them must cover that range.
    std::vector<int> first;     // first input index per output index
    std::vector<int> count;     // taps per output index
    std::vector<float> weights; // count × outputs, row by row (stride maxTaps)
    // Both the stride of `weights` and the upper limit on a pixel's taps. Unused slots at the end
    // of a row stay 0.
    int maxTaps = 0;
};

// Weights for output pixels [o0, o0 + n) of an axis scaled by s (output = input × s).
template <typename K> Taps makeTaps(int o0, int n, double s, double support, K kernel) {
    // Finds, for each output pixel, the input pixels under the resampling kernel and their
    // normalised weights. One axis at a time is enough because the kernel is separable; resample()
    // calls it for x and for y.
    Taps t;
    // When shrinking, the kernel is widened in input space so that each output pixel averages all
    // the input it stands for, which prevents aliasing. At s = 0.5 the stretch is 2 and a support
    // of 3 becomes a radius of 6. When enlarging, the kernel keeps its natural width.
    const double stretch = s < 1 ? 1 / s : 1.0;
    const double radius = support * stretch;
    // A window of length 2 × radius holds at most one more pixel centre than its length; the extra
    // slot is slack for rounding. Radius 6 gives 14 slots.
    t.maxTaps = int(std::ceil(radius * 2)) + 2;
    t.first.resize(size_t(n));
    t.count.resize(size_t(n));
    t.weights.assign(size_t(n) * size_t(t.maxTaps), 0.0f);
    for (int i = 0; i < n; ++i) {
        // Pixel centres lie at half coordinates, so the mapping goes from centre to centre. Output
        // pixel 0 at s = 0.5 has its centre at 0.5 and maps to 1.0, the border between input
        // pixels 0 and 1.
        const double u = (o0 + i + 0.5) / s; // input coordinate of the output pixel centre
        // `lo` is the first pixel whose centre lies right of u − radius and `hi` the last whose
        // centre is not beyond u + radius. For u = 1 and radius 6 that is −5 to 6, 12 taps.
        int lo = int(std::floor(u - radius - 0.5)) + 1;
        int hi = int(std::floor(u + radius - 0.5));
        // Keeps the writes below inside this pixel's row of the weight table.
        if (hi - lo + 1 > t.maxTaps) hi = lo + t.maxTaps - 1;
        double sum = 0;
        float *w = &t.weights[size_t(i) * size_t(t.maxTaps)];
        for (int j = lo; j <= hi; ++j) {
            // Dividing by the stretch brings the distance back to the kernel's own units: with u =
            // 1 and a stretch of 2, input pixel 0 is evaluated at (0.5 − 1) / 2 = −0.25.
            double v = kernel((j + 0.5 - u) / stretch);
            w[j - lo] = float(v);
            sum += v;
        }
        // Sampled kernel values rarely add up to exactly 1. Without the division, flat areas would
        // show a ripple in brightness that follows the sampling phase. A zero sum cannot be
        // normalised and leaves the weights as they are.
        if (sum != 0)
            for (int j = 0; j <= hi - lo; ++j)
                w[j] = float(w[j] / sum);
        t.first[size_t(i)] = lo;
        t.count[size_t(i)] = std::max(0, hi - lo + 1);
    }
    return t;
}

// The Lanczos kernel with three lobes: sinc(x) windowed by sinc(x / 3). It is negative between 1
// and 2, about −0.135 at 1.5, which keeps edges crisp but lets results overshoot the input's
// range.
double lanczos3(double x) {
    x = std::fabs(x);
    // The limit at zero, where the formula below would be 0 / 0.
    if (x < 1e-9) return 1;
    if (x >= 3) return 0;
    const double px = M_PI * x;
    // sin(px)/px × sin(px/3)/(px/3), with the factor 3 of the second divisor moved to the front.
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// Scales about the origin in two passes: each needed input row is resampled horizontally into a
// temporary buffer, then those rows are blended vertically into the output. `support` must be the
// distance at which `kernelFn` reaches zero, since taps beyond it are not collected.
CIImagePtr resample(const CIImagePtr &image, double sx, double sy, double support,
                    std::function<double(double)> kernelFn, const char *name) {
    if (!image) return nullptr;
    // Zero, negative and NaN scales give an empty image; past this point the scales can be divided
    // by.
    if (!(sx > 0) || !(sy > 0)) return CIImage::emptyImage();
    if (sx == 1 && sy == 1) return image;
    QRectF e = image->extent();
    QRectF extent = CIRectIsInfinite(e) ? e : QRectF(e.x() * sx, e.y() * sy, e.width() * sx, e.height() * sy);
    // The same reach in input pixels that makeTaps() derives as its radius. The region callback
    // needs it before any taps exist, so the two formulas must stay in step.
    const double rx = support * (sx < 1 ? 1 / sx : 1.0), ry = support * (sy < 1 ? 1 / sy : 1.0);
    auto fn = [sx, sy, support, kernelFn](const std::vector<CISampler> &s, CIBuffer &out) {
        const QRect r = out.rect();
        Taps tx = makeTaps(r.x(), r.width(), sx, support, kernelFn);
        Taps ty = makeTaps(r.y(), r.height(), sy, support, kernelFn);
        // The first tap index never decreases from one output pixel to the next, so the first and
        // last entries bound the whole input range. front() and back() require a non-empty output
        // rectangle.
        const int iy0 = ty.first.front();
        const int iy1 = ty.first.back() + ty.count.back();
        const int ix0 = tx.first.front();
        const int ix1 = tx.first.back() + tx.count.back();
        const QRect need(ix0, iy0, std::max(1, ix1 - ix0), std::max(1, iy1 - iy0));
        const CIBuffer &given = s[0].buffer();
        CIBuffer local;
        // Taps that reach past the available pixels read transparent ones, so weights need no
        // special treatment at the borders.
        const CIBuffer *src = &coveringBuffer(given, need, local);
        // As wide as the output but as tall as the input rows needed. It can skip zeroing because
        // the loop below writes each of its pixels before the vertical pass reads it.
        CIBuffer tmp(QRect(r.x(), need.y(), r.width(), need.height()), false);
        for (int y = need.y(); y <= need.bottom(); ++y) {
            float *d = tmp.row(y);
            for (int i = 0; i < r.width(); ++i, d += 4) {
                const float *w = &tx.weights[size_t(i) * size_t(tx.maxTaps)];
                // Starts at the pixel's first tap and walks right through consecutive pixels;
                // `need` was built from the tap ranges, so the walk stays inside the source row.
                const float *p = src->pixel(tx.first[size_t(i)], y);
                // One whole pixel per vector, so the four channels are accumulated together.
                // Premultiplied colour makes that correct: transparent neighbours add no colour of
                // their own.
                Float4 acc = {0, 0, 0, 0};
                for (int j = 0; j < tx.count[size_t(i)]; ++j, p += 4) {
                    Float4 v;
                    std::memcpy(&v, p, sizeof v);
                    acc += v * w[j];
                }
                std::memcpy(d, &acc, sizeof acc);
            }
        }
        const int n = r.width() * 4;
        for (int i = 0; i < r.height(); ++i) {
            float *d = out.row(r.y() + i);
            const float *w = &ty.weights[size_t(i) * size_t(ty.maxTaps)];
            // addScaled() adds to what is there, so the row has to start at zero.
            std::memset(d, 0, size_t(n) * sizeof(float));
            // Blends whole temporary rows instead of walking down columns, which keeps memory
            // access sequential and lets addScaled() work on full vectors.
            for (int j = 0; j < ty.count[size_t(i)]; ++j)
                addScaled(d, tmp.row(ty.first[size_t(i)] + j), w[j], n);
        }
    };
    CIKernel kernel(QString::fromLatin1(name), fn);
    return kernel.applyWithExtent(extent,
                                  [sx, sy, rx, ry](int, const QRectF &r) {
                                      // Maps the output region back to the input and widens it by
                                      // the kernel's reach plus one pixel for rounding. With
                                      // Lanczos at 0.5, output x from 0 to 10 asks for −7 to 27,
                                      // while the taps actually used run from −5 to 24.
                                      return QRectF(r.x() / sx - rx - 1, r.y() / sy - ry - 1,
                                                    r.width() / sx + 2 * rx + 2,
                                                    r.height() / sy + 2 * ry + 2);
                                  },
                                  {image});
}

// ---- morphology maximum over a disc

CIImagePtr morphologyMaximum(const CIImagePtr &image, double radius) {
    // Replaces each channel by its largest value within a disc, which makes bright and opaque
    // shapes grow by the radius. A null image gives null.
    if (!image) return nullptr;
    // The whole-pixel reach of the disc. A radius below 1 covers just the centre pixel, so the
    // image is returned unchanged.
    const int k = int(std::floor(radius));
    if (k < 1 || CIRectIsEmpty(image->extent())) return image;
    QRectF extent =
        CIRectIsInfinite(image->extent()) ? image->extent() : image->extent().adjusted(-k, -k, k, k);
    // Keeps the fractional radius beside k, because it shapes the disc: k sets how many rows there
    // are, `radius` how wide each one is.
    auto fn = [k, radius](const std::vector<CISampler> &s, CIBuffer &out) {
        const QRect r = out.rect();
        const QRect padded = r.adjusted(-k, -k, k, k);
        const CIBuffer &given = s[0].buffer();
        CIBuffer local;
        const CIBuffer *src = &coveringBuffer(given, padded, local);
        const int n = r.width() * 4;
        // Row maxima over [x − w, x + w] for each half-width w the disc has, then the maximum over rows.
        std::vector<float> rowMax(static_cast<size_t>(n));
        // The first disc row overwrites the output and later ones are merged into it, so the
        // result does not depend on what the output buffer held before.
        bool first = true;
        for (int dy = -k; dy <= k; ++dy) {
            // Half the disc's width at height dy. For radius 2.5 this is 2 at dy = 0 and ±1, and 1
            // at ±2; a radius of 2 would give 2, 1 and 0 instead. The max() guards the square root
            // against a negative argument.
            const int w = int(std::floor(std::sqrt(std::max(0.0, radius * radius - double(dy) * dy))));
            for (int y = r.y(); y <= r.bottom(); ++y) {
                const float *c = src->pixel(r.x(), y + dy);
                float *d = out.row(y);
                // Begins with the centre pixels, then takes in one pair of columns, t to the left
                // and t to the right, per step. As w never exceeds k, these reads stay within the
                // padded source.
                std::memcpy(rowMax.data(), c, size_t(n) * sizeof(float));
                for (int t = 1; t <= w; ++t) {
                    const float *a = c - t * 4, *b = c + t * 4;
                    // Works on floats rather than pixels: each channel takes its own maximum, so
                    // the result's red and alpha may come from different neighbours.
                    for (int i = 0; i < n; ++i)
                        rowMax[size_t(i)] = std::max(rowMax[size_t(i)], std::max(a[i], b[i]));
                }
                if (first)
                    std::memcpy(d, rowMax.data(), size_t(n) * sizeof(float));
                else
                    for (int i = 0; i < n; ++i)
                        d[i] = std::max(d[i], rowMax[size_t(i)]);
            }
            first = false;
        }
    };
    CIKernel kernel(QStringLiteral("morphologyMaximum"), fn);
    return kernel.applyWithExtent(extent, [k](int, const QRectF &r) { return r.adjusted(-k, -k, k, k); },
                                  {image});
}

// ---- generators: colour kernels over the two colours as constant images, so that the colours are
// matched to the working space by the render

// A blend of two colours by a weight computed a row at a time: `weights(x, y, n, u)` gives the weights
// of the n pixels from (x, y) along the row.
CIImagePtr twoColorRows(const CIFilter &f, const char *name,
                        std::function<void(int x, int y, int n, float *u)> weights) {
    // Reads the two colours by fixed keys, so a filter using this helper has to declare
    // inputColor0 and inputColor1, as the `twoColors` list below does.
    CIImagePtr c0 = CIImage::imageWithColor(f.colorValue(QStringLiteral("inputColor0")));
    CIImagePtr c1 = CIImage::imageWithColor(f.colorValue(QStringLiteral("inputColor1")));
    CIColorKernel kernel(QString::fromLatin1(name),
                         [weights](const float *const *in, float *out, int n, int x, int y) {
                             const float *a = in[0], *b = in[1];
                             // A fixed block on the stack avoids an allocation per row. Longer
                             // rows go in pieces: 600 pixels are done as 256, 256 and 88.
                             float u[256];
                             for (int start = 0; start < n; start += 256) {
                                 const int m = std::min(256, n - start);
                                 weights(x + start, y, m, u);
                                 // The pointers keep advancing from one piece to the next and are
                                 // not reset, whereas `u` is filled anew and indexed from 0. A
                                 // weight of 0 gives the first colour, 1 the second.
                                 for (int i = 0; i < m; ++i, a += 4, b += 4, out += 4)
                                     for (int c = 0; c < 4; ++c)
                                         out[c] = a[c] + (b[c] - a[c]) * u[i];
                             }
                         });
    // Generators have no natural size, so the extent is infinite and a crop has to bound it.
    return kernel.applyWithExtent(CIRectInfinite(), {c0, c1});
}

// Adapts a function of one point to twoColorRows(). It is evaluated at pixel centres, hence the
// added 0.5, and costs an indirect call per pixel.
CIImagePtr twoColorGenerator(const CIFilter &f, const char *name, std::function<float(double, double)> t) {
    return twoColorRows(f, name, [t](int x, int y, int n, float *u) {
        const double cy = y + 0.5;
        for (int i = 0; i < n; ++i)
            u[i] = t(x + i + 0.5, cy);
    });
}

// Shared build function of the blend filters, which differ just in the kernel passed in. Both
// images are required.
CIImagePtr compositing(const CIFilter &f, const std::shared_ptr<const CIBlendKernel> &kernel) {
    CIImagePtr fg = f.imageValue(kCIInputImageKey), bg = f.imageValue(kCIInputBackgroundImageKey);
    if (!fg || !bg) return nullptr;
    return kernel->applyWithForeground(fg, bg);
}

// Mixes foreground over background by a weight per pixel taken from the mask, either its alpha or
// its luminance. Image and mask are required; a missing background is replaced by an empty image,
// so the foreground fades to transparent.
CIImagePtr blendWithMask(const CIFilter &f, bool alphaMask) {
    CIImagePtr fg = f.imageValue(kCIInputImageKey), mask = f.imageValue(kCIInputMaskImageKey);
    if (!fg || !mask) return nullptr;
    CIImagePtr bg = f.imageValue(kCIInputBackgroundImageKey);
    if (!bg) bg = CIImage::emptyImage();
    CIColorKernel kernel(
        QStringLiteral("blendWithMask"), [alphaMask](const float *const *in, float *out, int n, int, int) {
            const float *s = in[0], *d = in[1], *m = in[2];
            for (int i = 0; i < n; ++i, s += 4, d += 4, m += 4, out += 4) {
                // The luminance is taken from premultiplied values, so the mask's transparency
                // counts as well: white at alpha 0.5 weighs 0.5, and outside the mask the weight
                // is 0.
                const float w = alphaMask ? m[3] : 0.2126f * m[0] + 0.7152f * m[1] + 0.0722f * m[2];
                for (int c = 0; c < 4; ++c)
                    out[c] = s[c] * w + d[c] * (1 - w);
            }
        });
    // The mask does not limit the extent, because where it is transparent the background still
    // shows.
    return kernel.applyWithExtent(CIRectUnion(fg->extent(), bg->extent()), {fg, bg, mask});
}

} // namespace

// Defines the filters one by one: name, display name, categories, inputs and a function that
// builds the output recipe from a filter's current values. Defaults appear twice, in the input's
// attributes and as the fallback passed to doubleValue(), and the two must agree.
void CIRegisterBuiltinFilters() {
    const QStringList composite{kCICategoryCompositeOperation, kCICategoryVideo, kCICategoryInterlaced,
                                kCICategoryNonSquarePixels, kCICategoryHighDynamicRange};
    const QList<Input> twoImages{imageInput(),
                                 imageInput(kCIInputBackgroundImageKey, tr("Background Image"))};

    // `name` serves both as the filter's registered name and as the key by which its kernel is
    // found.
    struct BlendEntry {
        const char *name;
        const char *display;
    };
    const BlendEntry blends[] = {
        {"CISourceOverCompositing", "Source Over"},
        {"CISourceInCompositing", "Source In"},
        {"CISourceOutCompositing", "Source Out"},
        {"CISourceAtopCompositing", "Source Atop"},
        {"CIAdditionCompositing", "Addition"},
        {"CIMultiplyCompositing", "Multiply"},
        {"CIMinimumCompositing", "Minimum"},
        {"CIMaximumCompositing", "Maximum"},
        {"CIMultiplyBlendMode", "Multiply Blend Mode"},
        {"CIScreenBlendMode", "Screen Blend Mode"},
        {"CIOverlayBlendMode", "Overlay Blend Mode"},
        {"CIDarkenBlendMode", "Darken Blend Mode"},
        {"CILightenBlendMode", "Lighten Blend Mode"},
        {"CIColorDodgeBlendMode", "Color Dodge Blend Mode"},
        {"CIColorBurnBlendMode", "Color Burn Blend Mode"},
        {"CISoftLightBlendMode", "Soft Light Blend Mode"},
        {"CIHardLightBlendMode", "Hard Light Blend Mode"},
        {"CIDifferenceBlendMode", "Difference Blend Mode"},
        {"CIExclusionBlendMode", "Exclusion Blend Mode"},
        {"CIHueBlendMode", "Hue Blend Mode"},
        {"CISaturationBlendMode", "Saturation Blend Mode"},
        {"CIColorBlendMode", "Color Blend Mode"},
        {"CILuminosityBlendMode", "Luminosity Blend Mode"},
        {"CILinearDodgeBlendMode", "Linear Dodge Blend Mode"},
        {"CILinearBurnBlendMode", "Linear Burn Blend Mode"},
        {"CIPinLightBlendMode", "Pin Light Blend Mode"},
        {"CISubtractBlendMode", "Subtract Blend Mode"},
        {"CIDivideBlendMode", "Divide Blend Mode"},
    };
    for (const auto &b : blends) {
        // Looked up once at registration and captured, so all filters of this name share one
        // kernel.
        auto kernel = CIBlendKernel::kernelForFilterName(QString::fromLatin1(b.name));
        define(QString::fromLatin1(b.name), tr(b.display), composite, twoImages,
               [kernel](const CIFilter &f) { return compositing(f, kernel); });
    }

    // Differs from CIBlendWithAlphaMask below just in the flag: luminance of the mask here, its
    // alpha there.
    define(QStringLiteral("CIBlendWithMask"), tr("Blend With Mask"), composite,
           {imageInput(), imageInput(kCIInputBackgroundImageKey, tr("Background Image")),
            imageInput(kCIInputMaskImageKey, tr("Mask Image"))},
           [](const CIFilter &f) { return blendWithMask(f, false); });
    define(QStringLiteral("CIBlendWithAlphaMask"), tr("Blend With Alpha Mask"), composite,
           {imageInput(), imageInput(kCIInputBackgroundImageKey, tr("Background Image")),
            imageInput(kCIInputMaskImageKey, tr("Mask Image"))},
           [](const CIFilter &f) { return blendWithMask(f, true); });

    define(QStringLiteral("CIConstantColorGenerator"), tr("Constant Color"), {kCICategoryGenerator},
           {colorInput(kCIInputColorKey, CIColor(1, 0, 0, 1), tr("Color"))},
           [](const CIFilter &f) { return CIImage::imageWithColor(f.colorValue(kCIInputColorKey)); });

    const QStringList colorCats{kCICategoryColorAdjustment, kCICategoryVideo, kCICategoryInterlaced,
                                kCICategoryNonSquarePixels, kCICategoryHighDynamicRange};
    define(QStringLiteral("CIColorInvert"), tr("Color Invert"), {kCICategoryColorEffect}, {imageInput()},
           [](const CIFilter &f) {
               // Inverts the straight colour and leaves alpha alone. A premultiplied 0.1 at alpha
               // 0.5 is 0.2 straight, becomes 0.8 and is stored as 0.4; inverting the stored value
               // directly would give 0.9, more than the alpha allows.
               return applyColor(f, "colorInvert", unpremultiplied([](float *c) {
                                     c[0] = 1 - c[0];
                                     c[1] = 1 - c[1];
                                     c[2] = 1 - c[2];
                                 }));
           });
    const QString posVec = kCIAttributeTypePosition;
    // The default vectors form the identity matrix with no bias, so an untouched filter leaves
    // ordinary pixels as they are.
    define(
        QStringLiteral("CIColorMatrix"), tr("Color Matrix"), colorCats,
        {imageInput(),
         vectorInput(QStringLiteral("inputRVector"), {}, CIVector::vectorWithX(1, 0, 0, 0), tr("Red Vector")),
         vectorInput(QStringLiteral("inputGVector"), {}, CIVector::vectorWithX(0, 1, 0, 0),
                     tr("Green Vector")),
         vectorInput(QStringLiteral("inputBVector"), {}, CIVector::vectorWithX(0, 0, 1, 0),
                     tr("Blue Vector")),
         vectorInput(QStringLiteral("inputAVector"), {}, CIVector::vectorWithX(0, 0, 0, 1),
                     tr("Alpha Vector")),
         vectorInput(QStringLiteral("inputBiasVector"), {}, CIVector::vectorWithX(0, 0, 0, 0),
                     tr("Bias Vector"))},
        [](const CIFilter &f) {
            // Rows 0 to 3 produce red, green, blue and alpha; row 4 is the bias. The order of
            // `keys` decides which vector lands in which row. The values are read here, while
            // building, and captured by copy.
            float m[5][4];
            const char *keys[5] = {"inputRVector", "inputGVector", "inputBVector", "inputAVector",
                                   "inputBiasVector"};
            for (int i = 0; i < 5; ++i) {
                CIVector v = f.vectorValue(QString::fromLatin1(keys[i]));
                for (int j = 0; j < 4; ++j)
                    m[i][j] = float(v.valueAtIndex(j));
            }
            return applyColor(f, "colorMatrix", unpremultiplied([m](float *c) {
                                  // Collected separately because each output channel reads all
                                  // four input channels; writing into `c` directly would feed
                                  // changed values to later rows.
                                  float o[4];
                                  for (int i = 0; i < 4; ++i)
                                      o[i] = m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2] +
                                             m[i][3] * c[3] + m[4][i];
                                  std::memcpy(c, o, sizeof o);
                                  // Alpha must remain a valid coverage, as the caller multiplies
                                  // the colour by it. Colour channels are left unclamped and may
                                  // leave the range 0 to 1.
                                  c[3] = std::clamp(c[3], 0.0f, 1.0f);
                              }));
        });
    define(QStringLiteral("CIColorControls"), tr("Color Controls"), colorCats,
           {imageInput(),
            numberInput(kCIInputSaturationKey, kCIAttributeTypeScalar, 1, 0, {}, 0, 2, 1, tr("Saturation")),
            numberInput(kCIInputBrightnessKey, kCIAttributeTypeScalar, 0, {}, {}, -1, 1, 0, tr("Brightness")),
            numberInput(kCIInputContrastKey, kCIAttributeTypeScalar, 1, 0, {}, 0.25, 4, 1, tr("Contrast"))},
           [](const CIFilter &f) {
               const float sat = float(f.doubleValue(kCIInputSaturationKey, 1));
               const float bri = float(f.doubleValue(kCIInputBrightnessKey, 0));
               const float con = float(f.doubleValue(kCIInputContrastKey, 1));
               return applyColor(f, "colorControls",
                                 [sat, bri, con](const float *const *in, float *out, int n, int, int) {
                                     // Gets the premultiplied row as it is, without the
                                     // unpremultiplied() wrapper that the two filters above use.
                                     CIColorControlsRow(in[0], out, n, sat, bri, con);
                                 });
           });
    // Luminance mapped between two colours; the input's coverage is kept. The colours enter as
    // constant images so that the render matches them to the working space.
    define(QStringLiteral("CIFalseColor"), tr("False Color"), {kCICategoryColorEffect, kCICategoryVideo},
           {imageInput(), colorInput(QStringLiteral("inputColor0"), CIColor(0.3, 0, 0, 1), tr("Color 1")),
            colorInput(QStringLiteral("inputColor1"), CIColor(1, 0.9, 0.8, 1), tr("Color 2"))},
           [](const CIFilter &f) {
               CIImagePtr image = f.imageValue(kCIInputImageKey);
               // A typed null, so that both return statements of the lambda deduce the same type;
               // a plain nullptr would not compile here.
               if (!image) return CIImagePtr();
               CIImagePtr c0 = CIImage::imageWithColor(f.colorValue(QStringLiteral("inputColor0")));
               CIImagePtr c1 = CIImage::imageWithColor(f.colorValue(QStringLiteral("inputColor1")));
               CIColorKernel kernel(
                   QStringLiteral("falseColor"), [](const float *const *in, float *out, int n, int, int) {
                       const float *s = in[0], *a = in[1], *b = in[2];
                       for (int i = 0; i < n; ++i, s += 4, a += 4, b += 4, out += 4) {
                           const float alpha = s[3];
                           // Dividing by alpha gives the luminance of the straight colour, so a
                           // half-transparent pixel maps to the same tint as an opaque one.
                           // Transparent pixels would divide by zero and take 0.
                           const float l =
                               alpha > 0 ? (0.2126f * s[0] + 0.7152f * s[1] + 0.0722f * s[2]) / alpha : 0.0f;
                           // Luminance may leave 0 to 1 for extended-range input; clamping keeps
                           // the mix between the two colours.
                           const float t = std::clamp(l, 0.0f, 1.0f);
                           // The two colours are premultiplied; mix them straight.
                           float mixed[4];
                           for (int c = 0; c < 4; ++c)
                               mixed[c] = a[c] + (b[c] - a[c]) * t;
                           // Applies the input's coverage to the whole premultiplied mix. A grey
                           // stored as 0.25 at alpha 0.5 has luminance 0.5, so it becomes the
                           // midpoint of both colours, scaled by 0.5.
                           for (int c = 0; c < 4; ++c)
                               out[c] = mixed[c] * alpha;
                       }
                   });
               return kernel.applyWithExtent(image->extent(), {image, c0, c1});
           });
    define(QStringLiteral("CIMaskToAlpha"), tr("Mask to Alpha"), {kCICategoryColorEffect}, {imageInput()},
           [](const CIFilter &f) {
               CIImagePtr image = f.imageValue(kCIInputImageKey);
               if (!image) return CIImagePtr();
               CIColorKernel kernel(QStringLiteral("maskToAlpha"),
                                    [](const float *const *in, float *out, int n, int, int) {
                                        const float *s = in[0];
                                        for (int i = 0; i < n; ++i, s += 4, out += 4) {
                                            const float a = 0.2126f * s[0] + 0.7152f * s[1] + 0.0722f * s[2];
                                            // Equal channels are white in premultiplied form, with
                                            // the luminance as coverage: an opaque mid grey of 0.5
                                            // turns into white at alpha 0.5.
                                            out[0] = out[1] = out[2] = out[3] = a;
                                        }
                                    });
               return kernel.applyWithExtent(image->extent(), {image});
           });

    const QStringList geometry{kCICategoryGeometryAdjustment, kCICategoryVideo, kCICategoryHighDynamicRange};
    // Shared by the two filters below. The identity transform is given both as the default and as
    // the value that leaves the image unchanged.
    const Input transformInput{kCIInputTransformKey,
                               CIFilterInputAttributes(kTransformClass, kCIAttributeTypeTransform,
                                                       QVariant::fromValue(QTransform()), {}, {}, {}, {},
                                                       QVariant::fromValue(QTransform()), tr("Transform"))};
    define(QStringLiteral("CIAffineTransform"), tr("Affine Transform"), geometry,
           {imageInput(), transformInput}, [](const CIFilter &f) {
               CIImagePtr image = f.imageValue(kCIInputImageKey);
               return image ? image->imageByApplyingTransform(f.transformValue(kCIInputTransformKey))
                            : nullptr;
           });
    define(QStringLiteral("CIAffineClamp"), tr("Affine Clamp"), {kCICategoryTileEffect},
           {imageInput(), transformInput}, [](const CIFilter &f) {
               CIImagePtr image = f.imageValue(kCIInputImageKey);
               if (!image) return CIImagePtr();
               // The clamp comes first, so the image's own border pixels are extended and then
               // transformed. After a rotation, clamping would extend the bounding box instead,
               // empty corners included.
               return image->imageByClampingToExtent()->imageByApplyingTransform(
                   f.transformValue(kCIInputTransformKey));
           });
    // The default rectangle is infinite, so the filter crops nothing until one is set.
    define(QStringLiteral("CICrop"), tr("Crop"), geometry,
           {imageInput(), vectorInput(QStringLiteral("inputRectangle"), kCIAttributeTypeRectangle,
                                      CIVector::vectorWithRect(CIRectInfinite()), tr("Rectangle"))},
           [](const CIFilter &f) {
               CIImagePtr image = f.imageValue(kCIInputImageKey);
               if (!image) return CIImagePtr();
               return image->imageByCroppingToRect(
                   f.vectorValue(QStringLiteral("inputRectangle")).rectValue());
           });
    define(QStringLiteral("CILanczosScaleTransform"), tr("Lanczos Scale Transform"), geometry,
           {imageInput(),
            numberInput(kCIInputScaleKey, kCIAttributeTypeScalar, 1, 0, {}, 0.05, 1.5, 1, tr("Scale")),
            numberInput(kCIInputAspectRatioKey, kCIAttributeTypeScalar, 1, 0, {}, 0.05, 2, 1,
                        tr("Aspect Ratio"))},
           [](const CIFilter &f) {
               const double s = f.doubleValue(kCIInputScaleKey, 1),
                            a = f.doubleValue(kCIInputAspectRatioKey, 1);
               // The aspect ratio applies to the horizontal scale alone: scale 0.5 with aspect 2
               // keeps the width and halves the height. The support of 3 matches the point where
               // lanczos3() becomes zero.
               return resample(f.imageValue(kCIInputImageKey), s * a, s, 3.0, lanczos3, "lanczosScale");
           });
    define(
        QStringLiteral("CIBicubicScaleTransform"), tr("Bicubic Scale Transform"), geometry,
        {imageInput(),
         numberInput(kCIInputScaleKey, kCIAttributeTypeScalar, 1, 0, {}, 0.05, 1.5, 1, tr("Scale")),
         numberInput(kCIInputAspectRatioKey, kCIAttributeTypeScalar, 1, 0, {}, 0.05, 2, 1,
                     tr("Aspect Ratio")),
         numberInput(QStringLiteral("inputB"), kCIAttributeTypeScalar, 0, 0, 1, 0, 1, {}, tr("B")),
         numberInput(QStringLiteral("inputC"), kCIAttributeTypeScalar, 0.75, 0, 1, 0, 1, {}, tr("C"))},
        [](const CIFilter &f) {
            const double s = f.doubleValue(kCIInputScaleKey, 1), a = f.doubleValue(kCIInputAspectRatioKey, 1);
            const double B = f.doubleValue(QStringLiteral("inputB"), 0);
            const double C = f.doubleValue(QStringLiteral("inputC"), 0.75);
            // The two-parameter cubic family of Mitchell and Netravali, in two pieces that meet at
            // 1 and end at 2. With the defaults B = 0 and C = 0.75 it is 1 at 0, 0 at 1 and about
            // −0.094 at 1.5; larger C deepens that negative lobe and sharpens, larger B smooths.
            auto cubic = [B, C](double x) {
                x = std::fabs(x);
                if (x < 1)
                    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) /
                           6;
                if (x < 2)
                    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                            (8 * B + 24 * C)) /
                           6;
                // Must be a double literal: the lambda's return type is deduced, and an int here
                // would conflict with the other returns.
                return 0.0;
            };
            return resample(f.imageValue(kCIInputImageKey), s * a, s, 2.0, cubic, "bicubicScale");
        });

    define(QStringLiteral("CIGaussianBlur"), tr("Gaussian Blur"),
           {kCICategoryBlur, kCICategoryVideo, kCICategoryHighDynamicRange},
           {imageInput(),
            numberInput(kCIInputRadiusKey, kCIAttributeTypeScalar, 10, 0, {}, 0, 100, 0, tr("Radius"))},
           [](const CIFilter &f) {
               return gaussianBlur(f.imageValue(kCIInputImageKey), f.doubleValue(kCIInputRadiusKey, 10));
           });
    define(QStringLiteral("CIMorphologyMaximum"), tr("Morphology Maximum"),
           {kCICategoryBlur, kCICategoryVideo},
           {imageInput(),
            numberInput(kCIInputRadiusKey, kCIAttributeTypeScalar, 0, 0, {}, 0, 50, 0, tr("Radius"))},
           [](const CIFilter &f) {
               // With the default radius of 0 the input is returned unchanged.
               return morphologyMaximum(f.imageValue(kCIInputImageKey), f.doubleValue(kCIInputRadiusKey, 0));
           });
    define(QStringLiteral("CIAreaAverage"), tr("Area Average"), {kCICategoryReduction, kCICategoryVideo},
           {imageInput(), vectorInput(kCIInputExtentKey, kCIAttributeTypeRectangle,
                                      CIVector::vectorWithX(0, 0, 640, 80), tr("Extent"))},
           [](const CIFilter &f) {
               CIImagePtr image = f.imageValue(kCIInputImageKey);
               if (!image) return CIImagePtr();
               const QRect area = CIRectIntegral(f.vectorValue(kCIInputExtentKey).rectValue());
               // An area without pixels has no average, and the division by its size below would
               // be by zero.
               if (area.isEmpty()) return CIImage::emptyImage();
               CIKernel kernel(QStringLiteral("areaAverage"),
                               [area](const std::vector<CISampler> &s, CIBuffer &out) {
                                   // Summed in double, since a float total over many pixels would
                                   // start losing the small contributions.
                                   double sum[4] = {0, 0, 0, 0};
                                   const CIBuffer &b = s[0].buffer();
                                   // The sampler's buffer need not match the area, so just the
                                   // pixels in both are visited.
                                   QRect r = b.rect().intersected(area);
                                   for (int y = r.y(); y <= r.bottom() && !r.isEmpty(); ++y) {
                                       const float *p = b.pixel(r.x(), y);
                                       for (int x = 0; x < r.width(); ++x, p += 4)
                                           for (int c = 0; c < 4; ++c)
                                               sum[c] += p[c];
                                   }
                                   // Divides by the full area, not by the pixels found, so that
                                   // parts outside the image count as transparent. Opaque white
                                   // over half the area gives 0.5 in all four channels.
                                   const double count = double(area.width()) * double(area.height());
                                   // The extent returned below is the single pixel at the origin,
                                   // so this is the one pixel to write.
                                   float *o = out.pixel(0, 0);
                                   for (int c = 0; c < 4; ++c)
                                       o[c] = float(sum[c] / count);
                               });
               // The output pixel depends on the whole area, so the callback ignores the requested
               // region and asks for all of it.
               return kernel.applyWithExtent(QRectF(0, 0, 1, 1),
                                             [area](int, const QRectF &) { return QRectF(area); }, {image});
           });

    // The colour inputs shared by the three generators below; their keys are the ones
    // twoColorRows() reads.
    const QList<Input> twoColors{
        colorInput(QStringLiteral("inputColor0"), CIColor(1, 1, 1, 1), tr("Color 1")),
        colorInput(QStringLiteral("inputColor1"), CIColor(0, 0, 0, 1), tr("Color 2"))};
    {
        QList<Input> in{
            vectorInput(kCIInputCenterKey, posVec, CIVector::vectorWithX(150, 150), tr("Center"))};
        in.append(twoColors);
        in.push_back(
            numberInput(kCIInputWidthKey, kCIAttributeTypeDistance, 80, 0, {}, 0, 800, {}, tr("Width")));
        in.push_back(
            numberInput(kCIInputSharpnessKey, kCIAttributeTypeScalar, 1, 0, 1, 0, 1, {}, tr("Sharpness")));
        define(QStringLiteral("CICheckerboardGenerator"), tr("Checkerboard"), {kCICategoryGenerator}, in,
               [](const CIFilter &f) {
                   const QPointF c = f.vectorValue(kCIInputCenterKey).pointValue();
                   const double w = f.doubleValue(kCIInputWidthKey, 80);
                   const double sharp = std::clamp(f.doubleValue(kCIInputSharpnessKey, 1), 0.0, 1.0);
                   // Squares without a width would divide by zero, so the first colour fills the
                   // plane. The negated test also catches NaN.
                   if (!(w > 0)) return CIImage::imageWithColor(f.colorValue(QStringLiteral("inputColor0")));
                   if (sharp >= 1)
                       // The canvas's backdrop: a whole row at a time, with the arithmetic of the soft
                       // form's sharp case.
                       return twoColorRows(f, "checkerboard", [c, w](int x, int y, int n, float *u) {
                           const double v = (y + 0.5 - c.y()) / w;
                           // floor() rather than a cast, which would round towards zero and merge
                           // the squares on both sides of the centre into one of double width.
                           const long long row = (long long)(std::floor(v));
                           for (int i = 0; i < n; ++i) {
                               const double along = (x + i + 0.5 - c.x()) / w;
                               // Even column plus row gives the first colour, odd the second. With
                               // centre 150 and width 80, pixel 150 lies in column 0 and pixel 149
                               // in column −1. Testing the low bit works for negative sums too,
                               // where a remainder would yield −1.
                               u[i] = ((long long)(std::floor(along)) + row) & 1 ? 1.0f : 0.0f;
                           }
                       });
                   return twoColorGenerator(f, "checkerboard", [c, w, sharp](double x, double y) -> float {
                       // Signed distance to the nearest square edge along each axis decides the blend.
                       const double u = (x - c.x()) / w, v = (y - c.y()) / w;
                       const bool odd = ((long long)(std::floor(u)) + (long long)(std::floor(v))) & 1;
                       if (sharp >= 1) return odd ? 1.0f : 0.0f;
                       // Distance to the nearest vertical edge, in squares: 0 on an edge, 0.5 in
                       // the middle. u = 2.1 gives 0.5 − |0.1 − 0.5| = 0.1.
                       const double du = 0.5 - std::fabs(u - std::floor(u) - 0.5);
                       const double dv = 0.5 - std::fabs(v - std::floor(v) - 0.5);
                       const double d = std::min(du, dv) * w;
                       // Width in pixels of the soft band on each side of an edge. Sharpness 0
                       // with squares of 80 gives 40, so the blend reaches the middle of the
                       // square.
                       const double soft = (1 - sharp) * w * 0.5;
                       // Rises from 0.5 on the edge to 1 at the end of the band. With sharpness
                       // 0.5 and width 80 the band is 20, and a point 10 pixels from the edge gets
                       // 0.75.
                       const double k = soft > 0 ? std::clamp(0.5 + d / (2 * soft), 0.5, 1.0) : 1.0;
                       // Neighbouring squares use k and 1 − k, both 0.5 on the shared edge, so the
                       // blend is continuous across it.
                       return float(odd ? k : 1 - k);
                   });
               });
    }
    {
        QList<Input> in{
            vectorInput(QStringLiteral("inputPoint0"), posVec, CIVector::vectorWithX(0, 0), tr("Point 1")),
            vectorInput(QStringLiteral("inputPoint1"), posVec, CIVector::vectorWithX(200, 200),
                        tr("Point 2"))};
        in.append(twoColors);
        define(QStringLiteral("CILinearGradient"), tr("Linear Gradient"),
               {kCICategoryGenerator, kCICategoryGradient}, in, [](const CIFilter &f) {
                   const QPointF p0 = f.vectorValue(QStringLiteral("inputPoint0")).pointValue();
                   const QPointF p1 = f.vectorValue(QStringLiteral("inputPoint1")).pointValue();
                   const double dx = p1.x() - p0.x(), dy = p1.y() - p0.y();
                   // The squared length suffices, as the projection below divides by it and no
                   // square root is needed.
                   const double len2 = dx * dx + dy * dy;
                   return twoColorGenerator(
                       f, "linearGradient", [p0, dx, dy, len2](double x, double y) -> float {
                           // Coinciding points define no direction; the first colour is used
                           // everywhere and the division below is avoided.
                           if (len2 <= 0) return 0.0f;
                           // Projects the pixel onto the line from point 0 to point 1. With the
                           // defaults, (100, 100) gives (100 × 200 + 100 × 200) / 80000 = 0.5.
                           // Clamping continues the end colours beyond both points.
                           return float(std::clamp(((x - p0.x()) * dx + (y - p0.y()) * dy) / len2, 0.0, 1.0));
                       });
               });
    }
    {
        QList<Input> in{vectorInput(kCIInputCenterKey, posVec, CIVector::vectorWithX(150, 150), tr("Center")),
                        numberInput(QStringLiteral("inputRadius0"), kCIAttributeTypeDistance, 5, 0, {}, 0,
                                    800, {}, tr("Radius 1")),
                        numberInput(QStringLiteral("inputRadius1"), kCIAttributeTypeDistance, 100, 0, {}, 0,
                                    800, {}, tr("Radius 2"))};
        in.append(twoColors);
        define(QStringLiteral("CIRadialGradient"), tr("Radial Gradient"),
               {kCICategoryGenerator, kCICategoryGradient}, in, [](const CIFilter &f) {
                   const QPointF c = f.vectorValue(kCIInputCenterKey).pointValue();
                   const double r0 = f.doubleValue(QStringLiteral("inputRadius0"), 5);
                   const double r1 = f.doubleValue(QStringLiteral("inputRadius1"), 100);
                   return twoColorGenerator(f, "radialGradient", [c, r0, r1](double x, double y) -> float {
                       const double d = std::hypot(x - c.x(), y - c.y());
                       // Equal radii leave no ramp to divide by, so the gradient becomes a
                       // hard-edged disc of the first colour.
                       if (r1 == r0) return d < r0 ? 0.0f : 1.0f;
                       // With radii 5 and 100, a distance of 52.5 gives 0.5. A second radius
                       // smaller than the first also works: both differences change sign, and the
                       // second colour ends up in the centre.
                       return float(std::clamp((d - r0) / (r1 - r0), 0.0, 1.0));
                   });
               });
    }
}

} // namespace ci
