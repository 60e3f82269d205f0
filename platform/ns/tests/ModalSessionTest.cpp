/*
 * Drives modal sessions both ways: through runModalForWindow, which blocks until something stops
 * it, and through the begin, run and end calls, which let a test act between steps. The blocking
 * form does not return by itself, so what ends it is queued on a timer beforehand. Stop calls name
 * no session: they act on the innermost one, which modalWindow reports.
 */
#include "ns/Application.h"
#include "ns/Sheet.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ns::Application;

// The modal window stays hidden here, so showing it is left to the session.
struct Windows {
    QWidget other, modal;
    QPushButton *otherButton = new QPushButton("Other", &other);
    QPushButton *modalButton = new QPushButton("Modal", &modal);
    int otherClicks = 0, modalClicks = 0;
    Windows() {
        QObject::connect(otherButton, &QPushButton::clicked, [this] { ++otherClicks; });
        QObject::connect(modalButton, &QPushButton::clicked, [this] { ++modalClicks; });
        other.resize(200, 100);
        modal.resize(200, 100);
        other.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&other));
    }
};

} // namespace

TEST(ModalSession, RunReturnsTheStopCodeAndRestoresTheWindow) {
    Windows w;
    QWidget *seen = nullptr;
    // Queued before the blocking call, because it can fire only from the loop which that call
    // runs.
    QTimer::singleShot(10, [&] {
        seen = Application::modalWindow();
        Application::stopModalWithCode(7);
    });
    EXPECT_EQ(Application::runModalForWindow(&w.modal), 7);
    EXPECT_EQ(seen, &w.modal);
    EXPECT_EQ(Application::modalWindow(), nullptr);
    EXPECT_EQ(w.modal.windowModality(), Qt::NonModal);

    QTimer::singleShot(10, [] { Application::abortModal(); });
    EXPECT_EQ(Application::runModalForWindow(&w.modal), ns::ModalResponseAbort);
    // Nothing to stop: no effect.
    Application::stopModal();
}

TEST(ModalSession, OtherWindowsTakeNoInputWhileTheSessionRuns) {
    Windows w;
    auto *session = Application::beginModalSessionForWindow(&w.modal);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.modal));
    EXPECT_EQ(Application::modalWindow(), &w.modal);
    EXPECT_EQ(Application::runModalSession(session), ns::ModalResponseContinue);
    QTest::mouseClick(w.otherButton, Qt::LeftButton);
    QTest::mouseClick(w.modalButton, Qt::LeftButton);
    EXPECT_EQ(w.otherClicks, 0);
    EXPECT_EQ(w.modalClicks, 1);

    // The code comes back from the next runModalSession, and the session must still be closed with
    // endModalSession.
    Application::stopModalWithCode(ns::ModalResponseOK);
    EXPECT_EQ(Application::runModalSession(session), ns::ModalResponseOK);
    Application::endModalSession(session);
    w.modal.hide();
    EXPECT_EQ(Application::modalWindow(), nullptr);
    QTest::mouseClick(w.otherButton, Qt::LeftButton);
    EXPECT_EQ(w.otherClicks, 1);
}

TEST(ModalSession, NestedSessionsStopInnermostFirst) {
    Windows w;
    QWidget inner;
    auto *outer = Application::beginModalSessionForWindow(&w.modal);
    auto *nested = Application::beginModalSessionForWindow(&inner);
    EXPECT_EQ(Application::modalWindow(), &inner);
    QTest::mouseClick(w.modalButton, Qt::LeftButton);
    EXPECT_EQ(w.modalClicks, 0);
    Application::stopModalWithCode(2);
    EXPECT_EQ(Application::runModalSession(nested), 2);
    // The stop was used up by the inner session, so the outer one still reports that it goes on.
    EXPECT_EQ(Application::runModalSession(outer), ns::ModalResponseContinue);
    Application::endModalSession(nested);
    EXPECT_EQ(Application::modalWindow(), &w.modal);
    // A window destroyed inside a running loop ends it as an abort.
    auto *doomed = new QWidget;
    // Deletes the window from inside its own loop, where no stop call follows, so the loop has to
    // notice the destruction itself.
    QTimer::singleShot(10, doomed, [doomed] { delete doomed; });
    EXPECT_EQ(Application::runModalForWindow(doomed), ns::ModalResponseAbort);
    Application::endModalSession(outer);
    EXPECT_EQ(Application::modalWindow(), nullptr);
}
