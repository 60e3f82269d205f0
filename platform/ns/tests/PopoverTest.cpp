/*
 * Shows popovers against a host window on a pretended screen and follows them through placing,
 * closing and detaching. A fixture ties the content controller, a recording delegate and the
 * popover together, and the tests read the popup's geometry, the number of closes and the window
 * that holds the content's view. That view sits in the popup while the popover shows and returns
 * to its controller when the popover is destroyed.
 */
#include "ns/Popover.h"
#include "ns/ViewController.h"
#include "ns/Window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Content of a fixed size; counts the cancels it is sent and closes the popover on them when told to.
class Content : public ns::ViewController {
    Q_OBJECT
public:
    // Not owned. While it is null, a cancel is counted and nothing closes.
    ns::Popover *popover = nullptr;
    int cancels = 0;
    bool closesOnCancel = true;
    // Q_INVOKABLE puts the method in the meta-object, where it can be found by name without
    // knowing this class.
    Q_INVOKABLE void cancelOperation(QObject * = nullptr) {
        ++cancels;
        if (closesOnCancel && popover) popover->close();
    }

protected:
    void loadView() override {
        auto *view = new QWidget;
        view->setFixedSize(200, 100);
        new QLineEdit(view);
        setView(view);
    }
};

// Content without a cancel of its own.
class PlainContent : public ns::ViewController {};

struct Recorder : ns::PopoverDelegate {
    int closes = 0;
    bool mayDetach = false;
    void popoverDidClose(ns::Popover *) override { ++closes; }
    bool popoverShouldDetach(ns::Popover *) override { return mayDetach; }
};

struct PopoverFixture {
    QWidget host;
    Content content;
    Recorder recorder;
    // Declared last and so destroyed first, while the host, content and delegate it points to
    // still exist.
    ns::Popover popover;
    PopoverFixture(QRectF screen = QRectF(0, 0, 1600, 1000)) {
        // The override is global, so it is set before anything is shown and taken back in the
        // destructor.
        ns::setScreenOverrideForTesting([screen] { return ns::ScreenOverride{screen, screen, 1}; });
        host.setGeometry(100, 100, 400, 300);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        content.popover = &popover;
        popover.setContentViewController(&content);
        popover.setDelegate(&recorder);
        popover.setAnimates(false);
    }
    ~PopoverFixture() {
        // Closed by hand while the screen override still holds and the delegate can still be told.
        popover.close();
        ns::setScreenOverrideForTesting(nullptr);
    }
};

} // namespace

TEST(Popover, GoesOnThePreferredEdgeOrTheOppositeOneWhenItDoesNotFit) {
    struct Case {
        const char *name;
        double screenWidth;
        QRectF rect;
        ns::RectEdge shown;
    };
    // The host stands at x 100, so the rectangle's right side is at 100 + 300 + 10 = 410. A view
    // 200 wide reaches at least 610 from there, which fits a screen of 1600 but not one of 600, so
    // the second case moves to the left side.
    for (const Case &test : {Case{"room on the right", 1600, QRectF(300, 100, 10, 10), ns::RectEdge::MaxX},
                             Case{"screen ends", 600, QRectF(300, 100, 10, 10), ns::RectEdge::MinX}}) {
        PopoverFixture f(QRectF(0, 0, test.screenWidth, 1000));
        f.popover.showRelativeToRect(test.rect, &f.host, ns::RectEdge::MaxX);
        ASSERT_TRUE(f.popover.isShown()) << test.name;
        EXPECT_EQ(f.popover.shownEdge(), test.shown) << test.name;
        const QRect frame = f.popover.popupWindow()->geometry();
        const QPoint anchor = f.host.mapToGlobal(test.rect.topLeft().toPoint());
        // The popup touches the rectangle: its left side is at the rectangle's x plus the width of
        // 10, or its right side is at that x. QRect::right() is one less than left plus width,
        // hence the added 1.
        if (test.shown == ns::RectEdge::MaxX)
            EXPECT_EQ(frame.left(), anchor.x() + 10) << test.name;
        else
            EXPECT_EQ(frame.right() + 1, anchor.x()) << test.name;
        // Centred on the rectangle across the edge.
        EXPECT_NEAR(frame.center().y(), anchor.y() + 5, 1) << test.name;
        EXPECT_EQ(f.content.view()->window(), f.popover.popupWindow());
    }
}

