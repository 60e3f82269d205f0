/*
 * Joins a point list with straight lines from its first point; one shared function serves closed
 * polygons and open polylines.
 */
#include "svg/GVSVGPolygon.h"

std::optional<cg::Path> GVSVGPolyPath(const QList<QPointF> &points, bool close) {
    if (points.size() < 2) return std::nullopt;
    cg::Path path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    if (close) path.closePath();
    return path;
}

std::optional<cg::Path> GVSVGPolygon::bezierPath() const {
    return GVSVGPolyPath(points, true);
}
