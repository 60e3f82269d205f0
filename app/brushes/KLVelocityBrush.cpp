/*
 * Turns stroke points into dab callbacks. The event calls normalise the pressure and pass on to
 * the point calls, which smooth each point, store it as a sample and join the samples with curves
 * that renderQuadratic fills with dabs. strokeResidual_ carries the distance left over from one
 * curve to the next, and livePressure_ outlives a stroke as the fallback pressure. An end without
 * a begin does nothing, whereas a continue without one starts a stroke. Pixel mode bypasses
 * samples, smoothing and pressure and steps from pixel to pixel.
 */
#include "brushes/KLVelocityBrush.h"

#include "brushes/GVBrushState.h"
#include "ns/Event.h"

#include <algorithm>
#include <cmath>

namespace {

KLVelocityBrush::Sample midpoint(const KLVelocityBrush::Sample &a, const KLVelocityBrush::Sample &b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.timestamp + b.timestamp) / 2, (a.pressure + b.pressure) / 2};
}

} // namespace

void KLVelocityBrush::loadBrushState(const GVBrushState &brush) {
    velocityThinningEnabled = brush.velocityCausesWidth();
    // The brush state holds percentages: a strength of 70 becomes 0.7, and spacing and jitter are
    // scaled alike.
    velocityThinStrength = brush.velocityThinStrength() / 100;
    pressureChangesWidth = brush.pressureCausesWidth();
    brushSize = brush.brushSize();
    spacing = brush.spacing() / 100;
    jitter = brush.jitter() / 100;
}

double KLVelocityBrush::normalizedPressureForEvent(const ns::Event &event) {
    return normalizedPressure(event.pressure());
}

double KLVelocityBrush::normalizedPressure(double pressure) {
    double value = float(pressure);
    // The negated test also catches NaN, which a plain value <= 0 would let through.
    if (!(value > 0)) value = livePressure_;
    if (!(value > 0)) value = 1.0;
    livePressure_ = value;
    return std::min(value, 1.0);
}

double KLVelocityBrush::normalizedExplicitPressure(double pressure) {
    livePressure_ = std::clamp(pressure, 0.0, 1.0);
    return livePressure_;
}

double KLVelocityBrush::diameterForPressure(double pressure, double velocity) const {
    double d = brushSize;
    // Zero pressure still leaves a fifth of the size: a brush of 14 at pressure 0.5 gives 14 * 0.6
    // = 8.4.
    if (pressureChangesWidth) d *= 0.8 * pressure + 0.2;
    // At strength 0.7 and 1700 pixels per second the factor is 1 / 1.7, about 0.59; however fast
    // the stroke, it stays at 0.22 or above.
    if (velocityThinningEnabled)
        d *= std::max(std::min(1 / (velocityThinStrength * velocity / 1700 + 1), 1.0), 0.22);
    return std::max(d, 1.0);
}

QPointF KLVelocityBrush::jitteredPoint(QPointF point, double radius) {
    if (!(radius > 0) || !(jitter > 0)) return point;
    const double r1 = double(uint32_t(random_()));
    const double r2 = double(uint32_t(random_()));
    // Each 32-bit number is divided by its largest value to give 0..1. Jitter 0.5 at radius 10
    // moves the dab by up to 5 pixels in a random direction.
    const double angle = 2 * M_PI * r1 / 4294967295.0;
    const double distance = jitter * (r2 / 4294967295.0) * radius;
    return point + distance * QPointF(std::cos(angle), std::sin(angle));
}

void KLVelocityBrush::emitDab(QPointF point, double radius, double pressure, double velocity) {
    if (dabCallback) dabCallback(jitteredPoint(point, radius), radius, pressure, velocity);
}

KLVelocityBrush::Sample KLVelocityBrush::filteredSample(QPointF point, double pressure, double timestamp) {
    const double q = std::clamp(pressure, 0.0, 1.0);
    livePressure_ = q;
    if (samples_.empty()) return {point.x(), point.y(), timestamp, q};
    // h is the share of the previous sample that is kept: at 0.58 a move from x = 0 to x = 10 is
    // stored as 4.2. The cap of 0.95 makes sure that the samples still follow the pointer.
    const double h = std::max(std::min(smoothing, 0.95), 0.0);
    const Sample &last = samples_.back();
    return {h * last.x + (1 - h) * point.x(), h * last.y + (1 - h) * point.y(), timestamp,
            h * last.pressure + (1 - h) * q};
}

void KLVelocityBrush::appendSample(const Sample &sample) {
    samples_.push_back(sample);
    if (sampleCallback) sampleCallback(QPointF(sample.x, sample.y));
}

void KLVelocityBrush::beginStrokeWithEvent(const ns::Event &event, QPointF point) {
    beginStrokeAtPoint(point, normalizedPressureForEvent(event), event.timestamp());
}

