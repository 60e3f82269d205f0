#pragma once

#include "ci/CIImage.h"
#include "ci/CIVector.h"

#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>

// The 8-bit bitmap the noise generators fill row by row and the rectangle they fill.
namespace GVNoiseBitmap {

// The largest side and pixel count a noise rectangle may ask for: "inputRectangle" comes from saved
// chains and scripts, and a huge one must not become a huge allocation.
inline constexpr uint64_t kMaximumSide = 131072;
inline constexpr uint64_t kMaximumPixels = uint64_t(1) << 28;

// The rectangle to fill: the render bounds when their width is above 0, else the input rectangle
// (x, y, width, height; a missing vector gives the zero rectangle).
QRectF effectiveRectangle(const ci::CIVector &inputRectangle, const QRectF &renderBounds);
// The pixel size of the rectangle: each side truncated toward zero, negative sides giving 0.
uint64_t pixelWidth(const QRectF &r);
uint64_t pixelHeight(const QRectF &r);
// Whether W × H is within the limits above.
bool withinLimits(uint64_t width, uint64_t height);

// Fills a W × H premultiplied RGBA8 bitmap (row 0 the top row, red first) with fillRow(row, pixels)
// on all cores, one task per row, and makes an image of it placed at `origin`. The bitmap's colour
// space is the drawing document's when it is an RGB space, else sRGB (grey and CMYK documents get
// their noise in sRGB). Null when the bitmap cannot be made (a side of 0, beyond the limits, or
// memory refused).
ci::CIImagePtr makeImage(uint64_t width, uint64_t height, const QPointF &origin,
                         const std::function<void(size_t row, uint8_t *pixels)> &fillRow);

} // namespace GVNoiseBitmap
