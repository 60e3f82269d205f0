// The plotter: smoothing samples into cubic segments, subdividing them into points, picking dabs by
// spacing and handing them to the widget on the plotter's queue. Every sample reaches the buffer:
// finish plots what a smoothed pass leaves, a full point bucket is plotted and emptied rather than
// cut, and each sample carries its measured speed for the velocity-thinned radius.

#include "brushes/KLBrushPlotter.h"

#include "brushes/KLBrushingWidget.h"
#include "cg/BitmapContext.h"
#include "foundation/GVRotation.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Dispatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Turns input samples into dabs along a linked path. setStartPoint opens the path and lineToPoint
// appends to it, while a pass on a serial queue walks the segments: plotSegment flattens each
// cubic into the bucket, and plotBucket hands the widget those points that lie far enough from the
// last dab. currentPlottingSegment_ is the pass's cursor, runningPlotter_ admits one pass at a
// time, and mutex_ guards the path, widget, settings and last point. A stroke begins with
// setStartPoint and ends with finish, which plots what the passes left waiting.
std::atomic<int> plotterCounter{0};

QPointF mid(QPointF a, QPointF b) {
    return (a + b) * 0.5;
}

double length(QPointF d) {
    return std::sqrt(d.x() * d.x() + d.y() * d.y());
}

} // namespace

// Seconds on a clock that never steps backwards; its origin is arbitrary, so only differences
// between two calls mean anything.
double KLBrushNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Halves the cubic until a piece's chord is shorter than flatness, then emits the chord's middle
// with the mean pressure and velocity factor. A straight piece of 0.8 pixels with evenly spaced
// control points and flatness 0.25 splits into four of 0.2, giving points at 0.1, 0.3, 0.5 and
// 0.7.
void KLBPFillBezierBucket(KLBrushPoint *bucket, size_t capacity, size_t *count, size_t *calls, QPointF start,
                          QPointF c1, QPointF c2, QPointF end, double startPressure, double endPressure,
                          double startVelocity, double endVelocity, double flatness,
                          const std::function<void(size_t filled)> &onFull) {
    for (;;) {
        // Tested on each turn because the recursive call below may have filled the bucket; the
        // write further down needs a free slot.
        if (*count >= capacity) {
            // Full: the points so far are plotted and the bucket reused, so nothing of the segment is
            // dropped.
            if (onFull) onFull(*count);
            *count = 0;
        }
        ++*calls;
        const double meanPressure = (startPressure + endPressure) * 0.5;
        const double meanVelocity = (startVelocity + endVelocity) * 0.5;
        if (length(end - start) < flatness) {
            // Only position, pressure and velocity factor are written; the other fields keep what
            // was there before.
            KLBrushPoint &p = bucket[*count];
            p.point = mid(start, end);
            p.pressure = float(meanPressure);
            p.velocityFactor = float(meanVelocity);
            ++*count;
            return;
        }
        // De Casteljau's construction: m lies on the curve at its halfway parameter, and the other
        // midpoints are the control points of the two halves.
        const QPointF m01 = mid(start, c1), m12 = mid(c1, c2), m23 = mid(c2, end);
        const QPointF m012 = mid(m01, m12), m123 = mid(m12, m23), m = mid(m012, m123);
        // The first half recurses and the second continues in the loop, so points come out in path
        // order, which the spacing test relies on.
        KLBPFillBezierBucket(bucket, capacity, count, calls, start, m01, m012, m, startPressure, meanPressure,
                             startVelocity, meanVelocity, flatness, onFull);
        start = m;
        c1 = m123;
        c2 = m23;
        startPressure = meanPressure;
        startVelocity = meanVelocity;
    }
}

KLBrushPlotter::KLBrushPlotter()
    : engageQueue_(std::make_unique<ns::SerialQueue>(
          QStringLiteral("com.kestrelloom.KLBrushPlotter.%1").arg(++plotterCounter))),
      brushPtsBucket_(KLBrushPlotterBucketSize), dabLocations_(10000) {}

// A pass in flight holds the plotter alive, so none is running when it goes; the last reference may
// be the finished pass's own, on the queue, which therefore must not be waited for here.
KLBrushPlotter::~KLBrushPlotter() = default;

KLBrushPlotterPtr KLBrushPlotter::plotterWithSettings(const KLBrushSettingsPtr &settings) {
    KLBrushPlotterPtr plotter(new KLBrushPlotter());
    plotter->setBrushSettings(settings ? settings : KLBrushSettings::create());
    plotter->loadPlotterSettings();
    return plotter;
}

