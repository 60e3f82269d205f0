#include "foundation/KLNSAffineTransformAdditions.h"

#include "foundation/KLGeometry.h"

#include <cmath>

QRectF klTransformRect(const QTransform &t, const QRectF &r) {
    const QPointF origin = t.map(r.topLeft());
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
