// Separable blurs by symmetric kernels. One source compiled for every vector width the processor
// family has; the entry points at the end pick the widest one the running processor supports.
//
// A direct convolution reads 2k input vectors for each output vector, which bounds it by the loads
// rather than the arithmetic. Outputs computed together share their inputs: along a row, the output a
// vector's width further on needs the inputs the first read P taps ago on its left and reads P taps
// ahead on its right, so each new input vector serves both and is loaded once; down the columns, four
// neighbouring output rows read two windows of input rows that move one row outwards per tap, one new
// row on each side for all four. Several such groups go side by side: each sum is a chain of
// multiply-adds, each waiting for the one before, and independent chains keep the units busy through
// that wait. The sums themselves are formed exactly as the single form forms them.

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

// Lambdas of the unrolled loops below are always inlined: called, their arrays of vectors would live
// in memory.
#define CI_UNROLLED __attribute__((always_inline))

// Calls f(integral_constant<n>) for n = 0 … N − 1, unrolled, so that arrays indexed by n stay in
// registers.
template <size_t... I, class F> HWY_INLINE void ForEach(std::index_sequence<I...>, F &&f) {
    (f(std::integral_constant<size_t, I>{}), ...);
}
template <int N, class F> HWY_INLINE void Repeat(F &&f) {
    ForEach(std::make_index_sequence<size_t(N)>{}, f);
}

// N vectors of outputs, at c + n·gap for n = 0 … N − 1: c·w[0], then + (left + right)·w[t] for
// t = 1 … k. Each sum is its own chain of multiply-adds; N of them side by side keep the multiply-add
// units busy through the latency of each step.
template <int N, class D>
HWY_INLINE void Taps(D d, const float *c, std::ptrdiff_t gap, std::ptrdiff_t step, const float *w, int k,
                     hn::Vec<D> (&s)[N]) {
    const auto w0 = hn::Set(d, w[0]);
    Repeat<N>([&](auto n) CI_UNROLLED { s[n] = hn::Mul(hn::LoadU(d, c + int(n) * gap), w0); });
    for (int t = 1; t <= k; ++t) {
        const auto wt = hn::Set(d, w[t]);
        Repeat<N>([&](auto n) CI_UNROLLED {
            const float *cn = c + int(n) * gap;
            s[n] = hn::MulAdd(hn::Add(hn::LoadU(d, cn - t * step), hn::LoadU(d, cn + t * step)), wt, s[n]);
        });
    }
}

// N pairs of output vectors: pair n at cn = c + n·gap (into a[n]) and at cn + P·step (into b[n]),
// with the sums of Taps. b's left input at tap t is a's left input of tap t − P, and a's right input
// is b's right input of tap t − P: the last P of each are kept in registers, indexed by t mod P, so
// that each new input vector is loaded once for both.
template <int P, int N, class D>
HWY_INLINE void Pairs(D d, const float *c, std::ptrdiff_t gap, std::ptrdiff_t step, const float *w, int k,
                      hn::Vec<D> (&a)[N], hn::Vec<D> (&b)[N]) {
    using V = hn::Vec<D>;
    const V w0 = hn::Set(d, w[0]);
    V left[N][P], right[N][P];
    Repeat<N>([&](auto n) CI_UNROLLED {
        const float *cn = c + int(n) * gap;
        a[n] = hn::Mul(hn::LoadU(d, cn), w0);
        b[n] = hn::Mul(hn::LoadU(d, cn + P * step), w0);
        // Taps 1 … P read inside the pair: b's left cn + (P − t)·step, a's right cn + t·step.
        Repeat<P>([&](auto u) CI_UNROLLED {
            constexpr int t = 1 + int(decltype(u)::value);
            left[n][t % P] = hn::LoadU(d, cn + (P - t) * step);
            right[n][t % P] = hn::LoadU(d, cn + t * step);
        });
    });
    const auto tap = [&](int t, auto slot) CI_UNROLLED {
        constexpr size_t j = decltype(slot)::value;
        const V wt = hn::Set(d, w[t]);
        Repeat<N>([&](auto n) CI_UNROLLED {
            const float *cn = c + int(n) * gap;
            const V l = hn::LoadU(d, cn - t * step), r = hn::LoadU(d, cn + (P + t) * step);
            a[n] = hn::MulAdd(hn::Add(l, right[n][j]), wt, a[n]);
            b[n] = hn::MulAdd(hn::Add(left[n][j], r), wt, b[n]);
            left[n][j] = l;
            right[n][j] = r;
        });
    };
    int t0 = 1;
    // Whole rounds of P taps, unrolled so that the kept vectors stay in registers.
    for (; t0 + P - 1 <= k; t0 += P)
        Repeat<P>([&](auto u) CI_UNROLLED {
            constexpr int v = int(decltype(u)::value);
            tap(t0 + v, std::integral_constant<size_t, size_t((1 + v) % P)>{});
        });
    // The last taps of a partial round.
    Repeat<P>([&](auto u) CI_UNROLLED {
        constexpr int v = int(decltype(u)::value);
        if (t0 + v <= k) tap(t0 + v, std::integral_constant<size_t, size_t((1 + v) % P)>{});
    });
}

