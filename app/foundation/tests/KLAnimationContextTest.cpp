/*
 * Checks the block animations and the context that groups them, on a clock the tests move by hand.
 * Blocks record their calls, advance plays the frames that fall due, and the records are then
 * compared. The context groups requests by the current input event, so tests of grouping first
 * deliver an event with a chosen timestamp.
 */
#include "foundation/KLAnimationContext.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLEventAdditions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

class KLAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the manual clock, time passes only through advance, so frame counts do not depend
        // on the speed of the machine.
        ns::AnimationClock::setManual(true);
        KLEventAdditions::installCurrentEventTracker();
    }
    void TearDown() override {
        ns::AnimationClock::setManual(false);
        // The context is shared by the process, and groups left in it would reach the next test.
        KLAnimationContext::sharedContext().animations.clear();
    }
    // Delivers an input event with the timestamp, which becomes the current event.
    void deliverEvent(quint64 timestampMs) {
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        move.setTimestamp(timestampMs);
        QApplication::sendEvent(&target, &move);
    }
    QWidget target;
};

// The block keeps a pointer to its recorder, so the recorder must stay in place and outlive every
// animation that may still call it.
struct Recorder {
    std::vector<std::pair<float, bool>> calls;
    KLProgressBlock block() {
        return [this](float p, bool finished) { calls.emplace_back(p, finished); };
    }
};

} // namespace

TEST_F(KLAnimationTest, MouseUpAnimationsWaitForRunAndShareFrames) {
    deliverEvent(1000);
    KLAnimationContext::queue();
    Recorder a, b;
    KLAnimationContext::addAnimationBlock(a.block(), 0.2, 0);
    deliverEvent(1016); // a drag event: still the same held-back group
    KLAnimationContext::addAnimationBlock(b.block(), 0.2, 0);
    // A full second passes, well beyond the 0.2 duration, so silence here shows that the group is
    // held back and not just slow.
    ns::AnimationClock::advance(1);
    EXPECT_TRUE(a.calls.empty());
    EXPECT_TRUE(b.calls.empty());
    KLAnimationContext::run(0);
    ns::AnimationClock::advance(1);
    ASSERT_FALSE(a.calls.empty());
    // Equal records mean that both blocks got the same progress on the same frames, although they
    // were added during different events.
    EXPECT_EQ(a.calls, b.calls);
    EXPECT_EQ(a.calls.back(), std::make_pair(1.0f, true));
    EXPECT_TRUE(KLAnimationContext::sharedContext().animations.empty());
}

TEST_F(KLAnimationTest, EndOfEventRequestsShareATimerPerEvent) {
    deliverEvent(5000);
    auto &context = KLAnimationContext::sharedContext();
    const auto first = context.animationsForDuration(0.15, 1);
    EXPECT_EQ(context.animationsForDuration(0.15, 1), first);
    // The key joins the code 1, the event's time and the duration. The event at 5000 ms appears as
    // 500000, so a later event gives a new key and a new group.
    EXPECT_EQ(first->key, "1-500000-0.15");
    Recorder r1;
    first->animations.push_back(r1.block());
    // This is less than the duration of 0.15, so the first group is still under way when the next
    // event arrives.
    ns::AnimationClock::advance(0.05);
    EXPECT_TRUE(first->running);
    deliverEvent(5020);
    const auto second = context.animationsForDuration(0.15, 1);
    EXPECT_NE(second, first);
    Recorder r2;
    second->animations.push_back(r2.block());
    ns::AnimationClock::advance(1);
    // The group has already delivered its last call, so running tells that it was started and not
    // that it is still going.
    EXPECT_TRUE(second->running);
    EXPECT_EQ(r1.calls.back(), std::make_pair(1.0f, true));
    EXPECT_EQ(r2.calls.back(), std::make_pair(1.0f, true));
    // Another code is never stored nor run.
    Recorder never;
    KLAnimationContext::addAnimationBlock(never.block(), 0.1, 2);
    ns::AnimationClock::advance(1);
    EXPECT_TRUE(never.calls.empty());
}

TEST_F(KLAnimationTest, CallTimerCountsAndFinishes) {
    Recorder none;
    // A duration of 0 and a rate of 0 both mean that the block is never called, not even with a
    // final 1.
    KLCallTimer(none.block(), 60, 0);
    KLCallTimer(none.block(), 0, 1);
    Recorder r;
    KLCallTimer(r.block(), 60, 0.5);
    ns::AnimationClock::advance(2);
    EXPECT_TRUE(none.calls.empty());
    // 60 frames a second for 0.5 seconds make 30 calls, with one more or less allowed at the ends.
    EXPECT_NEAR(double(r.calls.size()), 30, 1);
    EXPECT_EQ(r.calls.back(), std::make_pair(1.0f, true));
    EXPECT_EQ(std::count_if(r.calls.begin(), r.calls.end(), [](const auto &c) { return c.second; }), 1);
}

