// Linear working pixels stored as 8-bit sRGB, and opaque 8-bit pixels loaded through a matrix. Translucent
// pixels go several to a vector on the widest vectors the processor has (the entry point at the end picks
// them), each lane computing what the per-pixel formula of CIStoreLinearAsSRGB8Pixels computes, the same
// operations in the same order: the file is compiled without contracting products and sums into fused
// operations, which would round otherwise. Opaque pixels go several to a vector too, by one gather per vector
// from a table that packs each cell's code with where in the cell the next code starts (on the targets with
// gathers of 8 or more lanes; runs of them otherwise by the per-pixel formula's table look-ups). Vectors
// mixing both, or holding colour the tables do not cover (beyond 0 … 1 after unpremultiplying, NaN),
// are stored by the per-pixel formula.

#include "ci/CIColorTransform.h"
#include "ci/CIPixelIO.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ci/CISRGB8Rows.cpp"
#include "hwy/foreach_target.h" // IWYU pragma: keep
#include "hwy/highway.h"

// After the vector library, once per target.
#include "ci/CIPixelLanes-inl.h"

#ifndef CI_SRGB8_ROWS_ONCE
#define CI_SRGB8_ROWS_ONCE
namespace ci::detail {
// For each cell of the 8-bit encoding (detail::gSRGB8CellCode): its code in the low byte, and above
// it how many floats after the cell's start the next code begins, or kSRGB8NoBoundary when it begins
// in a later cell. Positive floats are ordered as their bit patterns, so a value v of the cell has
// the next code when bits(v) − bits(start) reaches that count (less than 2^23 in every cell but the
// first, which holds no boundary).
constexpr uint32_t kSRGB8NoBoundary = 0xFFFFFF;
const uint32_t *sRGB8PackedCells();
} // namespace ci::detail
#endif