// Outputs dst[i] for i in [from, n) by the single form, N vectors at a time.
template <int N, class D>
HWY_INLINE void SingleSpans(D d, float *HWY_RESTRICT dst, const float *c, std::ptrdiff_t step, const float *w,
                            int k, size_t n, size_t &i) {
    const size_t lanes = hn::Lanes(d);
    for (; i + N * lanes <= n; i += N * lanes) {
        hn::Vec<D> s[N];
        Taps<N>(d, c + i, std::ptrdiff_t(lanes), step, w, k, s);
        Repeat<N>([&](auto m) CI_UNROLLED { hn::StoreU(s[m], d, dst + i + int(m) * lanes); });
    }
}

// dst[i] for i in [from, n) by the single form: widest vectors first, four at a time, then one, then
// one pixel, then one value.
void SingleRow(float *HWY_RESTRICT dst, const float *c, std::ptrdiff_t step, const float *w, int k, size_t n,
               size_t from = 0) {
    size_t i = from;
    const hn::ScalableTag<float> d;
    SingleSpans<4>(d, dst, c, step, w, k, n, i);
    SingleSpans<1>(d, dst, c, step, w, k, n, i);
    SingleSpans<1>(hn::CappedTag<float, 4>(), dst, c, step, w, k, n, i);
    SingleSpans<1>(hn::CappedTag<float, 1>(), dst, c, step, w, k, n, i);
}

// Along a row of interleaved pixels (step 4): neighbouring vectors in pairs, which lie a vector's
// width of pixels apart, N pairs at a time.
template <int N, class D>
HWY_INLINE void PixelPairs(D d, float *HWY_RESTRICT dst, const float *c, const float *w, int k, size_t n,
                           size_t &i) {
    constexpr int P = int(hn::MaxLanes(d) / 4);
    const size_t lanes = hn::Lanes(d);
    if (lanes != size_t(P) * 4) return;
    for (; i + 2 * N * lanes <= n; i += 2 * N * lanes) {
        hn::Vec<D> a[N], b[N];
        Pairs<P, N>(d, c + i, std::ptrdiff_t(2 * lanes), 4, w, k, a, b);
        Repeat<N>([&](auto m) CI_UNROLLED {
            hn::StoreU(a[m], d, dst + i + 2 * int(m) * lanes);
            hn::StoreU(b[m], d, dst + i + (2 * int(m) + 1) * lanes);
        });
    }
}

void PixelRow(float *HWY_RESTRICT dst, const float *c, const float *w, int k, size_t n) {
    size_t i = 0;
    if constexpr (hn::MaxLanes(hn::ScalableTag<float>()) >= 8) {
        const hn::ScalableTag<float> d;
        // Two pairs keep 20 vectors in registers: only on targets with 32 of them.
        if constexpr (hn::MaxLanes(d) >= 16) PixelPairs<2>(d, dst, c, w, k, n, i);
        PixelPairs<1>(d, dst, c, w, k, n, i);
    }
    SingleRow(dst, c, 4, w, k, n, i);
}

