/*
 * Builds straight-sided paths for the tests from a list of points, the first a move and the rest
 * lines, closed unless asked otherwise, with rectangles made through the same helper, and
 * recognises a point at positive infinity.
 */
#pragma once

#include "bezier/KLBezierPath.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <QStringList>
#include <cmath>

inline KLBezierPathRef polygon(std::initializer_list<QPointF> points, bool closed = true) {
    auto p = KLBezierPath::bezierPath();
    bool first = true;
    for (QPointF q : points) {
        if (first)
            p->moveToPoint(q);
        else
            p->lineToPoint(q);
        first = false;
    }
    if (closed) p->closePath();
    return p;
}

inline KLBezierPathRef rectPath(double x, double y, double w, double h) {
    return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

inline bool isInfinitePoint(QPointF p) {
    return std::isinf(p.x()) && p.x() > 0 && std::isinf(p.y()) && p.y() > 0;
}
