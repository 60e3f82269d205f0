#pragma once

#include "brushes/KLBrushingWidget.h"
#include "cg/Path.h"

#include <functional>

// A diagnostic widget: each dab fills its circle straight into the buffer through the buffer's
// graphics context (no batching), and the stroke's segments are collected as a bezier path. At the
// end the path goes to `finishedPathHandler` (the document's new shape layer takes it where one is
// set); the base finishing does not run.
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
    // Receives the stroke's path at finish (main thread).
    std::function<void(const cg::Path &path)> finishedPathHandler;

protected:
    KLDebugBrushWidget() = default;

private:
    cg::Path bp_;
};
