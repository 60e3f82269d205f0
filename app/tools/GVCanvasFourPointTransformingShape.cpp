/*
 * Builds a four-cornered shape and runs two mouse drags on it: one lays the corners out as a
 * rectangle from the press, the other moves a single corner. Both drags pull events from the
 * canvas in a loop of their own and return when the button comes up, no event comes, the callback
 * answers false or the canvas is destroyed. The corners are shared objects with a lock each: the
 * first drag replaces them at every step, the second writes into the existing one, so whoever else
 * holds it sees the move.
 */
#include "tools/GVCanvasFourPointTransformingShape.h"

#include "canvas/GVCanvas.h"
#include "foundation/GVGeometry.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
quint64 trackingMask() {
    return ns::Event::maskForType(ns::Event::LeftMouseUp) |
           ns::Event::maskForType(ns::Event::LeftMouseDragged) |
           ns::Event::maskForType(ns::Event::FlagsChanged);
}
} // namespace

std::shared_ptr<GVCanvasFourPointLocation> GVCanvasFourPointLocation::locationWithPoint(QPointF point) {
    auto location = std::make_shared<GVCanvasFourPointLocation>();
    location->setLocation(point);
    return location;
}

QPointF GVCanvasFourPointLocation::location() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return location_;
}

void GVCanvasFourPointLocation::setLocation(QPointF point) {
    std::lock_guard<std::mutex> lock(mutex_);
    location_ = point;
}

GVCanvasFourPointLocations GVCanvasFourPointLocationsFromFrame(const QRectF &f) {
    return {GVCanvasFourPointLocation::locationWithPoint({f.x(), f.y()}),
            GVCanvasFourPointLocation::locationWithPoint({f.x(), f.y() + f.height()}),
            GVCanvasFourPointLocation::locationWithPoint({f.x() + f.width(), f.y() + f.height()}),
            GVCanvasFourPointLocation::locationWithPoint({f.x() + f.width(), f.y()})};
}

std::shared_ptr<GVCanvasFourPointTransformingShape>
GVCanvasFourPointTransformingShape::transformingShapeWithFrame(const QRectF &frame) {
    auto shape = std::make_shared<GVCanvasFourPointTransformingShape>();
    shape->populatePointsFromFrame(frame);
    return shape;
}

std::shared_ptr<GVCanvasFourPointTransformingShape>
GVCanvasFourPointTransformingShape::transformingShapeWithPoints(const GVCanvasFourPointLocations &points) {
    auto shape = std::make_shared<GVCanvasFourPointTransformingShape>();
    shape->points_ = points;
    return shape;
}

QRectF GVCanvasFourPointTransformingShape::transformedFrame() const {
    if (points_.empty()) return {};
    // The limits start inverted so that the first corner sets all four; without the empty check
    // above they would reach the result as infinities.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto &point : points_) {
        const QPointF p = point->location();
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

void GVCanvasFourPointTransformingShape::createWithEvent(const GVEventPtr &event, GVCanvas *canvas,
                                                         const Callback &callback) {
    if (!event || !canvas) return;
    const QPointF down = canvas->canvasLocationFromGVEvent(*event);
    // Sizes are measured from the floored press, while the rectangle starts at the rounded one: a
    // press at (10.6, 20.2) and a drag to (15, 26) give the origin (11, 20) and the size 5 x 6.
    const QPointF p0(std::floor(down.x()), std::floor(down.y()));
    const QPointF origin(std::round(down.x()), std::round(down.y()));
    QPointer<GVCanvas> guard(canvas);
    while (guard) {
        QPointF point;
        const GVEventPtr e =
            guard->nextEventMatchingMask(trackingMask(), &point, guard->eventSnapOption() | 1);
        if (!e || e->type() == ns::Event::LeftMouseUp) break;
        if (e->type() == ns::Event::FlagsChanged) continue;
        // The width or height is negative when the pointer is left of or below the press, hence
        // GVABSRect.
        populatePointsFromFrame(GVABSRect(QRectF(origin, QSizeF(point.x() - p0.x(), point.y() - p0.y()))));
        if (callback && !callback(e, point)) break;
    }
}

void GVCanvasFourPointTransformingShape::beginMovingLocationAtIndex(int index, const GVEventPtr &event,
                                                                    GVCanvas *canvas,
                                                                    const Callback &callback) {
    // The index is checked once, before the loop, so the callback must not shorten the corner list
    // during the drag.
    if (!event || !canvas || index < 0 || index >= int(points_.size())) return;
    const QPointF down = canvas->canvasLocationFromGVEvent(*event);
    const QPointF p0(std::floor(down.x()), std::floor(down.y()));
    const QPointF l0 = points_[size_t(index)]->location();
    QPointer<GVCanvas> guard(canvas);
    while (guard) {
        QPointF point;
        const GVEventPtr e =
            guard->nextEventMatchingMask(trackingMask(), &point, guard->eventSnapOption() | 1);
        if (!e || e->type() == ns::Event::LeftMouseUp) break;
        if (e->type() == ns::Event::FlagsChanged) continue;
        // Counted from the corner's start, not from the last step, so nothing adds up: a corner at
        // (100, 50) pressed at (103.7, 51.2) and dragged to (110, 60) lands on (107, 59).
        points_[size_t(index)]->setLocation(l0 + (point - p0));
        if (callback && !callback(e, point)) break;
    }
}
