// Hole maps: from a mask picture, grown, cropped, halved, and the per-pixel flags of one level. All
// maps are top-down rows of one byte per pixel; no function keeps state.

#include "ml/KLInpaintHoleMap.h"

#include "cg/BitmapContext.h"

#include <algorithm>
#include <vector>

// Empty is tested first because its four zeros would otherwise grow into a real square: by 5, they
// would become 0…5 at the picture's corner. A rectangle that clamping leaves without area comes
// back from make() as four zeros.
KLInpaintRect KLInpaintRect::grownAndClamped(int64_t by, int64_t width, int64_t height) const {
    if (isEmpty()) return {};
    return make(std::max<int64_t>(x0 - by, 0), std::max<int64_t>(y0 - by, 0), std::min(x1 + by, width),
                std::min(y1 + by, height));
}

namespace {

// The mask drawn into an 8-bit bitmap of one component (alpha only or grey), rows top-down.
QByteArray drawnMask(const cg::ImageRef &mask, bool grey) {
    const size_t width = mask->width(), height = mask->height();
    QByteArray bytes(qsizetype(width * height), '\0');
    const cg::BitmapContextRef context =
        grey ? cg::BitmapContext::create(bytes.data(), width, height, 8, width, cg::ColorSpace::deviceGray(),
                                         cg::BitmapInfo(cg::AlphaInfo::None))
             : cg::BitmapContext::create(bytes.data(), width, height, 8, width, nullptr,
                                         cg::BitmapInfo(cg::AlphaInfo::Only));
    // An empty array tells the caller that no bitmap could be had. An empty map then fails the
    // size comparison in the inpainter instead of passing for a mask without holes.
    if (!context) return {};
    context->setBlendMode(cg::BlendMode::Copy);
    context->drawImage(QRectF(0, 0, double(width), double(height)), mask);
    // The context may have written into a private copy of the caller's memory.
    const uint8_t *data = context->constData();
    // The context's rows may be longer than the width, so the rows are copied one at a time into
    // the tightly packed map.
    for (size_t row = 0; row < height; ++row)
        std::copy_n(data + row * context->bytesPerRow(), width, bytes.data() + row * width);
    return bytes;
}

} // namespace

// Draws the alpha first and falls back to a grey drawing when the alpha says nothing about the
// hole. Both drawings end in the same threshold.
QByteArray KLHoleMapFromCGImage(const cg::ImageRef &mask) {
    if (!mask || mask->width() == 0 || mask->height() == 0) return {};
    QByteArray map = drawnMask(mask, false);
    // Image masks, alpha-only pictures and pictures without a colour space keep the alpha drawing,
    // as they have no grey value to fall back on.
    if (!mask->isMask() && mask->alphaInfo() != cg::AlphaInfo::Only && mask->colorSpace()) {
        const cg::AlphaInfo alpha = mask->alphaInfo();
        const bool noAlpha = alpha == cg::AlphaInfo::None || alpha == cg::AlphaInfo::NoneSkipLast ||
                             alpha == cg::AlphaInfo::NoneSkipFirst;
        const bool allOpaque =
            std::all_of(map.cbegin(), map.cend(), [](char v) { return uint8_t(v) == 255; });
        if (noAlpha || allOpaque) map = drawnMask(mask, true);
    }
    // The top bit is the threshold: 127 becomes 0, 128 and 255 become 1. The cast to unsigned
    // comes first because a signed char would shift a negative value.
    for (char &v : map)
        v = char(uint8_t(v) >> 7);
    return map;
}

KLInpaintRect KLHoleBounds(const uint8_t *map, int64_t width, int64_t height) {
    // The bounds start inverted, so a map without holes leaves x0 ≥ x1 and make() returns the
    // empty rectangle.
    int64_t x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t *row = map + y * width;
        const uint8_t *first = std::find_if(row, row + width, [](uint8_t v) { return v != 0; });
        if (first == row + width) continue;
        const uint8_t *last = row + width;
        // This needs no lower limit: the row is known to hold a nonzero byte, which stops the
        // walk.
        while (*(last - 1) == 0)
            --last;
        x0 = std::min<int64_t>(x0, first - row);
        x1 = std::max<int64_t>(x1, last - row);
        y0 = std::min(y0, y);
        // Rows are visited downwards, so the last assignment is the largest end.
        y1 = y + 1;
    }
    return KLInpaintRect::make(x0, y0, x1, y1);
}

