/*
 * Settles the corner radii before building the outline: one positive radius serves both axes, so
 * rx 4 with ry 0 rounds by 4 and 4.
 */
#include "svg/GVSVGRect.h"

std::optional<cg::Path> GVSVGRect::bezierPath() const {
    double radiusX = 0, radiusY = 0;
    if (rx > 0) {
        radiusX = rx;
        radiusY = ry > 0 ? ry : rx;
    } else if (ry > 0) {
        radiusX = radiusY = ry;
    }
    const QRectF rect(x, y, width, height);
    if (radiusX > 0) return cg::Path::bezierPathWithRoundedRect(rect, radiusX, radiusY);
    return cg::Path::bezierPathWithRect(rect);
}
