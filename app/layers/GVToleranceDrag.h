#pragma once

#include "ns/Event.h"

#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

class GVCanvasInterface;
class GVLayerCanvasServices;

// The drag of the bitmap layer's region tools (paint bucket, instant alpha): the distance the pointer
// moves away from the press sets a tolerance, a circle of that radius around the pressed pixel shows
// it on the canvas overlay and a bubble over the pointer reads "Tolerance: %d". Main thread.
class GVToleranceDrag {
public:
    // `press` is the pressed point in canvas-view coordinates, `centre` the pressed pixel there.
    GVToleranceDrag(GVLayerCanvasServices &services, std::shared_ptr<GVCanvasInterface> canvas, QPointF press,
                    QPointF centre);
    ~GVToleranceDrag();
    GVToleranceDrag(const GVToleranceDrag &) = delete;
    GVToleranceDrag &operator=(const GVToleranceDrag &) = delete;

    // The largest tolerance; longer drags stay at it.
    static constexpr int maximumTolerance = 255;

    // Runs the loop: a first pass at `event` (none: at the press), then one pass per drag event until
    // the release. `onePass` ends after the first pass (no event, or a synthetic one). Each pass
    // computes the tolerance from the distance dragged (`toleranceForDistance`), calls `changed` when
    // it differs from the previous pass's, redraws the circle and shows the bubble; `afterPass` runs
    // at the end of every pass. Answers the last tolerance.
    int run(const ns::Event *event, bool onePass,
            const std::function<int(double distance)> &toleranceForDistance,
            const std::function<void(int tolerance)> &changed,
            const std::function<void(int tolerance)> &afterPass);

private:
    void redrawCircle(int tolerance, double distance);

    GVLayerCanvasServices &services_;
    std::shared_ptr<GVCanvasInterface> canvas_;
    QPointF press_;
    QPointF centre_;
    std::shared_ptr<int> radius_;
    std::shared_ptr<void> ornament_;
    QRectF previousCircle_;
};

// The distance between two points.
double GVToleranceDragDistance(QPointF a, QPointF b);