// The random stream exists only while the jitter is above the threshold. setBrushSettings does not
// call this, so it must be called again after a change of jitter.
void KLBrushPlotter::loadPlotterSettings() {
    KLBrushSettingsPtr settings = brushSettings();
    if (settings && settings->dabJitter > 0.01)
        jitterRandomStream_ = std::make_unique<KLRandomNumberStream>();
    else
        jitterRandomStream_.reset();
}

// Returns a shared pointer copied under the lock, so the caller's path stays alive even if another
// thread installs a new one.
KLPlotterPathPtr KLBrushPlotter::path() const {
    std::lock_guard guard(mutex_);
    return path_;
}

KLBrushingWidgetPtr KLBrushPlotter::brushingWidget() const {
    std::lock_guard guard(mutex_);
    return brushingWidget_;
}

void KLBrushPlotter::setBrushingWidget(const KLBrushingWidgetPtr &widget) {
    std::lock_guard guard(mutex_);
    brushingWidget_ = widget;
}

KLBrushSettingsPtr KLBrushPlotter::brushSettings() const {
    std::lock_guard guard(mutex_);
    return brushSettings_;
}

void KLBrushPlotter::setBrushSettings(const KLBrushSettingsPtr &settings) {
    std::lock_guard guard(mutex_);
    brushSettings_ = settings;
}

QPointF KLBrushPlotter::lastBrushPoint() const {
    std::lock_guard guard(mutex_);
    return lastBrushPoint_;
}

// Gives 1 at rest, one half at the scale speed, and nears 0 as the speed grows: with a scale of
// 1000, 3000 pixels per second gives 0.25. The floor of 10 keeps the divisor positive.
double KLBrushPlotter::velocityFactorForVelocity(double pixelsPerSecond) const {
    KLBrushSettingsPtr settings = brushSettings();
    const double scale = std::max(settings ? settings->velocityDistancePixelsPerSecond : 0.0, 10.0);
    return scale / (scale + std::max(pixelsPerSecond, 0.0));
}

void KLBrushPlotter::setStartPoint(QPointF point, double pressure, double eventTimeStamp) {
    auto path = KLPlotterPath::create();
    const QPointF p = point * scale_;
    KLBrushSegment *move = path->moveToPoint(p);
    move->pressure = pressure;
    move->timeStamp = eventTimeStamp;
    {
        std::lock_guard guard(mutex_);
        path_ = path;
    }
    currentPlottingSegment_ = move;
    // The count restarts with the stroke, so recorded dab locations are overwritten from index 0.
    dabCount_ = 0;
    KLBrushPoint brushPoint;
    brushPoint.point = p;
    brushPoint.pressure = float(pressure);
    brushPoint.velocityFactor = 0.5f;
    brushPoint.segment = move;
    if (KLBrushingWidgetPtr widget = brushingWidget()) widget->startWithBrushPoint(brushPoint);
    {
        std::lock_guard guard(mutex_);
        lastBrushPoint_ = p;
    }
    // plotBucket adds this radius to the next dab's when it tests the spacing.
    lastBrushRadius_ = brushPoint.radius;
    startTime_ = KLBrushNow();
}

void KLBrushPlotter::lineToPoint(QPointF point, double pressure, double eventTimeStamp) {
    KLPlotterPathPtr path = this->path();
    // A sample that arrives before setStartPoint is dropped.
    if (!path) return;
    const QPointF p = point * scale_;
    std::unique_ptr<KLBrushSegment> owned = path->makeLineSegment(p);
    if (!owned) return;
    KLBrushSegment *previous = path->lastSegment();
    owned->pressure = pressure;
    owned->timeStamp = eventTimeStamp;
    // smoothVelocity stops at a segment without this mark, which keeps the opening move out of its
    // average.
    owned->added = 1;
    // The raw speed of the sample; an event without a later time keeps the speed of the one before.
    const double elapsed = eventTimeStamp - previous->timeStamp;
    // Distances are in scaled pixels: 30 of them in 0.01 seconds make a speed of 3000.
    owned->velocity = elapsed > 0 ? length(p - previous->end) / elapsed : previous->velocity;
    // Smoothing reads the new segment through its previous link and rewrites only control points of
    // segments the queue may not plot yet; it runs before the new segment becomes visible to the queue.
    smoothCurvePoint(owned.get());
    path->appendSegmentNC(std::move(owned));
}

