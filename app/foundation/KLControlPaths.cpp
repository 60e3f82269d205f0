/*
 * Builds outlines as cg::Path values from straight lines and cubic curves. The circular-corner
 * variants lower the radius, inset the rectangle by it and chain quarter arcs through
 * KLAppendArcWithCenter; each arc first draws a line from the current point, and that line
 * supplies most of the straight sides. The squircle instead places four curves by one control
 * distance, and the superellipse scales a constant table by the radius. Functions work on their
 * arguments and constants alone, so the order of calls matters only within one path.
 */
#include "foundation/KLControlPaths.h"

#include <algorithm>
#include <cmath>

namespace {

// std::cos, std::sin and std::tan take radians, while the arc angles are given in degrees.
double degreesToRadians(double degrees) {
    return degrees * M_PI / 180.0;
}

// The radius limited to half the shorter side, and the rectangle inset by it.
double limitedRadius(const QRectF &rect, double radius) {
    // A 100 × 20 rectangle with radius 30 gets 10, and a negative radius becomes 0. std::clamp
    // needs an upper bound not below the lower one, so width and height must be at least 0.
    return std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
}

// An empty path has no current point to draw a line from, and after a close the next arc must
// begin a subpath of its own instead of being tied to the finished outline.
bool needsMove(const cg::Path &path) {
    return path.isEmpty() || path.elements().back().type == cg::PathElementType::Close;
}

} // namespace

void KLAppendArcWithCenter(cg::Path &path, QPointF c, double r, double startAngle, double endAngle) {
    // Whole turns are added until the end is not below the start: 270→0 becomes 270→360, a sweep
    // of 90. An end far above the start is kept, so 0→720 draws two turns.
    while (endAngle < startAngle)
        endAngle += 360;
    const double sweep = endAngle - startAngle;
    const QPointF start(c.x() + r * std::cos(degreesToRadians(startAngle)),
                        c.y() + r * std::sin(degreesToRadians(startAngle)));
    // This point is added even when no curve follows, so a radius of 0 still leaves the sharp
    // corner in the outline.
    if (needsMove(path))
        path.moveTo(start);
    else
        path.lineTo(start);
    if (r <= 0 || sweep <= 0) return;
    // Cubics of at most a quarter turn each, with the control distance 4/3 tan(θ/4) × r.
    const int pieces = std::max(1, int(std::ceil(sweep / 90.0 - 1e-9)));
    // The 1e-9 above keeps rounding noise from adding a piece: a sweep a hair over 90 stays one
    // piece, while 200 gives three pieces of about 66.7 degrees.
    const double step = degreesToRadians(sweep / pieces);
    // For a quarter turn this is about 0.5523 × r.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * r;
    double a = degreesToRadians(startAngle);
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const QPointF p0(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        const QPointF p3(c.x() + r * std::cos(b), c.y() + r * std::sin(b));
        // (−sin, cos) is the unit tangent towards growing angles. One control point lies ahead of
        // the piece's start and the other behind its end, so neighbouring pieces join without a
        // kink.
        const QPointF c1 = p0 + QPointF(-std::sin(a), std::cos(a)) * k;
        const QPointF c2 = p3 - QPointF(-std::sin(b), std::cos(b)) * k;
        path.curveTo(c1, c2, p3);
        a = b;
    }
}

cg::Path bezierPathWithRoundRectInRect(const QRectF &rect, double radius) {
    const double r = limitedRadius(rect, radius);
    // The arc centres are the corners of this inset rectangle. For (0, 0, 100, 40) with radius 30,
    // r is 20 and the centres lie at y = 20; the first arc runs from (0, 20) to (20, 0).
    const QRectF in = rect.adjusted(r, r, -r, -r);
    cg::Path path;
    KLAppendArcWithCenter(path, QPointF(in.left(), in.top()), r, 180, 270);
    // This arc starts at (right − r, top), so its joining line is the whole straight part of that
    // side.
    KLAppendArcWithCenter(path, QPointF(in.right(), in.top()), r, 270, 360);
    KLAppendArcWithCenter(path, QPointF(in.right(), in.bottom()), r, 0, 90);
    KLAppendArcWithCenter(path, QPointF(in.left(), in.bottom()), r, 90, 180);
    // Closing draws the last side, from the end of the fourth arc back to the start of the first.
    path.closePath();
    return path;
}

cg::Path bezierPathWithRoundBottomInRect(const QRectF &rect, double radius) {
    const double r = limitedRadius(rect, radius);
    const QRectF in = rect.adjusted(r, r, -r, -r);
    cg::Path path;
    path.moveTo(rect.topLeft());
    path.lineTo(QPointF(rect.right(), rect.top()));
    // The arc starts at (right, bottom − r), so the line joining it to the square corner is the
    // side at the larger x.
    KLAppendArcWithCenter(path, QPointF(in.right(), in.bottom()), r, 0, 90);
    KLAppendArcWithCenter(path, QPointF(in.left(), in.bottom()), r, 90, 180);
    path.closePath();
    return path;
}