TEST(Popover, CloseTellsTheDelegateOnceAndGivesTheViewBack) {
    PopoverFixture f;
    f.popover.setAnimates(true);
    // An empty rectangle stands for the whole of the host, as the next check shows.
    f.popover.showRelativeToRect(QRectF(), &f.host, ns::RectEdge::MaxX);
    EXPECT_EQ(f.popover.positioningRect(), QRectF(f.host.rect()));
    EXPECT_TRUE(f.popover.isShown());
    // Even with animation on, the popover counts as closed as soon as the call returns, and the
    // second call does not reach the delegate.
    f.popover.close();
    f.popover.close();
    EXPECT_FALSE(f.popover.isShown());
    EXPECT_EQ(f.recorder.closes, 1);

    // A popover that goes away before its content hands the view back to the content controller.
    auto other = std::make_unique<ns::Popover>();
    other->setContentViewController(&f.content);
    other->setAnimates(false);
    other->showRelativeToRect(QRectF(0, 0, 5, 5), &f.host, ns::RectEdge::MaxX);
    // A QPointer turns null when its widget is deleted, so the check after the reset can tell a
    // view given back from one destroyed with the popup.
    QPointer<QWidget> view = f.content.view();
    EXPECT_EQ(view->window(), other->popupWindow());
    other.reset();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parent(), nullptr);
}

TEST(Popover, TransientClosingByOutsidePressInactivityAndEscape) {
    PopoverFixture f;
    auto *button = new QPushButton("Other", &f.host);
    button->show();
    f.popover.showRelativeToRect(QRectF(10, 10, 5, 5), &f.host, ns::RectEdge::MaxX);
    // A press inside keeps it.
    QTest::mousePress(f.content.view(), Qt::LeftButton);
    QTest::mouseRelease(f.content.view(), Qt::LeftButton);
    EXPECT_TRUE(f.popover.isShown());
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_FALSE(f.popover.isShown());
    EXPECT_EQ(f.recorder.closes, 1);

    f.popover.showRelativeToRect(QRectF(10, 10, 5, 5), &f.host, ns::RectEdge::MaxX);
    // Raises the application's own signal by hand, in place of a real switch to another program.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(f.popover.isShown());
    EXPECT_EQ(f.recorder.closes, 2);

    // Escape goes to the content's cancelOperation:, which decides.
    f.popover.showRelativeToRect(QRectF(10, 10, 5, 5), &f.host, ns::RectEdge::MaxX);
    f.content.closesOnCancel = false;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(f.popover.popupWindow(), &escape);
    EXPECT_EQ(f.content.cancels, 1);
    EXPECT_TRUE(f.popover.isShown());
    f.content.closesOnCancel = true;
    // The same event can be sent twice because sendEvent, unlike postEvent, does not take
    // ownership of it.
    QCoreApplication::sendEvent(f.popover.popupWindow(), &escape);
    EXPECT_FALSE(f.popover.isShown());
    EXPECT_EQ(f.recorder.closes, 3);

    // Content without a cancel of its own: Escape closes.
    PlainContent plain;
    f.popover.setContentViewController(&plain);
    f.popover.showRelativeToRect(QRectF(10, 10, 5, 5), &f.host, ns::RectEdge::MaxX);
    QCoreApplication::sendEvent(f.popover.popupWindow(), &escape);
    EXPECT_FALSE(f.popover.isShown());
    // The plain content is a local that dies before the fixture, so the popover has to let go of
    // it first.
    f.popover.setContentViewController(nullptr);
}

TEST(Popover, ADragOnTheBackgroundDetachesItIntoAWindowThatStaysOpen) {
    for (bool mayDetach : {false, true}) {
        PopoverFixture f;
        f.recorder.mayDetach = mayDetach;
        auto *button = new QPushButton("Other", &f.host);
        button->show();
        f.popover.showRelativeToRect(QRectF(10, 10, 5, 5), &f.host, ns::RectEdge::MaxX);
        QWidget *popup = f.popover.popupWindow();
        const QPoint start(3, 3), end(63, 43);
        QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, start);
        // Built by hand so that it carries the held left button, which makes the move a drag. It
        // ends 60 pixels to the right of the press and 40 below it.
        QMouseEvent move(QEvent::MouseMove, QPointF(end), popup->mapToGlobal(QPointF(end)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &move);
        QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, end);
        EXPECT_EQ(f.popover.isDetached(), mayDetach);
        EXPECT_TRUE(f.popover.isShown());
        EXPECT_EQ(f.recorder.closes, 0);
        // A press elsewhere closes only the popover that is still transient.
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(f.popover.isShown(), mayDetach);
        // Closes the detached popover. The other was already closed by the press, so the call
        // changes nothing there and both cases end with one close.
        f.popover.close();
        EXPECT_EQ(f.recorder.closes, 1);
        // Once closed, the popover refuses to detach, whatever the delegate would answer.
        EXPECT_FALSE(f.popover.detach());
    }
}

#include "PopoverTest.moc"
