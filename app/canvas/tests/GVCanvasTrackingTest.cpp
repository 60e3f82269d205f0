/*
 * Tests the loop that tools and layers use to follow the mouse. nextEventMatchingMask() returns
 * the next queued event and writes its canvas point, shaped by option bits: 1 rounds down, 8
 * rounds to the nearest whole number and 4 snaps to the grid. Events come either from the Qt queue
 * or from queEventOfType(), which lets a test set the canvas location directly. The remaining
 * tests cover the polling interval, delivery of GVEvents and autoscroll.
 */
#include "CanvasTestSupport.h"

#include "canvas/GVSnapShape.h"
#include "document/GVCanvasGuide.h"
#include "ns/Log.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Bits 2 and 6, the AppKit numbers of left mouse up and left mouse dragged: 4 + 64 = 68.
constexpr quint64 kDragOrUp = 68;

// Notes each selector and reports it as handled, so an empty list proves that the event never
// reached the target.
class RecordingTarget : public GVEventTarget {
public:
    QStringList performed;
    bool performSelector(const QString &selector, const std::shared_ptr<GVEvent> &) override {
        performed << selector;
        return true;
    }
};

} // namespace

TEST(GVCanvasTracking, ALoopGetsTheDragsAndEndsAtTheRelease) {
    CanvasWindow w(QSizeF(40, 30));
    auto post = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // Qt gives a move no button of its own; the held button is passed in buttons. That is what
        // makes these moves drags, while the release arrives with no button held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QCoreApplication::postEvent(w.canvas, new QMouseEvent(type, at, at, button, buttons, Qt::NoModifier));
    };
    post(QEvent::MouseMove, {20, 20}, Qt::LeftButton);
    post(QEvent::MouseMove, {22, 21}, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, {22, 21}, Qt::NoButton);
    std::vector<ns::Event::Type> types;
    // Bounded at ten rounds so that a missing release fails the count below and does not loop
    // without end.
    for (int i = 0; i < 10; ++i) {
        QPointF point;
        auto event = w.canvas->nextEventMatchingMask(kDragOrUp, &point, 2);
        types.push_back(event->type());
        if (event->type() == ns::Event::LeftMouseUp) break;
    }
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0], ns::Event::LeftMouseDragged);
    EXPECT_EQ(types[2], ns::Event::LeftMouseUp);
}

TEST(GVCanvasTracking, QueuedSyntheticEventsComeFirstAndOptionsShapeThePoint) {
    CanvasWindow w(QSizeF(40, 30));
    w.document->setShowsGrid(true);
    w.document->setSnapsToGrid(true);
    w.document->setGridSpacing(10);
    struct Case {
        int options;
        QPointF expected;
    };
    // For (3.6, 4.4), bit 1 gives (3, 4) and bit 8 gives (4, 4). With both set, as in 9, rounding
    // down wins. Bit 4 snaps to the nearest multiple of 10, here (0, 0), and 13 = 8 + 4 + 1 stays
    // there.
    const Case cases[] = {{0, {3.6, 4.4}}, {1, {3, 4}}, {8, {4, 4}}, {9, {3, 4}}, {4, {0, 0}}, {13, {0, 0}}};
    for (const Case &c : cases) {
        auto event = w.canvas->queEventOfType(ns::Event::KeyDown);
        event->setCanvasLocation(QPointF(3.6, 4.4));
        QPointF point;
        auto next = w.canvas->nextEventMatchingMask(kDragOrUp, &point, c.options | 2);
        EXPECT_EQ(next, event) << "a queued event comes whatever the mask";
        EXPECT_EQ(point, c.expected) << c.options;
        // Removes the snap state so that it cannot carry over into the next case.
        w.canvas->dropEventSnapShape();
    }
}

TEST(GVCanvasTracking, ControlTurnsSnappingOffForTheEventAndRemovesTheGuides) {
    CanvasWindow w(QSizeF(40, 30));
    w.document->setShowsGrid(true);
    w.document->setSnapsToGrid(true);
    w.document->setGridSpacing(10);
    QPointF point;
    w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(QPointF(13, 17));
    // Option 6 includes the snapping bit 4. With a spacing of 10, x = 13 goes down to 10 and y =
    // 17 goes up to 20.
    w.canvas->nextEventMatchingMask(kDragOrUp, &point, 6);
    EXPECT_EQ(point, QPointF(10, 20));
    ASSERT_TRUE(w.canvas->eventSnapShape());
    EXPECT_TRUE(w.canvas->eventSnapShape()->vOrnament());
    auto held = w.canvas->queEventOfType(ns::Event::LeftMouseDragged);
    held->setCanvasLocation(QPointF(13, 17));
    held->setControlKeyDown(true);
    w.canvas->nextEventMatchingMask(kDragOrUp, &point, 6);
    EXPECT_EQ(point, QPointF(13, 17));
    // The snap shape itself remains; Control takes away its guide and leaves the point as it was.
    EXPECT_FALSE(w.canvas->eventSnapShape()->vOrnament());
}

