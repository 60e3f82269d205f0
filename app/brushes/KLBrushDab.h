#pragma once

#include <QPointF>
#include <QSizeF>

// One dab handed to a dabber: its centre in destination pixels (y up), the width and height of the
// stamped brush mask in pixels, its rotation in degrees (counter-clockwise) and its opacity 0 … 1.
struct KLBrushDab {
    QPointF point;
    QSizeF size;
    double angle = 0;
    double opacity = 0;
};
