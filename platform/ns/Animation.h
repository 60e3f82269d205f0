#pragma once

#include "ns/Clock.h"

#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace ns {

// The platform's frame-based animation: over its duration it calls setCurrentProgress once per
// frame with the progress (0 to 1) shaped by its curve; the last frame passes exactly 1. Frames and
// time come from the AnimationClock. Main thread.
class Animation {
public:
    enum class Curve { EaseInOut, EaseIn, EaseOut, Linear };
    // Blocking: startAnimation returns after the last frame. Non-blocking: frames come from the
    // calling thread's event loop (the threaded form behaves the same here).
    enum class BlockingMode { Blocking, Nonblocking, NonblockingThreaded };

    Animation(double duration = 0, Curve curve = Curve::EaseInOut);
    virtual ~Animation();
    Animation(const Animation &) = delete;
    Animation &operator=(const Animation &) = delete;

    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    Curve animationCurve() const { return curve_; }
    void setAnimationCurve(Curve curve) { curve_ = curve; }
    // Frames per second; 0 or less means 60.
    float frameRate() const { return frameRate_; }
    void setFrameRate(float fps) { frameRate_ = fps; }
    BlockingMode animationBlockingMode() const { return mode_; }
    void setAnimationBlockingMode(BlockingMode mode) { mode_ = mode; }

    // Starts from progress 0 (restarts a running animation). The first frame comes one frame
    // interval after the start.
    void startAnimation();
    // Stops without a further frame; a frame's own handler may stop its animation.
    virtual void stopAnimation();
    bool isAnimating() const { return timer_ != 0; }

    float currentProgress() const { return progress_; }
    // Called each frame with the curved progress: stores it and calls the progress handler.
    virtual void setCurrentProgress(float progress);

    // Optional per-frame callback (after the progress is stored), and the call after the last frame
    // of a run that was not stopped.
    std::function<void(float progress)> progressHandler;
    std::function<void()> didEndHandler;

    // The curve's value at the elapsed fraction t (0 to 1).
    static float curveValue(Curve curve, double t);

protected:
    void setStoredProgress(float progress) { progress_ = progress; }

private:
    void frame();

    double duration_;
    Curve curve_;
    float frameRate_ = 60;
    BlockingMode mode_ = BlockingMode::Blocking;
    float progress_ = 0;
    double start_ = 0;
    AnimationClock::TimerId timer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A group of animated changes: inside runAnimationGroup the animator's changes animate over the
// group's duration; the completion handler runs once every animation of the group has finished (at
// the clock's next turn when there was none). Groups nest; the innermost is current. Main thread.
class AnimationContext {
public:
    double duration = 0.25;
    bool allowsImplicitAnimation = false;
    Animation::Curve timingCurve = Animation::Curve::EaseInOut;

    static void runAnimationGroup(const std::function<void(AnimationContext &context)> &changes,
                                  std::function<void()> completionHandler = {});
    // The group being set up, or null outside runAnimationGroup.
    static AnimationContext *currentContext();

    struct Group;
    std::shared_ptr<Group> group_;
};

// Animated changes of widgets (alpha, frame, hidden state) and of an object's own numeric
// properties (a control's "highlightT"). Inside an animation group with a positive duration the
// change animates from the current value; outside one, or when `immediate`, it is made at once. A
// new change of the same property replaces the running one. Main thread.
namespace animator {
enum class Timing { Animated, Immediate };

// The widget's opacity (1 when never set).
double alphaValue(const QWidget *widget);
void setAlphaValue(QWidget *widget, double alpha, Timing timing = Timing::Animated);
// In the platform frame convention (ns/View.h).
void setFrame(QWidget *widget, const QRectF &frame, Timing timing = Timing::Animated);
// Hiding fades the widget out and hides it at the end (its alpha restored); showing makes it
// visible and fades it in.
void setHidden(QWidget *widget, bool hidden, Timing timing = Timing::Animated);
// A numeric property (double or float) of the object.
void setValue(QObject *object, const char *property, double value, Timing timing = Timing::Animated);
// Whether a change of the property (or of "alphaValue", "frame") is running.
bool isAnimating(const QObject *object, const char *property);
} // namespace animator

} // namespace ns
