// Separable blurs by symmetric kernels. One source compiled for every vector width the processor
// family has; the entry points at the end pick the widest one the running processor supports.
//
// A direct convolution reads 2k input vectors for each output vector, which bounds it by the loads
// rather than the arithmetic. Two outputs computed together share their inputs: the output one step
// (a row, or a vector's width along a row) further on needs the inputs the first read P taps ago on
// its left and reads P taps ahead on its right, so each new input vector serves both and is loaded
// once. The sums themselves are formed exactly as the single form forms them.

#include "ci/CIConvolution.h"

#include <QRect>
#include <algorithm>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ci/CIConvolution.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace ci {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One vector of outputs at c: c·w[0], then + (left + right)·w[t] for t = 1 … k.
template <class D>
HWY_INLINE hn::Vec<D> Taps(D d, const float *c, std::ptrdiff_t step, const float *w, int k) {
    auto s = hn::Mul(hn::LoadU(d, c), hn::Set(d, w[0]));
    for (int t = 1; t <= k; ++t)
        s = hn::MulAdd(hn::Add(hn::LoadU(d, c - t * step), hn::LoadU(d, c + t * step)), hn::Set(d, w[t]), s);
    return s;
}

// Two vectors of outputs, at c (into a) and at c + P·step (into b), with the same sums as Taps. b's
// left input at tap t is a's left input of tap t − P, and a's right input is b's right input of tap
// t − P: the last P of each are kept in registers, indexed by t mod P.
template <int P, class D, size_t... U>
HWY_INLINE void PairedTaps(D d, const float *c, std::ptrdiff_t step, const float *w, int k, hn::Vec<D> &a,
                           hn::Vec<D> &b, std::index_sequence<U...>) {
    using V = hn::Vec<D>;
    const float *cb = c + P * step;
    const V w0 = hn::Set(d, w[0]);
    a = hn::Mul(hn::LoadU(d, c), w0);
    b = hn::Mul(hn::LoadU(d, cb), w0);
    V left[P], right[P];
    // Taps 1 … P read inside the pair: b's left c + (P − t)·step, a's right c + t·step.
    ((left[(1 + U) % P] = hn::LoadU(d, c + (P - 1 - int(U)) * step),
      right[(1 + U) % P] = hn::LoadU(d, c + (1 + int(U)) * step)),
     ...);
    const auto tap = [&](int t, auto slot) {
        constexpr size_t j = decltype(slot)::value;
        const V l = hn::LoadU(d, c - t * step), r = hn::LoadU(d, cb + (t)*step);
        const V wt = hn::Set(d, w[t]);
        a = hn::MulAdd(hn::Add(l, right[j]), wt, a);
        b = hn::MulAdd(hn::Add(left[j], r), wt, b);
        left[j] = l;
        right[j] = r;
    };
    int t0 = 1;
    // Whole rounds of P taps, unrolled so that the kept vectors stay in registers.
    for (; t0 + P - 1 <= k; t0 += P)
        (tap(t0 + int(U), std::integral_constant<size_t, (1 + U) % P>{}), ...);
    // The last taps of a partial round.
    ((t0 + int(U) <= k ? tap(t0 + int(U), std::integral_constant<size_t, (1 + U) % P>{}) : void()), ...);
}

template <int P, class D>
HWY_INLINE void Pair(D d, const float *c, std::ptrdiff_t step, const float *w, int k, hn::Vec<D> &a,
                     hn::Vec<D> &b) {
    PairedTaps<P>(d, c, step, w, k, a, b, std::make_index_sequence<size_t(P)>{});
}

// dst[i] for i in [0, n) by the single form, widest vectors first, then one pixel, then one value.
void SingleRow(float *HWY_RESTRICT dst, const float *c, std::ptrdiff_t step, const float *w, int k, size_t n,
               size_t i = 0) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(Taps(d, c + i, step, w, k), d, dst + i);
    const hn::CappedTag<float, 4> d4;
    for (; i + 4 <= n; i += 4)
        hn::StoreU(Taps(d4, c + i, step, w, k), d4, dst + i);
    const hn::CappedTag<float, 1> d1;
    for (; i < n; ++i)
        hn::StoreU(Taps(d1, c + i, step, w, k), d1, dst + i);
}

