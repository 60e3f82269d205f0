#pragma once

#include "brushes/KLBrushSettings.h"
#include "brushes/KLPlotterPath.h"
#include "foundation/KLRandomNumberStream.h"

#include <QPointF>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ns {
class SerialQueue;
}
class GVImageAccumulator;
class KLBrushingWidget;
using KLBrushingWidgetPtr = std::shared_ptr<KLBrushingWidget>;

// One dab candidate of the plotter: a point along a segment with its interpolated pressure and
// velocity factor; the widget fills in the radius.
struct KLBrushPoint {
    QPointF point;
    float pressure = 0;
    // 1 paints the full radius; smaller values thin the dab (with velocityControlsStrokeWidth on).
    float velocityFactor = 0;
    float angle = 0; // degrees
    float radius = 0;
    uint8_t first = 0;
    KLBrushSegment *segment = nullptr;
};

// The number of records of a plotter's point bucket (allocated once per plotter).
inline constexpr size_t KLBrushPlotterBucketSize = 1048576;

// Subdivides the cubic (start, c1, c2, end) into points at the midpoints of chords shorter than
// flatness, in order along the curve, written into bucket from *count on, with pressure and velocity
// interpolated. When the bucket is full, onFull is called with the filled points (it plots them) and
// the bucket starts again from 0, so a segment of any length is subdivided to its end. *calls counts
// the subdivision steps.
void KLBPFillBezierBucket(KLBrushPoint *bucket, size_t capacity, size_t *count, size_t *calls, QPointF start,
                          QPointF c1, QPointF c2, QPointF end, double startPressure, double endPressure,
                          double startVelocity, double endVelocity, double flatness,
                          const std::function<void(size_t filled)> &onFull);

class KLBrushPlotter;
using KLBrushPlotterPtr = std::shared_ptr<KLBrushPlotter>;

// The plotter of the plotter brush engine: mouse or stylus samples become a chain of cubic segments,
// smoothed as they arrive; each segment is subdivided into points a quarter pixel apart and dabs are
// picked by spacing relative to the radius, jittered and turned with the stroke, and handed to the
// brushing widget.
//
// Threads: the main thread starts the stroke, adds samples, triggers and finishes. Plotting runs on
// the plotter's serial queue ("com.kestrelloom.KLBrushPlotter.<n>"), one pass at a time; finish waits
// for it, so when it returns nothing is in flight.
class KLBrushPlotter : public std::enable_shared_from_this<KLBrushPlotter> {
public:
    static KLBrushPlotterPtr plotterWithSettings(const KLBrushSettingsPtr &settings);
    ~KLBrushPlotter();
    KLBrushPlotter(const KLBrushPlotter &) = delete;
    KLBrushPlotter &operator=(const KLBrushPlotter &) = delete;

    // A new jitter stream (seeded at random) when the jitter is above 0.01, else none.
    void loadPlotterSettings();

    void setStartPoint(QPointF point, double pressure, double eventTimeStamp);
    void lineToPoint(QPointF point, double pressure, double eventTimeStamp);
    void triggerPlottingAndBrushing() { triggerPlottingAndBrushingWithHandler({}); }
    // The handler runs on the main thread after the pass, once finish has run.
    void triggerPlottingAndBrushingWithHandler(std::function<void()> handler);
    // Plots every segment that remains (the last ones of a smoothed stroke too), finishes the widget
    // and computes the statistics.
    void finish();
    // Back to the start of the path, for a replay.
    void reset();
    // The path simplified with threshold 10, plotting rewound to its first segment.
    void simplifyPath();
    void smoothPath();

    void smoothCurvePoint(KLBrushSegment *segment);
    void plotSegment(KLBrushSegment *segment);
    QPointF jitterPoint(QPointF point, double radius);
    uint64_t countOfSegmentsInFrontOfSegment(KLBrushSegment *segment) const;
    uint64_t countOfNextNodes(KLBrushSegment *segment) const;
    // The segment's smoothed velocity: the mean raw velocity of it and of up to two segments on each
    // side.
    void smoothVelocity(KLBrushSegment *segment);
    void smoothAngles(KLBrushSegment *segment);
    // Diagnostic drawing into the buffer: segment ends with their indexes and the dab locations.
    void drawPointsInAccumulator(GVImageAccumulator &accumulator);
    void drawingPaused() {}
    void translatePointsBy(QPointF) {}
    void offsetBy(QPointF) {}
    void debugSmooth() {}

    // ---- fields
    KLPlotterPathPtr path() const;
    KLBrushSegment *currentPlottingSegment() const { return currentPlottingSegment_.load(); }
    bool runningPlotter() const { return runningPlotter_.load(); }
    bool shouldSmooth() const { return shouldSmooth_.load(); }
    void setShouldSmooth(bool on) { shouldSmooth_ = on; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    KLBrushingWidgetPtr brushingWidget() const;
    void setBrushingWidget(const KLBrushingWidgetPtr &widget);
    KLBrushSettingsPtr brushSettings() const;
    void setBrushSettings(const KLBrushSettingsPtr &settings);
    double dabsPerSecond() const { return dabsPerSecond_; }
    uint64_t pixelsPerSecond() const { return pixelsPerSecond_; }
    const ns::SerialQueue &engageQueue() const { return *engageQueue_; }
    double lastBrushRadius() const { return lastBrushRadius_; }
    uint64_t dabCount() const { return dabCount_.load(); }
    double startTime() const { return startTime_; }
    bool hasJitterRandomStream() const { return bool(jitterRandomStream_); }
    const std::vector<QPointF> &dabLocations() const { return dabLocations_; }
    uint64_t dabLocationsCount() const { return dabLocations_.size(); }
    QPointF lastBrushPoint() const;
    // The velocity factor of a speed: 1 at rest, 1/2 at velocityDistancePixelsPerSecond, towards 0.
    double velocityFactorForVelocity(double pixelsPerSecond) const;

private:
    KLBrushPlotter();
    void plotBucket(size_t filled, double spacing, double radius0);
    void plotRemaining();

    mutable std::mutex mutex_; // guards the shared pointers below and lastBrushPoint
    KLPlotterPathPtr path_;
    std::atomic<KLBrushSegment *> currentPlottingSegment_{nullptr};
    std::atomic<bool> runningPlotter_{false};
    std::atomic<bool> shouldSmooth_{true};
    double scale_ = 1.0;
    KLBrushingWidgetPtr brushingWidget_;
    KLBrushSettingsPtr brushSettings_;
    double dabsPerSecond_ = 0;
    uint64_t pixelsPerSecond_ = 0;
    std::unique_ptr<ns::SerialQueue> engageQueue_;
    double lastBrushRadius_ = 0;
    std::vector<KLBrushPoint> brushPtsBucket_;
    std::atomic<uint64_t> dabCount_{0};
    double startTime_ = 0;
    std::unique_ptr<KLRandomNumberStream> jitterRandomStream_;
    std::vector<QPointF> dabLocations_;
    QPointF lastBrushPoint_;
};

// Seconds on a monotonic clock (the plotter's and widgets' "now").
double KLBrushNow();
