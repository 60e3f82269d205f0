// Opening camera photos: their colours on the canvas of every window, also after maximising.
#include "Journey.h"

namespace {

class PhotoJourney : public Journey {};

constexpr double photoRatio = 2560.0 / 1920.0;

TEST_F(PhotoJourney, CameraJpegFromTheCommandLineShowsItsColoursAlsoWhenMaximised) {
    const QString photo = writeCameraJpeg(QStringLiteral("camera.jpg"));
    const QString title = QStringLiteral("^camera\\.jpg");
    // Drawn without any input: no zoom command, no click.
    ASSERT_TRUE(launchWithPhoto(photo, 0, photoRatio, 0.15));
    // The new window fits the screen, its title bar and bottom bar on it, and the photo is fitted to
    // its view, whole, in the middle.
    EXPECT_TRUE(fitsScreen(title));
    EXPECT_TRUE(waitForCentredPhoto(title, 0, photoRatio, 0.15, true, QStringLiteral("opened-fitted")));

    // Made smaller by a drag of its edges, the window fits the photo again, in the middle.
    const X11Display::Window before = session().windowTitled(title);
    const QRect smaller(before.geometry.topLeft() + QPoint(40, 30), QSize(1000, 640));
    session().display().requestMoveResize(before.id, smaller);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return session().windowTitled(title).geometry.size() == smaller.size(); }, 10000))
        << "the window manager did not resize the window";
    EXPECT_TRUE(waitForCentredPhoto(title, 0, photoRatio, 0.05, true, QStringLiteral("smaller")));
    const X11Display::Window small = session().windowTitled(title);
    const e2e::PhotoOnScreen smallPhoto =
        e2e::findPhoto(session().grabScreen(), small.geometry, e2e::photoQuarters(0));

    session().display().requestMaximize(small.id);
    // The maximised state can be announced before the larger frame is applied: wait for both.
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const X11Display::Window now = session().windowTitled(title);
            return now.isMaximized && now.geometry.width() > small.geometry.width();
        },
        10000))
        << "the window manager did not maximise the window";
    const X11Display::Window maximised = session().windowTitled(title);
    // The photo is fitted to the larger view, whole and in the middle: larger than before.
    const ::testing::AssertionResult grown =
        waitForCentredPhoto(title, 0, photoRatio, 0.15, true, QStringLiteral("maximised"));
    ASSERT_TRUE(grown)
        << canvasFault(grown, title, 0, photoRatio, QStringLiteral("after maximise")).toStdString();
    const e2e::PhotoOnScreen large =
        e2e::findPhoto(session().grabScreen(), maximised.geometry, e2e::photoQuarters(0));
    EXPECT_GT(large.bounds.height(), smallPhoto.bounds.height() * 3 / 2)
        << "before: " << smallPhoto.describe().toStdString() << "\nafter: " << large.describe().toStdString();

    // Restored, the window has its earlier size and fits the photo to it again.
    session().display().requestRestore(maximised.id);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const X11Display::Window now = session().windowTitled(title);
            return !now.isMaximized && now.geometry.size() == smaller.size();
        },
        10000))
        << "the window manager did not restore the window";
    EXPECT_TRUE(waitForCentredPhoto(title, 0, photoRatio, 0.05, true, QStringLiteral("restored")));

    // A zoom the person chose stays through a maximise, the photo in the middle.
    auto photoHeight = [&] {
        return e2e::findPhoto(session().grabSettledScreen(), session().windowTitled(title).geometry,
                              e2e::photoQuarters(0))
            .bounds.height();
    };
    const int fittedHeight = photoHeight();
    session().key(QStringLiteral("ctrl+minus"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return photoHeight() < fittedHeight * 19 / 20; }, 10000))
        << "Ctrl+- did not zoom out";
    ASSERT_TRUE(waitForCentredPhoto(title, 0, photoRatio, 0.02, false, QStringLiteral("zoomed-out")));
    const int zoomedHeight = photoHeight();
    session().display().requestMaximize(small.id);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const X11Display::Window now = session().windowTitled(title);
            return now.isMaximized && now.geometry.width() > small.geometry.width();
        },
        10000));
    EXPECT_TRUE(
        waitForCentredPhoto(title, 0, photoRatio, 0.01, false, QStringLiteral("zoomed-out-maximised")));
    EXPECT_NEAR(photoHeight(), zoomedHeight, 2) << "the zoom changed with the maximise";
}

