// The command bar: Ctrl+K over a photo, a few letters of a command, Return runs it on the photo's
// window, Edit > Undo takes it back; Escape and a click elsewhere close the bar.
#include "Journey.h"

namespace {

class CommandBarJourney : public Journey {
protected:
    // The photo of `quarters` upside down: the top quarters change places with the bottom ones.
    static e2e::Quarters flippedVertically(const e2e::Quarters &q) { return {q[2], q[3], q[0], q[1]}; }

    bool showsFlipped(const QString &title, int quarters) {
        const X11Display::Window window = session().windowTitled(title);
        const e2e::PhotoOnScreen photo = e2e::findPhoto(session().grabScreen(), window.geometry,
                                                        flippedVertically(e2e::photoQuarters(quarters)));
        QString why;
        return photo.shows(photoRatio, 0.1, &why);
    }

    X11Display::Window openBar() {
        session().key(QStringLiteral("ctrl+k"));
        return session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
    }

    static constexpr double photoRatio = 4.0 / 3.0;
};

TEST_F(CommandBarJourney, TypedLettersFindFlipVerticalReturnRunsItAndUndoTakesItBack) {
    const QString photo = writeCameraJpeg(QStringLiteral("pier.jpg"), QSize(1600, 1200), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));
    const QString title = QStringLiteral("^pier\\.jpg");

    const X11Display::Window bar = openBar();
    ASSERT_NE(bar.id, 0u) << "Ctrl+K showed no command bar: " << session().screenshot("no-bar").toStdString();
    // The bar sits over the photo's window, in its upper part.
    const X11Display::Window document = session().windowTitled(title);
    EXPECT_TRUE(document.geometry.contains(bar.geometry.center()));
    EXPECT_LT(bar.geometry.top(), document.geometry.center().y());

    session().type(QStringLiteral("lay"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().screenshot(QStringLiteral("bar-lay"));

    // "h …" lists the help pages alone.
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("h layers"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().screenshot(QStringLiteral("bar-help"));

    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("flip v"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().screenshot(QStringLiteral("bar-flip"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindowGone(bar)) << "Return left the bar open";
    EXPECT_TRUE(E2ESession::waitUntil([&] { return showsFlipped(title, 5); }, 10000))
        << "the photo was not flipped: " << session().screenshot(QStringLiteral("not-flipped")).toStdString();
    session().screenshot(QStringLiteral("flipped"));

    // Edit > Undo: the photo as it was.
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForPhoto(title, 5, photoRatio, 0.1, QStringLiteral("undone")));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(CommandBarJourney, EscapeAndAClickOnTheDocumentCloseTheBarAndRunNothing) {
    const QString photo = writeCameraJpeg(QStringLiteral("dune.jpg"), QSize(1600, 1200), 7);
    ASSERT_TRUE(launchWithPhoto(photo, 7, photoRatio, 0.1));
    const QString title = QStringLiteral("^dune\\.jpg");

    X11Display::Window bar = openBar();
    ASSERT_NE(bar.id, 0u);
    session().type(QStringLiteral("flip v"));
    session().key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForWindowGone(bar)) << "Escape left the bar open";

    bar = openBar();
    ASSERT_NE(bar.id, 0u) << "the bar did not open a second time";
    // The previous term is there, selected: typing replaces it. A click on the document closes the bar.
    const X11Display::Window document = session().windowTitled(title);
    session().click(document.geometry.center() + QPoint(0, document.geometry.height() / 4));
    EXPECT_TRUE(waitForWindowGone(bar)) << "a click elsewhere left the bar open: "
                                        << session().screenshot(QStringLiteral("still-open")).toStdString();
    // Nothing ran: the photo as it was.
    EXPECT_TRUE(waitForPhoto(title, 7, photoRatio, 0.1, QStringLiteral("unchanged")));
}

TEST_F(CommandBarJourney, DiaTqOffersTheDesktopIntegrationCheckAfterTheBarClosed) {
    const QString photo = writeCameraJpeg(QStringLiteral("kite.jpg"), QSize(1600, 1200), 9);
    ASSERT_TRUE(launchWithPhoto(photo, 9, photoRatio, 0.1));
    const X11Display::Window bar = openBar();
    ASSERT_NE(bar.id, 0u);
    session().type(QStringLiteral("dia tq"));
    session().key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForWindowGone(bar)) << "the bar stayed open";
    const X11Display::Window alert = waitForDialog();
    ASSERT_NE(alert.id, 0u) << "no question after the command ran: "
                            << session().screenshot(QStringLiteral("no-alert")).toStdString();
    session().screenshot(QStringLiteral("mail-question"));
    EXPECT_TRUE(mentions(alertText(), QStringLiteral("Email Results"))) << alertText().toStdString();
    EXPECT_TRUE(session().isRunning());
}

} // namespace
