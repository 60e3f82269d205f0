/*
 * Gives the inherited drawing code an ellipse path and its line width.
 */
#include "OVCircle.h"

std::optional<OVBezierPath> OVCircle::bezierPath() const {
    OVBezierPath path;
    path.path.addEllipse(bounds_);
    path.lineWidth = lineWidth_;
    return path;
}