TEST_F(KLAnimationTest, EasingCurves) {
    float lowest = 1, peak = 0, peakAt = 0;
    // The curve is sampled at 1001 points to find its extremes: it overshoots to about 1.09 near
    // 0.6 but must not fall below 0.
    for (int i = 0; i <= 1000; ++i) {
        const float p = i / 1000.0f, v = KLBounceValue(p);
        lowest = std::min(lowest, v);
        if (v > peak) peak = v, peakAt = p;
    }
    EXPECT_GE(lowest, 0);
    EXPECT_NEAR(peak, 1.09, 0.01);
    EXPECT_NEAR(peakAt, 0.6, 0.05);
    EXPECT_FLOAT_EQ(KLBounceValue(1), 1);
    EXPECT_FLOAT_EQ(KLElasticValue(0.5), 1.25);
    EXPECT_FLOAT_EQ(KLElasticValue(1), 1);
    EXPECT_NEAR(KLSpringBlockAnimation::springValue(0), 0, 1e-12);
    double maxSpring = 0;
    for (int i = 0; i <= 100; ++i)
        maxSpring = std::max(maxSpring, KLSpringBlockAnimation::springValue(i / 100.0));
    EXPECT_GT(maxSpring, 1);
    // The spring only comes close to 1 at its end, hence a tolerance here where the other curves
    // are checked as floats.
    EXPECT_NEAR(KLSpringBlockAnimation::springValue(1), 1, 0.001);
    EXPECT_FLOAT_EQ(KLEaseInAndOutValue(0, 2), 0);
    EXPECT_FLOAT_EQ(KLEaseInAndOutValue(1, 2), 1);
    // Half way in, the curve has reached only 0.125, so it is not symmetric about its middle.
    EXPECT_FLOAT_EQ(KLEaseInAndOutValue(0.5, 2), 0.125);
}

TEST_F(KLAnimationTest, TimerFunctionsDeliverTheirCurves) {
    Recorder bounce, elastic;
    KLBounceTimerWithBlock(bounce.block(), 60, 0.5);
    KLElasticInWithBlock(elastic.block(), 60, 0.5);
    ns::AnimationClock::advance(1);
    for (const auto &[p, finished] : bounce.calls)
        EXPECT_GE(p, 0);
    EXPECT_TRUE(
        std::any_of(elastic.calls.begin(), elastic.calls.end(), [](const auto &c) { return c.first > 1; }));
    EXPECT_EQ(bounce.calls.back(), std::make_pair(1.0f, true));
    EXPECT_EQ(elastic.calls.back(), std::make_pair(1.0f, true));

    // A block may stop its own animation.
    int calls = 0;
    auto animation = std::make_shared<KLSimpleBlockAnimation>();
    animation->setDuration(1);
    animation->setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    animation->animateWithBlock([&](float, KLSimpleBlockAnimation *self) {
        // The stop comes from inside the third call. The clock then runs on to the full duration,
        // and the count must stay at 3.
        if (++calls == 3) self->stopAnimation();
    });
    ns::AnimationClock::advance(1);
    EXPECT_EQ(calls, 3);

    std::vector<double> springs;
    bool finished = false;
    // The animation lives on the stack and does not block, so it must stay in scope until advance
    // has played it.
    KLSpringBlockAnimation spring;
    spring.setDuration(0.5);
    spring.setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    spring.animateWithSpringBlock([&](KLSpringBlockAnimation *, double v, bool done) {
        springs.push_back(v);
        finished = done;
    });
    ns::AnimationClock::advance(1);
    EXPECT_TRUE(finished);
    EXPECT_GT(*std::max_element(springs.begin(), springs.end()), 1);

    std::vector<float> pulses;
    // Ten calls a second for half a second give five values, and cancelling stops the rest. The
    // fifth value is already 1, so this timer reaches its top half way through its duration.
    auto timer = KLEaseInAndOutTimerWithBlock([&](float v, bool) { pulses.push_back(v); }, 10, 1);
    ns::AnimationClock::advance(0.5);
    timer->cancel();
    ns::AnimationClock::advance(1);
    ASSERT_EQ(pulses.size(), 5u);
    EXPECT_FLOAT_EQ(pulses.back(), 1);
}