TEST(GVCanvasTracking, PollingRateFromThePreference) {
    std::vector<QString> lines;
    auto previous = ns::setLogSink([&](const QString &line) { lines.push_back(line); });
    {
        ScopedPreference rate(QStringLiteral("eventHZ"), 0.5);
        // The interval is kept after it has been read, so it has to be reset for the new
        // preference to count.
        GVCanvas::resetEventHZForTesting();
        // The result is a time between polls, not a rate. A rate of 0.5 would give 1 / 0.5 = 2
        // seconds, but it is raised to 1 and gives 1.0.
        EXPECT_DOUBLE_EQ(GVCanvas::eventHZ(), 1.0);
    }
    ns::setLogSink(previous);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Changing polling hz to 1.000000");
    // Reset again after the preference is gone, or later tests would poll once a second instead of
    // 60 times.
    GVCanvas::resetEventHZForTesting();
    EXPECT_DOUBLE_EQ(GVCanvas::eventHZ(), 1.0 / 60.0);
}

TEST(GVCanvasTracking, SendGVEventDeletesForKeyCode51AndElseDeliversByName) {
    CanvasWindow w;
    auto target = std::make_shared<RecordingTarget>();
    auto event = GVEvent::makeGVEvent();
    // Without a target there is nobody to deliver to, and the call reports false.
    EXPECT_FALSE(w.canvas->sendGVEvent(event));
    event->setTarget(target);
    event->setSelString("nudgeLeft:");
    event->setGvKeyCode(51);
    EXPECT_TRUE(w.canvas->sendGVEvent(event));
    // Key code 51 is handled as a delete before the selector is looked at, so the target hears
    // nothing although both are set.
    EXPECT_TRUE(target->performed.isEmpty());
    event->setGvKeyCode(0);
    EXPECT_TRUE(w.canvas->sendGVEvent(event));
    EXPECT_EQ(target->performed, QStringList{"nudgeLeft:"});
    // The current event is set just for the time of the delivery and is empty again afterwards.
    EXPECT_FALSE(w.canvas->currentGVEvent());
}

TEST(GVCanvasTracking, AutoscrollIsThrottledToThirtyTimesASecond) {
    // Far larger than the widget at scale 1, so there is room to scroll.
    CanvasWindow w(QSizeF(3000, 3000));
    w.canvas->setScale(1);
    GVCanvas::resetEventHZForTesting();
    // A drag beyond the widget's right edge.
    const QPointF outside = w.canvas->mapTo(w.canvas->window(), QPointF(w.canvas->width() + 30, 50));
    // Event locations count y from the bottom of the window, as in AppKit, while Qt counts from
    // the top, hence height minus y.
    const ns::Event drag = ns::Event::mouseEvent(
        ns::Event::LeftMouseDragged, QPointF(outside.x(), w.canvas->window()->height() - outside.y()), 0, 0,
        w.canvas->window());
    EXPECT_TRUE(w.canvas->autoscroll(GVEvent(drag)));
    // The second call follows at once, well inside the 1/30 s pause, and is turned down.
    EXPECT_FALSE(w.canvas->autoscroll(GVEvent(drag)));
    EXPECT_FALSE(
        w.canvas->autoscroll(GVEvent(ns::Event::mouseEvent(ns::Event::LeftMouseUp, {}, 0, 0, nullptr))));
}

TEST(GVCanvasTracking, LayersLoopThroughTheCanvasServices) {
    CanvasWindow w(QSizeF(40, 30));
    w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(QPointF(7.6, 8.2));
    GVLayerCanvasServices &services = *w.canvas;
    QPointF point;
    auto event = services.nextTrackingEventMatchingMask(kDragOrUp, &point, 1 | 2);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type(), ns::Event::LeftMouseDragged);
    // Rounding down gives (7, 8) where rounding to the nearest would give (8, 8), so the options
    // are seen to pass through the interface.
    EXPECT_EQ(point, QPointF(7, 8));
}
