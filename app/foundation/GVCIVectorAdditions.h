#pragma once

#include "ci/CIVector.h"

#include <QPointF>
#include <QRectF>
#include <QVariantMap>

// Filter positions stored relative to an image rectangle r: a dictionary of single-precision
// numbers under "X" and "Y" (position as a fraction of r), plus "Z" (unscaled) for three
// components, or "W" and "H" (size as a fraction of r) for four.

ci::CIVector vectorWithPoint(const QPointF &point);
ci::CIVector vectorWithRect(const QRectF &rect);
QPointF pointValue(const ci::CIVector &vector);
QRectF rectValue(const ci::CIVector &vector);
// Every value times the factor.
ci::CIVector multiply(const ci::CIVector &vector, double factor);

QVariantMap vector2dValue(const ci::CIVector &vector, const QRectF &imageRect);
QVariantMap vector3dValue(const ci::CIVector &vector, const QRectF &imageRect);
QVariantMap vector4dValue(const ci::CIVector &vector, const QRectF &imageRect);
// By the vector's count: 4, 3 or 2 components; any other count gives an empty dictionary.
QVariantMap vectorValue(const ci::CIVector &vector, const QRectF &imageRect);

ci::CIVector vector2dWithValue(const QVariantMap &value, const QRectF &imageRect);
ci::CIVector vector3dWithValue(const QVariantMap &value, const QRectF &imageRect);
ci::CIVector vector4dWithValue(const QVariantMap &value, const QRectF &imageRect);
// By the dictionary's count: 4, 3 or 2 entries; any other count gives (0, 0, 0, 0).
ci::CIVector vectorWithValue(const QVariantMap &value, const QRectF &imageRect);
