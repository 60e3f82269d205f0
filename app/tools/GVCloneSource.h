#pragma once

#include <QPointF>
#include <atomic>
#include <memory>
#include <mutex>

class GVLayer;
class GVCanvas;
class GVEvent;

// The one application-wide record of where the clone tool copies from: the source layer (of any open
// document), the source point on the canvas and the destination point of the current series of
// cloning strokes. The offset a cloning stroke applies is destLocation − sourceLocation. Main thread,
// apart from the one-time creation, which is safe from any thread; the points are read and written
// as whole units.
class GVCloneSource {
public:
    static GVCloneSource &sharedCloneSource();

    bool hasSourceLocation() const { return hasSourceLocation_; }
    void setHasSourceLocation(bool flag) { hasSourceLocation_ = flag; }
    bool hasDestLocation() const { return hasDestLocation_; }
    void setHasDestLocation(bool flag) { hasDestLocation_ = flag; }
    // None once the layer itself has gone away (its document closed, its undo history dropped it).
    std::shared_ptr<GVLayer> sourceLayer() const { return sourceLayer_.lock(); }
    void setSourceLayer(const std::shared_ptr<GVLayer> &layer) { sourceLayer_ = layer; }
    QPointF sourceLocation() const;
    void setSourceLocation(QPointF point);
    QPointF destLocation() const;
    void setDestLocation(QPointF point);

    // Defines a new source by a click on the layer's canvas: tracks the mouse to its release (points
    // rounded to whole pixels) and takes the release point; the next stroke starts a new series.
    void setupSourceLocationWithEvent(GVCanvas *canvas, const std::shared_ptr<GVEvent> &event,
                                      const std::shared_ptr<GVLayer> &layer);
    // The same from a point already tracked (the release point in canvas pixels).
    void defineSourceAtPoint(QPointF canvasPoint, const std::shared_ptr<GVLayer> &layer);

    // Tests: back to no source.
    void reset();

private:
    GVCloneSource() = default;
    std::atomic<bool> hasSourceLocation_{false};
    std::atomic<bool> hasDestLocation_{false};
    std::weak_ptr<GVLayer> sourceLayer_;
    mutable std::mutex pointMutex_;
    QPointF sourceLocation_;
    QPointF destLocation_;
};
