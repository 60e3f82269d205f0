#pragma once

#include "svg/GVSVGElement.h"

// A "polygon": its points joined in order and closed; no outline with fewer than 2 points.
class GVSVGPolygon : public GVSVGElement {
public:
    GVSVGPolygon() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("polygon"); }
    std::optional<cg::Path> bezierPath() const override;
    QList<QPointF> points;

protected:
    GVSVGPolygon(const GVSVGPolygon &) = default;
    friend class GVSVGElement;
};

// The outline of a point list: nothing for fewer than 2 points; closed when asked.
std::optional<cg::Path> GVSVGPolyPath(const QList<QPointF> &points, bool close);
