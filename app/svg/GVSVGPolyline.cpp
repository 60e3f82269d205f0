/*
 * Draws its points through the polygon's function, without the closing line.
 */
#include "svg/GVSVGPolyline.h"
#include "svg/GVSVGPolygon.h"

std::optional<cg::Path> GVSVGPolyline::bezierPath() const {
    return GVSVGPolyPath(points, false);
}
