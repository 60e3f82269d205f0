#pragma once

#include "svg/GVSVGElement.h"

// A "polyline": its points joined in order, open; no outline with fewer than 2 points.
class GVSVGPolyline : public GVSVGElement {
public:
    GVSVGPolyline() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("polyline"); }
    std::optional<cg::Path> bezierPath() const override;
    QList<QPointF> points;

protected:
    GVSVGPolyline(const GVSVGPolyline &) = default;
    friend class GVSVGElement;
};
