#pragma once

#include "cg/BitmapInfo.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <array>
#include <vector>

namespace cg {

class Context;

// The element kinds of a path, numbered as the platform numbers them.
enum class PathElementType : int { MoveTo = 0, LineTo = 1, CurveTo = 2, Close = 3 };

// One element: a move or line uses points[0]; a curve uses points[0] and points[1] as its control
// points and points[2] as its end; a close uses none (its point is its subpath's move point).
struct PathElement {
    PathElementType type = PathElementType::MoveTo;
    std::array<QPointF, 3> points{};
};

enum class FillRule { NonZero, EvenOdd };

// A vector path of move, line, cubic and close elements, standing for the platform's bezier path and
// its graphics path at once. Unlike QPainterPath it keeps an explicit close element and one element
// per cubic, so element indexes match the segment indexes of the callers. Quadratic curves are turned
// into the equal cubic on the way in. Coordinates are y-up user space. It also carries the stroke
// attributes (line width, cap, join, miter limit) and the fill rule used by fill, stroke, clip and
// containment. A plain value: copy it freely; not shared between threads while being changed.
class Path {
public:
    Path() = default;

    // ---- Building ----
    void moveTo(QPointF p);
    void lineTo(QPointF p) { elements_.push_back({PathElementType::LineTo, {p, QPointF(), QPointF()}}); }
    void curveTo(QPointF cp1, QPointF cp2, QPointF end) {
        elements_.push_back({PathElementType::CurveTo, {cp1, cp2, end}});
    }
    // The cubic that traces the quadratic from the current point through `control` to `end` exactly.
    void quadTo(QPointF control, QPointF end);
    void closePath();
    void append(const Path &other);
    // A closed subpath around the rectangle (anticlockwise in y-up space, from its origin).
    void appendBezierPathWithRect(const QRectF &rect);
    // A closed subpath around the rectangle with elliptical corners of the two radii; each radius is
    // limited to half its side (x to half the width, y to half the height). With a radius of 0 or
    // less the corners are square.
    void appendBezierPathWithRoundedRect(const QRectF &rect, double xRadius, double yRadius);
    // The closed oval inscribed in the rectangle: four cubics, starting at the right end of its
    // horizontal axis; a side of 0 gives a flat oval.
    void appendBezierPathWithOvalInRect(const QRectF &rect);
    static Path bezierPathWithRect(const QRectF &rect);
    static Path bezierPathWithRoundedRect(const QRectF &rect, double xRadius, double yRadius);
    static Path bezierPathWithOvalInRect(const QRectF &rect);
    void appendElement(const PathElement &element);
    void removeAllPoints();
    // Room for this many elements, so that building a long path does not copy it as it grows.
    void reserve(size_t elements) { elements_.reserve(elements); }
    // Maps every point through the transform.
    void transform(const QTransform &transform);

    // ---- Elements ----
    bool isEmpty() const { return elements_.empty(); }
    int elementCount() const { return int(elements_.size()); }
    const PathElement &element(int index) const { return elements_.at(size_t(index)); }
    const std::vector<PathElement> &elements() const { return elements_; }
    // The type of element `index` with its points copied into `points` (three points, or null); an
    // index outside the path answers -1 and leaves the points alone.
    int elementAtIndex(int index, QPointF *points = nullptr) const;
    // The point where the path currently ends (the start of its open subpath after a close); (0, 0)
    // for an empty path.
    QPointF currentPoint() const;

    // ---- Attributes ----
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    LineCap lineCap() const { return lineCap_; }
    void setLineCap(LineCap cap) { lineCap_ = cap; }
    LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(LineJoin join) { lineJoin_ = join; }
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double limit) { miterLimit_ = limit; }
    FillRule windingRule() const { return windingRule_; }
    void setWindingRule(FillRule rule) { windingRule_ = rule; }

    // ---- Geometry ----
    // The tight bounds including the exact extrema of curves but not their control points; the null
    // rectangle (origin +infinity, size 0) when the path has no element.
    QRectF bounds() const;
    // The bounds of every point including control points; the null rectangle when empty.
    QRectF controlPointBounds() const;
    // Whether the point is inside under the rule; every subpath counts as closed.
    bool contains(QPointF p, FillRule rule) const;
    bool contains(QPointF p) const { return contains(p, windingRule_); }

    // ---- Drawing into a context (user space of the context) ----
    void fill(Context &context) const;
    // Strokes with the path's own width, cap, join and miter limit; the context's state is kept.
    void stroke(Context &context) const;
    // Intersects the context's clip with the path's inside under the path's fill rule.
    void clip(Context &context) const;

    // ---- Conversions ----
    QPainterPath toQPainterPath() const;
    QPainterPath toQPainterPath(FillRule rule) const;
    // A subpath whose last point returns to its move point comes back with a close element.
    static Path fromQPainterPath(const QPainterPath &path);

    // The outline of the stroke as a path to fill with the non-zero rule: the given width, cap and
    // join, with the miter limit as the platform applies it (a join is mitred while the miter length
    // over the width stays within the limit, else bevelled). Empty for an empty path or a width <= 0.
    Path strokedOutline(double width, LineCap cap, LineJoin join, double miterLimit) const;

    bool operator==(const Path &other) const;

private:
    std::vector<PathElement> elements_;
    QPointF subpathStart_;
    double lineWidth_ = 1.0;
    LineCap lineCap_ = LineCap::Butt;
    LineJoin lineJoin_ = LineJoin::Miter;
    double miterLimit_ = 10.0;
    FillRule windingRule_ = FillRule::NonZero;
};

} // namespace cg
