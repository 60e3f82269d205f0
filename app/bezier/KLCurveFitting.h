#pragma once

#include <QPointF>
#include <array>
#include <vector>

// Fits a chain of cubic curves through a polyline so that every point lies within maxError of the
// chain (the published least-squares algorithm with Newton reparameterisation), and the chain itself
// never strays more than twice maxError from the polyline: a least-squares curve through a few
// far-apart points can pass every point and still swing far out between them, so such a fit is split,
// and a curve between two neighbouring points has its handles shortened down to a straight line.
// Each curve is {start, control 1, control 2, end}; consecutive curves share their end points. Fewer
// than two distinct points give no curve.
std::vector<std::array<QPointF, 4>> KLFitCubicCurves(const std::vector<QPointF> &points, double maxError);
