#pragma once

#include "bezier/KLBezierSegment.h"
#include "cg/Path.h"

#include <QPointF>
#include <QRectF>
#include <vector>

// Plain functions on single cubic segments: nearest points, subdivision, the closest parameter by
// sampling, crossings with a line, segment-rectangle tests, quick boxes, evaluation and the oval.
// A cubic is four points p0 (start), p1, p2 (controls), p3 (end); B(t) for t in [0, 1]. Functions that
// take a segment record read its points as start = p0, cp1 = p1, cp2 = p2, end = p3. y-up doubles;
// all functions are pure and safe from any thread.

// Nearest point on the cubic to `point` (the published nearest-point-on-curve algorithm); t stored
// when asked.
QPointF GVNearestPointOnCurve(const QPointF cubic[4], double *t, QPointF point);
// de Casteljau: the point at t of a Bezier of `degree`; fills the halves when asked (degree + 1 points).
QPointF Bezier(const QPointF *points, int degree, double t, QPointF *left, QPointF *right);
// Roots of the fifth-degree Bezier form (six points) in [0, 1]; answers their count.
int FindRoots(const QPointF w[6], double *roots, int depth);
QPointF GVNearestPointOnLine(QPointF point, QPointF start, QPointF end);
// |point − start| / |end − start| in single precision; 0 for a line of length 0.
float GVRelPoint(QPointF point, QPointF start, QPointF end);
QPointF GVInterpolate(QPointF a, QPointF b, float t);
void GVSubdivideBezierAtT(const QPointF cubic[4], QPointF first[4], QPointF second[4], float t);
QRectF GVNSRectFromTwoPoints(QPointF a, QPointF b);

// The parameter of the cubic closest to the point: (max(1 / (8 fidelity), 1) × 64) samples, then a
// golden-section refinement.
double KLBClosestTOnCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, QPointF point, double fidelity);
// How many samples KLBClosestTOnCubic evaluates for a fidelity (n + 1).
int KLBClosestTOnCubicSampleCount(double fidelity);

// Parameters where the segment's y equals the target (seeded Newton-Raphson; a root may repeat).
std::vector<double> KLFindCubicRootsForBezierSegment(double target, const KLBezierSegment &segment);
std::vector<double> KLFindCubicRootsForBezierSegmentFilterList(const std::vector<double> &seeds);
// Newton-Raphson on the cubic y(t) from `t`; -1 when it does not settle.
double KLCubicNewtonRaphsonRecursive(int depth, double t, double p0, double p1, double p2, double p3,
                                     double target);
// Parameters on the curve where it crosses the (infinite) line through the line segment.
std::vector<double> KLFindLineAndCurveIntersections(const KLBezierSegment &line,
                                                    const KLBezierSegment &curve);
// Whether the curve crosses one of the rectangle's edges at a point inside the rectangle.
bool KLBezierSegmentIntersectsRectP(const KLBezierSegment &segment, const QRectF &rect);

// Rectangle of a line's end points or a curve's four points; the null rectangle for move and close.
QRectF KLConvexHullForBezierSegment(KLBezierSegment segment);
QRectF KLRectFromPoints4(QPointF a, QPointF b, QPointF c, QPointF d);
QPointF KLPointForTInBezierSegment(const KLBezierSegment &segment, double t);
void KLTranslateBezierSegment(KLBezierSegment *segment, double dx, double dy);
// Rotates the four points about the origin, counter-clockwise for positive degrees (y-up).
void KLRotateBezierSegment(KLBezierSegment *segment, double degrees);
double KLAngleForPoints(QPointF a, QPointF b);
// The four-curve oval in the rectangle, starting at the middle of its left edge.
cg::Path KLBNSBezierOvalWithBounds(const QRectF &rect);

// The point at t of the cubic (p0, p1, p2, p3).
QPointF KLCubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t);