void KLVelocityBrush::continueStrokeWithEvent(const ns::Event &event, QPointF point) {
    continueStrokeAtPoint(point, normalizedPressureForEvent(event), event.timestamp());
}

void KLVelocityBrush::endStrokeWithEvent(const ns::Event &event, QPointF point) {
    // Checked before the pressure is normalised, so a stray release leaves the live pressure
    // alone.
    if (!strokeActive_) return;
    endStrokeAtPoint(point, normalizedPressureForEvent(event), event.timestamp());
}

void KLVelocityBrush::beginStrokeAtPoint(QPointF point, double pressure, double timestamp) {
    strokeActive_ = true;
    strokeResidual_ = 0;
    // A request made before the stroke begins is dropped here; it has to come while the stroke
    // runs.
    shouldEmitNextDabRegardlessOfSpacing_ = false;
    samples_.clear();
    // pixelMode must not change during a stroke: pixel strokes store no samples, and the curve
    // branches of the later calls read samples_.back().
    if (pixelMode) {
        lastPixelInput_ = point;
        pixelDab(point);
        return;
    }
    const Sample s = filteredSample(point, pressure, timestamp);
    appendSample(s);
    const double radius = diameterForPressure(s.pressure, 0) / 2;
    emitDab(QPointF(s.x, s.y), radius, s.pressure, 0);
}

void KLVelocityBrush::continueStrokeAtPoint(QPointF point, double pressure, double timestamp) {
    if (!strokeActive_) {
        beginStrokeAtPoint(point, pressure, timestamp);
        return;
    }
    if (pixelMode) {
        pixelLine(lastPixelInput_, point);
        lastPixelInput_ = point;
        return;
    }
    const Sample s = filteredSample(point, pressure, timestamp);
    // This reference is valid only until appendSample, which may move the vector's storage.
    const Sample &last = samples_.back();
    // The distance is taken from the last stored sample, not the last event, so a slow drift adds
    // up until it is stored.
    if (std::hypot(s.x - last.x, s.y - last.y) < 0.2 && std::fabs(s.pressure - last.pressure) < 0.01) return;
    appendSample(s);
    const size_t n = samples_.size();
    if (n < 3) return;
    const Sample a = samples_[n - 3], b = samples_[n - 2], c = samples_[n - 1];
    // The middle sample is the control point and the midpoints are the ends, so neighbouring
    // curves meet with the same tangent. Samples at x = 0, 10, 20 give a first curve from 0 to 15,
    // and a further one at 30 gives 15 to 25.
    renderQuadratic(n == 3 ? a : midpoint(a, b), b, midpoint(b, c));
}

void KLVelocityBrush::endStrokeAtPoint(QPointF point, double pressure, double timestamp) {
    if (!strokeActive_) return;
    if (pixelMode) {
        // A release inside the last pixel adds no second dab there (a translucent square eraser would
        // take that pixel away twice).
        if (std::floor(point.x()) != std::floor(lastPixelInput_.x()) ||
            std::floor(point.y()) != std::floor(lastPixelInput_.y()))
            pixelLine(lastPixelInput_, point);
        lastPixelInput_ = point;
    } else {
        // The release point itself is the last sample, unsmoothed: the stroke ends where the button
        // went up, however far the last move was from it.
        const double q = std::clamp(pressure, 0.0, 1.0);
        const double h = std::max(std::min(smoothing, 0.95), 0.0);
        const Sample &last = samples_.back();
        const Sample end{point.x(), point.y(), timestamp, h * last.pressure + (1 - h) * q};
        if (std::hypot(end.x - last.x, end.y - last.y) >= 0.2 ||
            std::fabs(end.pressure - last.pressure) >= 0.01) {
            livePressure_ = q;
            appendSample(end);
            const size_t n = samples_.size();
            if (n >= 3) {
                const Sample a = samples_[n - 3], b = samples_[n - 2];
                renderQuadratic(n == 3 ? a : midpoint(a, b), b, midpoint(b, end));
            }
        }
        // Every move laid its curve up to the midpoint of its last two samples; only the piece from
        // there to the last sample is left (a straight run, tangent to the curve before it). A stroke
        // of two samples has laid nothing yet and lays its whole straight run.
        const size_t n = samples_.size();
        // A single sample needs nothing more, as beginStrokeAtPoint has laid its dab. With two,
        // the control point halfway makes the curve a straight line.
        if (n == 2) {
            renderQuadratic(samples_[0], midpoint(samples_[0], samples_[1]), samples_[1]);
        } else if (n >= 3) {
            const Sample from = midpoint(samples_[n - 2], samples_[n - 1]);
            renderQuadratic(from, midpoint(from, samples_[n - 1]), samples_[n - 1]);
        }
    }
    strokeActive_ = false;
    shouldEmitNextDabRegardlessOfSpacing_ = false;
    samples_.clear();
}

