#pragma once

#include <QPainterPath>
#include <QRectF>

// Outlines the controls draw.

// The rounded rectangle with both radii `radius` (limited to half the shorter side).
QPainterPath KLBezierPathWithRoundRectInRect(const QRectF &rect, double radius);
// The continuous-corner rectangle ("squircle"): corners that blend into the straight sides without
// a kink, over about a fifth of the shorter side.
QPainterPath bezierPathWithSquircledRect(const QRectF &rect);
