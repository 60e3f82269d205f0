// The levels row, compiled for every vector width the processor family has; the entry point at the
// end picks the widest one the running processor supports. A vector holds whole pixels, one to a
// 128-bit block, so a pixel's alpha reaches its four lanes by a broadcast within the block.

#include "filters/GVLevelsRow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filters/GVLevelsRow.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace gvlevels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

struct Levels {
    float inBlack, scale, outBlack, span;
    bool threshold;
};

template <class D> HWY_INLINE void LevelsPixels(D d, const float *in, float *out, const Levels &l) {
    const hn::RebindToSigned<D> di;
    const auto three = hn::Set(di, 3);
    const auto alphaLanes = hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(di, 0), three), three));
    const auto p = hn::LoadU(d, in);
    const auto a = hn::Broadcast<3>(p);
    const auto covered = hn::Gt(a, hn::Zero(d));
    const auto v = hn::Mul(p, hn::Div(hn::Set(d, 1.0f), a));
    const auto black = hn::Set(d, l.inBlack);
    hn::Vec<D> t;
    if (l.threshold) {
        t = hn::IfThenElseZero(hn::Ge(v, black), hn::Set(d, 1.0f));
    } else {
        const auto x = hn::Mul(hn::Sub(v, black), hn::Set(d, l.scale));
        // Not a number gives 0; the clamp keeps the rest in 0 … 1.
        t = hn::IfThenElseZero(hn::Eq(x, x), hn::Min(hn::Max(x, hn::Zero(d)), hn::Set(d, 1.0f)));
    }
    const auto mapped = hn::Mul(hn::Add(hn::Set(d, l.outBlack), hn::Mul(t, hn::Set(d, l.span))), a);
    hn::StoreU(hn::IfThenElseZero(covered, hn::IfThenElse(alphaLanes, a, mapped)), d, out);
}

void LevelsRow(const float *HWY_RESTRICT in, float *HWY_RESTRICT out, int n, float inBlack, float scale,
               bool threshold, float outBlack, float span) {
    const Levels l{inBlack, scale, outBlack, span, threshold};
    const size_t floats = size_t(n) * 4;
    size_t i = 0;
    if constexpr (hn::MaxLanes(hn::ScalableTag<float>()) >= 4 &&
                  hn::MaxLanes(hn::ScalableTag<float>()) <= 16) {
        const hn::ScalableTag<float> d;
        for (; i + hn::Lanes(d) <= floats; i += hn::Lanes(d))
            LevelsPixels(d, in + i, out + i, l);
        const hn::CappedTag<float, 4> d4;
        for (; i < floats; i += 4)
            LevelsPixels(d4, in + i, out + i, l);
    } else {
        for (; i < floats; i += 4) {
            const float alpha = in[i + 3];
            if (!(alpha > 0)) {
                out[i] = out[i + 1] = out[i + 2] = out[i + 3] = 0;
                continue;
            }
            const float inv = 1.0f / alpha;
            for (size_t c = 0; c < 3; ++c) {
                const float v = in[i + c] * inv;
                const float x = (v - inBlack) * scale;
                const float t = threshold ? (v >= inBlack ? 1.0f : 0.0f)
                                : x == x  ? std::clamp(x, 0.0f, 1.0f)
                                          : 0.0f;
                out[i + c] = (outBlack + t * span) * alpha;
            }
            out[i + 3] = alpha;
        }
    }
}

} // namespace HWY_NAMESPACE
} // namespace gvlevels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace gvlevels {
HWY_EXPORT(LevelsRow);
} // namespace gvlevels

void GVLevelsRow(const float *in, float *out, int n, float inBlack, float scale, bool threshold,
                 float outBlack, float span) {
    using namespace gvlevels;
    HWY_DYNAMIC_DISPATCH(LevelsRow)(in, out, n, inBlack, scale, threshold, outBlack, span);
}
#endif // HWY_ONCE
