#pragma once

#include "ci/CIColor.h"
#include "ci/CIImage.h"

#include <cmath>

#include <QPointF>
#include <QRectF>

// The two generated images every frame may lay over the picture, behind one call each so the frame
// does not care which generator makes them.

// A one-pixel outline (black unless given) lying inside the extent.
ci::CIImagePtr GVCanvasBorderImage(const QRectF &extent, const ci::CIColor &color = ci::CIColor(0, 0, 0, 1));
// Grid lines one pixel wide every `distance` pixels counted from the centre, in the colour; infinite.
ci::CIImagePtr GVCanvasPixelGridImage(QPointF center, double distance, const ci::CIColor &color);
// Whether pixel column (or row) `index` lies on a grid line of the spacing counted from `origin`.
inline bool GVCanvasPixelGridHit(double index, double origin, double distance) {
    const double offset = index - origin;
    return offset - distance * std::floor(offset / distance) < 1;
}
