/*
 * The centre and radii become a box: cx 10 with rx 4 spans x from 6 to 14.
 */
#include "svg/GVSVGEllipse.h"

std::optional<cg::Path> GVSVGEllipse::bezierPath() const {
    return cg::Path::bezierPathWithOvalInRect(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
}
