#pragma once

#include "cg/Path.h"

#include <QPointF>
#include <QRectF>

// The outline constructors that controls, handles and graphics draw with. Rectangles run from
// (x0, y0) to (x1, y1) in y-up coordinates (in a control's y-down coordinates the "bottom" and
// "top" variants swap sides). QPainter callers convert with toQPainterPath(). Any thread.

// A counter-clockwise arc of the circle from startAngle to endAngle (degrees), joined to the path's
// current point by a line (or begun with a move on an empty path or after a close).
void KLAppendArcWithCenter(cg::Path &path, QPointF centre, double radius, double startAngle, double endAngle);

// The rectangle with circular corners of radius r (lowered to half the shorter side): arcs at the
// inset corners (min x, min y) 180→270, (max x, min y) 270→360, (max x, max y) 0→90,
// (min x, max y) 90→180, closed.
cg::Path bezierPathWithRoundRectInRect(const QRectF &rect, double radius);
// Only the corners at the larger y rounded.
cg::Path bezierPathWithRoundBottomInRect(const QRectF &rect, double radius);
// Only the corners at the smaller y rounded.
cg::Path bezierPathWithRoundTopInRect(const QRectF &rect, double radius);
// Only the corners at the smaller x rounded.
cg::Path bezierPathWithRoundLeftRectInRect(const QRectF &rect, double radius);
// Only the corners at the larger x rounded.
cg::Path bezierPathWithRoundRightRectInRect(const QRectF &rect, double radius);
// The oval in the square (x − r, y − r, 2r, 2r).
cg::Path bezierCircleAroundPoint(QPointF centre, double radius);
cg::Path gvbezierCircleAroundPoint(QPointF centre, double radius);
// Four curves through the middles of the sides, control points k = factor × half the shorter side
// from each middle; bezierPathWithSquircledRect uses factor 0.9.
cg::Path bezierPathWithSquircledRect(const QRectF &rect);
cg::Path bezierPathWithSquircledRect(const QRectF &rect, double cornerFactor);
// The superellipse ("continuous corner") rectangle: r lowered to (shorter side × 0.5) ÷ 1.52866483,
// then the fixed table of 22 elements whose coordinates are an edge plus a coefficient × r.
cg::Path klbezierPathWithSuperellipseRoundedRect(const QRectF &rect, double cornerRadius);
cg::Path bezierPathWithSuperellipseRoundedRect(const QRectF &rect, double cornerRadius);
// The plain rounded rectangle with both radii r (each limited to half its side).
cg::Path KLBezierPathWithRoundRectInRect(const QRectF &rect, double radius);
