#include "ns/Application.h"
#include "ns/PopUpButton.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

QApplication *orviaMakeTestApplication(int &argc, char **argv) {
    return new ns::Application(argc, argv);
}

namespace {

ns::Application *app() {
    return ns::Application::sharedApplication();
}

// A widget whose left press runs a tracking loop until the release, as the canvas tools do.
class TrackingWidget : public QWidget {
public:
    QStringList log;
    bool throwOnPress = false;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (throwOnPress) throw std::runtime_error("press failed");
        log << "press";
        if (event->button() != Qt::LeftButton) return;
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        releaseLoop = &loop;
        loop.exec();
        releaseLoop = nullptr;
        log << "tracking ended";
    }
    void mouseReleaseEvent(QMouseEvent *) override {
        log << "release";
        if (releaseLoop) releaseLoop->quit();
    }

private:
    QEventLoop *releaseLoop = nullptr;
};

// A press posted now and its release sent from a timer, which fires inside the press's tracking loop.
void clickLater(QWidget *widget) {
    const QPointF point(10, 10);
    QCoreApplication::postEvent(widget,
                                new QMouseEvent(QEvent::MouseButtonPress, point, widget->mapToGlobal(point),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QTimer::singleShot(20, widget, [widget, point] {
        QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    });
    QTest::qWait(100);
}

void postMouse(QWidget *widget, QEvent::Type type) {
    const QPointF point(10, 10);
    QCoreApplication::postEvent(
        widget,
        new QMouseEvent(type, point, widget->mapToGlobal(point), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

class VetoObserver : public ns::ApplicationEventObserver {
public:
    bool veto = true;
    int asked = 0;
    bool shouldHandleEvent(ns::Application *, const ns::Event &) override {
        ++asked;
        return !veto;
    }
};

class Reporter : public ns::Application {};

} // namespace

TEST(ApplicationTest, MouseUpBlocksRunOnceAfterTheTrackingLoopEndedAndTheFirstBlockWins) {
    ASSERT_NE(app(), nullptr);
    TrackingWidget widget;
    widget.resize(50, 50);
    widget.show();
    app()->addBlockToExecuteAtMouseUp([&] { widget.log << "first"; }, "key");
    app()->addBlockToExecuteAtMouseUp([&] { widget.log << "second"; }, "key");
    clickLater(&widget);
    EXPECT_EQ(widget.log, (QStringList{"press", "release", "tracking ended", "first"}));
    EXPECT_FALSE(app()->hasBlocksWaitingForMouseUp());
}

TEST(ApplicationTest, AVetoedPressIsDroppedAndRunsNoBlocks) {
    TrackingWidget widget;
    widget.resize(50, 50);
    widget.show();
    VetoObserver observer;
    app()->setEventObserver(&observer);
    bool ran = false;
    app()->addBlockToExecuteAtMouseUp([&] { ran = true; }, "key");
    const quint64 before = app()->currentEventIndex();
    postMouse(&widget, QEvent::MouseButtonPress);
    QCoreApplication::processEvents();
    app()->setEventObserver(nullptr);
    EXPECT_EQ(observer.asked, 1);
    EXPECT_EQ(app()->currentEventIndex(), before + 1);
    EXPECT_TRUE(widget.log.isEmpty());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(app()->hasBlocksWaitingForMouseUp());
    // The next press that is not vetoed runs it.
    clickLater(&widget);
    EXPECT_TRUE(ran);
}

TEST(ApplicationTest, AnExceptionInAHandlerIsCaughtAndLaterEventsAreStillHandled) {
    TrackingWidget widget;
    widget.resize(50, 50);
    widget.show();
    widget.throwOnPress = true;
    postMouse(&widget, QEvent::MouseButtonPress);
    QCoreApplication::processEvents();
    widget.throwOnPress = false;
    QCoreApplication::postEvent(&widget,
                                new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.log, QStringList{"press"});
}

TEST(ApplicationTest, CurrentEventIsThePlatformFormOfTheEventBeingDispatched) {
    class KeyWidget : public QWidget {
    public:
        ns::Event seen;

    protected:
        void keyPressEvent(QKeyEvent *) override {
            seen = *ns::Application::sharedApplication()->currentEvent();
        }
    } widget;
    widget.show();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&widget, &key);
    EXPECT_EQ(widget.seen.type(), ns::Event::KeyDown);
    EXPECT_EQ(widget.seen.keyCode(), 123);
    EXPECT_TRUE(widget.seen.modifierFlags() & ns::Event::ShiftKeyMask);
    EXPECT_TRUE(widget.seen.modifierFlags() & ns::Event::FunctionKeyMask);
    EXPECT_TRUE(widget.seen.modifierFlags() & ns::Event::KeyEventFlag);
    EXPECT_EQ(app()->currentEvent(), nullptr);
}

TEST(ApplicationTest, PostedApplicationDefinedEventsGoThroughTheHook) {
    VetoObserver observer;
    observer.veto = false;
    app()->setEventObserver(&observer);
    app()->postEvent(ns::Event::otherEvent(ns::Event::ApplicationDefined, {}, 0, 0, nullptr, 0, 0, 0), true);
    QCoreApplication::processEvents();
    app()->setEventObserver(nullptr);
    EXPECT_EQ(observer.asked, 1);
}

TEST(ApplicationTest, AForcedAppearanceOverridesTheDesktopAndAnEmptyNameFollowsItAgain) {
    const bool desktopDark = app()->effectiveAppearanceIsDark();
    int changes = 0;
    auto connection =
        QObject::connect(app(), &ns::Application::effectiveAppearanceChanged, [&] { ++changes; });
    app()->setForcedAppearance(desktopDark ? "aqua" : "darkAqua");
    EXPECT_EQ(app()->effectiveAppearanceIsDark(), !desktopDark);
    EXPECT_EQ(changes, 1);
    app()->setForcedAppearance("");
    EXPECT_EQ(app()->effectiveAppearanceIsDark(), desktopDark);
    EXPECT_EQ(changes, 2);
    QObject::disconnect(connection);
}

// A pop-up button takes the other appearance's colours when the appearance is switched while it shows,
// as a plain push button beside it does (its alignment style kept the colours it was first shown with).
TEST(ApplicationTest, APopUpButtonFollowsASwitchOfAppearanceLikeAPlainButton) {
    const bool desktopDark = app()->effectiveAppearanceIsDark();
    QWidget window;
    window.resize(300, 100);
    auto *popUp = new ns::PopUpButton(&window);
    popUp->addItemWithTitle(QStringLiteral("System"));
    popUp->setGeometry(10, 10, 120, 30);
    auto *plain = new QPushButton(QStringLiteral("Plain"), &window);
    plain->setGeometry(150, 10, 120, 30);
    window.show();
    QCoreApplication::processEvents();
    // The face of each button, a little in from its right end (clear of the label and the arrow).
    const auto faces = [&] {
        const QImage popUpImage = popUp->grab().toImage();
        const QImage plainImage = plain->grab().toImage();
        return std::pair{qGray(popUpImage.pixel(popUp->width() / 2, popUp->height() - 6)),
                         qGray(plainImage.pixel(plain->width() / 2, plain->height() - 6))};
    };
    for (const char *appearance : {"darkAqua", "aqua", "darkAqua"}) {
        app()->setForcedAppearance(QString::fromLatin1(appearance));
        QCoreApplication::processEvents();
        const auto [popUpFace, plainFace] = faces();
        EXPECT_NEAR(popUpFace, plainFace, 12) << appearance;
        EXPECT_EQ(popUp->palette().color(QPalette::Button).name().toStdString(),
                  plain->palette().color(QPalette::Button).name().toStdString())
            << appearance;
    }
    app()->setForcedAppearance("");
    EXPECT_EQ(app()->effectiveAppearanceIsDark(), desktopDark);
}