// Rounds the joints behind the new segment s. The tangent at q's start runs parallel to the line
// from r's start to p's start, and r's second and q's first control point both lie on it, so the
// curve passes the joint without a corner. Handles are 0.3 of the chord: 3 pixels for a chord of
// 10.
void KLBrushPlotter::smoothCurvePoint(KLBrushSegment *s) {
    KLPlotterPathPtr path = this->path();
    KLBrushSettingsPtr settings = brushSettings();
    if (!path || !settings || !settings->curveSmoothing || !s) return;
    // The new segment may not be linked yet: it counts among the path's segments here.
    const uint64_t count =
        path->elementCount() + (s->previous == path->lastSegment() && s != path->lastSegment());
    if (count < 4) return;
    KLBrushSegment *p = s->previous;
    KLBrushSegment *q = p ? p->previous : nullptr;
    KLBrushSegment *r = q ? q->previous : nullptr;
    if (!p || !q || !r) return;
    const double a1 = KLGetAngleBetweenPoints(r->start, p->start) * M_PI / 180.0;
    const QPointF u1(std::cos(float(a1)), std::sin(float(a1)));
    const double a2 = KLGetAngleBetweenPoints(q->start, s->start) * M_PI / 180.0;
    const QPointF u2(std::cos(float(a2)), std::sin(float(a2)));
    {
        // This lock is released before q's is taken, so two segment locks are never held together
        // here.
        std::lock_guard guard(r->lock);
        r->controlPoint2 = q->start - 0.3 * length(q->start - r->start) * u1;
    }
    std::lock_guard guard(q->lock);
    q->controlPoint1 = q->start + 0.3 * length(p->start - q->start) * u1;
    q->controlPoint2 = p->start - 0.3 * length(p->start - q->start) * u2;
}

// Segments with fewer than three predecessors are left as they are.
void KLBrushPlotter::smoothPath() {
    KLPlotterPathPtr path = this->path();
    if (!path) return;
    for (KLBrushSegment *segment = path->startSegment(); segment; segment = segment->nextLocked())
        smoothCurvePoint(segment);
}

void KLBrushPlotter::triggerPlottingAndBrushingWithHandler(std::function<void()> handler) {
    bool expected = false;
    // Only one pass runs at a time, so this can be called for every sample. A call during a
    // running pass returns at once and its handler is not kept.
    if (!runningPlotter_.compare_exchange_strong(expected, true)) return;
    KLBrushPlotterPtr self = shared_from_this();
    engageQueue_->async([self, handler = std::move(handler)] {
        while (KLBrushSegment *segment = self->currentPlottingSegment_.load()) {
            if (self->shouldSmooth_) {
                KLBrushSegment *next = segment->nextLocked();
                // A segment's second control point is settled only when the second segment after
                // it arrives, so the pass waits until two follow. The cursor stays on the waiting
                // segment, and the next trigger resumes there.
                if (!next || !next->nextLocked()) break;
            }
            self->plotSegment(segment);
            self->currentPlottingSegment_ = segment->nextLocked();
        }
        self->runningPlotter_ = false;
        if (handler) {
            // finish waits for this same queue, so it is handed to the main thread instead of
            // being called from here.
            ns::dispatchAsyncMainInline([self, handler] {
                self->finish();
                handler();
            });
        }
    });
}

// Plots to the end of the path without waiting for two followers. It shares the bucket and cursor
// with the pass, so it must run on the queue.
void KLBrushPlotter::plotRemaining() {
    while (KLBrushSegment *segment = currentPlottingSegment_.load()) {
        plotSegment(segment);
        currentPlottingSegment_ = segment->nextLocked();
    }
}

void KLBrushPlotter::finish() {
    KLPlotterPathPtr path = this->path();
    KLBrushingWidgetPtr widget = brushingWidget();
    // A path with nothing but its opening move has no curve to plot; the widget is still told that
    // the stroke is over.
    if (!path || path->elementCount() < 2) {
        if (widget) widget->finish();
        return;
    }
    triggerPlottingAndBrushing();
    // The queue is serial, so this block runs after any pass already queued, and the caller
    // returns only once all segments are plotted.
    engageQueue_->sync([this, widget] {
        plotRemaining();
        if (widget) widget->finish();
        // The floor keeps the two divisions below from dividing by zero.
        const double elapsed = std::max(KLBrushNow() - startTime_, 1e-9);
        dabsPerSecond_ = double(dabCount_) / elapsed;
        pixelsPerSecond_ = uint64_t(double(widget ? widget->pixelsBlitted() : 0) / elapsed);
    });
}

