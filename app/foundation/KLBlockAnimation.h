#pragma once

#include "ns/Animation.h"

#include <functional>
#include <memory>

// Short interface animations driven by blocks that receive a progress value every frame, and the
// timer functions with their easing curves. Frames and time come from ns::AnimationClock. Main
// thread (see KLEaseInAndOutTimerWithBlock).

// Takes the progress (normally 0 to 1, above 1 during an overshoot) and whether this is the
// finishing call, which always passes 1.
using KLProgressBlock = std::function<void(float progress, bool finished)>;

// Calls its block every frame with the curve-shaped progress.
class KLSimpleBlockAnimation : public ns::Animation {
public:
    using Block = std::function<void(float progress, KLSimpleBlockAnimation *animation)>;

    // Keeps the block and starts the animation.
    void animateWithBlock(Block block);
    // Drops the block (kept alive until the current event ends, so a block may stop its own
    // animation) and stops.
    void stopAnimation() override;
    void setCurrentProgress(float progress) override;

private:
    std::shared_ptr<Block> block_;
};

// Calls its block every frame with the spring value of the progress.
class KLSpringBlockAnimation : public ns::Animation {
public:
    using SpringBlock = std::function<void(KLSpringBlockAnimation *animation, double value, bool finished)>;

    // Stored for the owner; the curve uses fixed constants (natural frequency 30, damping 0.3).
    double omega = 0;
    double zeta = 0;

    // Keeps the block and starts; finished is true when the progress is within 2^-23 of 1.
    void animateWithSpringBlock(SpringBlock block);
    void stopAnimation() override;
    void setCurrentProgress(float progress) override;

    // The step response of the spring at normalised time t: starts at 0, overshoots 1, settles near 1.
    static double springValue(double t);

private:
    std::shared_ptr<SpringBlock> block_;
};

// 1 - (1 - p)^3 + sin(πp)(1 - p)·0.4 for p clamped to [0, 1]: rises past 1 (about 1.09 near 0.6)
// and ends at 1.
float KLBounceValue(float p);
// The y of the cubic Bezier (0,0) (0,2) (1,1) (1,1) at p: 1.25 at 0.5, 1 at the end.
float KLElasticValue(float p);
// The cube of a triangle wave of the period: 0 at the start, 1 at half the period, 0 again.
float KLEaseInAndOutValue(double elapsed, double period);

// Non-blocking animations of the duration at the frame rate, kept alive until they end; each frame
// p above 0.99999 gives block(1.0, true), else block(value, false) with the value of p:
// linear curve, p itself;
std::shared_ptr<KLSimpleBlockAnimation> KLLinearTimerWithBlock(KLProgressBlock block, float fps,
                                                               double duration);
// linear curve, KLBounceValue(p);
std::shared_ptr<KLSimpleBlockAnimation> KLBounceTimerWithBlock(KLProgressBlock block, float fps,
                                                               double duration);
// ease-out curve, KLElasticValue(p).
std::shared_ptr<KLSimpleBlockAnimation> KLElasticInWithBlock(KLProgressBlock block, float fps,
                                                             double duration);

// With a positive rate and duration and a block: a timer firing at once and then every 1/fps
// seconds; each firing passes t = elapsed / duration, and t of 1 or more ends it with (1.0, true).
// Otherwise nothing happens.
void KLCallTimer(KLProgressBlock block, double fps, double duration);

// A timer that runs until cancelled.
class KLRepeatingTimer {
public:
    explicit KLRepeatingTimer(ns::AnimationClock::TimerId id) : id_(id) {}
    ~KLRepeatingTimer() { cancel(); }
    void cancel();
    bool isRunning() const;

private:
    ns::AnimationClock::TimerId id_;
};

// A running timer firing every 1/fps seconds (first after one interval) with
// block(KLEaseInAndOutValue(elapsed, period), false), until cancelled (or the handle is dropped).
// It fires on the main thread's animation clock, so its block may touch the interface directly.
std::shared_ptr<KLRepeatingTimer> KLEaseInAndOutTimerWithBlock(KLProgressBlock block, double fps,
                                                               double period);