cg::Path bezierPathWithRoundTopInRect(const QRectF &rect, double radius) {
    const double r = limitedRadius(rect, radius);
    const QRectF in = rect.adjusted(r, r, -r, -r);
    cg::Path path;
    KLAppendArcWithCenter(path, QPointF(in.left(), in.top()), r, 180, 270);
    KLAppendArcWithCenter(path, QPointF(in.right(), in.top()), r, 270, 360);
    // Square corners have no arc to draw their sides, so both are added as explicit points.
    path.lineTo(QPointF(rect.right(), rect.bottom()));
    path.lineTo(QPointF(rect.left(), rect.bottom()));
    path.closePath();
    return path;
}

cg::Path bezierPathWithRoundLeftRectInRect(const QRectF &rect, double radius) {
    const double r = limitedRadius(rect, radius);
    const QRectF in = rect.adjusted(r, r, -r, -r);
    cg::Path path;
    KLAppendArcWithCenter(path, QPointF(in.left(), in.top()), r, 180, 270);
    path.lineTo(QPointF(rect.right(), rect.top()));
    path.lineTo(QPointF(rect.right(), rect.bottom()));
    // This is exactly where the following arc starts, at 90 degrees from its centre, so the arc's
    // own joining line has no length.
    path.lineTo(QPointF(rect.left() + r, rect.bottom()));
    KLAppendArcWithCenter(path, QPointF(in.left(), in.bottom()), r, 90, 180);
    path.closePath();
    return path;
}

cg::Path bezierPathWithRoundRightRectInRect(const QRectF &rect, double radius) {
    const double r = limitedRadius(rect, radius);
    const QRectF in = rect.adjusted(r, r, -r, -r);
    cg::Path path;
    path.moveTo(rect.topLeft());
    // The joining line from the square corner to (right − r, top) forms the side at the smaller y.
    KLAppendArcWithCenter(path, QPointF(in.right(), in.top()), r, 270, 360);
    KLAppendArcWithCenter(path, QPointF(in.right(), in.bottom()), r, 0, 90);
    path.lineTo(QPointF(rect.left(), rect.bottom()));
    path.closePath();
    return path;
}

cg::Path bezierCircleAroundPoint(QPointF c, double r) {
    return cg::Path::bezierPathWithOvalInRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
}

cg::Path gvbezierCircleAroundPoint(QPointF c, double r) {
    return bezierCircleAroundPoint(c, r);
}

cg::Path bezierPathWithSquircledRect(const QRectF &rect) {
    return bezierPathWithSquircledRect(rect, 0.9);
}

cg::Path bezierPathWithSquircledRect(const QRectF &rect, double factor) {
    const double x0 = rect.left(), x1 = rect.right(), y0 = rect.top(), y1 = rect.bottom();
    const double mx = rect.center().x(), my = rect.center().y();
    // A 100 × 60 rectangle with factor 0.9 gives k = 27. Taking the shorter side keeps the control
    // points within the sides for factors from 0 to 1.
    const double k = factor * 0.5 * std::min(rect.width(), rect.height());
    cg::Path path;
    path.moveTo(QPointF(mx, y1));
    // Each curve leaves and reaches a side's middle along that side, so the four curves meet
    // smoothly.
    path.curveTo(QPointF(mx + k, y1), QPointF(x1, my + k), QPointF(x1, my));
    path.curveTo(QPointF(x1, my - k), QPointF(mx + k, y0), QPointF(mx, y0));
    path.curveTo(QPointF(mx - k, y0), QPointF(x0, my - k), QPointF(x0, my));
    path.curveTo(QPointF(x0, my + k), QPointF(mx - k, y1), QPointF(mx, y1));
    path.closePath();
    return path;
}

