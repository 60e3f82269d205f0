#include "ns/EventTracker.h"

#include "ns/Application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ns {

namespace {
const QWidget *topLevelOf(const QObject *object) {
    if (auto *widget = qobject_cast<const QWidget *>(object)) return widget->window();
    if (auto *window = qobject_cast<const QWindow *>(object)) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) return top;
    }
    return nullptr;
}
} // namespace

EventTracker &EventTracker::shared() {
    static EventTracker *tracker = new EventTracker();
    return *tracker;
}

EventTracker::EventTracker() {
    redeliveryTimer_.setSingleShot(true);
    redeliveryTimer_.setInterval(0);
    QObject::connect(&redeliveryTimer_, &QTimer::timeout, this, [this] {
        // Inside a tracking loop nothing is delivered; its return to depth 0 schedules again.
        if (depth_ == 0) redeliver();
    });
}

bool EventTracker::matches(const Entry &entry, const QWidget *window, quint64 mask) const {
    if (!(mask & entry.event.mask())) return false;
    if (!window) return true;
    const QWidget *own = entry.event.window() ? entry.event.window()->window() : topLevelOf(entry.receiver);
    return own == nullptr || own == window->window();
}

std::deque<EventTracker::Entry>::iterator EventTracker::findMatch(const QWidget *window, quint64 mask) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (matches(*it, window, mask)) return it;
    return queue_.end();
}

bool EventTracker::eventFilter(QObject *watched, QEvent *event) {
    if (depth_ == 0 || event == redelivered_ || !Event::isInputEvent(event)) return false;
    // Qt hands a window's input first to its QWindow, then to the widget under it; events posted to a
    // widget come to the widget directly. Whichever comes first is taken.
    if (!qobject_cast<QWindow *>(watched) && !qobject_cast<QWidget *>(watched)) return false;
    Entry entry;
    entry.event = Event::fromQt(event, watched);
    if (entry.event.isNull()) return false;
    entry.receiver = watched;
    entry.original.reset(event->clone());
    queue_.push_back(std::move(entry));
    if (loop_ && matches(queue_.back(), waitingWindow_, waitingMask_)) loop_->quit();
    return true;
}

std::optional<Event> EventTracker::nextEventMatchingMask(QWidget *window, quint64 mask,
                                                         QDeadlineTimer deadline, bool dequeue) {
    if (!filterInstalled_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        filterInstalled_ = true;
    }
    ++depth_;
    std::optional<Event> answer;
    QEventLoop *outerLoop = loop_;
    const QWidget *outerWindow = waitingWindow_;
    const quint64 outerMask = waitingMask_;
    for (;;) {
        auto it = findMatch(window, mask);
        if (it != queue_.end()) {
            answer = it->event;
            if (dequeue) queue_.erase(it);
            break;
        }
        if (deadline.hasExpired()) break;
        QEventLoop loop;
        loop_ = &loop;
        waitingWindow_ = window;
        waitingMask_ = mask;
        QTimer timer;
        if (!deadline.isForever()) {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(int(std::max<qint64>(0, deadline.remainingTime())));
        }
        // Events posted before the one being handled wait in Qt's queue; the dispatcher is woken so
        // that the nested loop delivers them now rather than at its next wake-up.
        if (auto *dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
        loop.exec();
        loop_ = nullptr;
    }
    loop_ = outerLoop;
    waitingWindow_ = outerWindow;
    waitingMask_ = outerMask;
    --depth_;
    if (depth_ == 0) scheduleRedelivery();
    return answer;
}

void EventTracker::scheduleRedelivery() {
    if (queue_.empty() || redeliveryTimer_.isActive()) return;
    // Delivered from the ordinary loop by a timer (timers run whatever posted-event pass the nested
    // loops left behind): a tracking loop that asks again at once finds the queue as it left it.
    redeliveryTimer_.start();
}

void EventTracker::redeliver() {
    // One at a time from the front: a delivered event may start a tracking loop of its own, which then
    // finds what is left in order.
    while (depth_ == 0 && !queue_.empty()) {
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        if (entry.original && entry.receiver) {
            QEvent *previous = redelivered_;
            redelivered_ = entry.original.get();
            QCoreApplication::sendEvent(entry.receiver, entry.original.get());
            redelivered_ = previous;
        } else if (!entry.original && Application::sharedApplication()) {
            Application::sharedApplication()->postEvent(entry.event, false);
        }
    }
}

void EventTracker::discardEventsMatchingMask(QWidget *window, quint64 mask, const Event *before) {
    std::deque<Entry> kept;
    bool reachedBefore = false;
    for (auto &entry : queue_) {
        if (before && !reachedBefore && entry.event.type() == before->type() &&
            entry.event.timestamp() == before->timestamp())
            reachedBefore = true;
        if (!reachedBefore && matches(entry, window, mask)) continue;
        kept.push_back(std::move(entry));
    }
    queue_.swap(kept);
}

void EventTracker::postEvent(const Event &event, bool atStart) {
    Entry entry;
    entry.event = event;
    if (atStart)
        queue_.push_front(std::move(entry));
    else
        queue_.push_back(std::move(entry));
    if (loop_ && matches(atStart ? queue_.front() : queue_.back(), waitingWindow_, waitingMask_))
        loop_->quit();
}

QPointF EventTracker::mouseLocationOutsideOfEventStream(const QWidget *window) {
    const QPoint global = QCursor::pos();
    if (!window) return global;
    const QWidget *top = window->window();
    const QPointF local = top->mapFromGlobal(QPointF(global));
    return QPointF(local.x(), top->height() - local.y());
}

UnmergedPointerMotions::UnmergedPointerMotions(bool switchOff)
    : mouse_(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents)),
      tablet_(QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents)), active_(switchOff) {
    if (!active_) return;
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
}

UnmergedPointerMotions::~UnmergedPointerMotions() {
    if (!active_) return;
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, mouse_);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, tablet_);
}

} // namespace ns