// The two steps let one routine serve both directions: rows use a line step of the width and an
// element step of 1, columns the reverse. Source and destination must be different buffers,
// because the window subtracts elements whose output has already been written.
void KLGrowPass(const uint8_t *source, uint8_t *destination, int64_t lineCount, int64_t lineLength,
                int64_t lineStep, int64_t elementStep, int64_t radius) {
    for (int64_t line = 0; line < lineCount; ++line) {
        const uint8_t *in = source + line * lineStep;
        uint8_t *out = destination + line * lineStep;
        int64_t sum = 0;
        // Counts the elements ahead of position 0 except the one at distance radius, which the
        // first turn of the main loop adds. With radius 2 and 6 elements this counts 0 and 1;
        // position 0 adds 2; position 3 adds 5 and drops 0, leaving 1 to 5.
        for (int64_t j = 0; j < std::min(radius, lineLength); ++j)
            sum += in[j * elementStep] != 0;
        for (int64_t j = 0; j < lineLength; ++j) {
            if (j + radius < lineLength) sum += in[(j + radius) * elementStep] != 0;
            if (j - radius - 1 >= 0) sum -= in[(j - radius - 1) * elementStep] != 0;
            out[j * elementStep] = sum > 0 ? 1 : 0;
        }
    }
}

// A square dilation splits into a pass along the rows and one along the columns of its result. A
// single hole at (5, 5) with radius 2 becomes x 3 to 7 in row 5, then the 25 pixels of x 3 to 7, y
// 3 to 7.
QByteArray KLGrowHoleMap(const QByteArray &map, int64_t width, int64_t height, int64_t radius) {
    if (radius <= 0 || width <= 0 || height <= 0) return map;
    QByteArray across(map.size(), '\0'), result(map.size(), '\0');
    const auto *in = reinterpret_cast<const uint8_t *>(map.constData());
    auto *mid = reinterpret_cast<uint8_t *>(across.data());
    auto *out = reinterpret_cast<uint8_t *>(result.data());
    KLGrowPass(in, mid, height, width, width, 1, radius);
    KLGrowPass(mid, out, width, height, 1, width, radius);
    return result;
}

QByteArray KLCropHoleMap(const QByteArray &map, int64_t width, const KLInpaintRect &rect) {
    if (rect.isEmpty()) return {};
    QByteArray out(qsizetype(rect.width() * rect.height()), '\0');
    for (int64_t y = 0; y < rect.height(); ++y)
        std::copy_n(map.constData() + (rect.y0 + y) * width + rect.x0, rect.width(),
                    out.data() + y * rect.width());
    return out;
}

QByteArray KLDownsampleHoleMap(const QByteArray &map, int64_t width, int64_t height, int64_t *outWidth,
                               int64_t *outHeight) {
    // Rounding up keeps the last odd column and row: a 5×3 map becomes 3×2, and its pixel (4, 2)
    // lands in (2, 1).
    const int64_t w = (width + 1) / 2, h = (height + 1) / 2;
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
    QByteArray out(qsizetype(w * h), '\0');
    // One hole pixel is enough to mark the coarse pixel, so a hole one pixel wide does not vanish
    // as levels are halved.
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            if (map[qsizetype(y * width + x)]) out[qsizetype((y / 2) * w + x / 2)] = 1;
    return out;
}

void KLComputeLevelFlags(const uint8_t *map, int64_t width, int64_t height, int64_t radius, uint8_t *flags) {
    // Summed-area table of hole counts, (width + 1) × (height + 1).
    const int64_t stride = width + 1;
    // Row 0 and column 0 stay zero, so windows touching the top or left edge need no special case
    // in the subtraction below.
    std::vector<int32_t> table(size_t(stride * (height + 1)), 0);
    for (int64_t y = 0; y < height; ++y) {
        int32_t rowSum = 0;
        for (int64_t x = 0; x < width; ++x) {
            rowSum += map[y * width + x] != 0;
            table[size_t((y + 1) * stride + x + 1)] = table[size_t(y * stride + x + 1)] + rowSum;
        }
    }
    const int64_t r = radius;
    for (int64_t y = 0; y < height; ++y) {
        const int64_t ya = std::max<int64_t>(y - r, 0), yb = std::min(y + r + 1, height);
        for (int64_t x = 0; x < width; ++x) {
            const int64_t xa = std::max<int64_t>(x - r, 0), xb = std::min(x + r + 1, width);
            // The holes in the clipped window, from four table entries: everything up to the lower
            // right corner, less the parts above and to the left, plus the part subtracted twice.
            const int32_t count = table[size_t(yb * stride + xb)] - table[size_t(ya * stride + xb)] -
                                  table[size_t(yb * stride + xa)] + table[size_t(ya * stride + xa)];
            // A hole in the window rules out a source. Otherwise the whole square must fit: with
            // radius 3 and a width of 10, x may run from 3 to 6. A pixel too near the edge with no
            // hole around it keeps 0.
            uint8_t value = 0;
            if (count > 0)
                value = KLInpaintFlagNearHole;
            else if (x - r >= 0 && y - r >= 0 && x + r < width && y + r < height)
                value = KLInpaintFlagSource;
            // A hole pixel lies in its own window, so this bit appears together with the near-hole
            // bit, never with the source bit.
            if (map[y * width + x]) value |= KLInpaintFlagHole;
            flags[y * width + x] = value;
        }
    }
}
