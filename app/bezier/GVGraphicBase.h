#pragma once

#include "cg/ColorSpace.h"

#include <QRectF>

// What a vector graphic offers the values it carries, such as its gradient fill: its bounds before
// rotation, in canvas coordinates, and the colour space of its document (none without a document).
// The graphic classes derive from it; the gradient model, below them, takes a graphic through it.
class GVGraphicBase {
public:
    virtual ~GVGraphicBase() = default;
    virtual QRectF unrotatedBounds() const = 0;
    virtual cg::ColorSpaceRef documentColorSpace() const { return nullptr; }
};
