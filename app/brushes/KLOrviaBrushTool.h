#pragma once

#include "brushes/KLBrushPlotter.h"
#include "brushes/KLBrushingWidget.h"

#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <mutex>

class GVBitmapLayer;
class GVBrushState;
class GVCanvas;
class GVEvent;

// One stroke of the plotter brush engine on a bitmap layer, driven by scripts and plug-ins (the
// program's own tools paint with the velocity engine): the layer's buffers and a brushing widget
// are prepared, the canvas's events are tracked into a plotter, the plotting queue is waited for, a
// scratch stroke is composited once, and the changed rectangle is committed as one undo step. The
// last plotter and widget are kept for a replay with another brush.
//
// The event is the canvas's (a real press or a script's synthetic one); drags and the release come
// from the canvas's queue of synthetic events first, then from the window. Main thread.
class KLOrviaBrushTool : public KLBrushingWidgetDelegate,
                         public std::enable_shared_from_this<KLOrviaBrushTool> {
public:
    static std::shared_ptr<KLOrviaBrushTool> create() { return std::make_shared<KLOrviaBrushTool>(); }

    // Runs the whole stroke and returns after the commit. Without a widget a KLBrushingWidget paints.
    void mouseDown(const std::shared_ptr<GVEvent> &event, GVCanvas *canvas,
                   const std::shared_ptr<GVBitmapLayer> &layer, const std::shared_ptr<GVBrushState> &brush,
                   KLBrushingWidgetPtr brusher, bool shouldErase);
    // Plots the last stroke's path again with another brush; only the replayed stroke's pixels
    // change and they are committed as one undo step. The handler runs on the main thread when done
    // (at once when there is nothing to replay).
    void replayWithBrushState(const std::shared_ptr<GVBrushState> &brush,
                              std::function<void()> finishedHandler);
    // The widget's delegate call: the canvas redisplays the rectangle (on the main thread).
    void brushingMachineDidFinishBrushingWithUpdateRect(const QRectF &rect) override;

    GVCanvas *canvas() const { return canvas_.data(); }
    std::shared_ptr<GVBitmapLayer> layer() const { return layer_.lock(); }
    KLBrushPlotterPtr previousPlotter() const;
    KLBrushingWidgetPtr previousBrusher() const;

    // The tracking time-out: 1/480 s, or 1 / "brushSampleHZ" when that preference is above 1 (then
    // "Using brush sample hz of <n>" is logged).
    static double sampleInterval(bool log);

private:
    QPointer<GVCanvas> canvas_;
    std::weak_ptr<GVBitmapLayer> layer_;
    // The layer rectangle the widget writes in: the drawable buffer's or the scratch pad's.
    mutable std::mutex mutex_;
    KLBrushPlotterPtr previousPlotter_;
    KLBrushingWidgetPtr previousBrusher_;
    QRectF previousStrokeRect_;
};
