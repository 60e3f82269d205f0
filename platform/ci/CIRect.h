#pragma once

#include <QRect>
#include <QRectF>
#include <QTransform>

namespace ci {

// Extent arithmetic of image recipes, y-up. An extent may be infinite (generators, clamped images),
// empty (nothing to draw) or fractional (after non-integral transforms).

// The infinite rectangle: origin at minus half the largest double, size the largest double.
QRectF CIRectInfinite();
bool CIRectIsInfinite(const QRectF &r);
// True for a rectangle with no area (the empty extent).
bool CIRectIsEmpty(const QRectF &r);
QRectF CIRectIntersection(const QRectF &a, const QRectF &b);
QRectF CIRectUnion(const QRectF &a, const QRectF &b);
// The smallest rectangle of whole pixels containing r (empty stays empty). Infinite or huge
// rectangles are limited to the range a render can address.
QRect CIRectIntegral(const QRectF &r);
// The bounding box of the transformed rectangle (infinite stays infinite).
QRectF CIRectApplyTransform(const QRectF &r, const QTransform &t);
// Formats "(x, y, w, h)" in the C locale.
QString CIRectDescription(const QRectF &r);

} // namespace ci
