/*
 * Builds a path of two points that is never closed.
 */
#include "svg/GVSVGLine.h"

std::optional<cg::Path> GVSVGLine::bezierPath() const {
    cg::Path path;
    path.moveTo(QPointF(x1, y1));
    path.lineTo(QPointF(x2, y2));
    return path;
}
