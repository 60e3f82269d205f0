// One source compiled for every vector width the processor family has; the entry points below pick
// the widest one the running processor supports.

#include "brushes/KLMetalBrushRows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "brushes/KLMetalBrushRows.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace klbrush {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void NormalRow(float *HWY_RESTRICT d, const float *HWY_RESTRICT k4, const float *color, size_t floats) {
    const hn::ScalableTag<float> tag;
    const size_t lanes = hn::Lanes(tag);
    size_t i = 0;
    if (lanes % 4 == 0) {
        HWY_ALIGN float pattern[hn::MaxLanes(tag)];
        for (size_t j = 0; j < lanes; ++j)
            pattern[j] = color[j % 4];
        const auto c = hn::Load(tag, pattern);
        const auto alpha = hn::Set(tag, color[3]);
        for (; i + lanes <= floats; i += lanes) {
            const auto v = hn::LoadU(tag, d + i);
            const auto k = hn::LoadU(tag, k4 + i);
            hn::StoreU(hn::MulAdd(k, hn::NegMulAdd(alpha, v, c), v), tag, d + i);
        }
    }
    for (; i < floats; ++i)
        d[i] += k4[i] * (color[i % 4] - color[3] * d[i]);
}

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
HWY_EXPORT(NormalRow);
HWY_EXPORT(EraseRow);
HWY_EXPORT(LerpRow);
HWY_EXPORT(LoadBytes);
HWY_EXPORT(StoreBytes);
} // namespace klbrush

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
