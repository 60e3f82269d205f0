// One source compiled for every vector width the processor family has; the entry points below pick
// the widest one the running processor supports.

#include "brushes/KLMetalBrushRows.h"

#include <QFloat16>
#include <algorithm>
#include <cmath>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again, once for each further target, so this path
// must keep naming this very file. The #undef above clears an earlier definition of the macro
// first.
#define HWY_TARGET_INCLUDE "brushes/KLMetalBrushRows.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep
#include "hwy/highway.h"

// From here to HWY_AFTER_NAMESPACE the code is built with the instruction set of the current pass.
// HWY_NAMESPACE expands to a different name in each pass, which keeps the same-named functions of
// different targets from clashing.
HWY_BEFORE_NAMESPACE();
namespace klbrush {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lays a premultiplied colour over d by d + k·(c − alpha·d). With d 0.5, k 0.5, c 1 and alpha 1
// the result is 0.5 + 0.5·(1 − 0.5) = 0.75. The coverage in k4 is already repeated for the four
// components of each pixel, floats counts components, and d must start at a pixel's first
// component because the colour is picked by index modulo 4.
void NormalRow(float *HWY_RESTRICT d, const float *HWY_RESTRICT k4, const float *color, size_t floats) {
    const hn::ScalableTag<float> tag;
    const size_t lanes = hn::Lanes(tag);
    size_t i = 0;
    // The repeated colour pattern lines up only when a vector holds whole pixels; with any other
    // lane count the scalar loop below does the whole row.
    if (lanes % 4 == 0) {
        HWY_ALIGN float pattern[hn::MaxLanes(tag)];
        for (size_t j = 0; j < lanes; ++j)
            pattern[j] = color[j % 4];
        const auto c = hn::Load(tag, pattern);
        const auto alpha = hn::Set(tag, color[3]);
        for (; i + lanes <= floats; i += lanes) {
            const auto v = hn::LoadU(tag, d + i);
            const auto k = hn::LoadU(tag, k4 + i);
            // NegMulAdd gives c − alpha·v, and MulAdd scales that by the coverage and adds v back.
            hn::StoreU(hn::MulAdd(k, hn::NegMulAdd(alpha, v, c), v), tag, d + i);
        }
    }
    for (; i < floats; ++i)
        d[i] += k4[i] * (color[i % 4] - color[3] * d[i]);
}

// Widens 16-bit floats to 32-bit. The tag dh has as many lanes as df at half the width, so one
// load of halves fills exactly one float vector.
void LoadHalves(const hwy::float16_t *HWY_RESTRICT in, float *HWY_RESTRICT out, size_t count) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<hwy::float16_t, decltype(df)> dh;
    const size_t lanes = hn::Lanes(df);
    size_t i = 0;
    for (; i + lanes <= count; i += lanes)
        hn::StoreU(hn::PromoteTo(df, hn::LoadU(dh, in + i)), df, out + i);
    // The remainder goes through qfloat16, which has the same 16-bit layout and converts one value
    // at a time, so nothing past count is read.
    if (i < count) {
        const qfloat16 *h = reinterpret_cast<const qfloat16 *>(in);
        for (; i < count; ++i)
            out[i] = float(h[i]);
    }
}

// The reverse of LoadHalves. Nothing is clamped to 0 … 1, so colour values above 1 stay above 1.
void StoreHalves(const float *HWY_RESTRICT in, hwy::float16_t *HWY_RESTRICT out, size_t count) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<hwy::float16_t, decltype(df)> dh;
    const size_t lanes = hn::Lanes(df);
    size_t i = 0;
    for (; i + lanes <= count; i += lanes)
        hn::StoreU(hn::DemoteTo(dh, hn::LoadU(df, in + i)), dh, out + i);
    if (i < count) {
        qfloat16 *h = reinterpret_cast<qfloat16 *>(out);
        for (; i < count; ++i)
            h[i] = qfloat16(in[i]);
    }
}

