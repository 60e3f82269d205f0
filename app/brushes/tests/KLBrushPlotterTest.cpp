// The plotter: subdivision, the spacing rule, jitter, passes on its queue, and strokes that reach
// their last sample (with smoothing, with velocity-thinned dabs and with segments longer than one
// bucket).

#include "brushes/KLBrushPlotter.h"
#include "brushes/KLBrushingWidget.h"
#include "ns/Dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A widget that records what the plotter hands it and stamps nothing.
class RecordingWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<RecordingWidget> make() {
        // The constructor is private, so std::make_shared could not reach it; the object is
        // created here and handed over to the shared pointer at once.
        return std::shared_ptr<RecordingWidget>(new RecordingWidget());
    }
    void startWithBrushPoint(KLBrushPoint &point) override {
        // The point comes by reference, so the radius worked out here is also what the caller
        // finds in its point afterwards.
        point.radius = float(radiusForPoint(point));
        std::lock_guard guard(lock);
        ++starts;
    }
    // Holds the plotter's pass inside a segment for as long as the gate is closed. The segment is
    // counted and announced before the wait, so a held segment is already part of the count. With
    // the gate open, its initial state, the wait returns at once.
    void willPlotSegment(KLBrushSegment *) override {
        {
            // A unique_lock, because waiting has to release the mutex; otherwise openGate could
            // never take it and the pass would hang.
            std::unique_lock guard(lock);
            ++segments;
            gateReached = true;
            reached.notify_all();
            opened.wait(guard, [this] { return gateOpen; });
        }
    }
    void appendBrushPoint(KLBrushPoint &point) override {
        // The recorded radius is kept at 0.1 or more, even where radiusForPoint gives zero.
        point.radius = float(std::max(radiusForPoint(point), 0.1));
        std::lock_guard guard(lock);
        // Position and radius are added under one lock, so the same index in both vectors means
        // the same dab; the velocity test relies on that.
        dabs.push_back(point.point);
        radii.push_back(point.radius);
    }
    void finish() override {
        std::lock_guard guard(lock);
        ++finishes;
    }
    // Call this before triggering a pass. It also clears gateReached, since a flag left by an
    // earlier segment would let waitForGate return before the new pass has arrived.
    void closeGate() {
        std::lock_guard guard(lock);
        gateOpen = false;
        gateReached = false;
    }
    void waitForGate() {
        std::unique_lock guard(lock);
        // The ten-second limit turns a pass that never starts into a failure instead of a hang.
        // The ASSERT leaves only this method, not the calling test.
        ASSERT_TRUE(reached.wait_for(guard, std::chrono::seconds(10), [this] { return gateReached; }));
    }
    void openGate() {
        std::lock_guard guard(lock);
        // The flag changes under the mutex, so a pass that has just checked it and is about to
        // sleep cannot miss the wake-up.
        gateOpen = true;
        opened.notify_all();
    }

    // Guards the gate flags, the counters and both vectors, because the plotter calls in from its
    // own queue while the test thread looks on.
    std::mutex lock;
    std::condition_variable reached, opened;
    bool gateOpen = true, gateReached = false;
    int starts = 0, segments = 0, finishes = 0;
    std::vector<QPointF> dabs;
    std::vector<float> radii;

private:
    RecordingWidget() = default;
};

// The spacing is a fraction and counts against both neighbouring radii: radius 10 with 0.25 makes
// (10 + 10) * 0.25 = 5 pixels between dabs. The expected distances in the tests below follow from
// this.
KLBrushSettingsPtr settings(double radius, double spacing, bool smoothing = false) {
    auto s = KLBrushSettings::create();
    s->dabRadius = radius;
    s->dabSpacingPercentage = spacing;
    s->curveSmoothing = smoothing;
    s->velocityDistancePixelsPerSecond = 100;
    return s;
}

// Ties one settings object to both sides, as the widget needs the same settings to work out its
// radii. The plotter's own smoothing switch is separate from curveSmoothing in the settings; the
// smoothed stroke test turns on both.
struct Rig {
    KLBrushPlotterPtr plotter;
    std::shared_ptr<RecordingWidget> widget;
    explicit Rig(KLBrushSettingsPtr s, bool smooth = false) {
        plotter = KLBrushPlotter::plotterWithSettings(s);
        plotter->setShouldSmooth(smooth);
        widget = RecordingWidget::make();
        widget->setBrushSettings(s);
        plotter->setBrushingWidget(widget);
    }
};

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

