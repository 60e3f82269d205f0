/*
 * Builds the circle's outline: centre (5, 5) and r 2 give a rectangle at (3, 3), 4 wide and high.
 */
#include "svg/GVSVGCircle.h"

std::optional<cg::Path> GVSVGCircle::bezierPath() const {
    return cg::Path::bezierPathWithOvalInRect(QRectF(cx - r, cy - r, 2 * r, 2 * r));
}
