// The built-in tone and colour filters: gamma, colour curves, exposure, white point, temperature and
// tint, the 5 × 5 convolutions and the two area reductions the histograms use (CIAreaHistogram,
// CIAreaMaximum). Colour filters work on the working-space values the engine hands them (linear
// light); the curves convert into the colour space they are given and back.

#include "ci/CIColorKernel.h"
#include "ci/CIColorTransform.h"
#include "ci/CIFilter.h"
#include "ci/CIFilterDefinition.h"
#include "ci/CIKernel.h"
#include "ci/CIPixelIO.h"
#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"
#include "ci/CIWhiteBalance.h"

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace ci {

namespace {

using builtin::define;
using builtin::Input;
using builtin::tr;
using builtin::vectorInput;

Input image() {
    return builtin::imageInput(kCIInputImageKey, tr("Image"));
}
Input number(const QString &key, const QString &type, double def, QVariant min, QVariant max, QVariant smin,
             QVariant smax, QVariant identity, const QString &display) {
    return {key, CIFilterInputAttributes(QStringLiteral("NSNumber"), type, def, min, max, smin, smax,
                                         identity, display)};
}

// Applies f(c) to every pixel's unpremultiplied colour c[0..2] (alpha c[3] is kept).
template <typename F> CIImagePtr unpremultipliedKernel(const CIImagePtr &in, const char *name, F f) {
    CIColorKernel kernel(QString::fromLatin1(name),
                         [f](const float *const *inputs, float *out, int n, int, int) {
                             const float *s = inputs[0];
                             for (int i = 0; i < n; ++i, s += 4, out += 4) {
                                 const float a = s[3];
                                 // With no alpha the colour cannot be recovered, and dividing by
                                 // it would give infinities or NaN, so the pixel becomes
                                 // transparent black.
                                 if (a <= 0) {
                                     out[0] = out[1] = out[2] = out[3] = 0;
                                     continue;
                                 }
                                 const float inv = 1.0f / a;
                                 // A stored red of 0.25 at alpha 0.5 reaches f as 0.5; the result
                                 // is multiplied by 0.5 again below.
                                 float c[3] = {s[0] * inv, s[1] * inv, s[2] * inv};
                                 f(c);
                                 out[0] = c[0] * a;
                                 out[1] = c[1] * a;
                                 out[2] = c[2] * a;
                                 out[3] = a;
                             }
                         });
    // An output pixel depends only on the input pixel at the same place, so the extent does not
    // change.
    return kernel.applyWithExtent(in->extent(), {in});
}

// A 3 × 3 matrix on the colour channels; premultiplied values can be transformed directly since the
// map is linear.
CIImagePtr colorMatrix3(const CIImagePtr &in, const char *name, const std::array<float, 9> &m) {
    CIColorKernel kernel(QString::fromLatin1(name),
                         [m](const float *const *inputs, float *out, int n, int, int) {
                             const float *s = inputs[0];
                             for (int i = 0; i < n; ++i, s += 4, out += 4) {
                                 const float r = s[0], g = s[1], b = s[2];
                                 // m is stored row by row: m[0] to m[2] weigh red, green and blue
                                 // into the new red.
                                 out[0] = m[0] * r + m[1] * g + m[2] * b;
                                 out[1] = m[3] * r + m[4] * g + m[5] * b;
                                 out[2] = m[6] * r + m[7] * g + m[8] * b;
                                 out[3] = s[3];
                             }
                         });
    return kernel.applyWithExtent(in->extent(), {in});
}

// ---- colour science for temperature and tint

using Mat3 = std::array<double, 9>;
using Vec3 = std::array<double, 3>;

// Row-major product. Applied to a vector, the result acts as b first and then a, which sets the
// order of the chains in bradfordAdaptation.
Mat3 mul(const Mat3 &a, const Mat3 &b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[size_t(i * 3 + j)] = a[size_t(i * 3)] * b[size_t(j)] + a[size_t(i * 3 + 1)] * b[size_t(3 + j)] +
                                   a[size_t(i * 3 + 2)] * b[size_t(6 + j)];
    return r;
}
Vec3 mul(const Mat3 &a, const Vec3 &v) {
    return {a[0] * v[0] + a[1] * v[1] + a[2] * v[2], a[3] * v[0] + a[4] * v[1] + a[5] * v[2],
            a[6] * v[0] + a[7] * v[1] + a[8] * v[2]};
}
Mat3 inverse(const Mat3 &m) {
    // Cofactors over the determinant. det is not tested: the matrices inverted here are the
    // constants kBradford and kRGBToXYZ, which are both invertible.
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    return {A / det, -(b * i - c * h) / det, (b * f - c * e) / det,
            B / det, (a * i - c * g) / det,  -(a * f - c * d) / det,
            C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
}

// Linear sRGB (D65) to CIE XYZ.
const Mat3 kRGBToXYZ{0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                     0.072175,  0.0193339, 0.119192,  0.9503041};
// The Bradford cone response matrix.
const Mat3 kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

// The Kelvin limits bound what isotherm accepts, and they are the ends of the search in
// CITemperatureAndTintForWhitePoint. kTintScale is the number of tint units in one unit of uv
// distance, so a tint of 30 moves the white by 0.01.
constexpr double kMinKelvin = 1667, kMaxKelvin = 50000, kTintScale = 3000;

// Planckian locus (Kim et al. cubic fit, 1667 K … 25000 K, extrapolated beyond).
QPointF planckian(double t) {
    const double t1 = 1e3 / t, t2 = t1 * t1, t3 = t2 * t1; // in 1000/T units
    const double x = t <= 4000 ? -0.2661239 * t3 - 0.2343589 * t2 + 0.8776956 * t1 + 0.179910
                               : -3.0258469 * t3 + 2.1070379 * t2 + 0.2226347 * t1 + 0.240390;
    // y is a cubic in x, not in the temperature. The low branch of x serves two y pieces, which
    // split at 2222 K.
    const double x2 = x * x, x3 = x2 * x;
    double y;
    if (t <= 2222)
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    return {x, y};
}

// CIE daylight locus (4000 K … 25000 K, extrapolated beyond), at the nominal temperature.
QPointF daylight(double nominal) {
    // Nominal temperatures rest on an older value of the radiation constant, 1.4380. Rescaling
    // turns 6500 into about 6503.6 K, the temperature the locus formula expects for D65.
    const double t = nominal * 1.4388 / 1.4380;
    const double t1 = 1e3 / t, t2 = t1 * t1, t3 = t2 * t1;
    const double x = t <= 7000 ? -4.6070 * t3 + 2.9678 * t2 + 0.09911 * t1 + 0.244063
                               : -2.0064 * t3 + 1.9018 * t2 + 0.24748 * t1 + 0.237040;
    return {x, -3.0 * x * x + 2.870 * x - 0.275};
}

// Converts to the CIE 1960 uv diagram. Lines of equal correlated temperature are perpendicular to
// the Planckian locus there, so tint can be measured as a distance along the normal.
QPointF toUV(QPointF xy) {
    const double d = -2 * xy.x() + 12 * xy.y() + 3;
    return {4 * xy.x() / d, 6 * xy.y() / d};
}
// The exact inverse of toUV, up to rounding.
QPointF toXY(QPointF uv) {
    const double d = 2 * uv.x() - 8 * uv.y() + 4;
    return {3 * uv.x() / d, 2 * uv.y() / d};
}

// The point a temperature names (before any tint) in uv, and the unit normal of the Planckian locus
// there, pointing towards green (increasing v).
struct Isotherm {
    QPointF base;
    QPointF normal;
};
// The white of the working primaries (the sums of kRGBToXYZ's rows) in uv, and the daylight locus
// shifted by its small distance (about 1e-4) from that white at 6500 K, so that 6500 K names exactly
// the white that an sRGB grey has: a grey neutral and a 6500 K target then change nothing.
QPointF daylightUV(double t) {
    // Computed once, on the first call. It must use daylight rather than daylightUV, which would
    // need the shift while it is still being initialised.
    static const QPointF shift = [] {
        const double X = kRGBToXYZ[0] + kRGBToXYZ[1] + kRGBToXYZ[2];
        const double Y = kRGBToXYZ[3] + kRGBToXYZ[4] + kRGBToXYZ[5];
        const double Z = kRGBToXYZ[6] + kRGBToXYZ[7] + kRGBToXYZ[8];
        const double S = X + Y + Z;
        return toUV(QPointF(X / S, Y / S)) - toUV(daylight(6500));
    }();
    return toUV(daylight(t)) + shift;
}

// Finds the base point and tint direction of a temperature. The base lies on the daylight locus
// from 4000 K up and on the Planckian locus below, while the normal is derived from the Planckian
// locus in both cases. Temperatures out of range are clamped, so 1000 K behaves as 1667 K.
Isotherm isotherm(double kelvin) {
    const double t = std::clamp(kelvin, kMinKelvin, kMaxKelvin);
    const QPointF base = t >= 4000 ? daylightUV(t) : toUV(planckian(t));
    const double mired = 1e6 / t;
    // The tangent is the difference of two points one mired (1e6/T) apart. At 6500 K, about 153.8
    // mired, they lie near 6521 K and 6479 K. Equal steps in mired are far more even along the
    // locus than equal steps in Kelvin.
    const QPointF a = toUV(planckian(1e6 / (mired - 0.5))), b = toUV(planckian(1e6 / (mired + 0.5)));
    QPointF tangent = b - a;
    const double len = std::hypot(tangent.x(), tangent.y());
    tangent /= len;
    // A quarter turn of the unit tangent. The flip below fixes its sign, so a positive tint moves
    // towards larger v whichever way the tangent runs.
    QPointF normal(-tangent.y(), tangent.x());
    if (normal.y() < 0) normal = -normal;
    return {base, normal};
}

// XYZ of a chromaticity with the luminance set to 1, so that two whites differ in colour only. y
// must not be 0.
Vec3 whiteXYZ(QPointF xy) {
    return {xy.x() / xy.y(), 1.0, (1 - xy.x() - xy.y()) / xy.y()};
}

// The linear-sRGB matrix that moves colours seen under `from` to the same appearance under `to`.
Mat3 bradfordAdaptation(QPointF from, QPointF to) {
    // Both whites are turned into cone responses, and their ratios scale the three cone channels
    // separately. If the two whites are equal the ratios are 1 and the whole chain reduces to the
    // identity, up to rounding.
    const Vec3 s = mul(kBradford, whiteXYZ(from)), d = mul(kBradford, whiteXYZ(to));
    const Mat3 scale{d[0] / s[0], 0, 0, 0, d[1] / s[1], 0, 0, 0, d[2] / s[2]};
    const Mat3 xyzAdapt = mul(inverse(kBradford), mul(scale, kBradford));
    // Reads from right to left: linear sRGB to XYZ, the adaptation, then back to linear sRGB.
    return mul(inverse(kRGBToXYZ), mul(xyzAdapt, kRGBToXYZ));
}

// ---- 5 × 5 convolution

// Row-wise accumulation dst += src × w over n floats.
void addScaledRow(float *__restrict dst, const float *__restrict src, float w, int n) {
    // The __restrict qualifiers promise the compiler that the rows do not overlap, so it can
    // vectorise the loop; callers must keep that true.
    for (int i = 0; i < n; ++i)
        dst[i] += src[i] * w;
}

// Returns a buffer that holds the whole of rect, so the caller can step through rows without
// checking bounds. That is either given itself or local, filled with a copy, so both must outlive
// the returned reference.
const CIBuffer &covering(const CIBuffer &given, const QRect &rect, CIBuffer &local) {
    if (given.rect().contains(rect)) return given;
    local.reset(rect);
    local.copyFrom(given);
    return local;
}

CIImagePtr convolution5x5(const CIFilter &f, bool rgbOnly) {
    CIImagePtr in = f.imageValue(kCIInputImageKey);
    if (!in) return nullptr;
    const CIVector given = f.vectorValue(QStringLiteral("inputWeights"));
    // Weights run from the top-left of the picture as shown; non-finite weights count as 0.
    std::array<float, 25> w{};
    for (int i = 0; i < 25; ++i) {
        const double v = given.valueAtIndex(i);
        w[size_t(i)] = std::isfinite(v) ? float(v) : 0.0f;
    }
    double biasValue = f.doubleValue(QStringLiteral("inputBias"), 0);
    const float bias = std::isfinite(biasValue) ? float(biasValue) : 0.0f;
    // The kernel reaches two pixels in each direction, so the result spreads that far beyond the
    // input: 100 × 100 becomes 104 × 104. An infinite extent has no edge to move.
    const QRectF extent = CIRectIsInfinite(in->extent()) ? in->extent() : in->extent().adjusted(-2, -2, 2, 2);
    CIKernel kernel(QString::fromLatin1(rgbOnly ? "convolutionRGB5X5" : "convolution5X5"),
                    [w, bias, rgbOnly](const std::vector<CISampler> &s, CIBuffer &out) {
                        const QRect r = out.rect();
                        CIBuffer local;
                        const CIBuffer &src = covering(s[0].buffer(), r.adjusted(-2, -2, 2, 2), local);
                        const int n = r.width() * 4;
                        std::vector<float> acc(static_cast<size_t>(n));
                        // QRect::bottom() is the last row itself, y + height - 1, hence the <=.
                        for (int y = r.y(); y <= r.bottom(); ++y) {
                            std::fill(acc.begin(), acc.end(), 0.0f);
                            for (int j = 0; j < 5; ++j) {
                                // Weight row j is picture row y + 2 − j (y grows upwards).
                                for (int i = 0; i < 5; ++i) {
                                    const float wt = w[size_t(j * 5 + i)];
                                    // Skipping zero weights saves a pass over the row. It also
                                    // keeps an infinite or NaN pixel under a zero weight out of
                                    // the sum, since 0 times infinity is NaN.
                                    if (wt == 0) continue;
                                    // Adds a whole source row, displaced by i - 2 pixels, in one
                                    // pass. Weight 0 (j = 0, i = 0) reads x - 2, y + 2, the top
                                    // left, and weight 12 reads the pixel itself. The displaced
                                    // row stays inside src because src covers r widened by 2.
                                    addScaledRow(acc.data(), src.pixel(r.x() + i - 2, y + 2 - j), wt, n);
                                }
                            }
                            float *o = out.row(y);
                            const float *centre = src.pixel(r.x(), y);
                            for (int x = 0; x < n; x += 4) {
                                if (rgbOnly) {
                                    // Alpha comes from the centre pixel, unfiltered. The colours
                                    // are premultiplied, so the bias is scaled by alpha: a bias of
                                    // 0.1 at alpha 0.5 adds 0.05, which is 0.1 once
                                    // unpremultiplied.
                                    const float a = centre[x + 3];
                                    for (int c = 0; c < 3; ++c)
                                        o[x + c] = a > 0 ? acc[size_t(x + c)] + bias * a : 0.0f;
                                    o[x + 3] = a;
                                } else {
                                    // Here alpha is filtered like a colour channel and receives
                                    // the bias at full strength, even where the input is
                                    // transparent.
                                    for (int c = 0; c < 4; ++c)
                                        o[x + c] = acc[size_t(x + c)] + bias;
                                }
                                // Large weights or pixels can overflow to infinity or NaN; these
                                // become 0 so that they do not spread into later steps.
                                for (int c = 0; c < 4; ++c)
                                    if (!std::isfinite(o[x + c])) o[x + c] = 0;
                            }
                        }
                    });
    // The region of interest grows by the same two pixels that the kernel widens its source by;
    // the two must change together.
    return kernel.applyWithExtent(extent, [](int, const QRectF &r) { return r.adjusted(-2, -2, 2, 2); },
                                  {in});
}

// ---- colour curves

// The curves in one pass over each row: unpremultiply, into the curves' colour space, the table,
// back into the working space, premultiply.
class CurvesNode final : public CIImage {
public:
    CurvesNode(CIImagePtr input, std::shared_ptr<const std::vector<float>> table, float low, float scale,
               cg::ColorSpaceRef space)
        : CIImage(input->extent()), input_(std::move(input)), table_(std::move(table)), low_(low),
          scale_(scale), space_(std::move(space)) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "colorCurves"; }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        // The input is rendered straight into out and then changed in place, so no second buffer
        // is needed.
        pass.renderInto(input_, out);
        // The conversions are looked up here because the working space is known only from the
        // pass. Without a curve space both stay null and the curves act on working-space values.
        const auto into = space_ ? CIColorTransform::transform(pass.workingSpace(), space_) : nullptr;
        const auto back = space_ ? CIColorTransform::transform(space_, pass.workingSpace()) : nullptr;
        const float *t = table_->data();
        const int last = int(table_->size() / 3) - 1;
        const float top = float(last);
        // Locals, so that the loops below keep them in registers while they store floats.
        const float low = low_, scale = scale_;
        // The highest entry at which an interpolation step can start. A table with a single entry
        // gives last = 0, and both ends of the step then read entry 0.
        const int lastStart = std::max(0, last - 1);
        // Linear interpolation in one channel's curve. With 5 entries over the domain 0 to 1,
        // scale is 4: v = 0.3 gives u = 1.2, so entries 1 and 2 are blended with weight 0.2. v = 1
        // gives u = 4, where k is held at 3 and the weight of 1 yields entry 4 exactly. Values
        // beyond the domain take the first or last entry.
        auto curve = [t, last, top, low, scale, lastStart](float v, int ch) {
            float u = (v - low) * scale;
            u = u > 0 ? (u < top ? u : top) : 0.0f; // NaN reads entry 0
            const int k = std::min(int(u), lastStart);
            const float a = t[k * 3 + ch], b = t[std::min(k + 1, last) * 3 + ch];
            return a + (b - a) * (u - float(k));
        };
        // Between linear spaces both conversions are matrices: one loop does everything.
        float mi[9], mb[9];
        const bool identityInto = !into, identityBack = !back;
        // matrixOnly is called only when a conversion exists, so the matrix of an absent one is
        // still unset here and is filled with the identity below. If either conversion is more
        // than a matrix, the general path after this block handles the render.
        if ((identityInto || into->matrixOnly(mi)) && (identityBack || back->matrixOnly(mb))) {
            const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            if (identityInto) std::copy(id, id + 9, mi);
            if (identityBack) std::copy(id, id + 9, mb);
            for (int y = out.y(); y < out.y() + out.height(); ++y) {
                float *p = out.row(y);
                for (int i = 0; i < out.width(); ++i, p += 4) {
                    const float a = p[3];
                    if (a == 1.0f) { // opaque: no division
                        const float r = p[0], g = p[1], b = p[2];
                        const float cr = curve(mi[0] * r + mi[1] * g + mi[2] * b, 0);
                        const float cg = curve(mi[3] * r + mi[4] * g + mi[5] * b, 1);
                        const float cb = curve(mi[6] * r + mi[7] * g + mi[8] * b, 2);
                        p[0] = mb[0] * cr + mb[1] * cg + mb[2] * cb;
                        p[1] = mb[3] * cr + mb[4] * cg + mb[5] * cb;
                        p[2] = mb[6] * cr + mb[7] * cg + mb[8] * cb;
                        continue;
                    }
                    // Catches a NaN alpha as well as zero and negative ones.
                    if (!(a > 0)) {
                        p[0] = p[1] = p[2] = p[3] = 0;
                        continue;
                    }
                    // One division and three multiplications instead of three divisions per pixel.
                    const float inv = 1.0f / a;
                    const float r = p[0] * inv, g = p[1] * inv, b = p[2] * inv;
                    const float cr = curve(mi[0] * r + mi[1] * g + mi[2] * b, 0);
                    const float cg = curve(mi[3] * r + mi[4] * g + mi[5] * b, 1);
                    const float cb = curve(mi[6] * r + mi[7] * g + mi[8] * b, 2);
                    p[0] = (mb[0] * cr + mb[1] * cg + mb[2] * cb) * a;
                    p[1] = (mb[3] * cr + mb[4] * cg + mb[5] * cb) * a;
                    p[2] = (mb[6] * cr + mb[7] * cg + mb[8] * cb) * a;
                }
            }
            return;
        }
        for (int y = out.y(); y < out.y() + out.height(); ++y) {
            float *row = out.row(y);
            const int n = out.width();
            // The order matters: the curves, like a conversion that is not a plain matrix, are not
            // linear, so they must see colours without alpha. Premultiplying has to come last,
            // once the values are back in the working space.
            CIUnpremultiply(row, n);
            if (into) into->apply(row, n);
            float *p = row;
            for (int i = 0; i < n; ++i, p += 4)
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = curve(p[ch], ch);
            if (back) back->apply(row, n);
            CIPremultiply(row, n);
        }
    }

private:
    CIImagePtr input_;
    // Red, green and blue values interleaved, three floats per entry. The table is const and
    // render only reads it.
    std::shared_ptr<const std::vector<float>> table_;
    // The table position of a value v is (v - low_) * scale_.
    float low_, scale_;
    // Null when the curves apply in the working space itself.
    cg::ColorSpaceRef space_;
};

// Turns the filter's inputs into a CurvesNode, replacing unusable ones by defaults so that render
// need not test them.
CIImagePtr colorCurves(const CIFilter &f) {
    CIImagePtr in = f.imageValue(kCIInputImageKey);
    if (!in) return nullptr;
    const QByteArray data = f.valueForKey(QStringLiteral("inputCurvesData")).toByteArray();
    // An entry is three 4-byte floats. Bytes left over at the end are ignored: 100 bytes hold 8
    // entries.
    const int entries = int(data.size() / 12);
    // Without a single whole entry there is no curve to apply, so the picture passes through. This
    // also guarantees that render finds at least entry 0.
    if (entries < 1) return in;
    auto table = std::make_shared<std::vector<float>>(size_t(entries) * 3);
    // Copied rather than cast, because a byte array need not be aligned for floats. The bytes are
    // taken in the machine's own order.
    std::memcpy(table->data(), data.constData(), table->size() * sizeof(float));
    for (float &v : *table)
        if (!std::isfinite(v)) v = 0;
    const CIVector domain = f.vectorValue(QStringLiteral("inputCurvesDomain"));
    double d0 = domain.count() >= 2 ? domain.X() : 0, d1 = domain.count() >= 2 ? domain.Y() : 1;
    // Equal ends would divide by zero in the scale below. Ends in descending order are kept: they
    // give a negative scale, which reads the table from the other end.
    if (!std::isfinite(d0) || !std::isfinite(d1) || d1 == d0) d0 = 0, d1 = 1;
    const QVariant spaceValue = f.valueForKey(QStringLiteral("inputColorSpace"));
    const cg::ColorSpaceRef space =
        spaceValue.canConvert<cg::ColorSpaceRef>() ? spaceValue.value<cg::ColorSpaceRef>() : nullptr;
    // The scale sends the domain's end to the last entry: 256 entries over 0 to 2 give 127.5, so v
    // = 2 reads entry 255.
    return std::make_shared<CurvesNode>(in, std::move(table), float(d0), float((entries - 1) / (d1 - d0)),
                                        space);
}

// ---- reductions

CIImagePtr areaHistogram(const CIFilter &f) {
    CIImagePtr in = f.imageValue(kCIInputImageKey);
    if (!in) return nullptr;
    const QRect area = CIRectIntegral(f.vectorValue(kCIInputExtentKey).rectValue());
    const double countValue = f.doubleValue(QStringLiteral("inputCount"), 64);
    // At least one bin is needed, since binOf uses count - 1 as the highest index.
    const int count = std::isfinite(countValue) ? std::clamp(int(countValue), 1, 2048) : 64;
    const double scaleValue = f.doubleValue(kCIInputScaleKey, 1);
    const double scale = std::isfinite(scaleValue) ? scaleValue : 1.0;
    if (area.isEmpty() || CIRectIsInfinite(QRectF(area))) return CIImage::emptyImage();
    CIKernel kernel(QStringLiteral("areaHistogram"), [area, count, scale](const std::vector<CISampler> &s,
                                                                          CIBuffer &out) {
        // Bins are counted in double because a float stops growing at 2^24 when 1 is added, a
        // count that a large picture can exceed.
        std::vector<double> bins(size_t(count) * 4, 0.0);
        const CIBuffer &b = s[0].buffer();
        // The buffer may cover only part of the area; the remainder is added to bin 0 further
        // down.
        const QRect r = b.rect().intersected(area);
        // With 64 bins, v = 0.5 goes to bin 32. v = 1 would give 64 and is held in bin 63 with
        // everything brighter; zero, negative and NaN values go to bin 0.
        auto binOf = [count](float v) {
            if (!(v > 0)) return 0;
            return std::min(count - 1, int(v * float(count)));
        };
        for (int y = r.y(); y <= r.bottom() && !r.isEmpty(); ++y) {
            const float *p = b.pixel(r.x(), y);
            for (int x = 0; x < r.width(); ++x, p += 4) {
                // Colours are counted unpremultiplied, alpha as it is. A transparent pixel has inv
                // = 0, so its colours land in bin 0.
                const float a = p[3], inv = a > 0 ? 1.0f / a : 0.0f;
                for (int c = 0; c < 3; ++c)
                    bins[size_t(binOf(p[c] * inv)) * 4 + size_t(c)] += 1;
                bins[size_t(binOf(a)) * 4 + 3] += 1;
            }
        }
        // The area outside the picture counts as transparent black.
        const double total = double(area.width()) * double(area.height());
        // For a 10 × 10 area of which the picture covers 10 × 6, outside is 40, added to bin 0 of
        // the four channels. Each channel's counts then sum to total, so its output bins sum to
        // scale.
        const double outside = total - double(std::max(0, r.width())) * double(std::max(0, r.height()));
        for (int c = 0; c < 4; ++c)
            bins[size_t(c)] += outside;
        for (int x = out.x(); x <= out.rect().right(); ++x) {
            // The result is a single row at y = 0 with one pixel per bin. Positions of out that
            // lie off that row or past the last bin are left alone, and pixel(x, 0) is reached
            // only when row 0 is in the buffer.
            if (x < 0 || x >= count || out.y() > 0 || out.rect().bottom() < 0) continue;
            float *o = out.pixel(x, 0);
            for (int c = 0; c < 4; ++c)
                o[c] = float(bins[size_t(x) * 4 + size_t(c)] / total * scale);
        }
    });
    // Any bin depends on the whole area, so the region of interest ignores which part of the
    // result is requested.
    return kernel.applyWithExtent(QRectF(0, 0, count, 1),
                                  [area](int, const QRectF &) { return QRectF(area); }, {in});
}

// Takes the maximum of each channel separately, on premultiplied values, so the result can combine
// channels from different pixels.
CIImagePtr areaMaximum(const CIFilter &f) {
    CIImagePtr in = f.imageValue(kCIInputImageKey);
    if (!in) return nullptr;
    const QRect area = CIRectIntegral(f.vectorValue(kCIInputExtentKey).rectValue());
    if (area.isEmpty() || CIRectIsInfinite(QRectF(area))) return CIImage::emptyImage();
    CIKernel kernel(QStringLiteral("areaMaximum"), [area](const std::vector<CISampler> &s, CIBuffer &out) {
        // Starting from minus infinity instead of 0 keeps the right maximum when a channel is
        // negative throughout. NaN pixels are passed over, because a comparison with NaN is false
        // and std::max then returns its first argument.
        float best[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
        const CIBuffer &b = s[0].buffer();
        const QRect r = b.rect().intersected(area);
        for (int y = r.y(); y <= r.bottom() && !r.isEmpty(); ++y) {
            const float *p = b.pixel(r.x(), y);
            for (int x = 0; x < r.width(); ++x, p += 4)
                for (int c = 0; c < 4; ++c)
                    best[c] = std::max(best[c], p[c]);
        }
        // Parts of the area outside the picture hold transparent black.
        if (r != area)
            for (float &v : best)
                v = std::max(v, 0.0f);
        // The result is the single pixel (0, 0); a buffer that does not hold it has nothing to
        // receive.
        if (!out.rect().contains(QPoint(0, 0))) return;
        float *o = out.pixel(0, 0);
        // A maximum that is still minus infinity, or was infinite in the picture, is written as 0.
        for (int c = 0; c < 4; ++c)
            o[c] = std::isfinite(best[c]) ? best[c] : 0.0f;
    });
    return kernel.applyWithExtent(QRectF(0, 0, 1, 1), [area](int, const QRectF &) { return QRectF(area); },
                                  {in});
}

} // namespace

// Starts from the temperature's point in uv and moves along the normal by tint / kTintScale. A
// positive tint goes towards green. Non-finite arguments count as 6500 K and no tint.
QPointF CIWhitePointForTemperatureAndTint(double kelvin, double tint) {
    if (!std::isfinite(kelvin)) kelvin = 6500;
    if (!std::isfinite(tint)) tint = 0;
    const Isotherm iso = isotherm(kelvin);
    return toXY(iso.base + iso.normal * (tint / kTintScale));
}

// The matrix is row-major and acts on linear sRGB. Both points need a y other than 0, because
// whiteXYZ divides by it.
std::array<double, 9> CIWhiteAdaptationMatrix(QPointF from, QPointF to) {
    return bradfordAdaptation(from, to);
}

// The reverse of CIWhitePointForTemperatureAndTint. It returns false, leaving the outputs
// untouched, for a point that is not finite or has y <= 0.
bool CITemperatureAndTintForWhitePoint(QPointF xy, double *kelvin, double *tint) {
    if (!std::isfinite(xy.x()) || !std::isfinite(xy.y()) || xy.y() <= 0) return false;
    const QPointF uv = toUV(xy);
    // The isotherm through the point: where the offset from the temperature's point is normal to the
    // locus. Bisection over the reciprocal temperature, where the isotherms are nearly even.
    auto along = [&uv](double mired) {
        const Isotherm iso = isotherm(1e6 / mired);
        const QPointF d = uv - iso.base;
        // The sign tells on which side of the isotherm the point lies, and the value is 0 on it;
        // the search below looks for that change of sign.
        return d.x() * iso.normal.y() - d.y() * iso.normal.x(); // the component along the tangent
    };
    // lo and hi are in mired, so the hottest temperature is the low end: 20 for 50000 K and about
    // 600 for 1667 K.
    double lo = 1e6 / kMaxKelvin, hi = 1e6 / kMinKelvin;
    double flo = along(lo);
    const double fhi = along(hi);
    double mired;
    // Equal signs at both ends mean that the search has no crossing to close in on. The end whose
    // isotherm passes nearer to the point is used.
    if ((flo > 0) == (fhi > 0)) {
        mired = std::fabs(flo) < std::fabs(fhi) ? lo : hi;
    } else {
        // Sixty halvings shrink the interval of about 580 mired to below the precision of a
        // double, so no test for convergence is needed.
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            const double fm = along(mid);
            // lo moves only to points with the same sign as flo, so the crossing stays between lo
            // and hi.
            if ((fm > 0) == (flo > 0))
                lo = mid, flo = fm;
            else
                hi = mid;
        }
        mired = 0.5 * (lo + hi);
    }
    const Isotherm iso = isotherm(1e6 / mired);
    const QPointF d = uv - iso.base;
    // Either output pointer may be null if the caller does not want that value.
    if (kelvin) *kelvin = 1e6 / mired;
    // The component along the normal times kTintScale, which undoes the division in
    // CIWhitePointForTemperatureAndTint. The tint is not limited, so points far from the locus
    // give large values.
    if (tint) *tint = (d.x() * iso.normal.x() + d.y() * iso.normal.y()) * kTintScale;
    return true;
}