HWY_BEFORE_NAMESPACE();
// The vector library's target pragma brings back the compiler's default of contracting; the file's
// option does not reach inside it.
#pragma GCC optimize("fp-contract=off")
namespace ci {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// CIUnitToByte of every lane: v > 0 ? (v < 1 ? int(v · 255 + 0.5) : 255) : 0.
template <class D, class DI> HWY_INLINE hn::Vec<DI> UnitToByte(D d, DI di, hn::Vec<D> v) {
    const auto one = hn::Set(d, 1.0f);
    const auto scaled = hn::ConvertTo(di, hn::Add(hn::Mul(v, hn::Set(d, 255.0f)), hn::Set(d, 0.5f)));
    const auto top = hn::IfThenElse(hn::RebindMask(di, hn::Lt(v, one)), scaled, hn::Set(di, 255));
    return hn::IfThenElseZero(hn::RebindMask(di, hn::Gt(v, hn::Zero(d))), top);
}

// The translucent pixels' codes: colour unpremultiplied, encoded (CILinearToSRGB over its table or
// its linear foot), times alpha when premultiplied, then CIUnitToByte; alpha by CIUnitToByte. False
// when a colour lane falls outside both (the exact formula's range).
template <class D, class DI>
HWY_INLINE bool TranslucentCodes(D d, DI di, hn::Vec<D> p, hn::Vec<D> a, bool premultiplied,
                                 hn::Vec<DI> *codes) {
    const auto zero = hn::Zero(d), one = hn::Set(d, 1.0f), foot = hn::Set(d, 0.0031308f);
    const auto alphaLanes = AlphaLanes(d);
    const auto inv = hn::IfThenElseZero(hn::Ne(a, zero), hn::Div(one, a));
    const auto x = hn::Mul(p, inv);
    const auto table = hn::And(hn::Gt(x, foot), hn::Le(x, one));
    const auto linear = hn::And(hn::Ge(x, zero), hn::Le(x, foot));
    if (!hn::AllFalse(d, hn::AndNot(alphaLanes, hn::Not(hn::Or(table, linear))))) return false;
    const auto xi = hn::Mul(x, hn::Set(d, float(detail::kSRGBEncodeTableSize)));
    const auto i = hn::IfThenElseZero(hn::RebindMask(di, table), hn::ConvertTo(di, xi));
    const auto t0 = hn::GatherIndex(d, detail::gSRGBEncodeTable, i);
    const auto t1 = hn::GatherIndex(d, detail::gSRGBEncodeTable, hn::Add(i, hn::Set(di, 1)));
    const auto tabled = hn::Add(t0, hn::Mul(hn::Sub(t1, t0), hn::Sub(xi, hn::ConvertTo(d, i))));
    const auto e = hn::IfThenElse(table, tabled, hn::Mul(x, hn::Set(d, 12.92f)));
    const auto colour = UnitToByte(d, di, premultiplied ? hn::Mul(e, a) : e);
    *codes = hn::IfThenElse(hn::RebindMask(di, alphaLanes), UnitToByte(d, di, a), colour);
    return true;
}

// CILinearToSRGB8 of every lane, by the packed table: the code at the cell's start, plus one from
// the float where the next code starts; 0 for NaN and values to 0, 255 from 1 on.
template <class D, class DI>
HWY_INLINE hn::Vec<DI> OpaqueCodes(D d, DI di, hn::Vec<D> v, const uint32_t *packed) {
    const hn::RebindToUnsigned<D> du;
    const auto inside = hn::And(hn::Gt(v, hn::Zero(d)), hn::Lt(v, hn::Set(d, 1.0f)));
    const auto cell = hn::IfThenElseZero(
        hn::RebindMask(di, inside), hn::ConvertTo(di, hn::Mul(v, hn::Set(d, float(detail::kSRGB8Cells)))));
    const auto entry = hn::BitCast(di, hn::GatherIndex(du, packed, cell));
    const auto code = hn::And(entry, hn::Set(di, 255));
    const auto after = hn::BitCast(di, hn::ShiftRight<8>(hn::BitCast(du, entry)));
    const auto start = hn::Mul(hn::ConvertTo(d, cell), hn::Set(d, 1.0f / float(detail::kSRGB8Cells)));
    const auto into = hn::Sub(hn::BitCast(di, v), hn::BitCast(di, start));
    const auto next =
        hn::AndNot(hn::Lt(into, after), hn::Ne(after, hn::Set(di, int32_t(detail::kSRGB8NoBoundary))));
    const auto coded = hn::IfThenElse(next, hn::Add(code, hn::Set(di, 1)), code);
    const auto top = hn::IfThenElseZero(hn::RebindMask(di, hn::Ge(v, hn::Set(d, 1.0f))), hn::Set(di, 255));
    return hn::IfThenElse(hn::RebindMask(di, inside), coded, top);
}

void StoreLinearAsSRGB8(const float *HWY_RESTRICT src, uint8_t *HWY_RESTRICT dst, int count,
                        bool premultiplied) {
    int done = 0;
    if constexpr (hn::MaxLanes(hn::ScalableTag<float>()) >= 4 &&
                  hn::MaxLanes(hn::ScalableTag<float>()) <= 16) {
        const hn::ScalableTag<float> d;
        const hn::RebindToSigned<decltype(d)> di;
        const hn::Rebind<uint8_t, decltype(di)> d8;
        const int pixels = int(hn::Lanes(d) / 4);
        const auto one = hn::Set(d, 1.0f);
        const uint32_t *packed = detail::sRGB8PackedCells();
        int opaqueFrom = -1;
        const auto flushOpaque = [&] {
            if (opaqueFrom < 0) return;
            CIStoreLinearAsSRGB8Pixels(src + size_t(opaqueFrom) * 4, dst + size_t(opaqueFrom) * 4,
                                       done - opaqueFrom, premultiplied);
            opaqueFrom = -1;
        };
        for (; done + pixels <= count; done += pixels) {
            const float *s = src + size_t(done) * 4;
            const auto p = hn::LoadU(d, s);
            const auto a = hn::Broadcast<3>(p);
            const auto opaque = hn::Eq(a, one);
            if (hn::AllTrue(d, opaque)) {
                if constexpr (hn::MaxLanes(d) >= 8) {
                    hn::StoreU(hn::DemoteTo(d8, OpaqueCodes(d, di, p, packed)), d8, dst + size_t(done) * 4);
                } else if (opaqueFrom < 0) {
                    opaqueFrom = done;
                }
                continue;
            }
            flushOpaque();
            uint8_t *o = dst + size_t(done) * 4;
            hn::Vec<decltype(di)> codes;
            if (!hn::AllFalse(d, opaque) || !TranslucentCodes(d, di, p, a, premultiplied, &codes)) {
                CIStoreLinearAsSRGB8Pixels(s, o, pixels, premultiplied);
                continue;
            }
            hn::StoreU(hn::DemoteTo(d8, codes), d8, o);
        }
        flushOpaque();
    }
    if (done < count)
        CIStoreLinearAsSRGB8Pixels(src + size_t(done) * 4, dst + size_t(done) * 4, count - done,
                                   premultiplied);
}

// Opaque 8-bit pixels through a decoding table per channel and a matrix, a vector of pixels at a
// time with their channels in separate vectors: the products of the matrix and the decoded codes,
// summed red, green, blue, as the per-pixel conversion sums its rows of products.
int LoadOpaqueRGBA8ByMatrix(const uint8_t *HWY_RESTRICT src, float *HWY_RESTRICT dst, int count,
                            const float (*decode)[256], const float (*matrix)[3]) {
    int done = 0;
    if constexpr (hn::MaxLanes(hn::ScalableTag<float>()) >= 8) {
        const hn::ScalableTag<float> d;
        const hn::RebindToSigned<decltype(d)> di;
        const hn::Rebind<uint8_t, decltype(di)> d8;
        const int n = int(hn::Lanes(d));
        const auto opaque = hn::Set(d8, uint8_t(255));
        const auto alpha = hn::Set(d, 255.0f * (1.0f / 255.0f));
        using V = hn::Vec<decltype(d)>;
        V m[3][3];
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 3; ++j)
                m[c][j] = hn::Set(d, matrix[c][j]);
        for (; done + n <= count; done += n) {
            const uint8_t *s = src + size_t(done) * 4;
            hn::Vec<decltype(d8)> r8, g8, b8, a8;
            hn::LoadInterleaved4(d8, s, r8, g8, b8, a8);
            if (!hn::AllTrue(d8, hn::Eq(a8, opaque))) break;
            const V r = hn::GatherIndex(d, decode[0], hn::PromoteTo(di, r8));
            const V g = hn::GatherIndex(d, decode[1], hn::PromoteTo(di, g8));
            const V b = hn::GatherIndex(d, decode[2], hn::PromoteTo(di, b8));
            V out[3];
            for (int c = 0; c < 3; ++c)
                out[c] = hn::Add(hn::Add(hn::Mul(m[c][0], r), hn::Mul(m[c][1], g)), hn::Mul(m[c][2], b));
            hn::StoreInterleaved4(out[0], out[1], out[2], alpha, d, dst + size_t(done) * 4);
        }
    }
    return done;
}

} // namespace HWY_NAMESPACE
} // namespace ci
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ci {

namespace detail {
const uint32_t *sRGB8PackedCells() {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(static_cast<size_t>(kSRGB8Cells));
        for (int i = 0; i < kSRGB8Cells; ++i) {
            const int code = gSRGB8CellCode[i];
            const float start = float(i) / float(kSRGB8Cells), end = float(i + 1) / float(kSRGB8Cells);
            const float next = gSRGB8Threshold[code + 1];
            uint32_t after = kSRGB8NoBoundary;
            if (next < end) {
                uint32_t a, b;
                std::memcpy(&a, &next, 4);
                std::memcpy(&b, &start, 4);
                after = a - b;
            }
            t[size_t(i)] = after << 8 | uint32_t(code);
        }
        return t;
    }();
    return table.data();
}
} // namespace detail

HWY_EXPORT(StoreLinearAsSRGB8);
HWY_EXPORT(LoadOpaqueRGBA8ByMatrix);

int CILoadOpaqueRGBA8ByMatrix(const uint8_t *source, float *destination, int count,
                              const float (*decode)[256], const float (*matrix)[3]) {
    return HWY_DYNAMIC_DISPATCH(LoadOpaqueRGBA8ByMatrix)(source, destination, count, decode, matrix);
}

void CIStoreLinearAsSRGB8(const float *source, uint8_t *destination, int count, bool premultiplied) {
    HWY_DYNAMIC_DISPATCH(StoreLinearAsSRGB8)(source, destination, count, premultiplied);
}

} // namespace ci
#endif // HWY_ONCE
