#pragma once

#include "window/GVWindowServices.h"

// The style carrier of new shapes (the palette's placeholder graphic): it draws nothing and keeps
// the stroke and fill settings the palette's colours and the shape palette give it.
class GVMockGraphic : public GVColorGraphicInterface {
public:
    bool drawsStroke() const override { return drawsStroke_; }
    void setDrawsStroke(bool flag) override { drawsStroke_ = flag; }
    double strokeWidth() const override { return strokeWidth_; }
    void setStrokeWidth(double width) override { strokeWidth_ = width; }
    bool drawsFill() const override { return drawsFill_; }
    void setDrawsFill(bool flag) override { drawsFill_ = flag; }
    cg::Color strokeColor() const override { return strokeColor_; }
    void setStrokeColor(const cg::Color &color) override { strokeColor_ = color; }
    cg::Color fillColor() const override { return fillColor_; }
    void setFillColor(const cg::Color &color) override { fillColor_ = color; }
    int pointCount = 5;
    int sideCount = 8;
    bool hasStartArrow = false;
    int arrowShapeStyle = 1;

private:
    bool drawsStroke_ = true;
    double strokeWidth_ = 2;
    bool drawsFill_ = true;
    cg::Color strokeColor_;
    cg::Color fillColor_;
};
