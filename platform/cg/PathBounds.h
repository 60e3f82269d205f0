#pragma once

#include "cg/Path.h"

#include <QPointF>
#include <QRectF>
#include <cmath>
#include <limits>

namespace cg {

namespace detail {

struct BoundsBox {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    void add(QPointF p) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
};

inline bool finitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Widens [low, high] by the extrema of one coordinate of a cubic strictly inside (0, 1): the roots
// of its derivative a t² + b t + c, solved in the form that keeps its precision when a or c is
// small against b.
inline void widenByCubicExtrema(double p0, double p1, double p2, double p3, double &low, double &high) {
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    double roots[2];
    int count = 0;
    if (a == 0) {
        if (b != 0) roots[count++] = -c / b;
    } else {
        const double discriminant = b * b - 4 * a * c;
        if (discriminant >= 0) {
            const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
            roots[count++] = q / a;
            if (q != 0) roots[count++] = c / q;
        }
    }
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        if (!(t > 0 && t < 1)) continue;
        const double mt = 1 - t;
        const double v = mt * mt * mt * p0 + 3 * mt * mt * t * p1 + 3 * mt * t * t * p2 + t * t * t * p3;
        low = std::min(low, v);
        high = std::max(high, v);
    }
}

} // namespace detail

// The tight bounds of a sequence of path elements, measured straight from the elements: every point
// on the path (move, line and curve end points) in a first pass, then, in a second, the exact extrema
// of only those cubics whose control points leave the box so far on an axis (a cubic lies inside
// the hull of its four points). `each(visit)` calls `visit(const PathElement &)` for every element in
// order; it is called twice.
//
// The points counted are those the toolkit's painter path counts for the same elements (so that
// Path::bounds keeps its answers): the path starts at (0, 0) as if moved there; a move followed by
// another move counts only as the later one, while one followed by a close (a dot with round caps)
// counts as its point; elements with a coordinate that is not finite are left out, as the toolkit
// drops them; the null rectangle (origin +infinity, size 0) for no element at all.
template <class Each> QRectF tightBoundsOfElements(Each each) {
    detail::BoundsBox box;
    bool any = false;
    // The move not yet counted: the implicit one at (0, 0) until an element is seen.
    QPointF pending(0, 0);
    bool havePending = true, pendingIsExplicit = false;
    each([&](const PathElement &e) {
        any = true;
        switch (e.type) {
        case PathElementType::MoveTo:
            if (!detail::finitePoint(e.points[0])) return;
            pending = e.points[0];
            havePending = pendingIsExplicit = true;
            break;
        case PathElementType::LineTo:
            if (!detail::finitePoint(e.points[0])) return;
            if (havePending) box.add(pending);
            havePending = false;
            box.add(e.points[0]);
            break;
        case PathElementType::CurveTo:
            if (!detail::finitePoint(e.points[0]) || !detail::finitePoint(e.points[1]) ||
                !detail::finitePoint(e.points[2]))
                return;
            if (havePending) box.add(pending);
            havePending = false;
            box.add(e.points[2]);
            break;
        case PathElementType::Close:
            // A close before anything drawn closes nothing; an explicit move it follows is a dot.
            if (havePending && pendingIsExplicit) {
                box.add(pending);
                havePending = false;
            }
            break;
        }
    });
    if (!any)
        return QRectF(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0);
    if (havePending) box.add(pending);

    QPointF current(0, 0), start(0, 0);
    each([&](const PathElement &e) {
        switch (e.type) {
        case PathElementType::MoveTo:
            if (!detail::finitePoint(e.points[0])) return;
            current = start = e.points[0];
            break;
        case PathElementType::LineTo:
            if (!detail::finitePoint(e.points[0])) return;
            current = e.points[0];
            break;
        case PathElementType::CurveTo: {
            const QPointF c1 = e.points[0], c2 = e.points[1], end = e.points[2];
            if (!detail::finitePoint(c1) || !detail::finitePoint(c2) || !detail::finitePoint(end)) return;
            if (std::min(c1.x(), c2.x()) < box.x0 || std::max(c1.x(), c2.x()) > box.x1)
                detail::widenByCubicExtrema(current.x(), c1.x(), c2.x(), end.x(), box.x0, box.x1);
            if (std::min(c1.y(), c2.y()) < box.y0 || std::max(c1.y(), c2.y()) > box.y1)
                detail::widenByCubicExtrema(current.y(), c1.y(), c2.y(), end.y(), box.y0, box.y1);
            current = end;
            break;
        }
        case PathElementType::Close:
            current = start;
            break;
        }
    });
    return QRectF(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

} // namespace cg
