#pragma once

#include "canvas/GVEvent.h"

#include <QPointF>
#include <QRectF>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GVCanvas;

// One corner of a four-point shape: a point in canvas pixels (y up), read and written as one unit.
class GVCanvasFourPointLocation {
public:
    static std::shared_ptr<GVCanvasFourPointLocation> locationWithPoint(QPointF point);
    QPointF location() const;
    void setLocation(QPointF point);

private:
    mutable std::mutex mutex_;
    QPointF location_;
};

using GVCanvasFourPointLocations = std::vector<std::shared_ptr<GVCanvasFourPointLocation>>;

// Four new corners of the rectangle, in the order (x, y), (x, y + h), (x + w, y + h), (x + w, y): bottom
// left, top left, top right, bottom right (clockwise on screen from the bottom left).
GVCanvasFourPointLocations GVCanvasFourPointLocationsFromFrame(const QRectF &frame);

// A free quadrilateral on the canvas, first dragged out as a rectangle and then moved corner by
// corner. It imposes nothing on its corners (they may cross or coincide). Main thread.
class GVCanvasFourPointTransformingShape {
public:
    static std::shared_ptr<GVCanvasFourPointTransformingShape>
    transformingShapeWithFrame(const QRectF &frame);
    // The shape holds the given corner objects themselves.
    static std::shared_ptr<GVCanvasFourPointTransformingShape>
    transformingShapeWithPoints(const GVCanvasFourPointLocations &points);

    const GVCanvasFourPointLocations &points() const { return points_; }
    void setPoints(const GVCanvasFourPointLocations &points) { points_ = points; }
    void populatePointsFromFrame(const QRectF &frame) {
        points_ = GVCanvasFourPointLocationsFromFrame(frame);
    }
    // The bounds of all corners.
    QRectF transformedFrame() const;

    // The drags on the canvas's loop, from the press; the callback sees every step with its canvas
    // point and answers false to stop. A click without a drag leaves the corners as they were.
    using Callback = std::function<bool(const GVEventPtr &, QPointF)>;
    void createWithEvent(const GVEventPtr &event, GVCanvas *canvas, const Callback &callback);
    void beginMovingLocationAtIndex(int index, const GVEventPtr &event, GVCanvas *canvas,
                                    const Callback &callback);

private:
    GVCanvasFourPointLocations points_;
};
