#pragma once

#include "ns/Event.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

class QEvent;
class QEventLoop;
class QWidget;

namespace ns {

// The window's event queue as tracking loops see it (nextEventMatchingMask:untilDate:inMode:dequeue:).
//
// While a tracking call runs, an application-wide event filter takes every input event (mouse, key,
// wheel, tablet, gesture) out of Qt's delivery, turns it into an ns::Event and queues it. The call
// turns a nested event loop (timers, painting and other windows' non-input work go on) until a queued
// event of the asked window matches the mask, or the deadline passes (then it answers none). Events
// that did not match — and events of other windows — stay queued in order; once the outermost
// tracking call has returned and the program is back in an ordinary event loop, they are delivered as
// usual, in order. Main thread.
class EventTracker : public QObject {
public:
    static EventTracker &shared();

    // The next queued event of `window` (its top level; null for any window) whose type is in `mask`.
    // Waits until `deadline` (QDeadlineTimer::Forever waits for good). With `dequeue` the event is
    // taken out of the queue, else it stays (and is delivered later as usual).
    std::optional<Event> nextEventMatchingMask(QWidget *window, quint64 mask, QDeadlineTimer deadline,
                                               bool dequeue = true);
    // Drops queued events of the window whose type is in the mask; with `before`, only those queued
    // before the first queued event equal in type and timestamp to it.
    void discardEventsMatchingMask(QWidget *window, quint64 mask, const Event *before = nullptr);
    // Queues an event made by hand (scripts and tests): first when `atStart`, else last.
    void postEvent(const Event &event, bool atStart);
    // The pointer's position now, in the window's content points (y up from the bottom edge),
    // whatever the event stream says.
    static QPointF mouseLocationOutsideOfEventStream(const QWidget *window);

    // How deep tracking calls are nested now (0 outside any).
    int trackingDepth() const { return depth_; }
    // Queued events (tests).
    size_t queuedEventCount() const { return queue_.size(); }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EventTracker();
    struct Entry {
        Event event;
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> original;
    };
    bool matches(const Entry &entry, const QWidget *window, quint64 mask) const;
    std::deque<Entry>::iterator findMatch(const QWidget *window, quint64 mask);
    void scheduleRedelivery();
    void redeliver();

    std::deque<Entry> queue_;
    int depth_ = 0;
    bool filterInstalled_ = false;
    QTimer redeliveryTimer_;
    QEvent *redelivered_ = nullptr;
    QEventLoop *loop_ = nullptr;
    const QWidget *waitingWindow_ = nullptr;
    quint64 waitingMask_ = 0;
};

// While it lives (and `switchOff` is true), Qt's merging of queued mouse motions and tablet events is
// off, then back as it was: a loop that records the pointer's track (a brush stroke, a freehand line)
// gets every motion even when it falls behind, instead of one far-apart point per merged run.
class UnmergedPointerMotions {
public:
    explicit UnmergedPointerMotions(bool switchOff = true);
    ~UnmergedPointerMotions();
    UnmergedPointerMotions(const UnmergedPointerMotions &) = delete;
    UnmergedPointerMotions &operator=(const UnmergedPointerMotions &) = delete;

private:
    bool mouse_, tablet_, active_;
};

} // namespace ns
