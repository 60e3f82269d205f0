#pragma once

#include <QRectF>

// The snapping object of one drag on the canvas: layers add the rectangles whose edges and centres
// others snap to (canvas coordinates). The canvas's snap shape implements it.
class GVSnapShapeInterface {
public:
    virtual ~GVSnapShapeInterface() = default;

    virtual void addSnapRect(const QRectF &canvasRect) = 0;
};
