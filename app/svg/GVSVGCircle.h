#pragma once

#include "svg/GVSVGElement.h"

// A "circle": the oval inscribed in the square of side 2r around (cx, cy).
class GVSVGCircle : public GVSVGElement {
public:
    GVSVGCircle() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("circle"); }
    std::optional<cg::Path> bezierPath() const override;
    double cx = 0, cy = 0, r = 0;

protected:
    GVSVGCircle(const GVSVGCircle &) = default;
    friend class GVSVGElement;
};
