/*
 * Exercises the shared event tracker from both of its sources: mouse events that Qt delivers while
 * a nested tracking loop runs, and events posted straight into the tracker's own queue. In the
 * first test a press handler stays inside its loop until the release, while input for a second
 * widget has to wait its turn. The second test fixes queue order, peeking, discarding and
 * deadlines. Both use the same tracker object, so each ends by checking that its queue is empty.
 */
#include "ns/EventTracker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);

// The event is allocated with new because QCoreApplication::postEvent takes ownership of it. A
// move carries NoButton as its cause, as Qt's own moves do, while the held buttons go in the
// separate mask.
QMouseEvent *mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return new QMouseEvent(type, at, at, button, buttons, Qt::NoModifier);
}

// A widget whose press runs a tracking loop to the release, as the canvas's operations do.
class TrackingWidget : public QWidget {
public:
    std::vector<ns::Event::Type> tracked;
    std::vector<QPointF> locations;
    bool timedOut = false;

protected:
    void mousePressEvent(QMouseEvent *) override {
        // Each pass takes one event, and only a mouse-up or a timeout leaves the loop. The 3
        // second deadline is made anew on every pass, so it limits the wait for one event and not
        // the whole drag.
        for (;;) {
            auto event =
                ns::EventTracker::shared().nextEventMatchingMask(this, kDragOrUp, QDeadlineTimer(3000));
            if (!event) {
                timedOut = true;
                return;
            }
            tracked.push_back(event->type());
            locations.push_back(event->locationInWindow());
            if (event->type() == ns::Event::LeftMouseUp) return;
        }
    }
};

class RecordingWidget : public QWidget {
public:
    std::vector<QEvent::Type> received;

protected:
    void mousePressEvent(QMouseEvent *e) override { received.push_back(e->type()); }
    void mouseReleaseEvent(QMouseEvent *e) override { received.push_back(e->type()); }
};

// Runs the event loop in 2 ms slices so that posted events are delivered between checks of the
// condition. It gives up silently after 3 seconds, so callers must assert the outcome themselves.
void spinUntil(const std::function<bool()> &done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

TEST(EventTracker, NestedLoopFindsPostedDragsAndEndsAtRelease) {
    TrackingWidget widget;
    widget.resize(100, 100);
    RecordingWidget other;
    other.resize(50, 50);
    QCoreApplication::postEvent(&widget, mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton));
    // A press for another window in the middle of the drag waits until the loop is over.
    QCoreApplication::postEvent(&other, mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton));
    QCoreApplication::postEvent(&widget, mouse(QEvent::MouseMove, {20, 10}, Qt::LeftButton));
    QCoreApplication::postEvent(&other, mouse(QEvent::MouseButtonRelease, {1, 1}, Qt::NoButton));
    // Qt measures y down from the top: 15 in a widget 100 high becomes 85 in window points.
    QCoreApplication::postEvent(&widget, mouse(QEvent::MouseMove, {30, 15}, Qt::LeftButton));
    QCoreApplication::postEvent(&widget, mouse(QEvent::MouseButtonRelease, {30, 15}, Qt::NoButton));
    // The whole tracking loop runs inside this call, since the press is delivered from here. A
    // timeout also ends the wait.
    spinUntil([&] { return other.received.size() >= 2 || widget.timedOut; });

    EXPECT_FALSE(widget.timedOut);
    ASSERT_EQ(widget.tracked.size(), 3u);
    EXPECT_EQ(widget.tracked[0], ns::Event::LeftMouseDragged);
    EXPECT_EQ(widget.tracked[1], ns::Event::LeftMouseDragged);
    EXPECT_EQ(widget.tracked[2], ns::Event::LeftMouseUp);
    // Window points, y up from the bottom edge.
    EXPECT_EQ(widget.locations[1], QPointF(30, 85));
    ASSERT_EQ(other.received.size(), 2u);
    EXPECT_EQ(other.received[0], QEvent::MouseButtonPress);
    EXPECT_EQ(other.received[1], QEvent::MouseButtonRelease);
    EXPECT_EQ(ns::EventTracker::shared().queuedEventCount(), 0u);
}

TEST(EventTracker, DeadlineAnswersNoneAndPostedEventsComeFirstWhenAsked) {
    QWidget widget;
    widget.resize(40, 40);
    auto &tracker = ns::EventTracker::shared();
    EXPECT_FALSE(tracker.nextEventMatchingMask(&widget, kDragOrUp, QDeadlineTimer(20)).has_value());

    const auto up = ns::Event::mouseEvent(ns::Event::LeftMouseUp, {1, 2}, 0, 1.0, &widget);
    const auto drag = ns::Event::mouseEvent(ns::Event::LeftMouseDragged, {3, 4}, 0, 0.5, &widget);
    const auto key = ns::Event::keyEvent(ns::Event::KeyDown, {}, 0, 0.2, &widget, "a", "a", false, 0);
    // The flag chooses the front of the queue. After the three calls the order is drag, key, up,
    // although the timestamps run key, drag, up.
    tracker.postEvent(up, false);
    tracker.postEvent(key, true);
    tracker.postEvent(drag, true);
    // Not dequeued: asked again, the same event comes.
    auto peek = tracker.nextEventMatchingMask(&widget, kDragOrUp, QDeadlineTimer(0), false);
    ASSERT_TRUE(peek);
    EXPECT_EQ(peek->type(), ns::Event::LeftMouseDragged);
    // The key event does not match and stays; discarding drags before the mouse-up removes the drag.
    tracker.discardEventsMatchingMask(&widget, kDragOrUp, &up);
    // The mouse-up given as the limit is itself kept, even though it matches the mask.
    auto next = tracker.nextEventMatchingMask(&widget, kDragOrUp, QDeadlineTimer(0));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type(), ns::Event::LeftMouseUp);
    auto keyDown =
        tracker.nextEventMatchingMask(&widget, ns::Event::maskForType(ns::Event::KeyDown), QDeadlineTimer(0));
    ASSERT_TRUE(keyDown);
    EXPECT_EQ(keyDown->characters(), "a");
    EXPECT_EQ(tracker.queuedEventCount(), 0u);
}
