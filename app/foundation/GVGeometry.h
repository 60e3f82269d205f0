#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Stateless helpers on points, sizes and rectangles: doubles in y-up coordinates (origin at the
// bottom-left), a rectangle's far edges are origin + size. What matters is the exact rounding, flipping
// and tolerance rule of each, because callers rely on them to land on whole pixels and to keep edges
// from drifting. "Current rounding" is the default floating-point rounding (to nearest, ties to even,
// as nearbyint). Where a GV and a KL name exist for one operation they follow the same rule.
// Rectangle-family rules (empty, null, union, inset) come from KLGeometry.h.

// ---- Point and size arithmetic (component-wise) ----
QPointF KLAddPoints(QPointF a, QPointF b);
QPointF KLSubtractPoints(QPointF a, QPointF b);
QPointF GVScalePoint(QPointF p, double s);
QPointF KLIScalePoint(QPointF p, double s);  // p ÷ s
QPointF GVFScalePoint(QPointF p, double s);  // floor(p × s)
QPointF GVIFScalePoint(QPointF p, double s); // floor(p ÷ s)
QPointF GVMidPoint(QPointF a, QPointF b);
QPointF KLMidPoint(QPointF a, QPointF b);
double KLMidPressure(double a, double b);
QPointF GVMidPointInRect(const QRectF &r);
QPointF KLMidPointInRect(const QRectF &r);
QSizeF GVPointToSize(QPointF p);
QSizeF GVFloorSize(QSizeF s);
QSizeF KLCeilSize(QSizeF s);
QSizeF GVNearByIntSize(QSizeF s);
// Each component n = nearest(v); n − 0.5 when v < n, else n + 0.5 (whole numbers go up by a half).
QPointF GVNearByHalfIntPoint(QPointF p);
// The centre of the pixel the point lies in (single-precision floor + 0.5), for crisp 1-pixel lines.
QPointF GVDrawFriendlyPoint(QPointF p);
// Each component by current rounding (ties to even), passed through a 64-bit integer.
QPointF KLBankersRoundPoint(QPointF p);
// Whether a stroke this wide, rounded up in single precision, is an odd whole number of pixels (its
// edges then fall on pixel centres). False for widths that are not finite or too large to be odd.
bool GVStrokeWidthRoundsUpOdd(double width);
// low when low > high; otherwise min(high, max(x, low)).
double KLClampLHX(double low, double high, double x);

// ---- Rectangle construction ----
QRectF GVSizeToRect(QSizeF s);
// Origin the component-wise minimum, size the maximum − minimum.
QRectF GVRectFromPoints(QPointF a, QPointF b);
// Centred on c with p as one corner; with square, both half-sides are the smaller signed component of
// p − c (computed in single precision).
QRectF GVRectFromPointsWithCenter(QPointF c, QPointF p, bool square);
// A square with a as a fixed corner reaching towards b, side max(|dx|, |dy|).
QRectF GVMakeSquareFromPoints(QPointF a, QPointF b);
QRectF GVBoundsForCircleAtPointWithRadius(QPointF c, double r);
// Square handle around a point: origin floor(p) − 4 × retinaScale, side 8 × retinaScale.
QRectF GVHandleRectForPointWithScale(QPointF p, double retinaScale);
// The same handle in image units, keeping its on-screen size at any zoom (no flooring).
QRectF GVHandleRectForPointWithScaleAndZoom(QPointF p, double retinaScale, double zoomScale);