TEST(KLBrushPlotter, SubdivisionPutsPointsAtMostAQuarterPixelApartAlongAStraightDrag) {
    // Room for ten times the 400 or so points this drag needs, so the bucket never fills and the
    // callback can stay empty.
    std::vector<KLBrushPoint> bucket(4096);
    size_t count = 0, calls = 0;
    KLBPFillBezierBucket(bucket.data(), bucket.size(), &count, &calls, {0, 0}, {0, 0}, {100, 0}, {100, 0}, 1,
                         1, 1, 1, 0.25, {});
    // 100 pixels in steps of at most 0.25 take at least 400 points. The ASSERT also keeps
    // bucket[count - 1] below from being read with a count of zero.
    ASSERT_GT(count, 400u);
    EXPECT_GE(calls, count);
    EXPECT_LT(bucket[0].point.x(), 0.25);
    EXPECT_GT(bucket[count - 1].point.x(), 99.75);
    for (size_t i = 1; i < count; ++i) {
        ASSERT_LE(bucket[i].point.x() - bucket[i - 1].point.x(), 0.25) << "point " << i;
        ASSERT_GT(bucket[i].point.x(), bucket[i - 1].point.x()) << "point " << i;
        ASSERT_EQ(bucket[i].point.y(), 0.0);
    }
}

TEST(KLBrushPlotter, AFullBucketIsPlottedAndTheSubdivisionGoesOn) {
    // Far fewer than the 400 points needed, so the bucket has to be handed out several times on
    // the way.
    std::vector<KLBrushPoint> bucket(64);
    size_t count = 0, calls = 0, flushed = 0;
    // Keeps the last x of the bucket handed out before. Each new bucket must start beyond it, so a
    // point repeated across the border fails; -1 lets the first bucket begin at 0.
    double lastX = -1;
    KLBPFillBezierBucket(bucket.data(), bucket.size(), &count, &calls, {0, 0}, {0, 0}, {100, 0}, {100, 0}, 1,
                         1, 1, 1, 0.25, [&](size_t filled) {
                             EXPECT_EQ(filled, bucket.size());
                             EXPECT_GT(bucket[0].point.x(), lastX);
                             lastX = bucket[filled - 1].point.x();
                             flushed += filled;
                         });
    EXPECT_GT(flushed, 0u);
    EXPECT_GT(bucket[count - 1].point.x(), 99.75);
    // After the last hand-out, count holds only the points still waiting in the bucket, so the
    // total is the sum of both.
    EXPECT_GT(flushed + count, 400u);
}

TEST(KLBrushPlotter, ADabNeedsMoreTravelThanTheSpacingOfTheTwoRadii) {
    Rig rig(settings(10, 0.25));
    rig.plotter->setStartPoint({0, 0}, 1, 0);
    rig.plotter->lineToPoint({100, 0}, 1, 1);
    rig.plotter->finish();
    ASSERT_GT(rig.widget->dabs.size(), 10u);
    // The start point is no dab of its own, so the first distance is measured from the start of
    // the stroke.
    QPointF previous(0, 0);
    for (QPointF dab : rig.widget->dabs) {
        // A dab falls on the first subdivision point that is more than 5 pixels away. Points lie
        // at most 0.25 apart, so the gap stays within 5.25, just under the upper limit of 5.3.
        EXPECT_GT(distance(dab, previous), 5.0);
        EXPECT_LT(distance(dab, previous), 5.3);
        previous = dab;
    }
    EXPECT_EQ(rig.plotter->dabCount(), rig.widget->dabs.size());
    EXPECT_EQ(rig.widget->starts, 1);
    EXPECT_EQ(rig.widget->finishes, 1);
}

