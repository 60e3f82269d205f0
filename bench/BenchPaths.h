#pragma once

// Paths the path and shape benchmarks share.

#include "bezier/KLBezierPath.h"

#include <cmath>

// A closed wavy ring of `count` cubic segments around (cx, cy).
inline KLBezierPathRef benchWavyRing(int count, double cx, double cy, double radius, double wave) {
    auto p = KLBezierPath::bezierPath();
    const auto at = [&](double a) {
        const double r = radius + wave * std::sin(7 * a);
        return QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    };
    p->moveToPoint(at(0));
    for (int i = 0; i < count; ++i) {
        const double a0 = 2 * M_PI * i / count, a1 = 2 * M_PI * (i + 1) / count;
        const double third = (a1 - a0) / 3;
        p->curveToPoint(at(a1), at(a0 + third), at(a0 + 2 * third));
    }
    p->closePath();
    return p;
}