// ---- Rectangle operations ----
QRectF GVOffsetRect(double dx, double dy, const QRectF &r);
// r grown by d on every side (the framework inset with −d).
QRectF GVExpandRect(const QRectF &r, double d);
QRectF KLExpandRect(const QRectF &r, double d);
QRectF KLScaleRect(const QRectF &r, double s);
QRectF KLScaleRectXY(const QRectF &r, double sx, double sy);
QRectF GVIScaleRect(const QRectF &r, double s);
QRectF KLIScaleRect(const QRectF &r, double s);
QRectF GVFScaleRect(const QRectF &r, double s);  // each value floor(v × s)
QRectF GVICScaleRect(const QRectF &r, double s); // each value ceil(v ÷ s)
QRectF KLFloorRect(const QRectF &r);             // each of the four values floored
QRectF GVCeilRect(const QRectF &r);              // each of the four values ceiled
QRectF GVNearByIntRect(const QRectF &r);         // each of the four values by current rounding
QRectF GVShrinkRectToIntegral(const QRectF &r);  // origin ceiled, size floored
// The smallest whole-pixel rectangle covering r after snapping origin and size down to a 1e-11 grid
// (which removes noise such as 9.999999999997): origin floor(o'), far edge ceil(o' + s').
QRectF GVIntegralRect(const QRectF &r);
QRectF KLIntegralRect(const QRectF &r);
// A whole-pixel extent for image rendering (negative origins round down and widen when the fraction
// is at least one half, others round half away; sizes below 1 become 1).
QRectF GVPreciseExtentForCI(const QRectF &r);
// Negative sizes made positive by moving the origin.
QRectF GVABSRect(const QRectF &r);
QRectF GVCenterRectInRect(const QRectF &inner, const QRectF &outer);
QRectF KLCenterRectInRect(const QRectF &inner, const QRectF &outer);
// Min of origins to max of far edges; no emptiness test (the zero rectangle pulls it to the origin).
QRectF GVUnionRect(const QRectF &a, const QRectF &b);
// GVUnionRect when acc's width is greater than 0, else r unchanged (accumulating from a zero rect).
QRectF GVUnionRectAdd(const QRectF &acc, const QRectF &r);
QRectF GVUnionRectPoint(QPointF p, const QRectF &r);
// Intersection by edges; the zero rectangle when it has no positive extent on either axis.
QRectF KLClipRectInRect(const QRectF &a, const QRectF &b);
// r clipped to bounds edge by edge; a rectangle outside bounds comes back with a negative size.
QRectF GVFitInRect(QRectF r, const QRectF &bounds);
// r moved (size kept) into bounds; when r is larger than bounds its far edges meet bounds' far edges.
QRectF GVKeepInRect(const QRectF &r, const QRectF &bounds);
QPointF GVFitPointInRect(QPointF p, const QRectF &r);
QRectF GVScaleDownToFitInRect(const QRectF &r, const QRectF &bounds);
QRectF GVScaleToFitRect(const QRectF &r, const QRectF &bounds);
// An image-space rectangle as a view-pixel outline; the anchored edges stay put while resizing.
QRectF GVScaleRectForShapeHighlight(const QRectF &r, double scale, bool anchorRight, bool anchorTop);

// ---- Flipping ----
QPointF GVFlipPointInRect(QPointF p, const QRectF &r);             // (p.x, r.height − p.y)
double GVFlipYInRect(double y, const QRectF &r);                   // r.height − y
QRectF KLFlipRectInRect(const QRectF &r, const QRectF &container); // container's origin unused
QPointF GVFlipPointAroundPoint(QPointF p, QPointF c);              // 2c − p
// Selection knobs 1–8 (1 2 3 / 4 5 / 6 7 8) after a horizontal or vertical flip; others map to 0.
int GVFlipKnob(int knob, bool horizontal);

// ---- Comparisons and validity ----
bool GVEqualPointsWithSlop(QPointF a, QPointF b); // within 9e-9 on each axis
bool GVEqualPointsWithTolerance(QPointF a, QPointF b, double tol);
// The framework tests after raising width and height to at least 0.01, so lines and points still hit.
bool GVIntersectsRect(const QRectF &a, const QRectF &b);
bool GVContainsRect(const QRectF &a, const QRectF &b);
// The framework point-in-rectangle test on r grown by 1 on every side.
bool GVNSPointInRect(QPointF p, const QRectF &r);
// p between a and b on both axes, ends included.
bool GVInBetween(QPointF a, QPointF p, QPointF b);
bool GVIsValidBoundsForBezier(const QRectF &r);
bool GVIsValidExtentForCIImage(const QRectF &r);
bool KLIsValidRectForDrawing(const QRectF &r);

// ---- Debug strings ("NSMakeRect(%ld, %ld, %ld, %ld)", "NSMakeSize(%ld, %ld)"; values truncated) ----
QString GVStringMakeRect(const QRectF &r);
QString GVStringMakeSize(QSizeF s);