void KLBrushPlotter::reset() {
    KLPlotterPathPtr path = this->path();
    // A running pass would overwrite the cursor with its own next segment, so the queue has to
    // drain before the rewind.
    engageQueue_->waitUntilEmpty();
    currentPlottingSegment_ = path ? path->startSegment() : nullptr;
    startTime_ = KLBrushNow();
    dabCount_ = 0;
}

void KLBrushPlotter::simplifyPath() {
    KLPlotterPathPtr path = this->path();
    if (!path) return;
    // A pass holds raw pointers into the old path, so it must end before that path is replaced.
    // The local pointer keeps the old segments alive until the cursor has moved to the new ones.
    engageQueue_->waitUntilEmpty();
    KLPlotterPathPtr simplified = path->simplifyWithThreshold(10);
    {
        std::lock_guard guard(mutex_);
        path_ = simplified;
    }
    currentPlottingSegment_ = simplified->startSegment();
}

// Counts the given segment too: the last one gives 1 and null gives 0.
uint64_t KLBrushPlotter::countOfSegmentsInFrontOfSegment(KLBrushSegment *segment) const {
    uint64_t count = 0;
    for (; segment; segment = segment->nextLocked())
        ++count;
    return count;
}

// Leaves out the given segment and follows the links without locking, so nothing may be appending
// meanwhile.
uint64_t KLBrushPlotter::countOfNextNodes(KLBrushSegment *segment) const {
    uint64_t count = 0;
    for (KLBrushSegment *next = segment ? segment->next : nullptr; next; next = next->next)
        ++count;
    return count;
}

// Averages up to five speeds: the segment's own, two before and two after. Near the ends fewer are
// summed and the divisor shrinks with them; 100, 200 and 600 give 300.
void KLBrushPlotter::smoothVelocity(KLBrushSegment *segment) {
    if (!segment) return;
    double sum = segment->velocity;
    int count = 1;
    // The move segment has no speed of its own and is left out.
    KLBrushSegment *before = segment->previous;
    for (int i = 0; i < 2 && before && before->added; ++i, before = before->previous) {
        sum += before->velocity;
        ++count;
    }
    KLBrushSegment *after = segment->nextLocked();
    for (int i = 0; i < 2 && after; ++i, after = after->nextLocked()) {
        sum += after->velocity;
        ++count;
    }
    segment->smoothedVelocity = sum / count;
}

void KLBrushPlotter::smoothAngles(KLBrushSegment *segment) {
    if (!segment || !segment->previous) return;
    std::lock_guard guard(segment->lock);
    // Moves the start a third of the way towards the previous one: 9 with a previous 3 becomes 7.
    segment->start = (2 * segment->start + segment->previous->start) / 3;
}

QPointF KLBrushPlotter::jitterPoint(QPointF point, double radius) {
    KLBrushSettingsPtr settings = brushSettings();
    const double j = settings ? settings->dabJitter : 0;
    if (!jitterRandomStream_ || j < 0.01) return point;
    const double fx = jitterRandomStream_->nextRandomFloat();
    const double fy = jitterRandomStream_->nextRandomFloat();
    const double sx = (jitterRandomStream_->nextRandomInteger() & 1) ? fx : -fx;
    const double sy = (jitterRandomStream_->nextRandomInteger() & 1) ? fy : -fy;
    // The offset grows with the dab: a draw of 0.5 with radius 20 and jitter 0.2 moves the point
    // by 2 pixels on that axis.
    return QPointF(point.x() + sx * radius * j, point.y() + sy * radius * j);
}