TEST(KLBrushPlotter, JitterZeroMakesNoRandomStreamAndLeavesDabsOnTheLine) {
    auto still = settings(10, 0.1);
    Rig rig(still);
    EXPECT_FALSE(rig.plotter->hasJitterRandomStream());
    rig.plotter->setStartPoint({0, 0}, 1, 0);
    rig.plotter->lineToPoint({50, 0}, 1, 1);
    rig.plotter->finish();
    for (QPointF dab : rig.widget->dabs)
        EXPECT_EQ(dab.y(), 0.0);

    auto shaky = settings(10, 0.1);
    shaky->dabJitter = 0.5;
    Rig jittered(shaky);
    EXPECT_TRUE(jittered.plotter->hasJitterRandomStream());
    jittered.plotter->setStartPoint({0, 0}, 1, 0);
    jittered.plotter->lineToPoint({50, 0}, 1, 1);
    jittered.plotter->finish();
    bool moved = false;
    for (QPointF dab : jittered.widget->dabs) {
        // A jitter of 0.5 at radius 10 moves a dab by up to 5 pixels; the tiny extra allows for
        // rounding. The line runs along x, so a y other than zero can only come from jitter.
        EXPECT_LE(std::abs(dab.y()), 5.0 + 1e-9);
        moved = moved || dab.y() != 0;
    }
    EXPECT_TRUE(moved);
}

TEST(KLBrushPlotter, AClickWithoutMovementOnlyFinishesTheWidget) {
    Rig rig(settings(10, 0.25));
    rig.plotter->setStartPoint({20, 20}, 1, 0);
    rig.plotter->finish();
    EXPECT_EQ(rig.widget->starts, 1);
    // The start alone does not count as a segment to plot. Once a line follows, the opening move
    // is handed to the widget too, which is why other tests expect one segment more than they have
    // lines.
    EXPECT_EQ(rig.widget->segments, 0);
    EXPECT_TRUE(rig.widget->dabs.empty());
    EXPECT_EQ(rig.widget->finishes, 1);
}

TEST(KLBrushPlotter, ASecondTriggerDuringAPassIsIgnoredAndItsSamplesStillPlotted) {
    Rig rig(settings(2, 0.25));
    rig.plotter->setStartPoint({0, 0}, 1, 0);
    rig.plotter->lineToPoint({10, 0}, 1, 0.01);
    // The gate must be closed before the trigger, or the pass could be over before the next
    // samples are added.
    rig.widget->closeGate();
    rig.plotter->triggerPlottingAndBrushing();
    // From here on the pass is known to be inside its first segment, so the samples below really
    // do arrive while it runs.
    rig.widget->waitForGate();
    EXPECT_TRUE(rig.plotter->runningPlotter());
    // Samples added while the pass waits in its first segment; the second trigger queues nothing.
    rig.plotter->lineToPoint({20, 0}, 1, 0.02);
    rig.plotter->lineToPoint({30, 0}, 1, 0.03);
    rig.plotter->triggerPlottingAndBrushing();
    rig.widget->openGate();
    QElapsedTimer waited;
    waited.start();
    while (rig.plotter->runningPlotter() && waited.elapsed() < 10000)
        QThread::msleep(1);
    EXPECT_FALSE(rig.plotter->runningPlotter());
    EXPECT_EQ(rig.plotter->currentPlottingSegment(), nullptr);
    // Move, three lines: every segment plotted by the one pass.
    EXPECT_EQ(rig.widget->segments, 4);
    ASSERT_FALSE(rig.widget->dabs.empty());
    // Radius 2 with spacing 0.25 puts dabs about 1 pixel apart, so the last one is within 1.25 of
    // x = 30. Passing 28 therefore shows that the late samples were plotted.
    EXPECT_GT(rig.widget->dabs.back().x(), 28.0);
    rig.plotter->finish();
    // The pass had already used up the path, so finish() must not plot any segment a second time.
    EXPECT_EQ(rig.widget->segments, 4);
}

TEST(KLBrushPlotter, ASmoothedStrokeReachesItsLastSample) {
    Rig rig(settings(4, 0.25, true), true);
    rig.plotter->setStartPoint({0, 0}, 1, 0);
    const std::vector<QPointF> samples{{10, 5}, {20, 12}, {30, 15}, {40, 12}, {50, 5}, {60, 0}};
    for (size_t i = 0; i < samples.size(); ++i) {
        rig.plotter->lineToPoint(samples[i], 1, 0.01 * double(i + 1));
        rig.plotter->triggerPlottingAndBrushing();
    }
    rig.plotter->finish();
    ASSERT_FALSE(rig.widget->dabs.empty());
    EXPECT_EQ(rig.plotter->currentPlottingSegment(), nullptr);
    // The last dab lies within one spacing step (both radii) of the last sample.
    EXPECT_LE(distance(rig.widget->dabs.back(), samples.back()), 2 * 4 * 0.25 + 0.25);
    // Six lines and the opening move make seven segments. Triggering after every sample must
    // neither skip nor repeat one, whatever the timing of the passes.
    EXPECT_EQ(rig.widget->segments, int(samples.size()) + 1);
}

