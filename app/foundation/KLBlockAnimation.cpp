/*
 * Turns clock time or animation progress into values handed to caller-supplied blocks. The
 * animation classes hold their block through a shared pointer and release it late, so a block can
 * stop the animation that is calling it. The three timer functions built on startTimer differ in
 * curve and shaping function, and a static set keeps their animations alive. KLCallTimer and the
 * repeating timer bypass the animation classes and schedule directly on the animation clock.
 */
#include "foundation/KLBlockAnimation.h"

#include "foundation/GVOpenObjects.h"

#include <cmath>
#include <set>

void KLSimpleBlockAnimation::animateWithBlock(Block block) {
    block_ = std::make_shared<Block>(std::move(block));
    startAnimation();
}

void KLSimpleBlockAnimation::stopAnimation() {
    // Clearing block_ before the base class stops means that a progress call arriving during the
    // stop finds no block to run.
    if (block_) KLRetainUntilNextTurn(std::exchange(block_, nullptr));
    ns::Animation::stopAnimation();
}

void KLSimpleBlockAnimation::setCurrentProgress(float progress) {
    // A copy of the pointer: the block may stop this animation.
    if (const std::shared_ptr<Block> block = block_) (*block)(progress, this);
}

double KLSpringBlockAnimation::springValue(double t) {
    // An underdamped step response with frequency 30 and damping 0.3: the decay is 0.3 · 30 = 9,
    // the oscillation 30 · √(1 - 0.09) ≈ 28.618, and the amplitude 1 / √(1 - 0.09) ≈ 1.048. At t =
    // 0 the product is 1, so the value starts at 0.
    return 1 - 1.0482848367219182 * std::exp(-9 * t) *
                   std::sin(28.61817604250837 * t + std::atan(3.1797973380564857));
}

void KLSpringBlockAnimation::animateWithSpringBlock(SpringBlock block) {
    block_ = std::make_shared<SpringBlock>(std::move(block));
    startAnimation();
}

void KLSpringBlockAnimation::stopAnimation() {
    if (block_) KLRetainUntilNextTurn(std::exchange(block_, nullptr));
    ns::Animation::stopAnimation();
}

void KLSpringBlockAnimation::setCurrentProgress(float progress) {
    setStoredProgress(progress);
    // The finishing call passes springValue(1), about 1.00013 and not exactly 1, so a block that
    // needs the exact end value must set it when finished is true.
    if (const std::shared_ptr<SpringBlock> block = block_)
        (*block)(this, springValue(progress), std::fabs(progress - 1.0f) <= std::ldexp(1.0f, -23));
}

float KLBounceValue(float p) {
    // Outside the range the curve holds its end values, 0 and 1. At p = 0.5 it gives 1 - 0.125 +
    // 0.2 = 1.075.
    p = std::clamp(p, 0.0f, 1.0f);
    const float q = 1 - p;
    return 1 - q * q * q + std::sin(float(M_PI) * p) * q * 0.4f;
}

float KLElasticValue(float p) {
    const double t = p, u = 1 - t;
    // Cubic Bezier (0,0) (0,2) (1,1) (1,1): y = 3u²t·2 + 3ut²·1 + t³·1.
    return float(6 * t * u * u + 3 * t * t * u + t * t * t);
}

float KLEaseInAndOutValue(double elapsed, double period) {
    if (period <= 0) return 0;
    const double c = std::fmod(elapsed, period);
    // With a period of 2, elapsed times 0.5 and 1.5 both give f = 0.5 and the result 0.125;
    // elapsed 1 gives 1.
    const double f = c <= period / 2 ? c / (period / 2) : (period - c) / (period / 2);
    const float v = float(f);
    return v * v * v;
}

