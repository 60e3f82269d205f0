/*
 * Turns a requested rectangle into a bitmap image whose rows are filled in parallel by the
 * caller's function. Callers pick the rectangle, reduce it to whole pixel sides, and pass those
 * with the origin to makeImage(), which checks the limits again before allocating.
 */
#include "filters/GVNoiseBitmap.h"

#include "filters/GVFilterDrawingContext.h"
#include "ns/Dispatch.h"

#include <cmath>
#include <new>

namespace GVNoiseBitmap {

QRectF effectiveRectangle(const ci::CIVector &v, const QRectF &renderBounds) {
    if (renderBounds.width() > 0) return renderBounds;
    return QRectF(v.valueAtIndex(0), v.valueAtIndex(1), v.valueAtIndex(2), v.valueAtIndex(3));
}

namespace {
// The negated test also catches NaN, which gives 0. The cap keeps the cast within the integer's
// range; 99.9 gives 99.
uint64_t side(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1e18) return uint64_t(1e18);
    return uint64_t(std::trunc(v));
}
} // namespace

uint64_t pixelWidth(const QRectF &r) {
    return side(r.width());
}

uint64_t pixelHeight(const QRectF &r) {
    return side(r.height());
}

bool withinLimits(uint64_t width, uint64_t height) {
    // Both sides are tested first, so the product is at most 2^34 and cannot overflow. 131072 ×
    // 2048 is exactly 2^28 and still passes.
    return width <= kMaximumSide && height <= kMaximumSide && width * height <= kMaximumPixels;
}

ci::CIImagePtr makeImage(uint64_t width, uint64_t height, const QPointF &origin,
                         const std::function<void(size_t row, uint8_t *pixels)> &fillRow) {
    if (width == 0 || height == 0 || !withinLimits(width, height)) return nullptr;
    const size_t bytesPerRow = size_t(width) * 4;
    // The memory starts uninitialised, so fillRow has to write all bytes of its row.
    std::shared_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[bytesPerRow * size_t(height)]);
    if (!memory) return nullptr;
    uint8_t *base = memory.get();
    // Rows run concurrently, each on its own slice, so fillRow must not change shared state
    // unguarded.
    ns::dispatchApply(size_t(height), [&](size_t row) { fillRow(row, base + row * bytesPerRow); });
    cg::ColorSpaceRef space = GVFilterDrawingContextService::documentColorSpace();
    if (!space || space->model() != cg::ColorSpaceModel::RGB) space = cg::ColorSpace::sRGB();
    // The pointer handed over shares ownership of the array, so the pixels live as long as it is
    // held.
    const ci::CIImagePtr image =
        ci::CIImage::imageWithBitmapData(std::shared_ptr<const void>(memory, memory.get()), bytesPerRow,
                                         int(width), int(height), ci::CIFormat::RGBA8, true, space);
    return image ? image->imageByTranslating(origin.x(), origin.y()) : nullptr;
}

} // namespace GVNoiseBitmap
