#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

namespace ns {

// The platform's absolute clock: seconds since 2001-01-01 00:00 UTC. Thread-safe.
double absoluteTime();
// Tests fix the absolute clock at a value; nothing restores the real clock.
void setAbsoluteTimeForTesting(std::optional<double> seconds);

// The one clock of interface animations and their timers. Every frame-based animation, animation
// group and animation timer of the interface takes its time and its frames from here, so a test can
// switch the clock to manual time and step frames with advance() instead of sleeping.
//
// Real time: timers are Qt timers on the main thread. Manual time: time stands still until
// advance(), which fires the due timers in the order of their due times (equal times in the order
// they were scheduled), moving the clock to each one's due time as it fires. Main thread.
class AnimationClock {
public:
    using TimerId = quint64;

    // Seconds on a monotonic scale.
    static double now();

    // A timer that first fires `firstDelay` seconds from now and then every `interval` seconds until
    // cancelled; an interval of 0 or less fires once. Answers its id (never 0).
    static TimerId schedule(double firstDelay, double interval, std::function<void()> tick);
    // Stops the timer; an unknown or finished id does nothing. A timer may cancel itself.
    static void cancel(TimerId id);
    static bool isScheduled(TimerId id);

    // Switches between real and manual time. Every scheduled timer is cancelled.
    static void setManual(bool manual);
    static bool isManual();
    // Manual time: moves the clock forward, firing the timers due on the way. Real time: does nothing.
    static void advance(double seconds);
};

} // namespace ns