namespace {

// Running timer animations, kept until their last frame.
std::set<std::shared_ptr<KLSimpleBlockAnimation>> &runningAnimations() {
    static std::set<std::shared_ptr<KLSimpleBlockAnimation>> set;
    return set;
}

std::shared_ptr<KLSimpleBlockAnimation> startTimer(KLProgressBlock block, float fps, double duration,
                                                   ns::Animation::Curve curve, float (*shape)(float)) {
    auto animation = std::make_shared<KLSimpleBlockAnimation>();
    animation->setDuration(duration);
    animation->setAnimationCurve(curve);
    animation->setFrameRate(fps);
    animation->setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    // The handler is stored in the animation itself, so a strong capture would form a cycle and
    // keep it alive forever.
    std::weak_ptr<KLSimpleBlockAnimation> weak = animation;
    animation->didEndHandler = [weak] {
        if (auto self = weak.lock()) {
            // Erasing may drop the last other reference while the animation is still running this
            // handler; the extra one carries it past the call.
            KLRetainUntilNextTurn(self);
            runningAnimations().erase(self);
        }
    };
    // Inserted before the start so that an end reported early still finds the entry to erase.
    runningAnimations().insert(animation);
    animation->animateWithBlock([block = std::move(block), shape](float p, KLSimpleBlockAnimation *) {
        if (p > 0.99999f)
            block(1.0f, true);
        else
            block(shape ? shape(p) : p, false);
    });
    return animation;
}

} // namespace

std::shared_ptr<KLSimpleBlockAnimation> KLLinearTimerWithBlock(KLProgressBlock block, float fps,
                                                               double duration) {
    return startTimer(std::move(block), fps, duration, ns::Animation::Curve::Linear, nullptr);
}

std::shared_ptr<KLSimpleBlockAnimation> KLBounceTimerWithBlock(KLProgressBlock block, float fps,
                                                               double duration) {
    return startTimer(std::move(block), fps, duration, ns::Animation::Curve::Linear, KLBounceValue);
}

std::shared_ptr<KLSimpleBlockAnimation> KLElasticInWithBlock(KLProgressBlock block, float fps,
                                                             double duration) {
    return startTimer(std::move(block), fps, duration, ns::Animation::Curve::EaseOut, KLElasticValue);
}

void KLCallTimer(KLProgressBlock block, double fps, double duration) {
    // The negated comparisons also reject NaN.
    if (!(fps > 0) || !(duration > 0) || !block) return;
    const double start = ns::AnimationClock::now();
    // The closure needs its own timer id to cancel itself, but the id is known only after schedule
    // returns; the shared cell bridges that gap.
    auto id = std::make_shared<ns::AnimationClock::TimerId>(0);
    *id = ns::AnimationClock::schedule(0, 1.0 / fps, [block = std::move(block), start, duration, id] {
        // Progress follows the clock, not the number of firings, so late frames do not lengthen
        // the run.
        const float t = float((ns::AnimationClock::now() - start) / duration);
        if (t >= 1) {
            ns::AnimationClock::cancel(*id);
            block(1.0f, true);
        } else {
            block(t, false);
        }
    });
}

void KLRepeatingTimer::cancel() {
    // An id of 0 means no timer, which makes repeated cancelling harmless, including the one in
    // the destructor.
    if (id_) ns::AnimationClock::cancel(id_);
    id_ = 0;
}

bool KLRepeatingTimer::isRunning() const {
    return id_ && ns::AnimationClock::isScheduled(id_);
}

std::shared_ptr<KLRepeatingTimer> KLEaseInAndOutTimerWithBlock(KLProgressBlock block, double fps,
                                                               double period) {
    // Invalid arguments still give a non-null handle, one that reports not running. The period is
    // not checked here; zero or less makes the block receive 0 on each firing.
    if (!(fps > 0) || !block) return std::make_shared<KLRepeatingTimer>(0);
    const double start = ns::AnimationClock::now();
    const double interval = 1.0 / fps;
    return std::make_shared<KLRepeatingTimer>(
        ns::AnimationClock::schedule(interval, interval, [block = std::move(block), start, period] {
            block(KLEaseInAndOutValue(ns::AnimationClock::now() - start, period), false);
        }));
}
