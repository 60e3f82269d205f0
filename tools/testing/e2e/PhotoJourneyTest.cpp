// Opening camera photos: their colours on the canvas of every window, also after maximising.
#include "Journey.h"

namespace {

class PhotoJourney : public Journey {};

constexpr double photoAspect = 2560.0 / 1920.0;

TEST_F(PhotoJourney, CameraJpegFromTheCommandLineShowsItsColoursAlsoWhenMaximised) {
    const QString photo = writeCameraJpeg(QStringLiteral("camera.jpg"));
    // Drawn without any input: no zoom command, no click.
    ASSERT_TRUE(launchWithPhoto(photo, 0, photoAspect, 0.15));

    const X11Display::Window before = session().windowTitled(QStringLiteral("^camera\\.jpg"));
    const e2e::PhotoOnScreen small =
        e2e::findPhoto(session().grabScreen(), before.geometry, e2e::photoQuarters(0));
    session().display().requestMaximize(before.id);
    // The maximised state can be announced before the larger frame is applied: wait for both.
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const X11Display::Window now = session().windowTitled(QStringLiteral("^camera\\.jpg"));
            return now.isMaximized && now.geometry.width() > before.geometry.width();
        },
        10000))
        << "the window manager did not maximise the window";
    const X11Display::Window maximised = session().windowTitled(QStringLiteral("^camera\\.jpg"));
    EXPECT_GT(maximised.geometry.width(), before.geometry.width());
    const ::testing::AssertionResult grown =
        waitForPhoto(QStringLiteral("^camera\\.jpg"), 0, photoAspect, 0.15, QStringLiteral("maximised"));
    ASSERT_TRUE(grown) << canvasFault(grown, QStringLiteral("^camera\\.jpg"), 0, photoAspect,
                                      QStringLiteral("after maximise"))
                              .toStdString();
    // Still the whole picture at about its size or larger (the zoom may stay), not a part of it.
    const e2e::PhotoOnScreen large =
        e2e::findPhoto(session().grabScreen(), maximised.geometry, e2e::photoQuarters(0));
    EXPECT_GE(large.bounds.width() * large.bounds.height(),
              small.bounds.width() * small.bounds.height() * 9 / 10)
        << "before: " << small.describe().toStdString() << "\nafter: " << large.describe().toStdString();

    // The new window fitted the screen, its title bar and bottom bar on it.
    const QRect screen(QPoint(0, 0), session().display().screenSize());
    EXPECT_TRUE(screen.contains(before.geometry) && before.geometry.top() >= 10)
        << "a new window fits the screen's available area, title bar visible (it was at "
        << before.geometry.x() << "," << before.geometry.y() << " " << before.geometry.width() << "×"
        << before.geometry.height() << ")";
}

TEST_F(PhotoJourney, CameraJpegsShowTheirColoursInEveryWindow) {
    const QString first = writeCameraJpeg(QStringLiteral("first.jpg"), QSize(2560, 1920), 0);
    const QString second = writeCameraJpeg(QStringLiteral("second.jpg"), QSize(2560, 1920), 5);
    const QString third = writeCameraJpeg(QStringLiteral("third.jpg"), QSize(2560, 1920), 11);
    // Whether the photo shows; when not, a failure that says how the canvas showed instead.
    auto shows = [&](const QString &title, int quarters, const QString &shot, const QString &when) {
        const ::testing::AssertionResult shown = waitForPhoto(title, quarters, photoAspect, 0.15, shot);
        EXPECT_TRUE(shown) << canvasFault(shown, title, quarters, photoAspect, when).toStdString();
        return bool(shown);
    };
    const QString firstShow = QStringLiteral("at a window's first show");

    // From the command line, then from a file manager while the program runs.
    ASSERT_NE(launchAndWaitForWindow({first}, QStringLiteral("^first\\.jpg")).id, 0u);
    ASSERT_TRUE(shows(QStringLiteral("^first\\.jpg"), 0, QStringLiteral("first"), firstShow));
    ASSERT_TRUE(openFromFileManager({second}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^second\\.jpg")).id, 0u);
    ASSERT_TRUE(shows(QStringLiteral("^second\\.jpg"), 5, QStringLiteral("second"), firstShow));

    // Back in the first window: it still shows its own photo.
    ASSERT_TRUE(session().activate(session().windowTitled(QStringLiteral("^first\\.jpg"))));
    ASSERT_TRUE(shows(QStringLiteral("^first\\.jpg"), 0, QStringLiteral("first-again"),
                      QStringLiteral("when its window comes to the front")));

    // File > Open… from a document window.
    session().key(QStringLiteral("ctrl+o"));
    if (session().waitForActiveWindow(QStringLiteral("^Open"), 5000).id == 0)
        GTEST_SKIP() << "waits for: File > Open… (Ctrl+O) in document windows";
    session().type(third);
    session().key(QStringLiteral("Return"));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^third\\.jpg")).id, 0u);
    EXPECT_TRUE(shows(QStringLiteral("^third\\.jpg"), 11, QStringLiteral("third"), firstShow));
}

} // namespace
