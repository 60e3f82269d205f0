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

} // namespace HWY_NAMESPACE
} // namespace klbrush
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace klbrush {
HWY_EXPORT(NormalRow);
HWY_EXPORT(EraseRow);
HWY_EXPORT(LerpRow);
} // namespace klbrush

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
