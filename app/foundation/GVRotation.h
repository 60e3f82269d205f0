#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>

// Helpers with a direction: angles between points, rotation of points and rectangles, snapping a line
// to 45-degree steps, distances and circles, and segment crossings. Coordinates are y-up doubles;
// angles are in degrees unless the name says radian, positive counter-clockwise. Tools, shapes, the
// transform box and the brushes rely on these exact conventions (angle ranges, rotation thresholds,
// the single-precision distance) to agree with one another.

// ---- Angles and rotation ----
double GVDegreesToRadian(double degrees);
double GVRadianToDegrees(double radians);
// Direction from a to b in [0, 360); 0 for equal points.
double GVAngleBetweenPoints(QPointF a, QPointF b);
// atan2 of b − a in degrees, in (−180, 180].
double KLGetAngleBetweenPoints(QPointF a, QPointF b);
// p rotated about c by angle degrees; p unchanged when |angle| <= 1e-6.
QPointF GVRotatePointAroundCenterPointWithAngle(QPointF p, QPointF c, double angle);
// The same with the threshold |angle| <= 2^−23.
QPointF KLRotatePointAroundCenterPointWithAngle(QPointF p, QPointF c, double angle);
// a wrapped into (−360, 360); values within 2^−23 of ±360 become 0. KLClampAngle(−370) is −10.
double KLClampAngle(double a);
// KLClampAngle(a), plus 360 when negative: [0, 360).
double KLClampToPositiveAngle(double a);
// end snapped to the nearest multiple of 45 degrees from start; on a diagonal the shorter of the two
// distances sets its length.
QPointF GVSnapLine(QPointF start, QPointF end);
// Bounding box of r rotated by angle degrees about centre; r itself for an angle of exactly 0.
QRectF GVBoundsForRotatedRectAroundPointWithAngle(const QRectF &r, QPointF centre, double angle);

// ---- Distances and circles ----
// Euclidean distance with the square root taken in single precision (the sum of squares is rounded
// to a float first), widened back.
double GVDistanceBetweenPoints(QPointF a, QPointF b);
// Euclidean distance in double precision.
double GVDistance2D(QPointF a, QPointF b);
double KLDistanceBetweenPoints(QPointF a, QPointF b);
// Half the diagonal (single-precision distance from the centre to the far corner).
double GVRadiusOfRect(const QRectF &r);
// True when p lies strictly inside the circle (a point on the circle is outside).
bool GVPointIsInCircle(QPointF p, QPointF c, double radius);
// p pulled onto the circle, in its own direction, when it lies outside; else p.
QPointF GVFitPointInCircle(QPointF p, QPointF c, double radius);
// p pushed onto the circle, in its own direction, when it lies inside (and *pushedOut set to true when
// given); else p, with *pushedOut untouched.
QPointF KLPushPointFromCircleWithRadius(bool *pushedOut, QPointF p, QPointF c, double radius);

// ---- Segments ----
// True, with the crossing point in *out when given, when the segments cross. Coordinates are
// truncated to whole numbers (clamped to the 32-bit range) and the cross products are formed in 64-bit
// arithmetic, so large canvases do not overflow. Crossings exactly at seg1's start count only when the
// determinant is positive, exactly at seg2's start only when it is negative; parallel segments never
// cross.
bool KLLinesIntersectAtPoint(const QLineF &seg1, const QLineF &seg2, QPointF *out);
// True when seg crosses one of r's edges, tried bottom, left, top, right.
bool KLLineIntersectsRect(const QLineF &seg, const QRectF &r);
