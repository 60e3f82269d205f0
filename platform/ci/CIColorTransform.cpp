/*
 * Converts float RGBA pixels between colour spaces, and loads 8-bit pixels straight into
 * converted, premultiplied floats. transform() picks one of three roads: the sRGB curve or its
 * inverse within the sRGB family, tone curves around one 3 × 3 matrix when both profiles are RGB
 * matrix shapers, or an lcms transform for other RGB and grey pairs. The last two kinds are cached
 * by pair of spaces under a mutex. apply() and loadRGBA8() follow the road chosen, and precomputed
 * tables stand in for curve evaluations where the input is a byte.
 */
#include "ci/CIColorTransform.h"

#include "ci/CIPixelIO.h"

#include <lcms2.h>

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace ci {

namespace {

// Expects a non-null space and writes *curve only when it returns true. An extended space gets the
// same curve as its plain counterpart.
bool sRGBFamily(const cg::ColorSpaceRef &s, CIColorTransform::Curve *curve) {
    const QString &n = s->name();
    if (n == cg::ColorSpaceName::SRGB || n == cg::ColorSpaceName::ExtendedSRGB) {
        *curve = CIColorTransform::Curve::SRGB;
        return true;
    }
    if (n == cg::ColorSpaceName::LinearSRGB || n == cg::ColorSpaceName::ExtendedLinearSRGB) {
        *curve = CIColorTransform::Curve::Linear;
        return true;
    }
    // A space made from the sRGB profile's own bytes (as files embed it) is sRGB.
    if (s->model() == cg::ColorSpaceModel::RGB && !s->isExtended() &&
        cg::ColorSpace::equal(s, cg::ColorSpace::sRGB())) {
        *curve = CIColorTransform::Curve::SRGB;
        return true;
    }
    return false;
}

// A tone curve as a table over [0, 1] with linear interpolation; values outside are evaluated
// directly (mirrored for negative values), so that extended values survive.
struct CurveTable {
    static constexpr int kSize = 4096;
    std::vector<float> values;
    cmsToneCurve *curve = nullptr; // owned
    // The curve is the identity (linear profiles): values pass unchanged, also outside 0 … 1.
    bool identity = false;
    CurveTable() = default;
    // Takes ownership of the curve.
    void init(cmsToneCurve *c) {
        curve = c;
        identity = cmsIsToneCurveLinear(c);
        // Entries 0 to 4096 cover [0, 1]; the extra one repeats the value at 1, because v = 1
        // gives i = 4096 and the interpolation still reads entry i + 1.
        values.resize(kSize + 2);
        for (int i = 0; i <= kSize + 1; ++i)
            values[size_t(i)] = cmsEvalToneCurveFloat(curve, float(std::min(1.0, double(i) / kSize)));
    }
    // A copy would free the same curve twice.
    CurveTable(const CurveTable &) = delete;
    ~CurveTable() {
        if (curve) cmsFreeToneCurve(curve);
    }
    float operator()(float v) const {
        if (identity) return v;
        // For example v = 0.3 gives x = 1228.8, so the result lies 0.8 of the way from entry 1228
        // to entry 1229.
        if (v >= 0 && v <= 1) {
            float x = v * kSize;
            int i = int(x);
            return values[size_t(i)] + (values[size_t(i) + 1] - values[size_t(i)]) * (x - float(i));
        }
        const float a = cmsEvalToneCurveFloat(curve, std::fabs(v));
        return v < 0 ? -a : a;
    }
};

// Fills m with the colorants as columns, so that m times linear RGB gives XYZ. The curves still
// belong to the profile and must be duplicated to be kept. After a false return m and curves may
// be partly filled.
bool readMatrixShaper(cmsHPROFILE p, double m[3][3], cmsToneCurve *curves[3]) {
    if (!p || cmsGetColorSpace(p) != cmsSigRgbData || !cmsIsMatrixShaper(p)) return false;
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
    const cmsTagSignature trcs[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        auto *xyz = static_cast<cmsCIEXYZ *>(cmsReadTag(p, colorants[c]));
        auto *trc = static_cast<cmsToneCurve *>(cmsReadTag(p, trcs[c]));
        if (!xyz || !trc) return false;
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
        curves[c] = trc;
    }
    return true;
}

// The inverse as the adjugate over the determinant. The two arrays must be distinct, since a is
// still read after out has been partly written; a near-singular matrix returns false and leaves
// out untouched.
bool invert3(const double a[3][3], double out[3][3]) {
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (std::fabs(det) < 1e-12) return false;
    out[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    out[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    out[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    out[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    out[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    out[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    out[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    out[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    out[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return true;
}

// Orders pairs by address, first a, then b. Equal spaces held in different objects therefore make
// separate cache entries.
struct PairKey {
    const cg::ColorSpace *a, *b;
    bool operator<(const PairKey &o) const { return a != o.a ? a < o.a : b < o.b; }
};

} // namespace

namespace {
// Samples the sRGB curve at i / size, decoding or encoding. The final entry repeats the value at
// 1, which gives index size a right-hand neighbour for interpolation. The linear and power pieces
// meet at 0.04045 encoded, which is about 0.0031308 linear.
std::vector<float> makeTable(int size, bool decode) {
    std::vector<float> t(size_t(size) + 2);
    for (int i = 0; i <= size + 1; ++i) {
        const double v = std::min(1.0, double(i) / size);
        t[size_t(i)] = float(decode ? (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4))
                                    : (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055));
    }
    return t;
}
const std::vector<float> &decodeTable() {
    static const std::vector<float> t = makeTable(detail::kSRGBDecodeTableSize, true);
    return t;
}
const std::vector<float> &encodeTable() {
    static const std::vector<float> t = makeTable(detail::kSRGBEncodeTableSize, false);
    return t;
}
} // namespace

namespace detail {
// Points into a vector that is never resized, so the address holds until static destruction.
// Static initialisers in other source files must not rely on it, as their order relative to this
// one is not fixed.
const float *const gSRGBDecodeTable = decodeTable().data();
const float *const gSRGBEncodeTable = encodeTable().data();
} // namespace detail

namespace {
// The code the float path writes for a linear value: encode, clamp, scale, round.
int slowSRGB8(float v) {
    // The clamp keeps the cast in range, and adding 0.5 before truncation rounds to nearest: an
    // encoded 0.5 becomes 127.5 + 0.5 = 128.
    return int(uint8_t(std::clamp(CILinearToSRGB(v), 0.0f, 1.0f) * 255.0f + 0.5f));
}
// Tables for going between linear floats and 8-bit sRGB codes. cellCode holds the code at the
// lower edge of each equal cell of [0, 1), and the code of a value further inside the cell is
// found by stepping up while the value reaches threshold[code + 1].
struct SRGB8Tables {
    // Entry 256 stays infinite, so that code 255 also has a next threshold, one no finite value
    // reaches.
    std::vector<float> threshold = std::vector<float>(257, INFINITY);
    std::vector<uint8_t> cellCode = std::vector<uint8_t>(size_t(detail::kSRGB8Cells), 0);
    std::vector<float> toLinear = std::vector<float>(256, 0.0f);
    SRGB8Tables() {
        // Code k starts at the smallest positive float whose code is k or more: a binary search over
        // the bit patterns, which order positive floats.
        threshold[0] = 0;
        for (int k = 1; k < 256; ++k) {
            uint32_t lo = 0, hi = 0x3f800000; // 0 … 1
            // Patterns below lo are known to code to less than k, and hi is the lowest candidate
            // so far. This relies on the code never falling as the value rises.
            while (lo < hi) {
                const uint32_t mid = lo + (hi - lo) / 2;
                float v;
                std::memcpy(&v, &mid, 4);
                if (slowSRGB8(v) >= k)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            std::memcpy(&threshold[size_t(k)], &lo, 4);
        }
        // Thresholds and cell edges both rise, so k carries over from cell to cell and one sweep
        // fills the table.
        int k = 0;
        for (int cell = 0; cell < detail::kSRGB8Cells; ++cell) {
            const float v = float(cell) / float(detail::kSRGB8Cells);
            while (k < 255 && v >= threshold[size_t(k) + 1])
                ++k;
            cellCode[size_t(cell)] = uint8_t(k);
        }
        // As the bitmap source computes it for an opaque pixel: v / 255 decoded, times alpha 1.
        for (int i = 0; i < 256; ++i)
            toLinear[size_t(i)] = CISRGBToLinear(float(i) * (1.0f / 255.0f)) * (255.0f * (1.0f / 255.0f));
    }
};
const SRGB8Tables &srgb8Tables() {
    static const SRGB8Tables t;
    return t;
}
} // namespace

const float *const gSRGB8ToLinear = srgb8Tables().toLinear.data();

namespace detail {
const uint8_t *const gSRGB8CellCode = srgb8Tables().cellCode.data();
const float *const gSRGB8Threshold = srgb8Tables().threshold.data();

float sRGBToLinearExact(float v) {
    const double a = std::fabs(double(v));
    const double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return float(v < 0 ? -l : l);
}

// The inverse of sRGBToLinearExact, mirrored in the same way: 0.5 gives about 0.735.
float linearToSRGBExact(float v) {
    const double a = std::fabs(double(v));
    const double e = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return float(v < 0 ? -e : e);
}
} // namespace detail

// A conversion between two matrix profiles: a decoding curve for each source channel, one matrix,
// and an encoding curve for each destination channel. After makeMatrixShaper fills it, only the
// table made on first use still changes, and call_once guards that, so threads can share one
// object.
struct CIColorTransform::MatrixShaper {
    CurveTable decode[3];
    CurveTable encode[3];
    float matrix[3][3];
    // Every curve is the identity: the transform is the matrix alone.
    bool matrixOnly = false;
    // decode[c] of each 8-bit code c / 255, as CILoadPixels scales it.
    float decode8[3][256];
    // Every encoding curve is the identity (a linear destination): the colour of a pixel is the matrix
    // times the decoded codes, and byColumn[j][v] holds column j of the matrix times decode8[j][v] (the
    // fourth lane zero), so that a pixel is the sum of three rows of it, added in the order encodeInto
    // adds the products.
    bool linearEncode = false;
    alignas(16) float byColumn[3][256][4];
    // For premultiplied translucent pixels: decode[c] of each code over each alpha, as loading and
    // unpremultiplying compute it, at [(c * 256 + alpha) * 256 + code]; made on first use.
    mutable std::once_flag byAlphaOnce;
    mutable std::vector<float> decodeByAlpha;
    // The table takes 3 * 256 * 256 floats, 768 KB, so callers ask for it only when they meet a
    // translucent premultiplied pixel.
    const float *premultipliedTable() const {
        std::call_once(byAlphaOnce, [this] {
            decodeByAlpha.resize(size_t(3) * 256 * 256);
            for (int c = 0; c < 3; ++c)
                for (int alpha = 0; alpha < 256; ++alpha) {
                    const float a = float(alpha) * (1.0f / 255.0f);
                    // Alpha 0 has no colour to recover, so each code decodes as 0. A code above
                    // its alpha gives a value over 1, such as 200 over 100 giving 2, which the
                    // curve evaluates outside its table.
                    const float inv = a != 0 ? 1.0f / a : 0.0f;
                    for (int v = 0; v < 256; ++v)
                        decodeByAlpha[(size_t(c) * 256 + size_t(alpha)) * 256 + size_t(v)] =
                            decode[c](float(v) * (1.0f / 255.0f) * inv);
                }
        });
        return decodeByAlpha.data();
    }
    // One unpremultiplied pixel through the curves and the matrix, as apply() computes it (with
    // identity curves the expression is the matrix alone, so both roads agree there too).
    void encodeInto(float r, float g, float b, float *out) const {
        // The inputs arrive by value, so out may be the very pixel they were read from. Only three
        // floats are written; alpha is left to the caller.
        for (int c = 0; c < 3; ++c)
            out[c] = encode[c](matrix[c][0] * r + matrix[c][1] * g + matrix[c][2] * b);
    }
};

namespace {
std::shared_ptr<const CIColorTransform::MatrixShaper> makeMatrixShaper(cmsHPROFILE from, cmsHPROFILE to) {
    double ms[3][3], md[3][3], mdInv[3][3];
    cmsToneCurve *cs[3], *cd[3];
    // This also rejects a destination whose colorants cannot be inverted; transform() then tries
    // lcms instead.
    if (!readMatrixShaper(from, ms, cs) || !readMatrixShaper(to, md, cd) || !invert3(md, mdInv))
        return nullptr;
    auto shaper = std::make_shared<CIColorTransform::MatrixShaper>();
    for (int c = 0; c < 3; ++c) {
        // Both calls return new curves, which init() hands over to the shaper, while cs and cd
        // remain the profiles' property.
        cmsToneCurve *reversed = cmsReverseToneCurve(cd[c]);
        cmsToneCurve *forward = cmsDupToneCurve(cs[c]);
        // Frees whichever of the two was made; curves of earlier channels already belong to the
        // shaper and go with it.
        if (!reversed || !forward) {
            if (reversed) cmsFreeToneCurve(reversed);
            if (forward) cmsFreeToneCurve(forward);
            return nullptr;
        }
        shaper->decode[c].init(forward);
        shaper->encode[c].init(reversed);
    }
    // Needs the decoding curves set above, and in turn feeds byColumn below.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            shaper->decode8[c][v] = shaper->decode[c](float(v) * (1.0f / 255.0f));
    shaper->matrixOnly = true;
    shaper->linearEncode = true;
    for (int c = 0; c < 3; ++c) {
        // matrixOnly needs all six curves to be the identity, linearEncode only the three encoding
        // ones, so matrixOnly implies linearEncode.
        shaper->matrixOnly = shaper->matrixOnly && shaper->decode[c].identity && shaper->encode[c].identity;
        shaper->linearEncode = shaper->linearEncode && shaper->encode[c].identity;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Source RGB to XYZ, then XYZ to destination RGB, folded into one matrix; it is summed
            // in double and rounded to float once.
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += mdInv[i][k] * ms[k][j];
            shaper->matrix[i][j] = float(v);
        }
    for (int j = 0; j < 3; ++j)
        for (int v = 0; v < 256; ++v) {
            for (int c = 0; c < 3; ++c)
                shaper->byColumn[j][v][c] = shaper->matrix[c][j] * shaper->decode8[j][v];
            shaper->byColumn[j][v][3] = 0;
        }
    return shaper;
}
} // namespace

CIColorTransform::CIColorTransform(std::shared_ptr<const MatrixShaper> shaper) : shaper_(std::move(shaper)) {}

// Writes the matrix row by row. On false it is left untouched: a curve that is not the identity,
// or an lcms transform, cannot be expressed as nine numbers.
bool CIColorTransform::matrixOnly(float matrix[9]) const {
    if (fast_ && from_ == to_) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, matrix);
        return true;
    }
    if (!shaper_ || !shaper_->matrixOnly) return false;
    for (int i = 0; i < 9; ++i)
        matrix[i] = shaper_->matrix[i / 3][i % 3];
    return true;
}

CIColorTransform::CIColorTransform(Curve from, Curve to) : fast_(true), from_(from), to_(to) {}

// Takes ownership of the lcms transform, which the destructor deletes. The grey flags must match
// the formats it was created with, because apply() packs its buffers by them.
CIColorTransform::CIColorTransform(void *lcmsTransform, bool sourceGrey, bool destinationGrey)
    : lcms_(lcmsTransform), sourceGrey_(sourceGrey), destinationGrey_(destinationGrey) {}

CIColorTransform::~CIColorTransform() {
    if (lcms_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(lcms_));
}

// Null covers a missing space, spaces that need no conversion and a pair that no road can convert;
// the result does not tell these apart.
std::shared_ptr<const CIColorTransform> CIColorTransform::transform(const cg::ColorSpaceRef &source,
                                                                    const cg::ColorSpaceRef &destination) {
    if (!source || !destination) return nullptr;
    if (source == destination) return nullptr;
    Curve cs, cd;
    if (sRGBFamily(source, &cs) && sRGBFamily(destination, &cd)) {
        // Plain and extended sRGB share a curve, so going between them changes no value.
        if (cs == cd) return nullptr;
        return std::make_shared<CIColorTransform>(cs, cd);
    }
    static std::mutex mutex;
    // Keeps the spaces alive alongside their transform so that the key pointers stay valid.
    static std::map<PairKey,
                    std::tuple<cg::ColorSpaceRef, cg::ColorSpaceRef, std::shared_ptr<CIColorTransform>>>
        cache;
    // Held while the transform is built too, so threads asking for the same new pair build it once
    // and the others wait.
    std::lock_guard lock(mutex);
    auto it = cache.find({source.get(), destination.get()});
    if (it != cache.end()) return std::get<2>(it->second);

    std::shared_ptr<CIColorTransform> result;
    const bool sg = source->model() == cg::ColorSpaceModel::Monochrome;
    const bool dg = destination->model() == cg::ColorSpaceModel::Monochrome;
    // Only grey and RGB spaces fit the packing in apply(); a space of another model ends with a
    // null result.
    const bool sOk = sg || source->model() == cg::ColorSpaceModel::RGB;
    const bool dOk = dg || destination->model() == cg::ColorSpaceModel::RGB;
    if (!sg && !dg && sOk && dOk) {
        if (auto shaper = makeMatrixShaper(static_cast<cmsHPROFILE>(source->lcmsProfile()),
                                           static_cast<cmsHPROFILE>(destination->lcmsProfile())))
            result = std::make_shared<CIColorTransform>(shaper);
    }
    if (!result && sOk && dOk && source->lcmsProfile() && destination->lcmsProfile()) {
        // Reached for grey spaces and for RGB profiles that are not matrix shapers. The transform
        // is shared through the cache, possibly between threads, so lcms's own pixel cache is
        // turned off.
        cmsHTRANSFORM t = cmsCreateTransform(
            static_cast<cmsHPROFILE>(source->lcmsProfile()), sg ? TYPE_GRAY_FLT : TYPE_RGB_FLT,
            static_cast<cmsHPROFILE>(destination->lcmsProfile()), dg ? TYPE_GRAY_FLT : TYPE_RGB_FLT,
            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        if (t) result = std::make_shared<CIColorTransform>(t, sg, dg);
    }
    // A failure is stored as null as well, so the pair is not tried again. Entries are never
    // removed, which keeps both spaces and the transform alive until exit.
    cache[{source.get(), destination.get()}] = {source, destination, result};
    return result;
}

// Works in place and leaves alpha alone. The colour must be unpremultiplied, because a curve
// applied to colour times alpha gives a different result from the curve applied to the colour.
void CIColorTransform::apply(float *rgba, int count) const {
    if (fast_) {
        if (from_ == Curve::SRGB) {
            for (int i = 0; i < count; ++i, rgba += 4)
                for (int c = 0; c < 3; ++c)
                    rgba[c] = CISRGBToLinear(rgba[c]);
        } else {
            for (int i = 0; i < count; ++i, rgba += 4)
                for (int c = 0; c < 3; ++c)
                    rgba[c] = CILinearToSRGB(rgba[c]);
        }
        return;
    }
    if (shaper_) {
        const MatrixShaper &s = *shaper_;
        if (s.matrixOnly) {
            // Between linear spaces: a plain 3 × 3 product the compiler can keep in registers.
            float m[9];
            for (int i = 0; i < 9; ++i)
                m[i] = s.matrix[i / 3][i % 3];
            for (int i = 0; i < count; ++i, rgba += 4) {
                // All three are read before any is written, since each output depends on every
                // input.
                const float r = rgba[0], g = rgba[1], b = rgba[2];
                rgba[0] = m[0] * r + m[1] * g + m[2] * b;
                rgba[1] = m[3] * r + m[4] * g + m[5] * b;
                rgba[2] = m[6] * r + m[7] * g + m[8] * b;
            }
            return;
        }
        for (int i = 0; i < count; ++i, rgba += 4)
            s.encodeInto(s.decode[0](rgba[0]), s.decode[1](rgba[1]), s.decode[2](rgba[2]), rgba);
        return;
    }
    if (!lcms_) return;
    // Colour components packed without alpha, converted, and spread back.
    constexpr int kChunk = 256;
    float in[kChunk * 3], out[kChunk * 3];
    // The fixed buffers hold 256 pixels, so a count of 600 runs as 256, 256 and 88.
    for (int start = 0; start < count; start += kChunk) {
        int n = std::min(kChunk, count - start);
        float *p = rgba + size_t(start) * 4;
        for (int i = 0; i < n; ++i) {
            if (sourceGrey_) {
                // Only the first channel is read, so a grey source is expected to hold its value
                // there.
                in[i] = p[i * 4];
            } else {
                in[i * 3] = p[i * 4];
                in[i * 3 + 1] = p[i * 4 + 1];
                in[i * 3 + 2] = p[i * 4 + 2];
            }
        }
        // The count is in pixels, not floats.
        cmsDoTransform(static_cast<cmsHTRANSFORM>(lcms_), in, out, cmsUInt32Number(n));
        for (int i = 0; i < n; ++i) {
            if (destinationGrey_) {
                // Grey is repeated in the three channels, so the row stays RGBA for whatever reads
                // it next.
                p[i * 4] = p[i * 4 + 1] = p[i * 4 + 2] = out[i];
            } else {
                p[i * 4] = out[i * 3];
                p[i * 4 + 1] = out[i * 3 + 1];
                p[i * 4 + 2] = out[i * 3 + 2];
            }
        }
    }
}

// Writes premultiplied floats in the destination space; premultiplied describes src only. src and
// dst hold four values for each of count pixels.
void CIColorTransform::loadRGBA8(const uint8_t *src, float *dst, int count, bool premultiplied) const {
    if (!shaper_) {
        CILoadPixels(src, CIFormat::RGBA8, dst, count);
        // Unpremultiplying has to come before the conversion and premultiplying after it, as
        // apply() expects straight colour.
        if (premultiplied) CIUnpremultiply(dst, count);
        apply(dst, count);
        CIPremultiply(dst, count);
        return;
    }
    const MatrixShaper &s = *shaper_;
    if (s.linearEncode) {
        // Four lanes at a time: the three products of each colour summed as encodeInto sums them, then
        // times alpha (1 for an opaque pixel, which leaves the sums as they are).
        using Float4 = float __attribute__((vector_size(16)));
        const float *byAlpha = nullptr;
        // Runs of opaque pixels several at a time, each vector that holds another pixel by pixel.
        for (int i = 0; i < count;) {
            // Gives the number of leading pixels it has converted, which may be 0. The inner loop
            // then takes up to 16 pixels by itself, so the outer loop always advances, and fewer
            // than 16 remaining pixels go to the inner loop directly.
            const int run =
                count - i >= 16 ? CILoadOpaqueRGBA8ByMatrix(src, dst, count - i, s.decode8, s.matrix) : 0;
            i += run, src += size_t(run) * 4, dst += size_t(run) * 4;
            for (const int end = std::min(count, i + 16); i < end; ++i, src += 4, dst += 4) {
                const float a = src[3] * (1.0f / 255.0f);
                if (src[3] != 255 && premultiplied) {
                    if (!byAlpha) byAlpha = s.premultipliedTable();
                    const size_t row = size_t(src[3]) * 256;
                    // Each channel's plane holds 256 * 256 = 65536 entries. Green code 64 at alpha
                    // 128 is at 65536 + 128 * 256 + 64 = 98368.
                    s.encodeInto(byAlpha[row + src[0]], byAlpha[65536 + row + src[1]],
                                 byAlpha[131072 + row + src[2]], dst);
                    dst[0] *= a;
                    dst[1] *= a;
                    dst[2] *= a;
                    dst[3] = a;
                    continue;
                }
                Float4 r, g, b;
                std::memcpy(&r, s.byColumn[0][src[0]], sizeof r);
                std::memcpy(&g, s.byColumn[1][src[1]], sizeof g);
                std::memcpy(&b, s.byColumn[2][src[2]], sizeof b);
                Float4 p = r + g + b;
                if (src[3] != 255) p *= a;
                // Set after the multiplication, which would otherwise scale alpha too.
                p[3] = a;
                std::memcpy(dst, &p, sizeof p);
            }
        }
        return;
    }
    // Fetched at the first translucent premultiplied pixel, so rows without one never cause the
    // table to be built.
    const float *byAlpha = nullptr;
    for (int i = 0; i < count; ++i, src += 4, dst += 4) {
        const float a = src[3] * (1.0f / 255.0f);
        if (src[3] == 255 || !premultiplied) {
            // Alpha 1 or straight colour: the colour decodes as its code alone.
            s.encodeInto(s.decode8[0][src[0]], s.decode8[1][src[1]], s.decode8[2][src[2]], dst);
        } else {
            if (!byAlpha) byAlpha = s.premultipliedTable();
            const size_t row = size_t(src[3]) * 256;
            s.encodeInto(byAlpha[row + src[0]], byAlpha[65536 + row + src[1]], byAlpha[131072 + row + src[2]],
                         dst);
        }
        // The curves saw straight colour, so alpha is multiplied in only now; at alpha 0 this
        // clears the colour.
        dst[0] *= a;
        dst[1] *= a;
        dst[2] *= a;
        dst[3] = a;
    }
}

} // namespace ci
