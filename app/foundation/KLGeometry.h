#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The rectangle rules of the two platform geometry families, implemented exactly, on QRectF.
//
// Our rectangles are y-up with the origin at the bottom-left, and a rectangle may carry a negative
// width or height until it is standardised. QRectF's own normalized(), intersected(), united() and
// isEmpty() follow other rules (they treat a y-down, non-negative world and ignore null rectangles in
// their own way), so geometry code of the system never calls them: it calls the functions below.
//
// Two families exist because the system uses both and they differ in edge cases:
//
//  * KLCGRect…  The graphics family. A *null* rectangle (KLCGRectNull(): origin at +infinity) stands
//    for "no rectangle" and is what an intersection of disjoint rectangles answers; the *infinite*
//    rectangle (KLCGRectInfinite()) covers the whole plane. Every operation standardises its input
//    (negative sizes flipped) first. Empty (zero-size) rectangles that are not null take part in
//    unions and intersections like any other.
//
//  * KLNS…Rect  The application-framework family. No null rectangle: "nothing" is the zero rectangle
//    (0, 0, 0, 0). A rectangle is empty when its width or height is 0 or negative; empty rectangles
//    are ignored by unions, never intersect and answer the zero rectangle when made integral. Inputs
//    are not standardised.

// ---- Graphics family -----------------------------------------------------------------------------

// The null rectangle: origin (+inf, +inf), size (0, 0).
QRectF KLCGRectNull();
// The infinite rectangle: origin (−DBL_MAX / 2, −DBL_MAX / 2), size (DBL_MAX, DBL_MAX), so that
// its far edges (DBL_MAX / 2) stay finite.
QRectF KLCGRectInfinite();

// True when x or y of the origin is +infinity.
bool KLCGRectIsNull(const QRectF &r);
// True for exactly the infinite rectangle.
bool KLCGRectIsInfinite(const QRectF &r);
// True when r is null or its width or height is 0.
bool KLCGRectIsEmpty(const QRectF &r);

// Negative width or height made positive by moving the origin by it; null and infinite unchanged.
QRectF KLCGRectStandardize(const QRectF &r);

// Edges and centre of the standardised rectangle.
double KLCGRectGetMinX(const QRectF &r);
double KLCGRectGetMaxX(const QRectF &r);
double KLCGRectGetMinY(const QRectF &r);
double KLCGRectGetMaxY(const QRectF &r);
double KLCGRectGetMidX(const QRectF &r);
double KLCGRectGetMidY(const QRectF &r);

// The smallest rectangle containing both. A null rectangle is ignored (the other is answered); an
// infinite one answers the infinite rectangle. Empty non-null rectangles count: the union of the
// zero rectangle and (10, 10, 5, 5) is (0, 0, 15, 15).
QRectF KLCGRectUnion(const QRectF &a, const QRectF &b);
// The shared part of both; the null rectangle when either is null or when they are apart. Rectangles
// that only touch share a zero-width (or zero-height) rectangle, which is not null.
QRectF KLCGRectIntersection(const QRectF &a, const QRectF &b);
// True when the intersection is not the null rectangle (touching counts).
bool KLCGRectIntersectsRect(const QRectF &a, const QRectF &b);
// Standardised r with its origin floored and its far edges ceiled; null and infinite unchanged.
QRectF KLCGRectIntegral(const QRectF &r);
// Standardised r moved in by dx on the left and right and dy at the bottom and top (negative values
// grow it); the null rectangle when the width or height would become negative. Null and infinite
// rectangles are answered unchanged.
QRectF KLCGRectInset(const QRectF &r, double dx, double dy);
// Standardised r moved by (dx, dy); null and infinite unchanged.
QRectF KLCGRectOffset(const QRectF &r, double dx, double dy);
// Half-open test on the standardised r: minX <= x < maxX and minY <= y < maxY; false for null.
bool KLCGRectContainsPoint(const QRectF &r, const QPointF &p);
// True when the union of r and inner is r (so a null inner is contained, a null r contains nothing
// but a null inner).
bool KLCGRectContainsRect(const QRectF &r, const QRectF &inner);
// True when both standardise to the same rectangle (both null counts as equal).
bool KLCGRectEqualToRect(const QRectF &a, const QRectF &b);

// ---- Application-framework family ---------------------------------------------------------------

// True when the width or height is 0 or negative.
bool KLNSIsEmptyRect(const QRectF &r);
// The union of the two; an empty rectangle is ignored; both empty answer the zero rectangle.
QRectF KLNSUnionRect(const QRectF &a, const QRectF &b);
// The shared part; the zero rectangle when they do not overlap by a positive amount on both axes
// (touching rectangles answer the zero rectangle).
QRectF KLNSIntersectionRect(const QRectF &a, const QRectF &b);
// True when the two overlap by a positive amount; false when either is empty.
bool KLNSIntersectsRect(const QRectF &a, const QRectF &b);
// Origin floored, far edges ceiled; the zero rectangle when the width or height is 0 or negative.
QRectF KLNSIntegralRect(const QRectF &r);
// Origin moved by (dx, dy) and size shrunk by (2dx, 2dy); no standardisation and no null result.
QRectF KLNSInsetRect(const QRectF &r, double dx, double dy);
// Origin moved by (dx, dy).
QRectF KLNSOffsetRect(const QRectF &r, double dx, double dy);
// Half-open test in y-up coordinates: minX <= x < maxX and minY <= y < maxY.
bool KLNSPointInRect(const QPointF &p, const QRectF &r);
// True when inner is not empty and lies within r (edges may coincide).
bool KLNSContainsRect(const QRectF &r, const QRectF &inner);
// Exact equality of the four values.
bool KLNSEqualRects(const QRectF &a, const QRectF &b);

// Far edges without standardisation (origin + size), as the system's helpers use them.
inline double KLNSMaxX(const QRectF &r) {
    return r.x() + r.width();
}
inline double KLNSMaxY(const QRectF &r) {
    return r.y() + r.height();
}
inline double KLNSMidX(const QRectF &r) {
    return r.x() + r.width() * 0.5;
}
inline double KLNSMidY(const QRectF &r) {
    return r.y() + r.height() * 0.5;
}