// R outputs one step apart (rows, down a column), at N places gap apart: output m of place n at
// c + n·gap + m·step into s[n][m], with the sums of Taps. At tap t output m reads the inputs m − t and
// m + t steps away: two windows of R consecutive inputs, each moving one step outwards per tap, so
// that one new input vector is loaded on each side per tap for all R outputs. Input j is kept in slot
// j mod R of its window; taps go in rounds of R, which makes every slot a constant.
template <int R, int N, class D>
HWY_INLINE void Windows(D d, const float *c, std::ptrdiff_t gap, std::ptrdiff_t step, const float *w, int k,
                        hn::Vec<D> (&s)[N][R]) {
    using V = hn::Vec<D>;
    const auto slot = [](int j) constexpr {
        return ((j % R) + R) % R;
    };
    V left[N][R], right[N][R];
    const V w0 = hn::Set(d, w[0]);
    Repeat<N>([&](auto n) CI_UNROLLED {
        Repeat<R>([&](auto m) CI_UNROLLED {
            const V v = hn::LoadU(d, c + int(n) * gap + int(m) * step);
            left[n][m] = right[n][m] = v;
            s[n][m] = hn::Mul(v, w0);
        });
    });
    // Tap t, with t ≡ 1 + u (mod R).
    const auto tap = [&](int t, auto u) CI_UNROLLED {
        constexpr int tr = 1 + int(decltype(u)::value);
        const V wt = hn::Set(d, w[t]);
        Repeat<N>([&](auto n) CI_UNROLLED {
            const float *cn = c + int(n) * gap;
            left[n][slot(-tr)] = hn::LoadU(d, cn - t * step);
            right[n][slot(R - 1 + tr)] = hn::LoadU(d, cn + (R - 1 + t) * step);
            Repeat<R>([&](auto m) CI_UNROLLED {
                constexpr int mi = int(decltype(m)::value);
                s[n][mi] = hn::MulAdd(hn::Add(left[n][slot(mi - tr)], right[n][slot(mi + tr)]), wt, s[n][mi]);
            });
        });
    };
    int t0 = 1;
    for (; t0 + R - 1 <= k; t0 += R)
        Repeat<R>([&](auto u) CI_UNROLLED { tap(t0 + int(decltype(u)::value), u); });
    Repeat<R>([&](auto u) CI_UNROLLED {
        if (t0 + int(decltype(u)::value) <= k) tap(t0 + int(decltype(u)::value), u);
    });
}

// Down the columns: R output rows from y (dst, rows dstStride floats apart) from the rows around c
// (row y of the input, rows `stride` floats apart), N vectors along the row at a time.
template <int R, int N, class D>
HWY_INLINE void RowWindows(D d, float *dst, std::ptrdiff_t dstStride, const float *c, std::ptrdiff_t stride,
                           const float *w, int k, size_t n, size_t &i) {
    const size_t lanes = hn::Lanes(d);
    for (; i + N * lanes <= n; i += N * lanes) {
        hn::Vec<D> s[N][R];
        Windows<R, N>(d, c + i, std::ptrdiff_t(lanes), stride, w, k, s);
        Repeat<N>([&](auto p) CI_UNROLLED {
            Repeat<R>([&](auto m) CI_UNROLLED {
                hn::StoreU(s[p][m], d, dst + int(m) * dstStride + i + int(p) * lanes);
            });
        });
    }
}

// R rows of n values down the columns.
template <int R>
HWY_INLINE void ColumnBand(float *dst, std::ptrdiff_t dstStride, const float *c, std::ptrdiff_t stride,
                           const float *w, int k, size_t n) {
    const hn::ScalableTag<float> d;
    // Two places keep 24 vectors in registers: only on targets with 32 of them.
    constexpr int N = hn::MaxLanes(d) >= 16 ? 2 : 1;
    size_t i = 0;
    RowWindows<R, N>(d, dst, dstStride, c, stride, w, k, n, i);
    RowWindows<R, 1>(d, dst, dstStride, c, stride, w, k, n, i);
    RowWindows<R, 1>(hn::CappedTag<float, 4>(), dst, dstStride, c, stride, w, k, n, i);
    RowWindows<R, 1>(hn::CappedTag<float, 1>(), dst, dstStride, c, stride, w, k, n, i);
}

void ColumnRows(float *dst, std::ptrdiff_t dstStride, const float *c, std::ptrdiff_t stride, const float *w,
                int k, size_t n, int rows) {
    int y = 0;
    for (; y + 4 <= rows; y += 4)
        ColumnBand<4>(dst + y * dstStride, dstStride, c + y * stride, stride, w, k, n);
    for (; y + 2 <= rows; y += 2)
        ColumnBand<2>(dst + y * dstStride, dstStride, c + y * stride, stride, w, k, n);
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

// Floats a strip of the row pass is wide: the rows the column pass reads for a band of output rows
// (2k + 4 of them) stay in the nearest cache.
constexpr int kStripFloats = 128;
// Extra floats a row of a scratch buffer, so that rows of a power-of-two width do not map to the same
// cache sets.
constexpr int kRowSlack = 16;
// Rows ahead of the row pass whose input is fetched into the caches.
constexpr int kPrefetchRows = 3;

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
            for (int y = 0; y < padded.height(); ++y) {
                // The rows a few ahead, which start far from this one: the processor's own prefetching
                // follows a row, not the jump to the next.
                if (y + kPrefetchRows < padded.height()) {
                    const char *ahead = reinterpret_cast<const char *>(
                        source.pixel(padded.x(), padded.y() + y + kPrefetchRows) + x0);
                    for (int b = 0; b < (m + 8 * k) * 4; b += 64)
                        __builtin_prefetch(ahead + b);
                }
                pixelRow(strip.row(y), source.pixel(r.x(), padded.y() + y) + x0, w, k, size_t(m));
            }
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
