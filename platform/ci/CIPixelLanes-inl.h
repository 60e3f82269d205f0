// Lanes of vectors of premultiplied pixels (four floats each, one pixel to a 128-bit block), for the
// engine's vector loops; included once per vector target by their files, after "hwy/highway.h".

// A guard per target, as the vector library's own headers have.
#if defined(CI_PIXEL_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CI_PIXEL_LANES_INL_H_
#undef CI_PIXEL_LANES_INL_H_
#else
#define CI_PIXEL_LANES_INL_H_
#endif

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace ci {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lanes holding alpha (the last of each pixel).
template <class D> HWY_INLINE hn::Mask<D> AlphaLanes(D d) {
    const hn::RebindToSigned<D> di;
    const auto three = hn::Set(di, 3);
    return hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(di, 0), three), three));
}

} // namespace HWY_NAMESPACE
} // namespace ci
HWY_AFTER_NAMESPACE();

#endif
