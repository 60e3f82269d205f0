#pragma once

#include "cg/BitmapContext.h"

#include <QRectF>

// Shrinks a start rectangle inside the context one line at a time from each side until all four of
// its border lines are fully opaque: the largest area with a solid border inside the visible content.
// A start rectangle whose width is not positive means the whole context. Coordinates as in
// GVPixelScan.h (x from the left, y from the bottom). A context whose colour space does not have three
// components is read from its sRGB copy of the same depth. A border pixel moves its side when it is
// not fully opaque: 8-bit alpha < 255, 16-bit unsigned alpha < 65535, the float depths alpha < 1.0.
// The zero rectangle when nothing is left or there is no context.
QRectF KLOpaqueInnerBoundsForBitmapContext(const cg::BitmapContext *context, const QRectF &rect);
QRectF KLOpaqueInnerBoundsForBitmapContext16(const cg::BitmapContext *context, const QRectF &rect);
QRectF KLOpaqueInnerBoundsForBitmapContext16F(const cg::BitmapContext *context, const QRectF &rect);
QRectF KLOpaqueInnerBoundsForBitmapContext32F(const cg::BitmapContext *context, const QRectF &rect);