// 4·lanes/4 bytes of premultiplied pixels to floats 0 … 1 and back, rounded as StoreBytes rounds; and
// for float pixels, the floats as they are. A component likewise. The coverage kernels below are
// written once over either kind of pixel and inlined into each entry point.
template <class D> HWY_INLINE hn::Vec<D> LoadPixelVector(D df, const uint8_t *HWY_RESTRICT in) {
    // Bytes are widened unsigned and then viewed as signed for the conversion to float; values up
    // to 255 read the same either way.
    const hn::Rebind<uint32_t, D> du;
    const hn::Rebind<int32_t, D> di;
    const hn::Rebind<uint8_t, D> d8;
    return hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::PromoteTo(du, hn::LoadU(d8, in)))),
                   hn::Set(df, 1.0f / 255));
}

template <class D> HWY_INLINE void StorePixelVector(D df, hn::Vec<D> v, uint8_t *HWY_RESTRICT out) {
    const hn::Rebind<int32_t, D> di;
    const hn::Rebind<uint8_t, D> d8;
    // The clamp comes before the conversion so that the integers fit a byte. Adding a half before
    // the truncating conversion rounds to nearest: 0.25 becomes 63.75 + 0.5 = 64.25 and is stored
    // as 64.
    const auto clamped = hn::Min(hn::Max(v, hn::Zero(df)), hn::Set(df, 1.0f));
    hn::StoreU(
        hn::DemoteTo(d8, hn::ConvertTo(di, hn::MulAdd(clamped, hn::Set(df, 255.0f), hn::Set(df, 0.5f)))), d8,
        out);
}

template <class D> HWY_INLINE hn::Vec<D> LoadPixelVector(D df, const float *HWY_RESTRICT in) {
    return hn::LoadU(df, in);
}

// Float pixels are stored unclamped, unlike the byte overload, so values outside 0 … 1 survive a
// pass.
template <class D> HWY_INLINE void StorePixelVector(D df, hn::Vec<D> v, float *HWY_RESTRICT out) {
    hn::StoreU(v, df, out);
}

// The scalar loops use these overloads for the pixels left after the last full vector. They must
// scale, clamp and round as the vector versions do, or the end of a row would differ from the
// rest.
HWY_INLINE float PixelValue(uint8_t v) {
    return v * (1.0f / 255);
}
HWY_INLINE float PixelValue(float v) {
    return v;
}

HWY_INLINE void SetPixel(uint8_t &p, float v) {
    const float clamped = v < 0 ? 0 : v > 1 ? 1 : v;
    p = uint8_t(clamped * 255 + 0.5f);
}
HWY_INLINE void SetPixel(float &p, float v) {
    p = v;
}

// The lane indices that spread lanes / 4 coverage values to four lanes each.
template <class D> HWY_INLINE auto SpreadIndices(D tag) {
    // With 8 lanes the table is 0 0 0 0 1 1 1 1, so the first two coverage values each fill the
    // four components of one pixel.
    HWY_ALIGN int32_t spread[hn::MaxLanes(tag)];
    for (size_t j = 0; j < hn::Lanes(tag); ++j)
        spread[j] = int32_t(j / 4);
    return hn::SetTableIndices(tag, spread);
}

// Paints the colour (premultiplied) over each pixel by its coverage value.
template <class Pixel>
HWY_INLINE void NormalCoverage(Pixel *HWY_RESTRICT d, const float *HWY_RESTRICT k, const float *color,
                               size_t pixels) {
    // The same blend as NormalRow, but k holds one value a pixel, so the caller need not expand
    // the coverage first.
    const hn::ScalableTag<float> tag;
    const size_t lanes = hn::Lanes(tag);
    size_t p = 0;
    if (lanes % 4 == 0) {
        // Each vector holds lanes / 4 pixels: their coverage values are spread to four lanes each.
        HWY_ALIGN float pattern[hn::MaxLanes(tag)];
        for (size_t j = 0; j < lanes; ++j)
            pattern[j] = color[j % 4];
        const auto c = hn::Load(tag, pattern);
        const auto alpha = hn::Set(tag, color[3]);
        const auto indices = SpreadIndices(tag);
        // The step is lanes / 4 pixels, which is one full vector of components: 2 pixels with 8
        // lanes.
        for (; p + lanes / 4 <= pixels; p += lanes / 4) {
            Pixel *at = d + 4 * p;
            const auto v = LoadPixelVector(tag, at);
            // The load takes a full vector of coverage although only its first lanes / 4 values
            // are used, so k has to be readable beyond the pixels being painted: with 8 lanes, six
            // floats past the pair in use.
            const auto kv = hn::TableLookupLanes(hn::LoadU(tag, k + p), indices);
            StorePixelVector(tag, hn::MulAdd(kv, hn::NegMulAdd(alpha, v, c), v), at);
        }
    }
    for (; p < pixels; ++p)
        for (size_t i = 0; i < 4; ++i) {
            const float v = PixelValue(d[4 * p + i]);
            SetPixel(d[4 * p + i], v + k[p] * (color[i] - color[3] * v));
        }
}

