#pragma once

#include "brushes/KLBrushingWidget.h"
#include "cg/Path.h"

#include <functional>
#include <memory>

class GVLayer;

// A diagnostic widget: each dab fills its circle straight into the buffer through the buffer's
// graphics context (no batching), and the stroke's segments are collected as a bezier path. At the
// end the path goes to `finishedPathHandler` when one is set; otherwise the current document's window
// makes a new shape layer holding the path as a bezier graphic (no fill, a black stroke 2 wide), on
// the main thread. The base finishing does not run.
class KLDebugBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLDebugBrushWidget> create() {
        return std::shared_ptr<KLDebugBrushWidget>(new KLDebugBrushWidget());
    }
    const char *className() const override { return "KLDebugBrushWidget"; }

    void startWithBrushPoint(KLBrushPoint &point) override;
    void willPlotSegment(KLBrushSegment *segment) override;
    void finish() override;
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;
    ci::CIImagePtr dabAtPoint(QPointF point, double radius) override;

    cg::Path bezierPath() const;
    // Receives the stroke's path at finish, on the thread that finishes (the plotter's queue), in
    // place of the shape layer.
    std::function<void(const cg::Path &path)> finishedPathHandler;
    // The shape layer made for a path: a new layer of the current document's window with the path as
    // a bezier graphic. None without a document, a window or a path. Main thread.
    static std::shared_ptr<GVLayer> addPathToNewShapeLayer(const cg::Path &path);

protected:
    KLDebugBrushWidget() = default;

private:
    cg::Path bp_;
};
