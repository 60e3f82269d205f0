#include "ns/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace ns {

namespace {

std::mutex &absoluteMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<double> &fixedAbsoluteTime() {
    static std::optional<double> value;
    return value;
}

struct Timer {
    double due = 0;
    double interval = 0;
    std::shared_ptr<std::function<void()>> tick;
    std::unique_ptr<QTimer> qtimer; // real time only
};

struct ClockState {
    bool manual = false;
    double manualNow = 0;
    QElapsedTimer elapsed;
    std::map<AnimationClock::TimerId, Timer> timers;
    AnimationClock::TimerId nextId = 1;
};

// Never destroyed: animations held by other statics cancel their timers while the process exits,
// possibly after this function's statics would have gone.
ClockState &state() {
    static ClockState *s = new ClockState;
    if (!s->elapsed.isValid()) s->elapsed.start();
    return *s;
}

// Runs a timer's tick; a one-shot timer is removed first, so that its tick may schedule anew.
void fire(AnimationClock::TimerId id) {
    ClockState &s = state();
    auto it = s.timers.find(id);
    if (it == s.timers.end()) return;
    const auto tick = it->second.tick; // a copy: the tick may cancel its own timer
    if (it->second.interval <= 0) {
        s.timers.erase(it);
    } else {
        it->second.due += it->second.interval;
    }
    (*tick)();
}

} // namespace

double absoluteTime() {
    {
        std::lock_guard lock(absoluteMutex());
        if (fixedAbsoluteTime()) return *fixedAbsoluteTime();
    }
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

void setAbsoluteTimeForTesting(std::optional<double> seconds) {
    std::lock_guard lock(absoluteMutex());
    fixedAbsoluteTime() = seconds;
}

double AnimationClock::now() {
    const ClockState &s = state();
    return s.manual ? s.manualNow : double(s.elapsed.nsecsElapsed()) / 1e9;
}

AnimationClock::TimerId AnimationClock::schedule(double firstDelay, double interval,
                                                 std::function<void()> tick) {
    ClockState &s = state();
    const TimerId id = s.nextId++;
    Timer timer;
    timer.due = now() + std::max(0.0, firstDelay);
    timer.interval = interval;
    timer.tick = std::make_shared<std::function<void()>>(std::move(tick));
    if (!s.manual) {
        timer.qtimer = std::make_unique<QTimer>();
        timer.qtimer->setTimerType(Qt::PreciseTimer);
        timer.qtimer->setSingleShot(true);
        QTimer *q = timer.qtimer.get();
        // Re-armed after each firing so that the interval is kept from the due time, not the firing.
        QObject::connect(q, &QTimer::timeout, [id] {
            fire(id);
            auto it = state().timers.find(id);
            if (it == state().timers.end()) return;
            const double wait = std::max(0.0, it->second.due - now());
            it->second.qtimer->start(int(std::lround(wait * 1000)));
        });
        q->start(int(std::lround(std::max(0.0, firstDelay) * 1000)));
    }
    s.timers.emplace(id, std::move(timer));
    return id;
}

void AnimationClock::cancel(TimerId id) {
    ClockState &s = state();
    auto it = s.timers.find(id);
    if (it == s.timers.end()) return;
    // The Qt timer may be the one running this call: delete it later.
    if (it->second.qtimer) it->second.qtimer.release()->deleteLater();
    s.timers.erase(it);
}

bool AnimationClock::isScheduled(TimerId id) {
    return state().timers.count(id) != 0;
}

void AnimationClock::setManual(bool manual) {
    ClockState &s = state();
    std::vector<TimerId> ids;
    for (const auto &[id, timer] : s.timers)
        ids.push_back(id);
    for (TimerId id : ids)
        cancel(id);
    if (manual && !s.manual) s.manualNow = double(s.elapsed.nsecsElapsed()) / 1e9;
    s.manual = manual;
}

bool AnimationClock::isManual() {
    return state().manual;
}

void AnimationClock::advance(double seconds) {
    ClockState &s = state();
    if (!s.manual) return;
    const double target = s.manualNow + std::max(0.0, seconds);
    // A small tolerance, so that frames due at a multiple of their interval fire despite rounding.
    constexpr double epsilon = 1e-9;
    for (;;) {
        TimerId next = 0;
        double due = 0;
        // Due times within the tolerance count as equal: the timers (in id order, which is the order
        // they were scheduled) then fire in the order they were scheduled, whatever the rounding of
        // the repeated intervals.
        for (const auto &[id, timer] : s.timers) {
            if (timer.due <= target + epsilon && (next == 0 || timer.due < due - epsilon)) {
                next = id;
                due = timer.due;
            }
        }
        if (next == 0) break;
        s.manualNow = std::max(s.manualNow, due);
        fire(next);
    }
    s.manualNow = target;
}

} // namespace ns