// Takes each pixel away by its coverage value times alpha.
template <class Pixel>
HWY_INLINE void EraseCoverage(Pixel *HWY_RESTRICT d, const float *HWY_RESTRICT k, float alpha,
                              size_t pixels) {
    // Scales all four components by 1 − k·alpha, so the pixel stays premultiplied: 0.8 under
    // coverage 0.5 and alpha 1 becomes 0.4. As in NormalCoverage, k is loaded a full vector at a
    // time.
    const hn::ScalableTag<float> tag;
    const size_t lanes = hn::Lanes(tag);
    size_t p = 0;
    if (lanes % 4 == 0) {
        const auto indices = SpreadIndices(tag);
        const auto a = hn::Set(tag, alpha);
        for (; p + lanes / 4 <= pixels; p += lanes / 4) {
            Pixel *at = d + 4 * p;
            const auto v = LoadPixelVector(tag, at);
            const auto kv = hn::Mul(hn::TableLookupLanes(hn::LoadU(tag, k + p), indices), a);
            StorePixelVector(tag, hn::NegMulAdd(kv, v, v), at);
        }
    }
    for (; p < pixels; ++p)
        for (size_t i = 0; i < 4; ++i) {
            const float v = PixelValue(d[4 * p + i]);
            SetPixel(d[4 * p + i], v - k[p] * alpha * v);
        }
}

// The templates get plain, non-template entry points here, because the dispatch tables below are
// built from function names.
void NormalCoverageRow(float *HWY_RESTRICT d, const float *HWY_RESTRICT k, const float *color,
                       size_t pixels) {
    NormalCoverage(d, k, color, pixels);
}

void EraseCoverageRow(float *HWY_RESTRICT d, const float *HWY_RESTRICT k, float alpha, size_t pixels) {
    EraseCoverage(d, k, alpha, pixels);
}

// Blends in float but rounds back to bytes on every call, so calls repeated over the same pixels
// round once each.
void NormalCoverageBytes(uint8_t *HWY_RESTRICT pixels, const float *HWY_RESTRICT k, const float *color,
                         size_t count) {
    NormalCoverage(pixels, k, color, count);
}

void EraseCoverageBytes(uint8_t *HWY_RESTRICT pixels, const float *HWY_RESTRICT k, float alpha,
                        size_t count) {
    EraseCoverage(pixels, k, alpha, count);
}

// The vertical half of bilinear sampling: mixes two mask rows by ay, 0 giving top and 1 giving
// bottom. The output stays in byte units, not 0 … 1: 100 and 200 at ay 0.25 give 125.
void MaskRowsLerp(const uint8_t *HWY_RESTRICT top, const uint8_t *HWY_RESTRICT bottom, float ay,
                  float *HWY_RESTRICT out, size_t count) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<uint32_t, decltype(df)> du;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t lanes = hn::Lanes(df);
    const auto a = hn::Set(df, ay);
    size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto t = hn::ConvertTo(df, hn::BitCast(di, hn::PromoteTo(du, hn::LoadU(d8, top + i))));
        const auto b = hn::ConvertTo(df, hn::BitCast(di, hn::PromoteTo(du, hn::LoadU(d8, bottom + i))));
        hn::StoreU(hn::MulAdd(hn::Sub(b, t), a, t), df, out + i);
    }
    for (; i < count; ++i)
        out[i] = float(top[i]) + (float(bottom[i]) - float(top[i])) * ay;
}