void KLBrushPlotter::plotBucket(size_t filled, double spacing, double radius0) {
    KLBrushSettingsPtr settings = brushSettings();
    KLBrushingWidgetPtr widget = brushingWidget();
    QPointF last = lastBrushPoint();
    for (size_t i = 0; i < filled; ++i) {
        KLBrushPoint &bp = brushPtsBucket_[i];
        double r = radius0;
        // The two factors multiply: a radius of 20 at pressure 0.5 and velocity factor 0.5 becomes
        // 5.
        if (settings->stylusControlsStrokeWidth) r *= bp.pressure;
        if (settings->velocityControlsStrokeWidth) r *= bp.velocityFactor;
        const QPointF delta = bp.point - last;
        const double d = length(delta);
        // The gap is a share of both radii together: 10 and 12 with spacing 0.25 need more than
        // 5.5 pixels. A rejected point leaves last unchanged, so distance builds up across buckets
        // and segments. Written as a negation, the test also drops a distance that is not a
        // number.
        if (!(d > (lastBrushRadius_ + r) * spacing)) continue;
        bp.angle = settings->rotateStrokes ? float(std::atan2(delta.y(), delta.x()) * 180.0 / M_PI) : 0.0f;
        lastBrushRadius_ = r;
        last = bp.point;
        {
            std::lock_guard guard(mutex_);
            lastBrushPoint_ = last;
        }
        // Jitter comes after the last point is stored, so spacing and direction follow the smooth
        // path and not the scattered dabs.
        bp.point = jitterPoint(bp.point, r);
        const uint64_t n = dabCount_++;
        // Dabs beyond the array are still counted and painted, but not recorded.
        if (n < dabLocations_.size()) dabLocations_[n] = bp.point;
        if (widget) widget->appendBrushPoint(bp);
    }
}

void KLBrushPlotter::plotSegment(KLBrushSegment *segment) {
    KLBrushSettingsPtr settings = brushSettings();
    KLBrushingWidgetPtr widget = brushingWidget();
    if (!segment || !settings) return;
    if (widget) widget->willPlotSegment(segment);
    const double spacing = settings->dabSpacingPercentage, radius0 = settings->dabRadius;
    brushPtsBucket_[0].first = 1;
    brushPtsBucket_[0].segment = segment;
    KLBrushSegment *next = segment->nextLocked();
    smoothVelocity(segment);
    // The following segment's average supplies this one's end value, so it is needed before that
    // segment is plotted itself.
    if (next) smoothVelocity(next);
    // Pressure runs from this segment's value to the next one's, so the width does not jump at the
    // joint; the last segment holds its own.
    const double endPressure = next ? next->pressure : segment->pressure;
    const double startVelocity = velocityFactorForVelocity(segment->smoothedVelocity);
    const double endVelocity = next ? velocityFactorForVelocity(next->smoothedVelocity) : 1.0;
    if (widget) widget->setDrawingPriority(countOfSegmentsInFrontOfSegment(segment));
    QPointF c1, c2;
    // Copied under the segment's lock, because smoothing may be rewriting the control points on
    // another thread.
    segment->controlPointsLocked(&c1, &c2);
    size_t count = 0, calls = 0;
    KLBPFillBezierBucket(brushPtsBucket_.data(), brushPtsBucket_.size(), &count, &calls, segment->start, c1,
                         c2, segment->end, segment->pressure, endPressure, startVelocity, endVelocity, 0.25,
                         [&](size_t filled) { plotBucket(filled, spacing, radius0); });
    // The callback fires only for a full bucket, so the remainder is plotted here.
    plotBucket(count, spacing, radius0);
    for (size_t i = 0; i < std::min<size_t>(count, 1); ++i)
        brushPtsBucket_[i].first = 0;
}

void KLBrushPlotter::drawPointsInAccumulator(GVImageAccumulator &accumulator) {
    KLPlotterPathPtr path = this->path();
    // The count can exceed the recorded locations, so the smaller of the two bounds the loop.
    const uint64_t dabs = std::min<uint64_t>(dabCount_, dabLocations_.size());
    accumulator.drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
        if (!context) return;
        context->saveGState();
        if (path) {
            KLBrushSegment *first = path->startSegment();
            // Starts after the opening move. Links and dab locations are read without locks, so
            // plotting should be idle.
            for (KLBrushSegment *segment = first ? first->next : nullptr; segment; segment = segment->next) {
                context->setFillColor(cg::Color::rgb(0, 0, 1));
                context->fillEllipseInRect(QRectF(segment->end - QPointF(3, 3), QSizeF(6, 6)));
                context->setFillColor(cg::Color::rgb(0, 0, 0));
                context->drawString(QString::number(segment->index), segment->end - QPointF(0, 80), QString(),
                                    14);
            }
        }
        context->setStrokeColor(cg::Color::rgb(0, 0, 0));
        context->setLineWidth(1);
        for (uint64_t i = 0; i < dabs; ++i) {
            const QPointF p = dabLocations_[i];
            context->beginPath();
            context->moveToPoint(p.x(), p.y() + 40);
            context->addLineToPoint(p.x(), p.y() + 50);
            context->strokePath();
        }
        context->restoreGState();
    });
}