TEST(KLBrushPlotter, SmoothingTurnsTheJointsAlongTheNeighbouringSamples) {
    auto s = settings(4, 0.25, true);
    auto plotter = KLBrushPlotter::plotterWithSettings(s);
    plotter->setStartPoint({0, 0}, 1, 0);
    for (QPointF p : {QPointF(10, 0), QPointF(20, 10), QPointF(30, 10), QPointF(40, 0)})
        plotter->lineToPoint(p, 1, 0);
    KLPlotterPathPtr path = plotter->path();
    // The joint at (10, 0) (start of segment 2): its tangent runs from the sample before, (0, 0), to
    // the one after, (20, 10), with a handle of 0.3 of the next chord.
    KLBrushSegment *q = path->segmentAtIndex(2);
    ASSERT_EQ(q->start, QPointF(10, 0));
    const QPointF tangent = q->controlPoint1 - q->start;
    EXPECT_NEAR(std::atan2(tangent.y(), tangent.x()), std::atan2(10.0, 20.0), 1e-5);
    EXPECT_NEAR(std::hypot(tangent.x(), tangent.y()), 0.3 * std::sqrt(200.0), 1e-4);
    // The segment before ends along the same tangent.
    KLBrushSegment *r = path->segmentAtIndex(1);
    // Taken from the control point to the end, so that it points forwards like the outgoing
    // tangent. Equal angles mean there is no corner at the joint; the length of this handle is not
    // checked.
    const QPointF incoming = r->end - r->controlPoint2;
    EXPECT_NEAR(std::atan2(incoming.y(), incoming.x()), std::atan2(10.0, 20.0), 1e-5);
}

TEST(KLBrushPlotter, VelocityThinsTheDabsOfAFasterDragButKeepsThemVisible) {
    auto s = settings(10, 0.1);
    s->velocityControlsStrokeWidth = true;
    Rig rig(s);
    rig.plotter->setStartPoint({0, 0}, 1, 0);
    // Slow (10 px in 1 s) for 50 px, then fast (10 px in 0.01 s) for 50 px.
    double t = 0;
    for (int x = 10; x <= 100; x += 10) {
        // The times give 10 pixels per second up to x = 50 and 1000 after it, well to either side
        // of the 100 set in settings().
        t += x <= 50 ? 1.0 : 0.01;
        rig.plotter->lineToPoint({double(x), 0}, 1, t);
    }
    rig.plotter->finish();
    ASSERT_GT(rig.widget->radii.size(), 10u);
    // The start values make an empty range fail: without a dab between 5 and 25 slow stays 0, and
    // without one between 70 and 85 fast stays 100. Both ranges keep clear of the change of speed
    // at x = 50.
    float slow = 0, fast = 100;
    for (size_t i = 0; i < rig.widget->dabs.size(); ++i) {
        const double x = rig.widget->dabs[i].x();
        EXPECT_GT(rig.widget->radii[i], 0.5f) << "dab at " << x;
        if (x > 5 && x < 25) slow = std::max(slow, rig.widget->radii[i]);
        if (x > 70 && x < 85) fast = std::min(fast, rig.widget->radii[i]);
    }
    EXPECT_GT(slow, 8.0f);
    EXPECT_LT(fast, 3.0f);
}

TEST(KLBrushPlotter, WithoutVelocityControlTheSpeedChangesNothing) {
    Rig rig(settings(10, 0.1));
    rig.plotter->setStartPoint({0, 0}, 1, 0);
    // About 50000 pixels per second here and about 5 on the next line. As
    // velocityControlsStrokeWidth is not turned on, the radius has to stay at 10 for both.
    rig.plotter->lineToPoint({50, 0}, 1, 0.001);
    rig.plotter->lineToPoint({100, 0}, 1, 10);
    rig.plotter->finish();
    for (float r : rig.widget->radii)
        EXPECT_EQ(r, 10.0f);
}

