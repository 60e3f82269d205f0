#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

// Additions to the affine transform (QTransform, whose m11 m12 m21 m22 dx dy map a point as
// x' = m11·x + m21·y + dx, y' = m12·x + m22·y + dy).

// The origin transformed as a point and the size as a size (no translation); on an axis where the
// transformed size is negative the origin moves by it and the size becomes its absolute value.
QRectF klTransformRect(const QTransform &t, const QRectF &r);
// A stroke width scaled by the square root of the transform's absolute determinant.
double klTransformStroke(const QTransform &t, double width);
// Translates the coordinate system by the point (prepended, as translate(dx, dy) does).
void klTranslateByPoint(QTransform &t, QPointF p);
// The rotation in degrees of a uniform transform: 0 when |m12| and |m21| are both below 2^−23, else
// atan2(m12, m11) in degrees.
double klUniformRotateDegrees(const QTransform &t);

// ---- Rectangle mappings (each sets the transform and answers it) ----
// Maps rectangle a onto rectangle b: m11 = b.width / a.width, m22 = b.height / a.height, no shear.
QTransform &mapFrom(QTransform &t, const QRectF &a, const QRectF &b);
// Scales a to the height h (s = h / a.height in single precision), centred horizontally on p and d
// above it.
QTransform &scaleBoundsToHeightCenteredDistanceAbovePoint(QTransform &t, const QRectF &a, float h, float d,
                                                          QPointF p);
// The same above the origin.
QTransform &scaleBoundsToHeightCenteredAboveOrigin(QTransform &t, const QRectF &a, float h, float d);
// y becomes a.height − y.
QTransform &flipVert(QTransform &t, const QRectF &a);
