#pragma once

#include "OVGraphic.h"

#include <QPointF>

// A line graphic: its stored path, or the segment from its start point to the opposite corner of its
// bounds.
class OVLine : public OVGraphic {
public:
    void loadPropertyListRepresentation(const QVariantMap &dictionary) override;
    std::optional<OVBezierPath> bezierPath() const override;

    QPointF startPoint() const { return startPoint_; }
    void setStartPoint(QPointF point) { startPoint_ = point; }
    bool startsAtLowerLeft() const { return startsAtLowerLeft_; }
    void setStartsAtLowerLeft(bool flag) { startsAtLowerLeft_ = flag; }
    QPointF endPoint() const { return endPointFromBounds(bounds_); }
    QPointF endPointFromBounds(const QRectF &bounds) const;

private:
    QPointF startPoint_;
    bool startsAtLowerLeft_ = false;
    std::optional<QPainterPath> path_;
};
