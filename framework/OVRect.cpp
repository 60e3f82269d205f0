/*
 * Builds a rectangle's outline from its bounds, shifting the position by half a unit without
 * changing the size.
 */
#include "OVRect.h"

std::optional<OVBezierPath> OVRect::bezierPath() const {
    const QRectF rect = bounds_.translated(-0.5, -0.5);
    OVBezierPath path;
    if (hasCornerRadius_)
        path.path.addRoundedRect(rect, cornerRadius_, cornerRadius_);
    else
        path.path.addRect(rect);
    path.lineWidth = lineWidth_;
    return path;
}
