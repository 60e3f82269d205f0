#include "foundation/KLControlPaths.h"

#include <algorithm>
#include <cmath>

QPainterPath KLBezierPathWithRoundRectInRect(const QRectF &rect, double radius) {
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath bezierPathWithSquircledRect(const QRectF &rect) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    // Each corner is a quarter of a superellipse of exponent 5 spanning the corner radius, sampled
    // finely enough that the joins to the sides are smooth at any interface size.
    const double r = std::min(rect.width(), rect.height()) * 0.225 * 2;
    const double n = 5;
    const int steps = 24;
    struct Corner {
        QPointF centre;
        double startAngle;
    };
    const Corner corners[4] = {
        {QPointF(rect.right() - r, rect.top() + r), -M_PI / 2},
        {QPointF(rect.right() - r, rect.bottom() - r), 0},
        {QPointF(rect.left() + r, rect.bottom() - r), M_PI / 2},
        {QPointF(rect.left() + r, rect.top() + r), M_PI},
    };
    bool first = true;
    for (const Corner &corner : corners) {
        for (int i = 0; i <= steps; ++i) {
            const double a = corner.startAngle + (M_PI / 2) * i / steps;
            const double c = std::cos(a), s = std::sin(a);
            const double x = std::copysign(std::pow(std::abs(c), 2 / n), c) * r;
            const double y = std::copysign(std::pow(std::abs(s), 2 / n), s) * r;
            const QPointF p = corner.centre + QPointF(x, y);
            if (first) {
                path.moveTo(p);
                first = false;
            } else {
                path.lineTo(p);
            }
        }
    }
    path.closeSubpath();
    return path;
}
