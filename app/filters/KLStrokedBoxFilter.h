#pragma once

#include "ci/CIColor.h"
#include "ci/CIImage.h"

#include <QRectF>

// Outlined and filled boxes for the canvas border and on-canvas ornaments. Only class functions;
// every one answers a new image. Black is red 0, green 0, blue 0, alpha 1. The arguments are not
// checked: a width above half the extent gives overlapping strips, an empty extent an empty image.
class KLStrokedBoxFilter {
public:
    static ci::CIImagePtr strokedBoxWithExtent(const QRectF &extent);
    static ci::CIImagePtr strokedBoxWithExtent(const QRectF &extent, const ci::CIColor &color);
    static ci::CIImagePtr strokedBoxWithExtent(const QRectF &extent, double width);
    // The outline `width` wide inside the extent, in the colour.
    static ci::CIImagePtr strokedBoxWithExtent(const QRectF &extent, const ci::CIColor &color, double width);
    static ci::CIImagePtr strokedRoundedBoxWithExtent(const QRectF &extent, const ci::CIColor &color,
                                                      double width, double radius);
    static ci::CIImagePtr filledRoundedBoxWithExtent(const QRectF &extent, const ci::CIColor &color,
                                                     double radius);
};
