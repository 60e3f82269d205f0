/*
 * Samples the colour of an image's border and finds the bounds of the pixels that differ from a
 * colour. One set of templates serves four pixel layouts; the public functions choose the layout
 * from the context's depth or fix it by their signature. Edge sampling and zero-tolerance
 * comparison both work on unpremultiplied pixels, so a sampled border can serve as the trim
 * colour. Trimming tests pixels row by row through one comparison template, on an sRGB copy when
 * the colour space lacks three components.
 */
#include "foundation/KLPixelTrim.h"

#include "foundation/GVPixelScan.h"
#include "foundation/KLSRGBContextCopy.h"
#include "ns/Log.h"

#include <algorithm>
#include <cmath>

namespace {

// Used in two roles: float tolerances up to this size count as zero, and
// KLEdgePixelInBitmapContext32 takes it as its alpha threshold.
constexpr float kFloatEpsilon = 1.1920929e-7f;

// storedPixel lays these structs directly over the row memory, so padding in one of them would
// misplace the pixels that follow.
static_assert(sizeof(KLPixel888A) == 4 && sizeof(KLPixel16) == 8 && sizeof(KLPixel16F) == 8 &&
              sizeof(KLPixel32) == 16);

// The stored pixel at (x, y), y from the bottom; the pixel stride of a row is bytesPerRow ÷ pixel size.
template <typename P> P storedPixel(const cg::BitmapContext *context, size_t x, size_t y) {
    // Taken from bytesPerRow rather than the width, since rows may carry padding: 64 bytes per row
    // of 4-byte pixels is a stride of 16 even for 10 columns.
    const size_t stride = context->bytesPerRow() / sizeof(P);
    const auto *pixels = reinterpret_cast<const P *>(context->constData());
    return pixels[(context->height() - 1 - y) * stride + x];
}

// ---- Unpremultiplying readers ----

KLPixel888A unpremultiplied(KLPixel888A p) {
    if (p.a == 0) return p;
    // Adding half of alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) ÷ 128 = 128. The
    // result fits a byte as long as the colour does not exceed alpha, as holds for premultiplied
    // data.
    auto c = [&](uint8_t v) { return uint8_t((unsigned(v) * 255u + p.a / 2u) / p.a); };
    return {c(p.r), c(p.g), c(p.b), p.a};
}

KLPixel16 unpremultiplied(KLPixel16 p) {
    if (p.a == 0) return p;
    auto c = [&](uint16_t v) { return uint16_t((uint64_t(v) * 65535u + p.a / 2u) / p.a); };
    return {c(p.r), c(p.g), c(p.b), p.a};
}

KLPixel16F unpremultiplied(KLPixel16F p) {
    const float a = float(p.a);
    if (a == 0.0f) return p;
    auto c = [&](qfloat16 v) { return qfloat16(float(v) / a); };
    return {c(p.r), c(p.g), c(p.b), p.a};
}

KLPixel32 unpremultiplied(KLPixel32 p) {
    if (p.a == 0.0f) return p;
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

// ---- Per-depth comparisons ----

bool samePixel(const KLPixel888A &a, const KLPixel888A &b) {
    return a == b;
}
bool samePixel(const KLPixel16 &a, const KLPixel16 &b) {
    return a == b;
}
bool samePixel(const KLPixel16F &a, const KLPixel16F &b) {
    return KLPixel16FEqual(a, b);
}
bool samePixel(const KLPixel32 &a, const KLPixel32 &b) {
    return KLPixel32Equal(a, b);
}

// The largest channel difference in magnitude; a NaN difference in alpha counts as 0.
template <typename P> double channelDistance(const P &a, const P &b) {
    auto d = [](auto x, auto y) { return std::fabs(double(float(x)) - double(float(y))); };
    double alpha = d(a.a, b.a);
    if (std::isnan(alpha)) alpha = 0;
    return std::max({d(a.r, b.r), d(a.g, b.g), d(a.b, b.b), alpha});
}

bool isZeroTolerance(int tolerance) {
    return tolerance == 0;
}
bool isZeroTolerance(float tolerance) {
    return std::fabs(tolerance) <= kFloatEpsilon;
}

template <typename P, typename Tolerance>
bool colorAtPosEquals(const cg::BitmapContext *context, size_t x, size_t y, Tolerance tolerance,
                      const P &pixel) {
    // Without pixel memory the point reads as the zero pixel; it then matches only that pixel, and
    // only at zero tolerance.
    if (!context || !context->constData()) return isZeroTolerance(tolerance) && samePixel(P{}, pixel);
    const P stored = storedPixel<P>(context, x, y);
    // The two comparisons see different numbers for translucent pixels. Stored (128, 128, 128,
    // 128) unpremultiplies to (255, 255, 255, 128) and equals that value at zero tolerance; in the
    // comparison below, its distance from the same value is 127.
    if (isZeroTolerance(tolerance)) return samePixel(unpremultiplied(stored), pixel);
    return channelDistance(stored, pixel) <= double(tolerance);
}

// ---- Edge pixel ----

template <typename P> bool alphaIsZero(const P &p, float threshold) {
    // Integer depths ignore the threshold, so their callers can pass 0.
    if constexpr (std::is_same_v<P, KLPixel888A> || std::is_same_v<P, KLPixel16>) {
        return p.a == 0;
    } else {
        return std::fabs(float(p.a)) <= threshold;
    }
}

// Walks one edge from `count` pixels; answers whether it is uniform and its sample (the reference when
// uniform, else the first pixel that differs from it).
template <typename P, typename At> std::pair<bool, P> walkEdge(size_t count, const P &reference, At at) {
    for (size_t i = 0; i < count; ++i) {
        const P p = at(i);
        // The first differing pixel ends the walk and becomes the sample, so later pixels of a
        // mixed edge have no influence.
        if (!samePixel(p, reference)) return {false, p};
    }
    return {true, reference};
}

template <typename P> P edgePixel(const cg::BitmapContext *context, float alphaZeroThreshold) {
    if (!context || !context->constData() || context->width() == 0 || context->height() == 0) return P{};
    const size_t w = context->width(), h = context->height();
    auto at = [&](size_t x, size_t y) { return unpremultiplied(storedPixel<P>(context, x, y)); };
    // The walks differ in their reference corner: top-left for the top, bottom-left for the left,
    // bottom-right for both right and bottom.
    const auto top = walkEdge<P>(w, at(0, h - 1), [&](size_t x) { return at(x, h - 1); });
    const auto left = walkEdge<P>(h, at(0, 0), [&](size_t y) { return at(0, y); });
    const auto right = walkEdge<P>(h, at(w - 1, 0), [&](size_t y) { return at(w - 1, y); });
    // Walked from x 0 but compared with the right corner: red, red, blue gives the sample red,
    // found at once at x 0.
    const auto bottom = walkEdge<P>(w, at(w - 1, 0), [&](size_t x) { return at(x, 0); });
    const std::pair<bool, P> edges[] = {top, left, right, bottom};
    // Transparency is settled over all four samples before a colour is chosen, so one transparent
    // sample yields the zero pixel even when other edges are uniform.
    for (const auto &edge : edges) {
        if (alphaIsZero(edge.second, alphaZeroThreshold)) return P{};
    }
    // Array order is the priority: with a mixed top, a uniformly white left and a uniformly black
    // right, white is returned.
    for (const auto &edge : edges) {
        if (edge.first) return edge.second;
    }
    return P{};
}

// ---- Trim ----

template <typename P, typename Tolerance>
QRectF trimBounds(const cg::BitmapContext *context, const P &pixel, size_t w, size_t h, Tolerance tolerance) {
    // The limits count from the left and the bottom: h 40 on a context 100 high scans rows 0 to
    // 39. storedPixel still flips with the full height, so the limit does not shift coordinates.
    const size_t width = std::min(context->width(), w), height = std::min(context->height(), h);
    if (width == 0 || height == 0 || !context->constData()) return {};
    auto differs = [&](size_t x, size_t y) { return !colorAtPosEquals(context, x, y, tolerance, pixel); };
    // The callback reports a row's outermost differing columns, and on a row that matches
    // throughout returns false without setting them.
    return GVSixteenBandBounds(height, [&](size_t y, size_t &first, size_t &last) {
        size_t x = 0;
        while (x < width && !differs(x, y))
            ++x;
        if (x == width) return false;
        // Column x is known to differ, so the backward search stops there at the latest and e
        // cannot wrap below 0. Differing columns 2 and 5 of 8 give first 2 and last 5.
        size_t e = width - 1;
        while (e > x && !differs(e, y))
            --e;
        first = x;
        last = e;
        return true;
    });
}

// Runs `scan` on the context, or on its sRGB copy when its colour space does not have three
// components; the zero rectangle when the copy cannot be made.
template <typename Scan>
QRectF onThreeComponentContext(const cg::BitmapContext *context, bool logUpgrade, Scan scan) {
    // Only the context is converted; a pixel captured by scan is compared as given.
    if (!context) return {};
    if (KLContextHasThreeComponents(context)) return scan(context);
    if (logUpgrade) {
        ns::log(QStringLiteral("Upgrading from %1 to SRGB")
                    .arg(context->colorSpace() ? context->colorSpace()->debugDescription()
                                               : QStringLiteral("(null)")));
    }
    const auto copy = KLCreateSRGBContextCopy(context);
    return copy ? scan(copy.get()) : QRectF();
}

} // namespace

// ---- Edge pixel ----

KLPixel888A GVEdgePixelInBitmapContext8(const cg::BitmapContext *context) {
    return edgePixel<KLPixel888A>(context, 0);
}

KLPixel16 GVEdgePixelInBitmapContext16(const cg::BitmapContext *context) {
    return edgePixel<KLPixel16>(context, 0);
}

KLPixel16F GVEdgePixelInBitmapContext16F(const cg::BitmapContext *context) {
    return edgePixel<KLPixel16F>(context, 1e-6f);
}

KLPixel32 GVEdgePixelInBitmapContext32(const cg::BitmapContext *context) {
    return edgePixel<KLPixel32>(context, 1e-6f);
}

KLPixelValueRef GVEdgePixelInBitmapContext(const cg::BitmapContext *context) {
    if (!context) return nullptr;
    switch (context->bitsPerComponent()) {
    case 8:
        return std::make_shared<KLPixelValue>(
            KLPixelValue::pixelValueWith8(GVEdgePixelInBitmapContext8(context)));
    case 16:
        // Half floats and 16-bit integers share the same component size, so the bitmap info has to
        // tell them apart.
        if (cg::isFloatInfo(context->bitmapInfo()))
            return std::make_shared<KLPixelValue>(
                KLPixelValue::pixelValueWith16F(GVEdgePixelInBitmapContext16F(context)));
        return std::make_shared<KLPixelValue>(
            KLPixelValue::pixelValueWith16U(GVEdgePixelInBitmapContext16(context)));
    case 32:
        return std::make_shared<KLPixelValue>(
            KLPixelValue::pixelValueWith32(GVEdgePixelInBitmapContext32(context)));
    default:
        return nullptr;
    }
}

// Reads the context as given; KLPixelValueForEdgeInBitmapContext does any conversion before it
// calls this.
KLPixel888A KLPixelForEdgeInBitmapContextBGRA8(const cg::BitmapContext *context) {
    return edgePixel<KLPixel888A>(context, 0);
}

KLPixel16 KLEdgePixelInBitmapContext16(const cg::BitmapContext *context) {
    return edgePixel<KLPixel16>(context, 0);
}

KLPixel32 KLEdgePixelInBitmapContext32(const cg::BitmapContext *context) {
    // Stricter than GVEdgePixelInBitmapContext32: an alpha of 0.0000005 is transparent there but
    // not here.
    return edgePixel<KLPixel32>(context, kFloatEpsilon);
}

KLPixelValueRef KLPixelValueForEdgeInBitmapContext(const cg::BitmapContext *context) {
    if (!context) return nullptr;
    // Owns the pixels that context points to after the swap, so it has to outlive the switch.
    cg::BitmapContextRef copy;
    if (!KLContextHasThreeComponents(context)) {
        copy = KLCreateSRGBContextCopy(context);
        if (!copy) return nullptr;
        context = copy.get();
    }
    switch (context->bitsPerComponent()) {
    case 8:
        return std::make_shared<KLPixelValue>(
            KLPixelValue::pixelValueWith8(KLPixelForEdgeInBitmapContextBGRA8(context)));
    case 16:
        if (cg::isFloatInfo(context->bitmapInfo()))
            return std::make_shared<KLPixelValue>(
                KLPixelValue::pixelValueWith16F(GVEdgePixelInBitmapContext16F(context)));
        return std::make_shared<KLPixelValue>(
            KLPixelValue::pixelValueWith16U(KLEdgePixelInBitmapContext16(context)));
    case 32:
        return std::make_shared<KLPixelValue>(
            KLPixelValue::pixelValueWith32(KLEdgePixelInBitmapContext32(context)));
    default:
        return nullptr;
    }
}

// ---- Comparison at a point ----

bool KLColorAtPosEqualsWithTolerance8(const cg::BitmapContext *context, size_t x, size_t y, int tolerance,
                                      KLPixel888A pixel) {
    // The tolerance is in channel units, 0 to 255. When the context has pixels, x and y must lie
    // inside it, as nothing below checks them.
    return colorAtPosEquals(context, x, y, tolerance, pixel);
}

bool KLColorAtPosEqualsWithTolerance16(const cg::BitmapContext *context, size_t x, size_t y, int tolerance,
                                       KLPixel16 pixel) {
    return colorAtPosEquals(context, x, y, tolerance, pixel);
}

bool KLColorAtPosEqualsWithTolerance16F(const cg::BitmapContext *context, size_t x, size_t y, float tolerance,
                                        KLPixel16F pixel) {
    return colorAtPosEquals(context, x, y, tolerance, pixel);
}

bool KLColorAtPosEqualsWithTolerance32(const cg::BitmapContext *context, size_t x, size_t y, float tolerance,
                                       KLPixel32 pixel) {
    return colorAtPosEquals(context, x, y, tolerance, pixel);
}

// ---- Trim bounds ----

QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH8(const cg::BitmapContext *context, KLPixel888A pixel,
                                                          size_t w, size_t h, float tolerance) {
    return onThreeComponentContext(context, true, [&](const cg::BitmapContext *c) {
        // Rounds down to channel units: 0.1 gives 25. A fraction from 0 to just under 1 ÷ 255
        // becomes 0 and so switches to the exact comparison of unpremultiplied pixels.
        return trimBounds(c, pixel, w, h, int(std::floor(tolerance * 255.0f)));
    });
}

QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH16(const cg::BitmapContext *context, KLPixel16 pixel,
                                                           size_t w, size_t h, float tolerance) {
    return onThreeComponentContext(context, false, [&](const cg::BitmapContext *c) {
        return trimBounds(c, pixel, w, h, int(std::floor(tolerance * 65535.0f)));
    });
}

QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH16HF(const cg::BitmapContext *context,
                                                             KLPixel16F pixel, size_t w, size_t h,
                                                             float tolerance) {
    return onThreeComponentContext(
        context, false, [&](const cg::BitmapContext *c) { return trimBounds(c, pixel, w, h, tolerance); });
}

QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH32(const cg::BitmapContext *context, KLPixel32 pixel,
                                                           size_t w, size_t h, float tolerance) {
    return onThreeComponentContext(
        context, false, [&](const cg::BitmapContext *c) { return trimBounds(c, pixel, w, h, tolerance); });
}

QRectF KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(const cg::BitmapContext *context,
                                                         const KLPixelValue &pixelValue, size_t w, size_t h,
                                                         float tolerance) {
    if (!context) return {};
    // Chosen before any sRGB copy is made, so the copy must keep the depth for the pixel form to
    // fit.
    switch (context->bitsPerComponent()) {
    case 8:
        return KLTrimBoundsForBitmapContextUsingPixelBoundedByWH8(context, pixelValue.pixel8(), w, h,
                                                                  tolerance);
    case 16:
        if (cg::isFloatInfo(context->bitmapInfo()))
            return KLTrimBoundsForBitmapContextUsingPixelBoundedByWH16HF(context, pixelValue.pixel16F(), w, h,
                                                                         tolerance);
        return KLTrimBoundsForBitmapContextUsingPixelBoundedByWH16(context, pixelValue.pixel16U(), w, h,
                                                                   tolerance);
    case 32:
        return KLTrimBoundsForBitmapContextUsingPixelBoundedByWH32(context, pixelValue.pixel32F(), w, h,
                                                                   tolerance);
    default:
        return {};
    }
}

QRectF GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(const cg::BitmapContext *context,
                                                         const KLPixelValue &pixelValue, int toleranceInt,
                                                         size_t w, size_t h) {
    // The fraction is on the 8-bit scale whatever the context's depth: 51 becomes 0.2.
    return KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(context, pixelValue, w, h,
                                                             float(toleranceInt) / 255.0f);
}

QRectF GVTrimBoundsForBitmapContext8(const cg::BitmapContext *context) {
    if (!context) return {};
    // Reads the memory as 4-byte pixels without checking the depth, so the context must be 8-bit.
    // The sample is unpremultiplied, which is the form a tolerance of 0 compares.
    const auto edge = KLPixelValue::pixelValueWith8(GVEdgePixelInBitmapContext8(context));
    return KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(context, edge, context->width(),
                                                             context->height(), 0);
}
