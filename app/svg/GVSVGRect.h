#pragma once

#include "svg/GVSVGElement.h"

// A "rect". The outline rounds its corners with (rx, ry), (rx, rx) or (ry, ry), whichever radii are
// positive, each limited to half its side.
class GVSVGRect : public GVSVGElement {
public:
    GVSVGRect() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("rect"); }
    std::optional<cg::Path> bezierPath() const override;
    double x = 0, y = 0, width = 0, height = 0, rx = 0, ry = 0;

protected:
    GVSVGRect(const GVSVGRect &) = default;
    friend class GVSVGElement;
};
