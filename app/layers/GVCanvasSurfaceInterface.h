#pragma once

#include "cg/ColorSpace.h"
#include "cg/Context.h"

#include <QSizeF>

// A surface the layers draw themselves into outside the screen path (drawSCTMRect): the canvas
// overlay, a page of a vector export. It lends a drawing context in canvas coordinates (y up, one unit
// per canvas pixel until the layer changes the transform), its size and its colour space. Used on the
// main thread while the surface is being drawn.
class GVCanvasSurfaceInterface {
public:
    virtual ~GVCanvasSurfaceInterface() = default;

    virtual cg::Context &CGContext() = 0;
    virtual QSizeF size() const = 0;
    virtual cg::ColorSpaceRef colorSpace() const = 0;
};