// Along a row of interleaved pixels (step 4): two neighbouring vectors at a time, which lie a vector's
// width of pixels apart.
void PixelRow(float *HWY_RESTRICT dst, const float *c, const float *w, int k, size_t n) {
    const hn::ScalableTag<float> d;
    size_t i = 0;
    if constexpr (hn::MaxLanes(d) >= 8 && hn::MaxLanes(d) <= 16) {
        constexpr int P = int(hn::MaxLanes(d) / 4);
        const size_t lanes = hn::Lanes(d);
        if (lanes == size_t(P) * 4) {
            for (; i + 2 * lanes <= n; i += 2 * lanes) {
                hn::Vec<decltype(d)> a, b;
                Pair<P>(d, c + i, 4, w, k, a, b);
                hn::StoreU(a, d, dst + i);
                hn::StoreU(b, d, dst + i + lanes);
            }
        }
    }
    SingleRow(dst, c, 4, w, k, n, i);
}

// Down the columns: output rows y and y + 1 (dst and dst + dstStride) from the rows around c (row y of
// the input, rows `stride` floats apart).
template <class D>
void RowPairWith(D d, float *dst, std::ptrdiff_t dstStride, const float *c, std::ptrdiff_t stride,
                 const float *w, int k, size_t n, size_t &i) {
    const size_t lanes = hn::Lanes(d);
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<D> a, b;
        Pair<1>(d, c + i, stride, w, k, a, b);
        hn::StoreU(a, d, dst + i);
        hn::StoreU(b, d, dst + dstStride + i);
    }
}

void ColumnRows(float *dst, std::ptrdiff_t dstStride, const float *c, std::ptrdiff_t stride, const float *w,
                int k, size_t n, int rows) {
    int y = 0;
    for (; y + 2 <= rows; y += 2) {
        float *o = dst + y * dstStride;
        const float *in = c + y * stride;
        size_t i = 0;
        RowPairWith(hn::ScalableTag<float>(), o, dstStride, in, stride, w, k, n, i);
        RowPairWith(hn::CappedTag<float, 4>(), o, dstStride, in, stride, w, k, n, i);
        RowPairWith(hn::CappedTag<float, 1>(), o, dstStride, in, stride, w, k, n, i);
    }
    if (y < rows) SingleRow(dst + y * dstStride, c + y * stride, stride, w, k, n);
}

// The alpha of n interleaved pixels into a plane.
void GatherAlpha(const float *HWY_RESTRICT pixels, float *HWY_RESTRICT alpha, size_t n) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(d)> r, g, b, a;
        hn::LoadInterleaved4(d, pixels + 4 * i, r, g, b, a);
        hn::StoreU(a, d, alpha + i);
    }
    for (; i < n; ++i)
        alpha[i] = pixels[4 * i + 3];
}