// The horizontal half of bilinear sampling. Pixel i samples position fx0 + i·step, where texel m
// lies at row[m + 1]; row therefore has width + 2 entries, one border entry at each end, and
// positions outside read the border. At 2.25 the result mixes row[3] and row[4] with fraction
// 0.25. The values, times scale and selection, go to k, and the largest of them is returned.
float CoverageRow(const float *HWY_RESTRICT row, int width, double fx0, double step, float scale,
                  const uint8_t *HWY_RESTRICT selection, float *HWY_RESTRICT k, size_t n) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<uint32_t, decltype(df)> du;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t lanes = hn::Lanes(df);
    const auto stepv = hn::Set(df, float(step));
    const auto ramp = hn::Mul(hn::Iota(df, 0.0f), stepv);
    const auto scalev = hn::Set(df, scale);
    const auto byte = hn::Set(df, 1.0f / 255);
    const auto one = hn::Set(di, 1), zero = hn::Zero(di), last = hn::Set(di, width + 1);
    // Starting from zero means an empty span returns 0 and the result is never negative.
    auto largest = hn::Zero(df);
    size_t i = 0;
    const double m0 = std::floor(fx0);
    // The bounds keep every read inside the row without clamping: the first index is m0 + 1, at
    // least 0, and the last is m0 + 1 + n, at most width + 1. With width 8 and fx0 −0.5, m0 is −1
    // and up to 9 pixels qualify, reading row[0] to row[9].
    if (step == 1.0 && m0 >= -1 && m0 + double(n) <= double(width)) {
        // Texels one a pixel: the span reads the mask row straight through at one fraction.
        const float *r = row + ptrdiff_t(m0) + 1;
        const auto ax = hn::Set(df, float(fx0 - m0));
        for (; i + lanes <= n; i += lanes) {
            const auto r0 = hn::LoadU(df, r + i), r1 = hn::LoadU(df, r + i + 1);
            auto kv = hn::Mul(hn::MulAdd(hn::Sub(r1, r0), ax, r0), scalev);
            // A null selection means no restriction; otherwise byte 0 removes the coverage and 255
            // keeps it whole.
            if (selection) {
                const auto s =
                    hn::ConvertTo(df, hn::BitCast(di, hn::PromoteTo(du, hn::LoadU(d8, selection + i))));
                kv = hn::Mul(kv, hn::Mul(s, byte));
            }
            largest = hn::Max(largest, kv);
            hn::StoreU(kv, df, k + i);
        }
    }
    // The general case, for other steps or spans that reach over the border. After the straight
    // path fewer than a vector of pixels remain, so this loop is passed over and the scalar one
    // finishes.
    for (; i + lanes <= n; i += lanes) {
        // Each vector's start is computed afresh in double from i, so float rounding does not
        // build up along the row; the ramp only adds the offsets within one vector.
        const auto fx = hn::Add(hn::Set(df, float(fx0 + double(i) * step)), ramp);
        const auto f = hn::Floor(fx);
        const auto ax = hn::Sub(fx, f);
        const auto m = hn::Add(hn::ConvertTo(di, f), one);
        // Both neighbours are clamped separately to 0 … width + 1, so the gathers stay within the
        // row and a sample beyond an end reads the border entry twice.
        const auto i0 = hn::Min(hn::Max(m, zero), last);
        const auto i1 = hn::Min(hn::Max(hn::Add(m, one), zero), last);
        const auto r0 = hn::GatherIndex(df, row, i0);
        const auto r1 = hn::GatherIndex(df, row, i1);
        auto kv = hn::Mul(hn::MulAdd(hn::Sub(r1, r0), ax, r0), scalev);
        if (selection) {
            const auto s =
                hn::ConvertTo(df, hn::BitCast(di, hn::PromoteTo(du, hn::LoadU(d8, selection + i))));
            kv = hn::Mul(kv, hn::Mul(s, byte));
        }
        largest = hn::Max(largest, kv);
        hn::StoreU(kv, df, k + i);
    }
    // Folds the lanes into one value, which the scalar tail goes on raising.
    float most = hn::GetLane(hn::MaxOfLanes(df, largest));
    for (; i < n; ++i) {
        const float fx = float(fx0 + double(i) * step);
        const float f = std::floor(fx);
        const int m = int(f) + 1;
        const float r0 = row[std::clamp(m, 0, width + 1)], r1 = row[std::clamp(m + 1, 0, width + 1)];
        float kv = (r0 + (r1 - r0) * (fx - f)) * scale;
        if (selection) kv *= float(selection[i]) * (1.0f / 255);
        most = std::max(most, kv);
        k[i] = kv;
    }
    return most;
}