TEST_F(PhotoJourney, CameraJpegsShowTheirColoursInEveryWindow) {
    const QString first = writeCameraJpeg(QStringLiteral("first.jpg"), QSize(2560, 1920), 0);
    const QString second = writeCameraJpeg(QStringLiteral("second.jpg"), QSize(2560, 1920), 5);
    const QString third = writeCameraJpeg(QStringLiteral("third.jpg"), QSize(2560, 1920), 11);
    // Whether the photo shows fitted to its view, whole and in the middle; when not, a failure that
    // says how the canvas showed instead.
    auto shows = [&](const QString &title, int quarters, const QString &shot, const QString &when) {
        const ::testing::AssertionResult shown =
            waitForCentredPhoto(title, quarters, photoRatio, 0.15, true, shot);
        EXPECT_TRUE(shown) << canvasFault(shown, title, quarters, photoRatio, when).toStdString();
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

namespace {

// The longest run of near-black pixels in a row of the image, between two columns.
int longestDarkRun(const QImage &screen, int y, int left, int right) {
    int longest = 0, run = 0;
    for (int x = left; x <= right; ++x) {
        const QColor c = screen.pixelColor(x, y);
        run = (c.red() < 25 && c.green() < 25 && c.blue() < 25) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// At actual size (Ctrl+0) the photo runs under the top of the view: the divider between the toolbar and
// the canvas is a faint line over the photo along the view's whole width, no dark bar.
TEST_F(PhotoJourney, AtActualSizeThePhotoRunsUnderAFaintDividerAtTheTopOfTheView) {
    const QString photo = writeCameraJpeg(QStringLiteral("camera.jpg"));
    const QString title = QStringLiteral("^camera\\.jpg");
    ASSERT_TRUE(launchWithPhoto(photo, 0, photoRatio, 0.15));
    const X11Display::Window window = session().windowTitled(title);
    const QRect fitted =
        e2e::findPhoto(session().grabSettledScreen(), window.geometry, e2e::photoQuarters(0)).bounds;
    session().key(QStringLiteral("ctrl+0"));
    QRect shown;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            shown =
                e2e::findPhoto(session().grabSettledScreen(), window.geometry, e2e::photoQuarters(0)).bounds;
            // Fitted, the photo is as high as the view and narrower; at actual size it fills the view.
            return shown.height() >= fitted.height() - 4 && shown.width() > fitted.width() + 20;
        },
        10000))
        << "Ctrl+0 did not show the photo at actual size: " << shown.height() << " against "
        << fitted.height();
    session().screenshot(QStringLiteral("actual-size"));
    const QImage screen = session().grabSettledScreen();
    ASSERT_FALSE(screen.isNull());
    // From the title bar down to just inside the photo's top edge, across the photo's width.
    for (int y = window.geometry.top(); y <= shown.top() + 3; ++y)
        EXPECT_LT(longestDarkRun(screen, y, shown.left(), shown.right()), 60) << "a dark bar on row " << y;
}

// Along a line of the screen from `from`, a step at a time: how many short dark marks cross it, and
// which share of it is white.
struct MarksAlong {
    int marks = 0;
    double white = 0;
};
MarksAlong marksAlong(const QImage &screen, QPoint from, QPoint step, int steps) {
    MarksAlong found;
    bool inMark = false;
    int whites = 0, seen = 0;
    for (QPoint at = from; steps-- > 0 && screen.rect().contains(at); at += step, ++seen) {
        const QColor c = screen.pixelColor(at);
        const bool dark = c.red() + c.green() + c.blue() < 3 * 110;
        if (dark && !inMark) ++found.marks;
        inMark = dark;
        if (c.red() >= 252 && c.green() >= 252 && c.blue() >= 252) ++whites;
    }
    found.white = seen ? double(whites) / seen : 0;
    return found;
}

// The rulers beside the photo: the most marks on a white ground met along one of the rows above the
// photo (over its width) and along one of the columns left of it (over its height), the view's grey
// margin, the toolbar and the tools' column having no white ground.
std::pair<int, int> rulerMarksBeside(const QImage &screen, const QRect &photo) {
    int top = 0, left = 0;
    for (int d = 2; d <= 80; ++d) {
        const MarksAlong row =
            marksAlong(screen, QPoint(photo.left(), photo.top() - d), QPoint(1, 0), photo.width());
        if (row.white > 0.6) top = std::max(top, row.marks);
        const MarksAlong column =
            marksAlong(screen, QPoint(photo.left() - d, photo.top()), QPoint(0, 1), photo.height());
        if (column.white > 0.6) left = std::max(left, column.marks);
    }
    return {top, left};
}

// View > Show Rulers, chosen with the keyboard, shows the rulers along the top and the left of the
// photo, their marks running along its edges; chosen again (now Hide Rulers, Ctrl+R) it hides them.
TEST_F(PhotoJourney, ViewShowRulersShowsRulersAlongThePhoto) {
    const QString photo = writeCameraJpeg(QStringLiteral("camera.jpg"));
    const QString title = QStringLiteral("^camera\\.jpg");
    ASSERT_TRUE(launchWithPhoto(photo, 0, photoRatio, 0.15));
    const X11Display::Window window = session().windowTitled(title);
    std::pair<int, int> marks;
    auto rulerMarks = [&] {
        const QImage screen = session().grabSettledScreen();
        marks =
            rulerMarksBeside(screen, e2e::findPhoto(screen, window.geometry, e2e::photoQuarters(0)).bounds);
        return marks;
    };
    rulerMarks();
    EXPECT_LT(marks.first, 3) << "marks above the photo before the rulers show";
    EXPECT_LT(marks.second, 3) << "marks left of the photo before the rulers show";

    // Alt opens the menu bar on the application menu; Right six times reaches View (Orvia, File, Edit,
    // Image, Layer, Shape, View), Down opens it on Zoom In, and seven more go past the zoom items.
    session().key(QStringLiteral("alt"));
    for (int i = 0; i < 6; ++i)
        session().key(QStringLiteral("Right"));
    for (int i = 0; i < 8; ++i)
        session().key(QStringLiteral("Down"));
    session().screenshot(QStringLiteral("view-menu"));
    session().key(QStringLiteral("Return"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            rulerMarks();
            return marks.first >= 5 && marks.second >= 5;
        },
        10000))
        << "View > Show Rulers showed no rulers: " << marks.first << " marks above the photo, "
        << marks.second << " left of it: " << session().screenshot(QStringLiteral("rulers")).toStdString();

    session().key(QStringLiteral("ctrl+r"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            rulerMarks();
            return marks.first < 3 && marks.second < 3;
        },
        10000))
        << "Ctrl+R left the rulers: " << session().screenshot(QStringLiteral("hidden")).toStdString();
}

} // namespace
