#pragma once

#include "svg/GVSVGElement.h"

// A "line": an open segment from (x1, y1) to (x2, y2).
class GVSVGLine : public GVSVGElement {
public:
    GVSVGLine() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("line"); }
    std::optional<cg::Path> bezierPath() const override;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

protected:
    GVSVGLine(const GVSVGLine &) = default;
    friend class GVSVGElement;
};
