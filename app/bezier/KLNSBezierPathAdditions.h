#pragma once

#include "cg/Path.h"

#include <QPointF>
#include <QRectF>

namespace cg {
class BitmapContext;
}

// What the system adds to the platform path types, as free functions on cg::Path (which stands for
// both the bezier path and the graphics path). Only what the path model needs lives here.

// A graphics path with the path's elements; an empty path for a path without elements.
cg::Path newQuartzPath(const cg::Path &path);
// A bezier path with the graphics path's elements (move, line, cubic, close).
cg::Path klbezierPathWithCGPath(const cg::Path &path);
// The outline of the path's stroke with its line width, cap and join and a miter limit of 180, to be
// filled with the non-zero rule. Empty for an empty path.
cg::Path bezierPathByStrokingPath(const cg::Path &path);
// The oval in the square (x − r, y − r, 2r, 2r).
cg::Path bezierCircleAroundPoint(QPointF centre, double radius);
// Clips the context to the path (non-zero rule); the state is not saved.
void clipInContext(const cg::Path &path, cg::BitmapContext &context);
// Clears the inside of the path within its bounds to transparent; the context's state is kept.
void clearInContext(const cg::Path &path, cg::BitmapContext &context);