namespace {

// One coordinate of the superellipse table: an edge (0 = x0 or y0, 1 = x1 or y1) plus sign × c × r.
struct Coord {
    int edge;
    double coefficient; // signed
};
// The position in this pair decides the axis: x picks between the left and right edges, y between
// top and bottom.
struct Point {
    Coord x, y;
};
// Moves and lines use only the end, curves use all three points, and a close uses none.
struct Step {
    cg::PathElementType type;
    Point end, cp1, cp2;
};

// The edge helpers leave the sign to the table: offsets from the low edge are positive and those
// from the high edge negative, so both point inwards. X1(-0.5) with x1 = 100 and r = 10 gives 95.
// X0 and Y0 return equal values, so the compiler would not notice one standing in the other's
// place.
constexpr Coord X0(double c) {
    return {0, c};
}
constexpr Coord X1(double c) {
    return {1, c};
}
constexpr Coord Y0(double c) {
    return {0, c};
}
constexpr Coord Y1(double c) {
    return {1, c};
}

using T = cg::PathElementType;
// Fills the unused slots of a step; the switch that draws the table does not read it.
constexpr Point none{{0, 0}, {0, 0}};

// The coefficients are used exactly as they stand, including the slightly different values of one
// nominal coefficient at different corners.
const Step kSuperellipse[] = {
    {T::MoveTo, {X0(1.52866483), Y0(0)}, none, none},
    {T::LineTo, {X1(-1.52866471), Y0(0)}, none, none},
    {T::CurveTo, {X1(-0.66993427), Y0(0.065496)}, {X1(-1.08849323), Y0(0)}, {X1(-0.86840689), Y0(0)}},
    {T::LineTo, {X1(-0.63149399), Y0(0.074911)}, none, none},
    {T::CurveTo,
     {X1(-0.07491176), Y0(0.63149399)},
     {X1(-0.37282392), Y0(0.16905899)},
     {X1(-0.16906013), Y0(0.37282401)}},
    {T::CurveTo, {X1(0), Y0(1.52866483)}, {X1(0), Y0(0.86840701)}, {X1(0), Y0(1.08849299)}},
    {T::LineTo, {X1(0), Y1(-1.52866471)}, none, none},
    {T::CurveTo, {X1(-0.06549569), Y1(-0.66993493)}, {X1(0), Y1(-1.08849323)}, {X1(0), Y1(-0.86840689)}},
    {T::LineTo, {X1(-0.07491111), Y1(-0.63149399)}, none, none},
    {T::CurveTo,
     {X1(-0.63149399), Y1(-0.07491111)},
     {X1(-0.16905883), Y1(-0.37282392)},
     {X1(-0.37282392), Y1(-0.16905883)}},
    {T::CurveTo, {X1(-1.52866471), Y1(0)}, {X1(-0.86840689), Y1(0)}, {X1(-1.08849323), Y1(0)}},
    {T::LineTo, {X0(1.52866483), Y1(0)}, none, none},
    {T::CurveTo, {X0(0.66993397), Y1(-0.06549569)}, {X0(1.08849299), Y1(0)}, {X0(0.86840701), Y1(0)}},
    {T::LineTo, {X0(0.63149399), Y1(-0.07491111)}, none, none},
    {T::CurveTo,
     {X0(0.074911), Y1(-0.63149399)},
     {X0(0.37282401), Y1(-0.16905883)},
     {X0(0.16906001), Y1(-0.37282392)}},
    {T::CurveTo, {X0(0), Y1(-1.52866471)}, {X0(0), Y1(-0.86840689)}, {X0(0), Y1(-1.08849323)}},
    {T::LineTo, {X0(0), Y0(1.52866483)}, none, none},
    {T::CurveTo, {X0(0.065496), Y0(0.66993397)}, {X0(0), Y0(1.08849299)}, {X0(0), Y0(0.86840701)}},
    {T::LineTo, {X0(0.074911), Y0(0.63149399)}, none, none},
    {T::CurveTo,
     {X0(0.63149399), Y0(0.074911)},
     {X0(0.16906001), Y0(0.37282401)},
     {X0(0.37282401), Y0(0.16906001)}},
    {T::CurveTo, {X0(1.52866483), Y0(0)}, {X0(0.86840701), Y0(0)}, {X0(1.08849299), Y0(0)}},
    {T::Close, none, none, none},
};

} // namespace

cg::Path klbezierPathWithSuperellipseRoundedRect(const QRectF &rect, double cornerRadius) {
    // The corners reach 1.52866483 × r along a side, and two corners share each side. With a
    // shorter side of 60 the limit is about 19.62, where the two just meet in the middle; a larger
    // radius would make them overlap.
    const double limit = (std::min(rect.width(), rect.height()) * 0.5) / 1.52866483;
    const double r = std::min(cornerRadius, limit);
    const double xs[2] = {rect.left(), rect.right()}, ys[2] = {rect.top(), rect.bottom()};
    const auto at = [&](const Point &p) {
        return QPointF(xs[p.x.edge] + p.x.coefficient * r, ys[p.y.edge] + p.y.coefficient * r);
    };
    cg::Path path;
    for (const Step &step : kSuperellipse) {
        switch (step.type) {
        case T::MoveTo:
            path.moveTo(at(step.end));
            break;
        case T::LineTo:
            path.lineTo(at(step.end));
            break;
        case T::CurveTo:
            // The table lists the end point first, but curveTo takes it last.
            path.curveTo(at(step.cp1), at(step.cp2), at(step.end));
            break;
        case T::Close:
            path.closePath();
            break;
        }
    }
    return path;
}

cg::Path bezierPathWithSuperellipseRoundedRect(const QRectF &rect, double cornerRadius) {
    return klbezierPathWithSuperellipseRoundedRect(rect, cornerRadius);
}

cg::Path KLBezierPathWithRoundRectInRect(const QRectF &rect, double radius) {
    return cg::Path::bezierPathWithRoundedRect(rect, radius, radius);
}