// All components take the same factor 1 − k·alpha, so unlike NormalRow this needs no whole pixels
// in a vector and works at any lane count.
void EraseRow(float *HWY_RESTRICT d, const float *HWY_RESTRICT k4, float alpha, size_t floats) {
    const hn::ScalableTag<float> tag;
    const size_t lanes = hn::Lanes(tag);
    const auto a = hn::Set(tag, alpha);
    size_t i = 0;
    for (; i + lanes <= floats; i += lanes) {
        const auto v = hn::LoadU(tag, d + i);
        const auto k = hn::Mul(hn::LoadU(tag, k4 + i), a);
        hn::StoreU(hn::NegMulAdd(k, v, v), tag, d + i);
    }
    for (; i < floats; ++i)
        d[i] -= k4[i] * alpha * d[i];
}

// Moves d towards t by the coverage: 0 leaves d, 1 gives t, and 0.2 towards 0.6 at 0.25 gives 0.3.
// Each component has its own target, so the lane count does not matter.
void LerpRow(float *HWY_RESTRICT d, const float *HWY_RESTRICT t, const float *HWY_RESTRICT k4,
             size_t floats) {
    const hn::ScalableTag<float> tag;
    const size_t lanes = hn::Lanes(tag);
    size_t i = 0;
    for (; i + lanes <= floats; i += lanes) {
        const auto v = hn::LoadU(tag, d + i);
        const auto k = hn::LoadU(tag, k4 + i);
        hn::StoreU(hn::MulAdd(k, hn::Sub(hn::LoadU(tag, t + i), v), v), tag, d + i);
    }
    for (; i < floats; ++i)
        d[i] += k4[i] * (t[i] - d[i]);
}

// Here count is the number of bytes, four to a pixel for four-component pixels, not the number of
// pixels.
void LoadBytes(const uint8_t *HWY_RESTRICT in, float *HWY_RESTRICT out, size_t count) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<uint32_t, decltype(df)> du;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t lanes = hn::Lanes(df);
    const auto scale = hn::Set(df, 1.0f / 255);
    size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto wide = hn::BitCast(di, hn::PromoteTo(du, hn::LoadU(d8, in + i)));
        hn::StoreU(hn::Mul(hn::ConvertTo(df, wide), scale), df, out + i);
    }
    for (; i < count; ++i)
        out[i] = in[i] * (1.0f / 255);
}

// Clamps to 0 … 1 and rounds to nearest, so a byte that went through LoadBytes unchanged comes
// back as the same byte.
void StoreBytes(const float *HWY_RESTRICT in, uint8_t *HWY_RESTRICT out, size_t count) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<uint8_t, decltype(df)> d8;
    const size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), scale = hn::Set(df, 255.0f),
               half = hn::Set(df, 0.5f);
    size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto v = hn::Min(hn::Max(hn::LoadU(df, in + i), zero), one);
        hn::StoreU(hn::DemoteTo(d8, hn::ConvertTo(di, hn::MulAdd(v, scale, half))), d8, out + i);
    }
    for (; i < count; ++i) {
        const float v = in[i] < 0 ? 0 : in[i] > 1 ? 1 : in[i];
        out[i] = uint8_t(v * 255 + 0.5f);
    }
}

} // namespace HWY_NAMESPACE
} // namespace klbrush
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace klbrush {
// Each export builds the table of one kernel's versions, from which HWY_DYNAMIC_DISPATCH picks at
// run time. This part is compiled in one pass only, or the tables and wrappers would be defined
// repeatedly. A new kernel needs its function above, an export here and a wrapper below.
HWY_EXPORT(NormalRow);
HWY_EXPORT(EraseRow);
HWY_EXPORT(LerpRow);
HWY_EXPORT(LoadBytes);
HWY_EXPORT(StoreBytes);
HWY_EXPORT(NormalCoverageRow);
HWY_EXPORT(EraseCoverageRow);
HWY_EXPORT(MaskRowsLerp);
HWY_EXPORT(CoverageRow);
HWY_EXPORT(NormalCoverageBytes);
HWY_EXPORT(LoadHalves);
HWY_EXPORT(StoreHalves);
HWY_EXPORT(EraseCoverageBytes);
} // namespace klbrush