void CIRegisterToneFilters() {
    const QStringList colorCats{kCICategoryColorAdjustment, kCICategoryVideo, kCICategoryInterlaced,
                                kCICategoryNonSquarePixels, kCICategoryHighDynamicRange};
    const QString scalar = kCIAttributeTypeScalar;

    define(QStringLiteral("CIGammaAdjust"), tr("Gamma Adjust"), colorCats,
           {image(), number(QStringLiteral("inputPower"), scalar, 1, {}, {}, 0.25, 4, 1, tr("Power"))},
           [](const CIFilter &f) -> CIImagePtr {
               CIImagePtr in = f.imageValue(kCIInputImageKey);
               if (!in) return nullptr;
               const double p = f.doubleValue(QStringLiteral("inputPower"), 1);
               // A power of 1 changes nothing, so the input is returned without adding a kernel; a
               // non-finite power is treated the same way.
               if (p == 1 || !std::isfinite(p)) return in;
               const float power = float(p);
               // Negative (extended-range) values keep their sign.
               return unpremultipliedKernel(in, "gammaAdjust", [power](float *c) {
                   for (int i = 0; i < 3; ++i)
                       c[i] = c[i] >= 0 ? std::pow(c[i], power) : -std::pow(-c[i], power);
               });
           });

    define(
        QStringLiteral("CIColorCurves"), tr("Color Curves"), colorCats,
        {image(),
         {QStringLiteral("inputCurvesData"),
          CIFilterInputAttributes(QStringLiteral("NSData"), {}, {}, {}, {}, {}, {}, {}, tr("Curves Data"))},
         vectorInput(QStringLiteral("inputCurvesDomain"), {}, CIVector::vectorWithX(0, 1),
                     tr("Curves Domain")),
         {QStringLiteral("inputColorSpace"),
          CIFilterInputAttributes(QStringLiteral("NSObject"), {}, QVariant::fromValue(cg::ColorSpace::sRGB()),
                                  {}, {}, {}, {}, {}, tr("Color Space"))}},
        colorCurves);

    define(QStringLiteral("CIExposureAdjust"), tr("Exposure Adjust"), colorCats,
           {image(), number(QStringLiteral("inputEV"), scalar, 0, {}, {}, -10, 10, 0, tr("EV"))},
           [](const CIFilter &f) -> CIImagePtr {
               CIImagePtr in = f.imageValue(kCIInputImageKey);
               if (!in) return nullptr;
               const double ev = f.doubleValue(QStringLiteral("inputEV"), 0);
               if (ev == 0 || !std::isfinite(ev)) return in;
               // One EV is a factor of two: 1 doubles the light and -1 halves it. Only the colours
               // are scaled, and alpha is kept.
               const float k = float(std::exp2(ev));
               return colorMatrix3(in, "exposureAdjust", {k, 0, 0, 0, k, 0, 0, 0, k});
           });

    define(QStringLiteral("CIWhitePointAdjust"), tr("White Point Adjust"), colorCats,
           {image(),
            {kCIInputColorKey, CIFilterInputAttributes(QStringLiteral("CIColor"), kCIAttributeTypeColor,
                                                       QVariant::fromValue(CIColor::whiteColor()), {}, {}, {},
                                                       {}, {}, tr("Color"))}},
           [](const CIFilter &f) -> CIImagePtr {
               CIImagePtr in = f.imageValue(kCIInputImageKey);
               if (!in) return nullptr;
               // The colour as a constant image, so that the render matches it to the working space:
               // each channel is then scaled in linear light by the colour's component.
               const CIColor c = f.colorValue(kCIInputColorKey);
               // The alpha is set to 1 so that the colour's own alpha cannot darken the factors
               // once the constant image is premultiplied.
               const CIImagePtr white =
                   CIImage::imageWithColor(CIColor(c.red(), c.green(), c.blue(), 1, c.colorSpace()));
               CIColorKernel kernel(QStringLiteral("whitePointAdjust"),
                                    [](const float *const *inputs, float *out, int n, int, int) {
                                        const float *s = inputs[0], *w = inputs[1];
                                        for (int i = 0; i < n; ++i, s += 4, w += 4, out += 4) {
                                            // Scaling a premultiplied colour by a factor equals
                                            // scaling the unpremultiplied one, so no division by
                                            // alpha is needed.
                                            out[0] = s[0] * w[0];
                                            out[1] = s[1] * w[1];
                                            out[2] = s[2] * w[2];
                                            out[3] = s[3];
                                        }
                                    });
               // The order of the list fixes the indices in the kernel: the picture is inputs[0]
               // and the white inputs[1].
               return kernel.applyWithExtent(in->extent(), {in, white});
           });

    define(QStringLiteral("CITemperatureAndTint"), tr("Temperature and Tint"), colorCats,
           {image(),
            vectorInput(QStringLiteral("inputNeutral"), kCIAttributeTypeOffset,
                        CIVector::vectorWithX(6500, 0), tr("Neutral")),
            vectorInput(QStringLiteral("inputTargetNeutral"), kCIAttributeTypeOffset,
                        CIVector::vectorWithX(6500, 0), tr("Target Neutral"))},
           [](const CIFilter &f) -> CIImagePtr {
               CIImagePtr in = f.imageValue(kCIInputImageKey);
               if (!in) return nullptr;
               const CIVector n = f.vectorValue(QStringLiteral("inputNeutral"));
               const CIVector t = f.vectorValue(QStringLiteral("inputTargetNeutral"));
               // A vector with fewer than two components lacks a temperature or a tint, so the
               // default of 6500 K without tint replaces it whole.
               const CIVector neutral = n.count() >= 2 ? n : CIVector::vectorWithX(6500, 0);
               const CIVector target = t.count() >= 2 ? t : CIVector::vectorWithX(6500, 0);
               // Equal whites would give a matrix that is the identity only up to rounding;
               // returning the input keeps its pixels exact.
               if (neutral.X() == target.X() && neutral.Y() == target.Y()) return in;
               // The neutral is the white to adapt from and the target the one to adapt to. With
               // neutral 4000 K and target 6500 K, a colour at the 4000 K white point comes out as
               // a plain sRGB grey.
               const Mat3 m = bradfordAdaptation(CIWhitePointForTemperatureAndTint(neutral.X(), neutral.Y()),
                                                 CIWhitePointForTemperatureAndTint(target.X(), target.Y()));
               std::array<float, 9> mf{};
               // A non-finite element falls back to that of the identity matrix, whose ones stand
               // at indices 0, 4 and 8.
               for (size_t i = 0; i < 9; ++i)
                   mf[i] = std::isfinite(m[i]) ? float(m[i]) : (i % 4 == 0 ? 1.0f : 0.0f);
               return colorMatrix3(in, "temperatureAndTint", mf);
           });

    // Shared by both convolutions. The default weights have a single 1 at index 12, the centre, so
    // together with a bias of 0 they reproduce the picture.
    const QList<Input> convolutionInputs{
        image(),
        vectorInput(QStringLiteral("inputWeights"), {},
                    CIVector(QVector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                    tr("Weights")),
        number(QStringLiteral("inputBias"), scalar, 0, {}, {}, -1, 1, 0, tr("Bias"))};
    const QStringList stylize{kCICategoryStylize, kCICategoryVideo, kCICategoryHighDynamicRange};
    define(QStringLiteral("CIConvolution5X5"), tr("5 by 5 Convolution"), stylize, convolutionInputs,
           [](const CIFilter &f) { return convolution5x5(f, false); });
    define(QStringLiteral("CIConvolutionRGB5X5"), tr("5 by 5 RGB Convolution"), stylize, convolutionInputs,
           [](const CIFilter &f) { return convolution5x5(f, true); });

    const QStringList reduction{kCICategoryReduction, kCICategoryVideo, kCICategoryHighDynamicRange};
    const Input extent = vectorInput(kCIInputExtentKey, kCIAttributeTypeRectangle,
                                     CIVector::vectorWithX(0, 0, 640, 80), tr("Extent"));
    define(
        QStringLiteral("CIAreaHistogram"), tr("Area Histogram"), reduction,
        {image(), extent, number(kCIInputScaleKey, scalar, 1, 0, {}, 0, 100, 1, tr("Scale")),
         number(QStringLiteral("inputCount"), kCIAttributeTypeScalar, 64, 1, 2048, 1, 2048, {}, tr("Count"))},
        areaHistogram);
    define(QStringLiteral("CIAreaMaximum"), tr("Area Maximum"), reduction, {image(), extent}, areaMaximum);
}

} // namespace ci
