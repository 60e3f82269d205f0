#pragma once

#include "cg/Path.h"

#include <QImage>

// Every contour of the covered pixels of an 8-bit alpha (or grey) mask (value above 127), traced
// along the pixel edges, as a path in canvas coordinates: the mask's top-left pixel lies at
// (origin.x, origin.y + height − 1) with y growing upwards. Outer contours and holes both become
// sub-paths, reversed in direction as the selection's outline is drawn.
cg::Path GVTraceMaskContours(const QImage &mask, QPointF origin);
