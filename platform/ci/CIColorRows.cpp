// The colour kernels' rows, compiled for every vector width the processor family has; the entry
// points at the end pick the widest one the running processor supports. A vector holds whole pixels,
// one to a 128-bit block, so a pixel's alpha or luminance reaches its four lanes by a broadcast
// within the block.

#include "ci/CIColorRows.h"

#include <cstddef>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ci/CIColorRows.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep
#include "hwy/highway.h"

// After the vector library, once per target.
#include "ci/CIPixelLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ci {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class D>
HWY_INLINE void ColorControlsPixels(D d, const float *in, float *out, float sat, float bri, float con) {
    const auto p = hn::LoadU(d, in);
    const auto a = hn::Broadcast<3>(p);
    const auto inv = hn::IfThenElseZero(hn::Gt(a, hn::Zero(d)), hn::Div(hn::Set(d, 1.0f), a));
    const auto c = hn::Mul(p, inv);
    // Luminance weights repeated for each pixel of the vector (lane 3 unused).
    HWY_ALIGN static constexpr float kWeights[16] = {0.2125f, 0.7154f, 0.0721f, 0,       0.2125f, 0.7154f,
                                                     0.0721f, 0,       0.2125f, 0.7154f, 0.0721f, 0,
                                                     0.2125f, 0.7154f, 0.0721f, 0};
    const auto m = hn::Mul(c, hn::LoadU(d, kWeights));
    const auto l = hn::Add(hn::Add(hn::Broadcast<0>(m), hn::Broadcast<1>(m)), hn::Broadcast<2>(m));
    auto v = hn::Add(l, hn::Mul(hn::Sub(c, l), hn::Set(d, sat)));
    v = hn::Add(v, hn::Set(d, bri));
    v = hn::Add(hn::Mul(hn::Sub(v, hn::Set(d, 0.5f)), hn::Set(d, con)), hn::Set(d, 0.5f));
    hn::StoreU(hn::IfThenElse(AlphaLanes(d), a, hn::Mul(v, a)), d, out);
}

void ColorControlsRow(const float *HWY_RESTRICT in, float *HWY_RESTRICT out, int n, float sat, float bri,
                      float con) {
    const size_t floats = size_t(n) * 4;
    size_t i = 0;
    if constexpr (hn::MaxLanes(hn::ScalableTag<float>()) >= 4 &&
                  hn::MaxLanes(hn::ScalableTag<float>()) <= 16) {
        const hn::ScalableTag<float> d;
        for (; i + hn::Lanes(d) <= floats; i += hn::Lanes(d))
            ColorControlsPixels(d, in + i, out + i, sat, bri, con);
        const hn::CappedTag<float, 4> d4;
        for (; i < floats; i += 4)
            ColorControlsPixels(d4, in + i, out + i, sat, bri, con);
    } else {
        for (; i < floats; i += 4) {
            const float a = in[i + 3];
            const float inv = a > 0 ? 1.0f / a : 0.0f;
            const float c[3] = {in[i] * inv, in[i + 1] * inv, in[i + 2] * inv};
            const float l = 0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2];
            for (int k = 0; k < 3; ++k) {
                float v = l + (c[k] - l) * sat;
                v += bri;
                out[i + size_t(k)] = ((v - 0.5f) * con + 0.5f) * a;
            }
            out[i + 3] = a;
        }
    }
}

} // namespace HWY_NAMESPACE
} // namespace ci
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ci {

HWY_EXPORT(ColorControlsRow);

void CIColorControlsRow(const float *in, float *out, int n, float saturation, float brightness,
                        float contrast) {
    HWY_DYNAMIC_DISPATCH(ColorControlsRow)(in, out, n, saturation, brightness, contrast);
}

} // namespace ci
#endif // HWY_ONCE
