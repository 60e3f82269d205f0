#pragma once

#include <QPointF>
#include <QRectF>

class QWidget;

namespace ns {

// The platform's frame convention for widgets. A view's frame is its rectangle in its parent with y
// growing upwards from the parent's bottom edge, unless the parent is flipped (then y grows
// downwards from the top edge, as in Qt). A view's own coordinates (its bounds, points in it) follow
// the same rule with respect to the view itself. Frames are read from and written to Qt's geometry
// (whole pixels: written frames are rounded). A widget without a parent has its geometry as frame.
// Main thread.

// Whether the widget's own coordinates grow downwards. Off unless set.
bool isFlipped(const QWidget *widget);
void setFlipped(QWidget *widget, bool flipped);

QRectF frame(const QWidget *widget);
void setFrame(QWidget *widget, const QRectF &frame);
// (0, 0, width, height).
QRectF bounds(const QWidget *widget);

// Between the widget's own coordinates and Qt's (origin top-left, y down).
QPointF convertPointFromQt(const QWidget *widget, QPointF qtPoint);
QPointF convertPointToQt(const QWidget *widget, QPointF point);
QRectF convertRectFromQt(const QWidget *widget, const QRectF &qtRect);
QRectF convertRectToQt(const QWidget *widget, const QRectF &rect);

// The platform's point-in-rectangle rule: the low edges are inside, the high edges outside.
bool pointInRect(QPointF point, const QRectF &rect);

} // namespace ns
