#pragma once

#include <QPointF>
#include <functional>
#include <random>
#include <vector>

class GVBrushState;
namespace ns {
class Event;
}

// The stroke sampler: turns the points of one mouse or pen stroke into dabs. It smooths the incoming
// samples, joins them with quadratic curves through the midpoints of consecutive samples, walks the
// curves in quarter-pixel steps and emits a dab whenever the distance travelled since the last dab
// reaches the spacing; the diameter follows the pressure and, optionally, shrinks with the speed. The
// pixel mode (the pencil) emits one dab per pixel along straight lines.
//
// All coordinates are layer pixels (y up); timestamps are seconds, so velocities are pixels per
// second. One sampler serves one stroke, on the thread that runs it.
class KLVelocityBrush {
public:
    // (centre, radius, pressure, velocity) of every dab.
    using DabCallback = std::function<void(QPointF point, double radius, double pressure, double velocity)>;
    using SampleCallback = std::function<void(QPointF point)>;

    struct Sample {
        double x, y, timestamp, pressure;
    };

    void loadBrushState(const GVBrushState &brush);

    // Event forms: the pressure through normalizedPressureForEvent and the event's timestamp.
    void beginStrokeWithEvent(const ns::Event &event, QPointF point);
    void continueStrokeWithEvent(const ns::Event &event, QPointF point);
    void endStrokeWithEvent(const ns::Event &event, QPointF point);

    void beginStrokeAtPoint(QPointF point, double pressure, double timestamp);
    void continueStrokeAtPoint(QPointF point, double pressure, double timestamp);
    // The release: the stroke runs on to the release point and lays only what no move has laid yet.
    void endStrokeAtPoint(QPointF point, double pressure, double timestamp);
    // A straight stroke at the live pressure (Shift-click lines); the residual and samples stay.
    void strokeFromPoint(QPointF from, QPointF to);
    void requestNextDabRegardlessOfSpacing() { shouldEmitNextDabRegardlessOfSpacing_ = true; }

    // The pressure of an event in 0..1: a pressure of 0 or less takes the live pressure, then 1.
    double normalizedPressureForEvent(const ns::Event &event);
    double normalizedPressure(double pressure);
    double normalizedExplicitPressure(double pressure);
    double diameterForPressure(double pressure, double velocity) const;
    QPointF jitteredPoint(QPointF point, double radius);

    // ---- settings ----
    bool velocityThinningEnabled = true;
    bool pressureChangesWidth = false;
    bool pixelMode = false;
    double brushSize = 14;
    double smoothing = 0.58;
    double velocityThinStrength = 0.7;
    double spacing = 0.25;
    double jitter = 0;
    DabCallback dabCallback;
    SampleCallback sampleCallback;

    // ---- state ----
    bool strokeActive() const { return strokeActive_; }
    const std::vector<Sample> &samples() const { return samples_; }
    double livePressure() const { return livePressure_; }
    void setLivePressure(double pressure) { livePressure_ = pressure; }
    double strokeResidual() const { return strokeResidual_; }
    bool shouldEmitNextDabRegardlessOfSpacing() const { return shouldEmitNextDabRegardlessOfSpacing_; }

private:
    Sample filteredSample(QPointF point, double pressure, double timestamp);
    void appendSample(const Sample &sample);
    void renderQuadratic(const Sample &start, const Sample &control, const Sample &end);
    void emitDab(QPointF point, double radius, double pressure, double velocity);
    void pixelDab(QPointF point);
    void pixelLine(QPointF from, QPointF to);

    bool strokeActive_ = false;
    bool shouldEmitNextDabRegardlessOfSpacing_ = false;
    std::vector<Sample> samples_;
    double livePressure_ = 1.0;
    double strokeResidual_ = 0;
    QPointF lastPixelInput_;
    std::mt19937 random_{0x5eed};
};
