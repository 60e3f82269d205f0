#pragma once

#include "brushes/KLBrushPlotter.h"
#include "brushes/KLBrushSettings.h"
#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"

#include <QRectF>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ns {
class SerialQueue;
}
class GVImageAccumulator;

// Told by a brushing widget which rectangle (buffer coordinates) its last write changed. Called on
// the plotter's queue.
class KLBrushingWidgetDelegate {
public:
    virtual ~KLBrushingWidgetDelegate() = default;
    virtual void brushingMachineDidFinishBrushingWithUpdateRect(const QRectF &rect) = 0;
};

// The stamping half of the plotter brush engine: each dab handed over by the plotter becomes a dab
// image (the brush colour through the brush mask here; subclasses erase, clone, smudge, filter or
// draw hard squares), dabs are batched into one image and the batch is composited into the pixel
// buffer, the delegate told which rectangle changed.
//
// Coordinates are the buffer's (y up). Threads: stamping runs on the plotter's queue; the set-up
// (colour, mask, buffer, settings) and willBeginDrawing happen on the main thread before a stroke,
// startWithBrushPoint and the last finish while no pass is in flight.
class KLBrushingWidget : public std::enable_shared_from_this<KLBrushingWidget> {
public:
    static std::shared_ptr<KLBrushingWidget> create();
    virtual ~KLBrushingWidget();
    KLBrushingWidget(const KLBrushingWidget &) = delete;
    KLBrushingWidget &operator=(const KLBrushingWidget &) = delete;
    // The class name scripts see.
    virtual const char *className() const { return "KLBrushingWidget"; }

    // ---- calls from the tool and the plotter, in stroke order
    virtual void willBeginDrawing() {}
    virtual void startWithBrushPoint(KLBrushPoint &point);
    virtual void willPlotSegment(KLBrushSegment *) {}
    virtual void appendBrushPoint(KLBrushPoint &point);
    virtual void finish();

    // ---- stamping
    void stampAtPoint(QPointF point, double radius, double softness, double angle, double pressure,
                      bool *didDump);
    virtual ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle);
    virtual ci::CIImagePtr dabAtPoint(QPointF, double) { return nullptr; }
    ci::CIImagePtr maskForPoint(QPointF point, double radius, double angle);
    ci::CIImagePtr gradientAtPoint(QPointF point, double radius, double softness);
    void dumpComposite();
    virtual bool canAccumulate() const { return true; }
    void stampFrom(QPointF, QPointF) {}
    // The diagnostic dab: a half-transparent red square straight into the buffer.
    void CGDabAtPoint(QPointF point, double radius, double softness, double angle, bool *didDump);
    // The batch limit at the current priority (0: every dab is written at once).
    uint64_t batchLimit() const;

    QRectF lastUpdateRect() const;
    QRectF cumulativeUpdateRect() const;
    QRectF maskExtent() const;

    // ---- fields
    bool erasing() const { return erasing_; }
    void setErasing(bool on) { erasing_ = on; }
    bool drawingStraightLine() const { return drawingStraightLine_; }
    void setDrawingStraightLine(bool on) { drawingStraightLine_ = on; }
    std::weak_ptr<KLBrushingWidgetDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<KLBrushingWidgetDelegate> &delegate);
    std::shared_ptr<GVImageAccumulator> accumulator() const;
    void setAccumulator(const std::shared_ptr<GVImageAccumulator> &accumulator);
    ci::CIImagePtr accumulatorCopyImage() const;
    void setAccumulatorCopyImage(const ci::CIImagePtr &image);
    KLBrushSettingsPtr brushSettings() const;
    void setBrushSettings(const KLBrushSettingsPtr &settings);
    uint64_t drawingPriority() const { return drawingPriority_; }
    void setDrawingPriority(uint64_t priority) { drawingPriority_ = priority; }
    uint64_t pixelsBlitted() const { return pixelsBlitted_; }
    double dumpHZ() const { return dumpHZ_; }
    void setDumpHZ(double seconds) { dumpHZ_ = seconds; }
    ci::CIFilterPtr compositeFilter() const;
    void setCompositeFilter(const ci::CIFilterPtr &filter);
    ci::CIImagePtr mask() const;
    void setMask(const ci::CIImagePtr &mask);
    bool hasColor() const;
    ci::CIColor color() const;
    void setColor(const ci::CIColor &color);
    uint64_t currentAccumCt() const;
    const ns::SerialQueue &queue() const { return *queue_; }

    // ---- pending curve points
    // Points waiting for a widget that stamps along its own curve, first in first out; the stamping
    // of this class does not use them. Any thread.
    void addPendingCurvePoint(const KLBrushPoint &point);
    // Takes the oldest waiting point; none when the list is empty.
    std::optional<KLBrushPoint> dequeueNextCurvePoint();
    size_t pendingCurvePointCount() const;

protected:
    KLBrushingWidget();
    // The brush colour through the placed mask (the blend filter's input is the solid colour unless
    // a subclass sets another).
    ci::CIImagePtr blendThroughMask(const ci::CIImagePtr &input, const ci::CIImagePtr &placedMask);
    // A square of side floor(2r) at (x − r, y − r) rounded to whole pixels; empty for a side under 1.
    static QRectF pixelSquare(QPointF point, double radius);
    double radiusForPoint(const KLBrushPoint &point) const;
    // The filter widgets' dab: on first use the filtered image is made from accumulatorCopyImage (the
    // layer before the stroke, so overlapping dabs do not compound) and kept in `cache`; every dab is
    // that image through the placed mask.
    ci::CIImagePtr filteredStamp(QPointF point, double radius, double angle, ci::CIImagePtr &cache,
                                 const std::function<ci::CIImagePtr(const ci::CIImagePtr &source)> &make);
    KLBrushSettings settingsSnapshot() const;

    mutable std::recursive_mutex mutex_;

private:
    std::atomic<bool> erasing_{false};
    std::atomic<bool> drawingStraightLine_{false};
    std::weak_ptr<KLBrushingWidgetDelegate> delegate_;
    std::shared_ptr<GVImageAccumulator> accumulator_;
    ci::CIImagePtr accumulatorCopyImage_;
    KLBrushSettingsPtr brushSettings_;
    std::atomic<uint64_t> drawingPriority_{0};
    std::atomic<uint64_t> pixelsBlitted_{0};
    std::atomic<double> dumpHZ_{1.0 / 60};
    ci::CIFilterPtr compositeFilter_;
    ci::CIImagePtr mask_;
    ci::CIColor color_;
    bool hasColor_ = false;
    ci::CIImagePtr currentAccum_;
    uint64_t currentAccumCt_ = 0;
    double lastDumpTime_ = 0;
    QRectF lastUpdate_;
    QRectF accumUpdate_;
    QRectF totalUpdateRect_;
    std::unique_ptr<ns::SerialQueue> queue_;
    mutable std::mutex curvePointsLock_;
    std::deque<KLBrushPoint> pendingCurvePoints_;
};
using KLBrushingWidgetPtr = std::shared_ptr<KLBrushingWidget>;
