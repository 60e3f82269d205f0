/*
 * Measures and builds affine transforms for rectangles and strokes. The scaling helpers compute a
 * target rectangle and hand it to mapFrom(), which, like flipVert(), overwrites whatever the
 * transform held; klTranslateByPoint() instead adds to it.
 */
#include "foundation/KLNSAffineTransformAdditions.h"

#include "foundation/KLGeometry.h"

#include <cmath>

QRectF klTransformRect(const QTransform &t, const QRectF &r) {
    const QPointF origin = t.map(r.topLeft());
    // Width and height are mapped as a vector, not as a bounding box. A quarter turn (m12 = 1, m21
    // = -1) takes 10 × 20 to -20 × 10, and standardizing then moves x back by 20.
    const double w = t.m11() * r.width() + t.m21() * r.height();
    const double h = t.m12() * r.width() + t.m22() * r.height();
    return KLCGRectStandardize(QRectF(origin.x(), origin.y(), w, h));
}

double klTransformStroke(const QTransform &t, double width) {
    return width * std::sqrt(std::fabs(t.m11() * t.m22() - t.m21() * t.m12()));
}

void klTranslateByPoint(QTransform &t, QPointF p) {
    t.translate(p.x(), p.y());
}

double klUniformRotateDegrees(const QTransform &t) {
    constexpr double epsilon = 1.1920928955078125e-7;
    if (std::fabs(t.m12()) < epsilon && std::fabs(t.m21()) < epsilon) return 0;
    return std::atan2(t.m12(), t.m11()) * 180 / 3.14159265358979323846;
}

QTransform &mapFrom(QTransform &t, const QRectF &a, const QRectF &b) {
    // Rectangle a needs a non-zero width and height, as both are divisors.
    const double m11 = b.width() / a.width(), m22 = b.height() / a.height();
    t.setMatrix(m11, 0, 0, 0, m22, 0, b.x() - m11 * a.x(), b.y() - m22 * a.y(), 1);
    return t;
}

QTransform &scaleBoundsToHeightCenteredDistanceAbovePoint(QTransform &t, const QRectF &a, float h, float d,
                                                          QPointF p) {
    const double s = double(float(double(h) / a.height()));
    return mapFrom(t, a, QRectF(p.x() - s * a.width() / 2, p.y() + double(d), s * a.width(), s * a.height()));
}

QTransform &scaleBoundsToHeightCenteredAboveOrigin(QTransform &t, const QRectF &a, float h, float d) {
    return scaleBoundsToHeightCenteredDistanceAbovePoint(t, a, h, d, QPointF(0, 0));
}

QTransform &flipVert(QTransform &t, const QRectF &a) {
    t.setMatrix(1, 0, 0, 0, -1, 0, 0, a.height(), 1);
    return t;
}
