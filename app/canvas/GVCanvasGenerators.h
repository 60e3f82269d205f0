#pragma once

#include "ci/CIColor.h"
#include "ci/CIImage.h"

#include <cmath>

#include <QPointF>
#include <QRectF>

// The two generated images every frame may lay over the picture: the border of the stroked-box helper
// and the lines of the pixel-grid generator.

// A one-pixel outline (black unless given) lying inside the extent.
ci::CIImagePtr GVCanvasBorderImage(const QRectF &extent, const ci::CIColor &color = ci::CIColor(0, 0, 0, 1));
// Grid lines one pixel wide every `distance` pixels counted from the centre, in the colour (sRGB);
// infinite.
ci::CIImagePtr GVCanvasPixelGridImage(QPointF center, double distance, const ci::CIColor &color);
// Whether pixel column (or row) `index` lies on a grid line of the spacing counted from `origin`: a
// multiple of the distance from the origin falls inside the pixel (as the grid generator draws it).
inline bool GVCanvasPixelGridHit(double index, double origin, double distance) {
    if (!(distance >= 1)) distance = 1;
    const double k = std::ceil((index - origin) / distance - 1e-9);
    return origin + k * distance < index + 1 - 1e-9;
}
