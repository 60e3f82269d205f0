/*
 * Steps values over time on AnimationClock and builds animated widget and property changes on
 * that. Each tick turns elapsed time into a fraction, shapes it with the curve and passes it to
 * progressHandler; the last tick goes on to didEndHandler. A group puts its context on a shared
 * stack, where animate() finds the duration, curve and pending count. Running changes sit in one
 * table keyed by object and name, so a new change displaces an old one under the same key.
 */
#include "ns/Animation.h"

#include "ns/View.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <cmath>
#include <map>
#include <vector>

namespace ns {

Animation::Animation(double duration, Curve curve) : duration_(duration), curve_(curve) {}

// Holders of a copy of alive_ learn from this flag that the object is gone, without touching its
// members.
Animation::~Animation() {
    *alive_ = false;
    if (timer_) AnimationClock::cancel(timer_);
}

float Animation::curveValue(Curve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case Curve::Linear:
        return float(t);
    case Curve::EaseIn:
        return float(t * t);
    case Curve::EaseOut:
        return float(1 - (1 - t) * (1 - t));
    // Two parabolas meeting at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    case Curve::EaseInOut:
    default:
        return float(t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t));
    }
}

void Animation::startAnimation() {
    if (timer_) AnimationClock::cancel(timer_);
    progress_ = 0;
    start_ = AnimationClock::now();
    const double interval = 1.0 / (frameRate_ > 0 ? double(frameRate_) : 60.0);
    const std::shared_ptr<bool> alive = alive_;
    timer_ = AnimationClock::schedule(interval, interval, [this, alive] {
        if (*alive) frame();
    });
    if (mode_ != BlockingMode::Blocking) return;
    const AnimationClock::TimerId run = timer_;
    // A stop, the last frame or a restart from a handler changes timer_ and ends the wait. *alive
    // is tested first, since a handler may have destroyed this object.
    while (*alive && timer_ == run && timer_ != 0) {
        if (AnimationClock::isManual())
            AnimationClock::advance(interval);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

void Animation::stopAnimation() {
    if (timer_) AnimationClock::cancel(timer_);
    timer_ = 0;
}

void Animation::setCurrentProgress(float progress) {
    progress_ = progress;
    if (progressHandler) {
        // A copy: the handler may destroy this animation.
        const auto handler = progressHandler;
        handler(progress);
    }
}

void Animation::frame() {
    // A duration of zero or less finishes on the first tick.
    double t = duration_ > 0 ? (AnimationClock::now() - start_) / duration_ : 1.0;
    // Frames land on multiples of the interval up to rounding: the frame at the end is the last.
    if (t >= 1 - 1e-6) t = 1;
    const bool last = t >= 1;
    const AnimationClock::TimerId run = timer_;
    // The timer is cleared before the handlers run, so that they can start this animation again;
    // the check below then finds timer_ non-zero and skips didEndHandler for the old run.
    if (last) {
        AnimationClock::cancel(timer_);
        timer_ = 0;
    }
    const std::shared_ptr<bool> alive = alive_;
    setCurrentProgress(last ? 1.0f : curveValue(curve_, t));
    if (!*alive || !last || timer_ != 0 || run == 0) return;
    if (didEndHandler) {
        const auto handler = didEndHandler;
        handler();
    }
}

// --- Animation groups --------------------------------------------------------------------------

struct AnimationContext::Group {
    int pending = 0;
    // Holds the completion back while changes are still being made: animating one property twice
    // takes pending from 1 to 0 and back to 1, which must not count as the end.
    bool closed = false;
    std::function<void()> completion;

    static void finishOne(const std::shared_ptr<Group> &group) {
        if (!group) return;
        --group->pending;
        group->completeIfDone();
    }
    void completeIfDone() {
        if (!closed || pending > 0 || !completion) return;
        // Moved out and cleared before the call, so the completion runs at most once even if the
        // handler leads back here.
        auto handler = std::move(completion);
        completion = nullptr;
        handler();
    }
};

namespace {

std::vector<AnimationContext *> &contextStack() {
    static std::vector<AnimationContext *> stack;
    return stack;
}

} // namespace

void AnimationContext::runAnimationGroup(const std::function<void(AnimationContext &)> &changes,
                                         std::function<void()> completionHandler) {
    AnimationContext context;
    context.group_ = std::make_shared<Group>();
    context.group_->completion = std::move(completionHandler);
    contextStack().push_back(&context);
    if (changes) changes(context);
    contextStack().pop_back();
    context.group_->closed = true;
    if (context.group_->pending == 0) {
        // Nothing animates: the completion comes at the clock's next turn, as after a frame.
        const std::shared_ptr<Group> group = context.group_;
        AnimationClock::schedule(0, 0, [group] { group->completeIfDone(); });
    }
}

AnimationContext *AnimationContext::currentContext() {
    return contextStack().empty() ? nullptr : contextStack().back();
}

// --- The animator ------------------------------------------------------------------------------

namespace animator {

namespace {

struct Running {
    std::shared_ptr<Animation> animation;
    std::shared_ptr<AnimationContext::Group> group;
};

using Key = std::pair<const QObject *, QByteArray>;

std::map<Key, Running> &running() {
    static std::map<Key, Running> map;
    return map;
}

// Ends the running change of the key (it counts as finished for its group); with `only`, just when
// that animation is the one running.
void endRunning(const Key &key, const Animation *only = nullptr) {
    auto it = running().find(key);
    if (it == running().end() || (only && it->second.animation.get() != only)) return;
    // The entry leaves the table before finishOne, whose completion may start a new change under
    // the same key.
    Running r = std::move(it->second);
    running().erase(it);
    r.animation->stopAnimation();
    // Destroyed at the clock's next turn: this may run inside the animation's own frame.
    AnimationClock::schedule(0, 0, [animation = r.animation] {});
    AnimationContext::Group::finishOne(r.group);
}

// Animates a value from `from` to `to` with `apply`, then calls `done` — or does both at once.
void animate(QObject *object, const QByteArray &property, double from, double to, Timing timing,
             std::function<void(double)> apply, std::function<void()> done = {}) {
    const Key key{object, property};
    // setAlphaValue reads its start value before this, so a fade from 1 to 0 displaced at 0.4 goes
    // on from 0.4. The displaced change's done is not called.
    endRunning(key);
    AnimationContext *context = AnimationContext::currentContext();
    if (timing == Timing::Immediate || !context || context->duration <= 0) {
        apply(to);
        if (done) done();
        return;
    }
    auto animation = std::make_shared<Animation>(context->duration, context->timingCurve);
    animation->setAnimationBlockingMode(Animation::BlockingMode::Nonblocking);
    QPointer<QObject> guard(object);
    // A raw pointer, used just for comparison: a shared_ptr captured by the animation's own
    // handlers would form an ownership cycle.
    const Animation *self = animation.get();
    animation->progressHandler = [guard, key, from, to, apply, self](float p) {
        // With the object gone, the change ends here so that its group is not left waiting.
        if (!guard) {
            endRunning(key, self);
            return;
        }
        apply(from + (to - from) * double(p));
    };
    animation->didEndHandler = [guard, key, done, self] {
        // done comes first, so the group's completion sees its effect, such as a widget already
        // hidden. If done starts a new change under this key, self no longer matches and the new
        // one keeps running.
        if (guard && done) done();
        endRunning(key, self);
    };
    ++context->group_->pending;
    running()[key] = {animation, context->group_};
    animation->startAnimation();
}

constexpr const char *kAlphaProperty = "ns_alphaValue";

void applyAlpha(QWidget *widget, double alpha) {
    widget->setProperty(kAlphaProperty, alpha);
    if (widget->isWindow()) {
        widget->setWindowOpacity(alpha);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

} // namespace

double alphaValue(const QWidget *widget) {
    const QVariant v = widget->property(kAlphaProperty);
    return v.isValid() ? v.toDouble() : 1.0;
}

void setAlphaValue(QWidget *widget, double alpha, Timing timing) {
    QPointer<QWidget> w(widget);
    animate(widget, "alphaValue", alphaValue(widget), alpha, timing, [w](double a) {
        if (w) applyAlpha(w, a);
    });
}

void setFrame(QWidget *widget, const QRectF &target, Timing timing) {
    const QRectF from = ns::frame(widget);
    QPointer<QWidget> w(widget);
    // animate() handles a single number, so it runs a fraction from 0 to 1 and the rectangle is
    // computed from that: x going from 100 to 200 is 150 at p = 0.5.
    animate(widget, "frame", 0, 1, timing, [w, from, target](double p) {
        if (!w) return;
        ns::setFrame(w, QRectF(from.x() + (target.x() - from.x()) * p, from.y() + (target.y() - from.y()) * p,
                               from.width() + (target.width() - from.width()) * p,
                               from.height() + (target.height() - from.height()) * p));
    });
}

void setHidden(QWidget *widget, bool hidden, Timing timing) {
    QPointer<QWidget> w(widget);
    // The alpha to have when shown. A widget at 0.8 fades to 0, is hidden and gets 0.8 back for
    // the next show; a stored 0 counts as 1, or the widget would come back invisible.
    const double rest = alphaValue(widget) > 0 ? alphaValue(widget) : 1.0;
    if (hidden) {
        if (widget->isHidden()) return;
        animate(
            widget, "alphaValue", alphaValue(widget), 0, timing,
            [w](double a) {
                if (w) applyAlpha(w, a);
            },
            [w, rest] {
                if (!w) return;
                w->setHidden(true);
                applyAlpha(w, rest);
            });
    } else {
        if (!widget->isHidden()) return;
        // Set before the widget is shown, so that a fade-in does not flash at the resting alpha
        // first.
        applyAlpha(widget, timing == Timing::Immediate ? rest : 0.0);
        widget->setHidden(false);
        animate(widget, "alphaValue", 0, rest, timing, [w](double a) {
            if (w) applyAlpha(w, a);
        });
    }
}

void setValue(QObject *object, const char *property, double value, Timing timing) {
    QPointer<QObject> o(object);
    // A copy, as the handler can outlive the caller's string.
    const QByteArray name(property);
    animate(object, name, object->property(property).toDouble(), value, timing, [o, name](double v) {
        if (o) o->setProperty(name.constData(), v);
    });
}

// Expects the name given to animate(): "alphaValue" for fades, hiding and showing, "frame" for
// setFrame, and the property's own name for setValue.
bool isAnimating(const QObject *object, const char *property) {
    return running().count({object, QByteArray(property)}) != 0;
}

} // namespace animator

} // namespace ns