// n pixels of the tint times a plane of alpha.
void SpreadTinted(const float *HWY_RESTRICT alpha, const float *tint, float *HWY_RESTRICT pixels, size_t n) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto t0 = hn::Set(d, tint[0]), t1 = hn::Set(d, tint[1]), t2 = hn::Set(d, tint[2]),
               t3 = hn::Set(d, tint[3]);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto a = hn::LoadU(d, alpha + i);
        hn::StoreInterleaved4(hn::Mul(t0, a), hn::Mul(t1, a), hn::Mul(t2, a), hn::Mul(t3, a), d,
                              pixels + 4 * i);
    }
    for (; i < n; ++i)
        for (size_t c = 0; c < 4; ++c)
            pixels[4 * i + c] = tint[c] * alpha[i];
}

} // namespace HWY_NAMESPACE
} // namespace ci
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ci {

HWY_EXPORT(SingleRow);
HWY_EXPORT(PixelRow);
HWY_EXPORT(ColumnRows);
HWY_EXPORT(GatherAlpha);
HWY_EXPORT(SpreadTinted);

namespace {

// Floats a strip of the row pass is wide: its rows for the column pass stay in the nearer caches.
constexpr int kStripFloats = 256;
// Extra floats a row of a scratch buffer, so that rows of a power-of-two width do not map to the same
// cache sets.
constexpr int kRowSlack = 16;

// Scratch of `rows` rows of `floats` floats (plus the slack) from the buffers' pool.
struct Scratch {
    CIBuffer buffer;
    std::ptrdiff_t stride;
    Scratch(int floats, int rows) : buffer(QRect(0, 0, (floats + kRowSlack + 3) / 4, rows), false) {
        stride = std::ptrdiff_t(buffer.stride());
    }
    float *row(int i) { return buffer.data() + i * stride; }
};

// The widest forms the running processor has.
void singleRow(float *dst, const float *c, std::ptrdiff_t step, const float *w, int k, size_t n) {
    HWY_DYNAMIC_DISPATCH(SingleRow)(dst, c, step, w, k, n, 0);
}
void pixelRow(float *dst, const float *c, const float *w, int k, size_t n) {
    HWY_DYNAMIC_DISPATCH(PixelRow)(dst, c, w, k, n);
}
void columnRows(float *dst, std::ptrdiff_t dstStride, const float *c, std::ptrdiff_t stride, const float *w,
                int k, size_t n, int rows) {
    HWY_DYNAMIC_DISPATCH(ColumnRows)(dst, dstStride, c, stride, w, k, n, rows);
}
void gatherAlpha(const float *pixels, float *alpha, size_t n) {
    HWY_DYNAMIC_DISPATCH(GatherAlpha)(pixels, alpha, n);
}
void spreadTinted(const float *alpha, const float *tint, float *pixels, size_t n) {
    HWY_DYNAMIC_DISPATCH(SpreadTinted)(alpha, tint, pixels, n);
}

} // namespace

void CIBlurSeparable(const CIBuffer &source, CIBuffer &out, const float *w, int k, const float *tint) {
    const QRect r = out.rect();
    if (r.isEmpty()) return;
    const QRect padded = r.adjusted(-k, -k, k, k);
    const int rows = r.height();
    const std::ptrdiff_t outStride = std::ptrdiff_t(out.stride());
    if (!tint) {
        const int n = r.width() * 4;
        Scratch strip(std::min(n, kStripFloats), padded.height());
        for (int x0 = 0; x0 < n; x0 += kStripFloats) {
            const int m = std::min(kStripFloats, n - x0);
            for (int y = 0; y < padded.height(); ++y)
                pixelRow(strip.row(y), source.pixel(r.x(), padded.y() + y) + x0, w, k, size_t(m));
            columnRows(out.row(r.y()) + x0, outStride, strip.row(k), strip.stride, w, k, size_t(m), rows);
        }
        return;
    }
    // Alpha alone: gathered into a plane, blurred there, and tinted into the four channels.
    const int width = r.width();
    Scratch alpha(padded.width(), padded.height());
    for (int y = 0; y < padded.height(); ++y)
        gatherAlpha(source.pixel(padded.x(), padded.y() + y), alpha.row(y), size_t(padded.width()));
    Scratch across(width, padded.height());
    for (int y = 0; y < padded.height(); ++y)
        singleRow(across.row(y), alpha.row(y) + k, 1, w, k, size_t(width));
    Scratch blurred(width, rows);
    columnRows(blurred.row(0), blurred.stride, across.row(k), across.stride, w, k, size_t(width), rows);
    for (int y = 0; y < rows; ++y)
        spreadTinted(blurred.row(y), tint, out.row(r.y() + y), size_t(width));
}

} // namespace ci
#endif // HWY_ONCE