void KLVelocityBrush::renderQuadratic(const Sample &s0, const Sample &s1, const Sample &s2) {
    const QPointF p0(s0.x, s0.y), p1(s1.x, s1.y), p2(s2.x, s2.y);
    const double length =
        std::hypot(p1.x() - p0.x(), p1.y() - p0.y()) + std::hypot(p2.x() - p0.x(), p2.y() - p0.y());
    // Also keeps the division below away from zero; the residual stays as it was.
    if (length < 0.01) return;
    // A straight run of 10 pixels with its control point halfway has length 5 + 10 = 15, so u
    // grows by 1/60 and the point by about a sixth of a pixel.
    const double step = 1 / (4 * length);
    const double f = std::max(spacing, 0.01);
    double w = strokeResidual_;
    QPointF previous = p0;
    double u = 0;
    for (;;) {
        u = std::min(u + step, 1.0);
        const double a = (1 - u) * (1 - u), b = 2 * u * (1 - u), c = u * u;
        const QPointF n = a * p0 + b * p1 + c * p2;
        const double o = std::hypot(n.x() - previous.x(), n.y() - previous.y());
        // Time and position are the same kind of quadratic in u, so the ratio of their derivatives
        // is the speed. Ten pixels in an even 0.1 seconds give 100; samples without a time
        // difference count as speed 0.
        const double dt = 2 * (1 - u) * (s1.timestamp - s0.timestamp) + 2 * u * (s2.timestamp - s1.timestamp);
        double velocity = 0;
        if (dt > 1e-9) {
            const QPointF dp = 2 * (1 - u) * (p1 - p0) + 2 * u * (p2 - p1);
            velocity = std::hypot(dp.x(), dp.y()) / dt;
        }
        const double q = a * s0.pressure + b * s1.pressure + c * s2.pressure;
        w += o;
        const double d = diameterForPressure(q, velocity);
        // A diameter of 14 at spacing 0.25 puts the dabs 3.5 pixels apart. The floor of 1 also
        // guarantees that the loop below ends, since each round takes at least that much from w.
        const double spacingDistance = std::max(d * f, 1.0);
        if (w >= spacingDistance) {
            while (w >= spacingDistance) {
                emitDab(n, d / 2, q, velocity);
                shouldEmitNextDabRegardlessOfSpacing_ = false;
                w -= spacingDistance;
            }
        } else if (shouldEmitNextDabRegardlessOfSpacing_ && o > 0) {
            // A requested dab needs some movement but not the full spacing, and the distance is
            // then counted afresh from it.
            emitDab(n, d / 2, q, velocity);
            shouldEmitNextDabRegardlessOfSpacing_ = false;
            w = 0;
        }
        previous = n;
        if (u >= 1) break;
    }
    // With dabs 3.5 apart, a 10 pixel curve entered with no residual lays two and leaves about 3,
    // so the next dab falls half a pixel into the following curve.
    strokeResidual_ = w;
}

void KLVelocityBrush::pixelDab(QPointF p) {
    if (!dabCallback) return;
    // Snaps to the pixel centre, so x = 3.7 becomes 3.5, and calls back directly, which leaves
    // jitter out.
    dabCallback(QPointF(std::floor(p.x()) + 0.5, std::floor(p.y()) + 0.5), std::max(brushSize / 2, 0.5), 1,
                0);
}

void KLVelocityBrush::pixelLine(QPointF from, QPointF to) {
    const double ax = std::floor(from.x()), ay = std::floor(from.y());
    const double bx = std::floor(to.x()), by = std::floor(to.y());
    const double dx = bx - ax, dy = by - ay;
    const double n = std::max(std::fabs(dx), std::fabs(dy));
    if (n == 0) {
        pixelDab(to);
        return;
    }
    double x = ax, y = ay;
    // The start pixel is skipped because the caller has already drawn it. From (0, 0) to (4, 2)
    // the dabs fall on (1, 1), (2, 1), (3, 2) and (4, 2).
    for (int i = 0; i < int(n); ++i) {
        x += dx / n;
        y += dy / n;
        pixelDab(QPointF(std::floor(x + 0.5), std::floor(y + 0.5)));
    }
}

void KLVelocityBrush::strokeFromPoint(QPointF a, QPointF b) {
    if (!dabCallback) return;
    if (pixelMode) {
        pixelDab(a);
        pixelLine(a, b);
        return;
    }
    // One diameter serves the whole line, as the live pressure is fixed and the speed is taken as
    // 0.
    const double d = diameterForPressure(livePressure_, 0);
    const double r = d / 2;
    emitDab(a, r, livePressure_, 0);
    const double step = std::max(std::max(spacing, 0.01) * d, 1.0);
    const double distance = std::hypot(b.x() - a.x(), b.y() - a.y());
    // The step is at least 1, so this also returns for two equal points, before the division by
    // distance.
    if (step > distance) return;
    for (double m = step; m <= distance; m += step)
        emitDab(a + m * (b - a) / distance, r, livePressure_, 0);
}
