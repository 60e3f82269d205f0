/*
 * Runs the hand scroll, zoom click, scrubby zoom and zoom box gestures on a canvas and checks the
 * scroll origin or scale they leave. The scroll test registers the tools and posts real Qt mouse
 * events to the widget. The zoom tests call their own operations object with an action that
 * carries the press. In both ways the moves and the release are queued before the gesture starts,
 * because its loop takes them from the queue.
 */
#include "../../canvas/tests/CanvasTestSupport.h"

#include "canvas/GVAction.h"
#include "tools/GVToolsCanvasOperations.h"
#include "tools/GVToolsRegistration.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// The event is allocated on the heap because postEvent takes ownership of it; it is delivered
// later, when the event loop runs.
void post(QWidget *to, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QCoreApplication::postEvent(
        to, new QMouseEvent(type, at, to->mapToGlobal(at), button, buttons, Qt::NoModifier));
}

} // namespace

TEST(GVToolsCanvasOperations, TheMiddleButtonScrollsTheCanvasByHandThroughRealEvents) {
    GVToolsRegister();
    CanvasWindow w(QSizeF(2000, 1500));
    w.canvas->setScale(1);
    // Starts from the middle of the canvas, so the view has room to move both ways and the scroll
    // is not cut short at an edge.
    w.canvas->scrollCanvasPointToCenterOfView(QPointF(1000, 750));
    const QPointF before = w.scrollView->clipOrigin();
    // The whole gesture is queued before the press is delivered: the hand-scroll loop finds it.
    post(w.canvas, QEvent::MouseButtonPress, {200, 150}, Qt::MiddleButton, Qt::MiddleButton);
    post(w.canvas, QEvent::MouseMove, {190, 140}, Qt::NoButton, Qt::MiddleButton);
    post(w.canvas, QEvent::MouseMove, {170, 110}, Qt::NoButton, Qt::MiddleButton);
    post(w.canvas, QEvent::MouseButtonRelease, {170, 110}, Qt::MiddleButton, Qt::NoButton);
    // Returns at the first change of origin, which may come from the first move alone; the short
    // spin after it lets the rest of the gesture arrive.
    ASSERT_TRUE(spinUntil([&] { return w.scrollView->clipOrigin() != before; }, 3000));
    spinFor(20);
    // The content follows the hand: 30 points left, 40 points up on the screen.
    const QPointF moved = w.scrollView->clipOrigin() - before;
    // From (200, 150) to (170, 110) the hand goes 30 left and 40 up. The origin moves against it,
    // so x grows by 30; canvas y points up, so y falls by 40.
    EXPECT_DOUBLE_EQ(moved.x(), 30);
    EXPECT_DOUBLE_EQ(moved.y(), -40);
    // The registered operations are shared by canvases, so they are taken away again and do not
    // reach later tests.
    GVCanvas::setSharedToolOperations(nullptr);
}

TEST(GVToolsCanvasOperations, ZoomClicksDoubleOrHalveAndTheSliderMapsBothWays) {
    CanvasWindow w(QSizeF(200, 150));
    GVToolsCanvasOperations operations;
    w.canvas->setScale(1);
    auto click = [&](quint64 flags) {
        auto action = GVAction::actionForCanvas(w.canvas, 3);
        auto event = GVEvent::eventWithLocationInCanvas(QPointF(50, 40));
        event->setGVType(ns::Event::LeftMouseDown);
        event->setOptionKeyDown(flags & ns::Event::OptionKeyMask);
        action->setStartingEvent(event);
        // The release is queued at the point of the press, which makes the gesture a click and not
        // a box.
        w.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation(QPointF(50, 40));
        operations.beginZoomSelectionWithAction(action);
    };
    click(0);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 2);
    click(ns::Event::OptionKeyMask);
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 1);
    EXPECT_TRUE(w.canvas->zoomRect().isEmpty());
    // Converts each scale to a slider value and back, from a reduction up to 256, the scale at the
    // slider's end.
    for (double scale : {0.25, 1.0, 3.0, 256.0})
        EXPECT_NEAR(GVZoomScaleForSliderValue(GVZoomSliderValueForScale(scale)), scale, 1e-9);
    EXPECT_NEAR(GVZoomScaleForSliderValue(1), 256, 1e-9);
}

TEST(GVToolsCanvasOperations, ScrubbyDragsAndZoomBoxesSetTheScale) {
    CanvasWindow w(QSizeF(400, 300));
    GVToolsCanvasOperations operations;
    // Name 4 runs the scrubby zoom and other names the zoom box; both get one drag and a release
    // at `to`.
    auto run = [&](int name, QPointF from, QPointF to) {
        auto action = GVAction::actionForCanvas(w.canvas, name);
        auto start = GVEvent::eventWithLocationInCanvas(from);
        start->setGVType(ns::Event::LeftMouseDown);
        action->setStartingEvent(start);
        w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(to);
        w.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation(to);
        if (name == 4)
            operations.beginScrubbyZoomWithAction(action);
        else
            operations.beginZoomSelectionWithAction(action);
    };
    // 200 points to the left: the slider moves by half, from 100 % to 50 %.
    w.canvas->setScale(1);
    run(4, {300, 100}, {100, 100});
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 0.5);
    // A box 50 by 30 pixels fills the visible view.
    w.canvas->setScale(1);
    run(3, {10, 10}, {60, 40});
    const QRectF visible = w.canvas->visibleRect();
    // The smaller ratio wins, so the whole box stays in view: a visible area of 400 by 300 would
    // give 8 and 10, and so a scale of 8.
    EXPECT_NEAR(w.canvas->scale(), std::min(visible.width() / 50, visible.height() / 30), 1e-6);
    EXPECT_TRUE(w.canvas->zoomRect().isEmpty());
}
