/*
 * Finds the rectangle left when the sides of a start rectangle step inward past lines holding a
 * pixel that is not fully opaque. The general entry picks a component type from the context's
 * depth and, like the per-depth entries, swaps in an sRGB copy where the colour space needs one.
 * The reading itself happens in one template, which clamps the rectangle to whole pixels and then
 * tests bottom, top, left and right in turn, pass after pass.
 */
#include "foundation/KLOpaqueInnerBounds.h"

#include "foundation/KLSRGBContextCopy.h"

#include <QFloat16>

namespace {

// Alpha of the pixel (x, y), y from the bottom, for pixels of four components of type T.
template <typename T> struct AlphaReader {
    const uint8_t *base;
    size_t height;
    size_t stride; // pixels per row

    explicit AlphaReader(const cg::BitmapContext *context)
        : base(context->constData()), height(context->height()),
          stride(context->bytesPerRow() / (4 * sizeof(T))) {}
    T operator()(size_t x, size_t y) const {
        // Memory row 0 is the top line, hence the flip: with height 10, y 0 reads row 9. Alpha is
        // the fourth component, index 3. Neither coordinate is checked, so callers keep them
        // inside the context.
        return reinterpret_cast<const T *>(base)[((height - 1 - y) * stride + x) * 4 + 3];
    }
};

// A border pixel moves its side inward when it is not fully opaque.
bool notOpaque(uint8_t a) {
    return a != 255;
}
bool notOpaque(uint16_t a) {
    return a < 65535;
}
// Written as a negated comparison so that a NaN alpha counts as not opaque; values above 1 count
// as opaque.
bool notOpaque(qfloat16 a) {
    return !(float(a) >= 1.0f);
}
bool notOpaque(float a) {
    return !(a >= 1.0f);
}

template <typename T> QRectF innerBounds(const cg::BitmapContext *context, const QRectF &rect) {
    const size_t width = context->width(), height = context->height();
    if (width == 0 || height == 0 || !context->constData()) return {};
    const AlphaReader<T> alpha(context);
    const QRectF start = rect.width() > 0 ? rect : QRectF(0, 0, double(width), double(height));
    // Left and bottom inclusive, right and top exclusive. Negative values clamp to 0 and the far
    // edges to the context, so that no line outside the pixels is ever read.
    auto whole = [](double v, size_t limit) { return v <= 0 ? size_t(0) : std::min(size_t(v), limit); };
    // The far edges come from the unclamped start, so a negative start loses width: x −2 with
    // width 10 gives columns 0 to 7.
    size_t L = whole(start.x(), width), B = whole(start.y(), height);
    size_t R = whole(start.x() + start.width(), width), T_ = whole(start.y() + start.height(), height);

    auto rowMoves = [&](size_t y) {
        for (size_t x = L; x < R; ++x)
            if (notOpaque(alpha(x, y))) return true;
        return false;
    };
    auto columnMoves = [&](size_t x) {
        for (size_t y = B; y < T_; ++y)
            if (notOpaque(alpha(x, y))) return true;
        return false;
    };

    if (!(B >= height - 1 || L >= width - 1)) {
        while (B < T_ && L < R) {
            bool moved = false;
            // Each test reads the bounds already moved in this pass. In a 4 × 4 image whose only
            // translucent pixel is (0, 0), the bottom row goes first, column 0 is then opaque over
            // rows 1 to 3, and the result is (0, 1, 4, 3).
            if (rowMoves(B)) {
                ++B;
                moved = true;
            }
            if (B < T_ && rowMoves(T_ - 1)) {
                --T_;
                moved = true;
            }
            if (B < T_) {
                if (columnMoves(L)) {
                    ++L;
                    moved = true;
                }
                if (L < R && columnMoves(R - 1)) {
                    --R;
                    moved = true;
                }
            }
            if (!moved || B >= height - 1 || L >= width - 1) break;
        }
    }
    if (L < R && B < T_) return QRectF(double(L), double(B), double(R - L), double(T_ - B));
    return {};
}

template <typename T> QRectF onThreeComponents(const cg::BitmapContext *context, const QRectF &rect) {
    if (!context) return {};
    if (KLContextHasThreeComponents(context)) return innerBounds<T>(context, rect);
    const auto copy = KLCreateSRGBContextCopy(context);
    return copy ? innerBounds<T>(copy.get(), rect) : QRectF();
}

} // namespace

QRectF KLOpaqueInnerBoundsForBitmapContext(const cg::BitmapContext *context, const QRectF &rect) {
    if (!context) return {};
    // Declared outside the branch because it must keep the pixels alive until the switch has
    // returned.
    cg::BitmapContextRef copy;
    if (!KLContextHasThreeComponents(context)) {
        copy = KLCreateSRGBContextCopy(context);
        if (!copy) return {};
        context = copy.get();
    }
    switch (context->bitsPerComponent()) {
    case 16:
        if (cg::isFloatInfo(context->bitmapInfo()))
            return KLOpaqueInnerBoundsForBitmapContext16F(context, rect);
        return KLOpaqueInnerBoundsForBitmapContext16(context, rect);
    case 32:
        return KLOpaqueInnerBoundsForBitmapContext32F(context, rect);
    default:
        return innerBounds<uint8_t>(context, rect);
    }
}

QRectF KLOpaqueInnerBoundsForBitmapContext16(const cg::BitmapContext *context, const QRectF &rect) {
    return onThreeComponents<uint16_t>(context, rect);
}

QRectF KLOpaqueInnerBoundsForBitmapContext16F(const cg::BitmapContext *context, const QRectF &rect) {
    return onThreeComponents<qfloat16>(context, rect);
}

QRectF KLOpaqueInnerBoundsForBitmapContext32F(const cg::BitmapContext *context, const QRectF &rect) {
    return onThreeComponents<float>(context, rect);
}