TEST(KLBrushPlotter, AMillionPixelSegmentPlotsToItsEnd) {
    Rig rig(settings(10, 0.25));
    rig.plotter->setStartPoint({0, 0}, 1, 0);
    rig.plotter->lineToPoint({1e6, 0}, 1, 1);
    rig.plotter->finish();
    ASSERT_FALSE(rig.widget->dabs.empty());
    EXPECT_GT(rig.widget->dabs.back().x(), 1e6 - 5.5);
    // With gaps of at most 5.25 pixels, a million pixels take at least about 190476 dabs, so a
    // stroke that loses a part of its length on the way falls below this limit.
    EXPECT_GT(rig.widget->dabs.size(), 190000u);
}

TEST(KLBrushPlotter, ResetRewindsForAReplayOfTheSamePath) {
    Rig rig(settings(5, 0.25));
    rig.plotter->setStartPoint({0, 0}, 1, 0);
    rig.plotter->lineToPoint({40, 0}, 1, 1);
    rig.plotter->finish();
    const size_t first = rig.widget->dabs.size();
    // Only the plotter goes back to the start; it keeps its path, and the widget keeps the dabs it
    // has recorded. The second finish() therefore adds to the old list, which has to grow.
    rig.plotter->reset();
    EXPECT_EQ(rig.plotter->dabCount(), 0u);
    EXPECT_EQ(rig.plotter->currentPlottingSegment(), rig.plotter->path()->startSegment());
    rig.plotter->finish();
    EXPECT_GT(rig.widget->dabs.size(), first);
}

TEST(KLBrushPlotter, QueuesAreNumberedFromOneAcrossTheProcess) {
    auto a = KLBrushPlotter::plotterWithSettings(settings(1, 1));
    auto b = KLBrushPlotter::plotterWithSettings(settings(1, 1));
    const QString prefix = QStringLiteral("com.kestrelloom.KLBrushPlotter.");
    ASSERT_TRUE(a->engageQueue().label().startsWith(prefix));
    const int na = a->engageQueue().label().mid(prefix.size()).toInt();
    const int nb = b->engageQueue().label().mid(prefix.size()).toInt();
    // Other tests may have made plotters before, so the first number is open. A label without a
    // number would read as 0 and fail here.
    EXPECT_GE(na, 1);
    EXPECT_EQ(nb, na + 1);
}

TEST(KLBrushPlotter, APlotterLetGoDuringAPassEndsWithThatPass) {
    // Made outside the block so that it outlives the test's reference to the plotter, which ends
    // at the closing brace while the pass is still held at the gate.
    auto widget = RecordingWidget::make();
    {
        auto s = settings(2, 0.25);
        widget->setBrushSettings(s);
        auto plotter = KLBrushPlotter::plotterWithSettings(s);
        plotter->setShouldSmooth(false);
        plotter->setBrushingWidget(widget);
        plotter->setStartPoint({0, 0}, 1, 0);
        plotter->lineToPoint({10, 0}, 1, 0.01);
        widget->closeGate();
        plotter->triggerPlottingAndBrushing();
        widget->waitForGate();
    }
    // The pass holds the last reference now; it finishes and the plotter goes on the queue.
    widget->openGate();
    QElapsedTimer waited;
    waited.start();
    bool done = false;
    while (!done && waited.elapsed() < 10000) {
        {
            // The lock covers only the look at the counters; the sleep comes after it is released,
            // so the pass can go on recording.
            std::lock_guard guard(widget->lock);
            done = widget->segments == 2 && !widget->dabs.empty() && widget->dabs.back().x() > 8;
        }
        QThread::msleep(1);
    }
    EXPECT_TRUE(done);
    // The widget is the test's alone once the plotter has gone.
    while (widget.use_count() > 1 && waited.elapsed() < 10000)
        QThread::msleep(1);
    // A count of 1 shows that the plotter has given up its reference. That happens some time after
    // the last dab, hence the second wait, which shares the ten seconds with the first.
    EXPECT_EQ(widget.use_count(), 1);
}