// The halves pass as void pointers, so callers need no Highway type; count is the number of
// values.
void KLBrushLoadHalves(const void *in, float *out, size_t count) {
    HWY_DYNAMIC_DISPATCH(klbrush::LoadHalves)(static_cast<const hwy::float16_t *>(in), out, count);
}

void KLBrushStoreHalves(const float *in, void *out, size_t count) {
    HWY_DYNAMIC_DISPATCH(klbrush::StoreHalves)(in, static_cast<hwy::float16_t *>(out), count);
}

// The coverage wrappers count pixels and take one k a pixel, while the Row wrappers taking k4
// count floats, four times as many.
void KLBrushNormalCoverageBytes(unsigned char *pixels, const float *k, const float *color, size_t count) {
    HWY_DYNAMIC_DISPATCH(klbrush::NormalCoverageBytes)(pixels, k, color, count);
}

void KLBrushEraseCoverageBytes(unsigned char *pixels, const float *k, float alpha, size_t count) {
    HWY_DYNAMIC_DISPATCH(klbrush::EraseCoverageBytes)(pixels, k, alpha, count);
}

void KLBrushNormalCoverageRow(float *d, const float *k, const float *color, size_t pixels) {
    HWY_DYNAMIC_DISPATCH(klbrush::NormalCoverageRow)(d, k, color, pixels);
}

void KLBrushEraseCoverageRow(float *d, const float *k, float alpha, size_t pixels) {
    HWY_DYNAMIC_DISPATCH(klbrush::EraseCoverageRow)(d, k, alpha, pixels);
}

// Prepares the k4 that the NormalRow, EraseRow and LerpRow wrappers take. k4 needs room for
// 4·pixels floats and must not overlap k: the first pixel's four writes would already overwrite
// coverage not yet read.
void KLBrushExpandCoverage(const float *k, float *k4, size_t pixels) {
    for (size_t p = 0; p < pixels; ++p)
        k4[4 * p] = k4[4 * p + 1] = k4[4 * p + 2] = k4[4 * p + 3] = k[p];
}

void KLBrushMaskRowsLerp(const unsigned char *top, const unsigned char *bottom, float ay, float *out,
                         size_t count) {
    HWY_DYNAMIC_DISPATCH(klbrush::MaskRowsLerp)(top, bottom, ay, out, count);
}

// The returned maximum tells a caller whether the span has any coverage: 0 means that no pixel of
// it would change.
float KLBrushCoverageRow(const float *row, int width, double fx0, double step, float scale,
                         const unsigned char *selection, float *k, size_t n) {
    return HWY_DYNAMIC_DISPATCH(klbrush::CoverageRow)(row, width, fx0, step, scale, selection, k, n);
}

void KLBrushLoadBytes(const unsigned char *in, float *out, size_t count) {
    HWY_DYNAMIC_DISPATCH(klbrush::LoadBytes)(in, out, count);
}

void KLBrushStoreBytes(const float *in, unsigned char *out, size_t count) {
    HWY_DYNAMIC_DISPATCH(klbrush::StoreBytes)(in, out, count);
}

void KLBrushNormalRow(float *d, const float *k4, const float *color, size_t floats) {
    HWY_DYNAMIC_DISPATCH(klbrush::NormalRow)(d, k4, color, floats);
}

void KLBrushEraseRow(float *d, const float *k4, float alpha, size_t floats) {
    HWY_DYNAMIC_DISPATCH(klbrush::EraseRow)(d, k4, alpha, floats);
}

void KLBrushLerpRow(float *d, const float *t, const float *k4, size_t floats) {
    HWY_DYNAMIC_DISPATCH(klbrush::LerpRow)(d, t, k4, floats);
}
#endif
