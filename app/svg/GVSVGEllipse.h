#pragma once

#include "svg/GVSVGElement.h"

// An "ellipse": the oval inscribed in the rectangle of 2rx by 2ry around (cx, cy).
class GVSVGEllipse : public GVSVGElement {
public:
    GVSVGEllipse() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("ellipse"); }
    std::optional<cg::Path> bezierPath() const override;
    double cx = 0, cy = 0, rx = 0, ry = 0;

protected:
    GVSVGEllipse(const GVSVGEllipse &) = default;
    friend class GVSVGElement;
};
