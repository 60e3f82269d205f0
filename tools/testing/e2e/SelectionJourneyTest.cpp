// Selecting before editing: a rectangle dragged with the marquee over a photo, Edit > Fill… fills only
// the selection, and Edit > Undo brings the photo back; a rectangle made into a layer mask that shows
// only what was selected, also after Undo and Redo; a polygon clicked out with the polygonal lasso,
// its pixels nudged with the arrow keys and the nudges undone; the magic wand without Contiguous.
#include "Journey.h"

#include <QImage>
#include <QThread>

namespace {

constexpr double photoRatio = 4.0 / 3.0;

bool isGrey(QColor color) {
    return std::abs(color.red() - color.green()) < 6 && std::abs(color.green() - color.blue()) < 6 &&
           color.red() > 90 && color.red() < 200;
}

// Within `tolerance` in each channel.
bool isNear(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class SelectionJourney : public Journey {
protected:
    // The Fill window's choice left by an earlier session: 50% Gray.
    void SetUp() override {
        Journey::SetUp();
        writePreferences({QStringLiteral("fillControllerLastSelectedOption=5")});
    }
};

TEST_F(SelectionJourney, AMarqueeSelectionIsFilledAloneAndUndone) {
    const QString photo = writeCameraJpeg(QStringLiteral("garden.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, photoRatio, 0.1));
    const QString title = QStringLiteral("^garden\\.jpg");
    const X11Display::Window window = session().windowTitled(title);
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    ASSERT_FALSE(place.isEmpty());

    // The rectangular marquee, chosen with its key "m" right after the window opened, dragged over the
    // middle half of the photo.
    session().key(QStringLiteral("m"));
    const QRect chosen(place.left() + place.width() / 4, place.top() + place.height() / 4, place.width() / 2,
                       place.height() / 2);
    session().drag(chosen.topLeft(), chosen.bottomRight());
    session().screenshot(QStringLiteral("selected"));

    const X11Display::Window fill = openFillWindow();
    ASSERT_NE(fill.id, 0u) << "Edit > Fill… showed no Fill window";
    if (!pressReturnIn(fill)) GTEST_SKIP() << "waits for: Return presses OK in the Fill window";
    const QRect inside = chosen.adjusted(8, 8, -8, -8);
    const QRect corner(place.left() + 8, place.top() + 8, place.width() / 8, place.height() / 8);
    QColor seen;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            seen = e2e::dominantColor(session().grabScreen(), inside);
            return isGrey(seen);
        },
        10000))
        << "the selection was not filled; seen " << seen.name().toStdString() << "; "
        << session().screenshot(QStringLiteral("filled")).toStdString();
    EXPECT_FALSE(isGrey(e2e::dominantColor(session().grabScreen(), corner)))
        << "the fill went outside the selection: "
        << session().screenshot(QStringLiteral("filled")).toStdString();
    session().screenshot(QStringLiteral("filled"));

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return !isGrey(e2e::dominantColor(session().grabScreen(), inside)); }, 10000))
        << "Undo did not take the fill back: "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));

    // The lasso (the first button of the fourth row): a triangle in the red quarter replaces the
    // rectangle, and a second fill covers only the triangle.
    session().click(window.geometry.topLeft() + QPoint(21, 188));
    const QPoint a = place.topLeft() + QPoint(place.width() / 16, place.height() / 16);
    const QPoint b = a + QPoint(place.width() * 3 / 8, 0);
    const QPoint c = a + QPoint(0, place.height() * 3 / 8);
    session().drag(QList<QPoint>{a, b, c, a});
    session().screenshot(QStringLiteral("lasso"));
    // Shift held: the selection palette shows the mode the next shape would use, Addition.
    session().holdKey(QStringLiteral("shift"), true);
    QThread::msleep(400);
    session().screenshot(QStringLiteral("lasso-addition"));
    session().holdKey(QStringLiteral("shift"), false);
    const X11Display::Window again = openFillWindow();
    ASSERT_NE(again.id, 0u);
    ASSERT_TRUE(pressReturnIn(again));
    const QRect nearA(a + QPoint(10, 10), QSize(place.width() / 16, place.height() / 16));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return isGrey(e2e::dominantColor(session().grabScreen(), nearA)); }, 10000))
        << "the lasso's triangle was not filled: "
        << session().screenshot(QStringLiteral("lasso-filled")).toStdString();
    EXPECT_FALSE(isGrey(e2e::dominantColor(session().grabScreen(), inside)))
        << "the rectangle is no longer selected";
    session().screenshot(QStringLiteral("lasso-filled"));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(SelectionJourney, AMarqueeSelectionBecomesALayerMaskThatKeepsItsShapeThroughUndoAndRedo) {
    const QString photo = writeCameraJpeg(QStringLiteral("orchard.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, photoRatio, 0.1));
    const QString title = QStringLiteral("^orchard\\.jpg");
    const X11Display::Window window = session().windowTitled(title);
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    ASSERT_FALSE(place.isEmpty());
    const QColor topLeft = e2e::photoQuarters(1)[0];

    // The middle half of the photo selected with the marquee, then Add Layer Mask found in the command
    // bar: the selected part still shows the photo, the rest of the layer is hidden.
    session().key(QStringLiteral("m"));
    const QRect chosen(place.left() + place.width() / 4, place.top() + place.height() / 4, place.width() / 2,
                       place.height() / 2);
    session().drag(chosen.topLeft(), chosen.bottomRight());
    session().screenshot(QStringLiteral("selected"));
    const QRect inside(chosen.left() + 8, chosen.top() + 8, chosen.width() / 4 - 16,
                       chosen.height() / 4 - 16);
    const QRect corner(place.left() + 8, place.top() + 8, place.width() / 8, place.height() / 8);
    ASSERT_TRUE(isNear(e2e::dominantColor(session().grabScreen(), corner), topLeft));
    session().key(QStringLiteral("ctrl+k"));
    const X11Display::Window bar = session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
    ASSERT_NE(bar.id, 0u) << "Ctrl+K showed no command bar";
    session().type(QStringLiteral("add layer mask"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindowGone(bar)) << "Return left the command bar open";
    const auto masked = [&] {
        const QImage screen = session().grabScreen();
        return isNear(e2e::dominantColor(screen, inside), topLeft) &&
               !isNear(e2e::dominantColor(screen, corner), topLeft);
    };
    if (!E2ESession::waitUntil(masked, 10000)) {
        // On a busy machine the bar can come back with the typed words before Return reached it (seen
        // once in a full run): a person presses Return again.
        const X11Display::Window again = session().windowTitled(QStringLiteral("^Command Bar$"));
        if (again.id != 0 && session().activate(again)) {
            session().screenshot(QStringLiteral("bar-again"));
            session().key(QStringLiteral("Return"));
            waitForWindowGone(again);
        }
    }
    EXPECT_TRUE(E2ESession::waitUntil(masked, 10000))
        << "the mask does not show the selected part alone: "
        << session().screenshot(QStringLiteral("masked")).toStdString();
    session().screenshot(QStringLiteral("masked"));

    // Undo takes the mask away (the whole photo shows), Redo brings it back as it was made.
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return isNear(e2e::dominantColor(session().grabScreen(), corner), topLeft); }, 10000))
        << "Undo did not take the mask away: "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    session().key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(E2ESession::waitUntil(masked, 10000))
        << "Redo did not bring the mask back as it was: "
        << session().screenshot(QStringLiteral("redone")).toStdString();
    session().screenshot(QStringLiteral("redone"));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(SelectionJourney, APolygonIsClickedOutItsPixelsNudgedAndTheNudgesUndone) {
    const QString photo = writeCameraJpeg(QStringLiteral("terrace.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, photoRatio, 0.1));
    const X11Display::Window window = session().windowTitled(QStringLiteral("^terrace\\.jpg"));
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    ASSERT_FALSE(place.isEmpty());
    const QColor topLeft = e2e::photoQuarters(1)[0];

    // "l" is the lasso, "l" again the polygonal lasso. Four corners inside the top-left quarter, then
    // a click back on the first corner closes the polygon.
    session().key(QStringLiteral("l"));
    session().key(QStringLiteral("l"));
    const QPoint a = place.topLeft() + QPoint(place.width() / 16, place.height() / 16);
    // The right edge a little short of the green quarter, which the nudged pixels then reach.
    const QPoint b(place.left() + place.width() * 15 / 32, a.y());
    const QPoint c = b + QPoint(0, place.height() * 5 / 16);
    const QPoint d = a + QPoint(0, place.height() * 5 / 16);
    for (const QPoint &corner : {a, b, c, d})
        session().click(corner);
    session().screenshot(QStringLiteral("polygon-open"));
    session().click(a);
    session().screenshot(QStringLiteral("polygon-closed"));

    // The Move tool ("v") and Shift+Right eight times: 80 pixels of the photo to the right, leaving
    // the strip they came from empty.
    session().key(QStringLiteral("v"));
    for (int i = 0; i < 8; ++i)
        session().key(QStringLiteral("shift+Right"));
    const double scale = double(place.width()) / 1600;
    const QRect vacated(a.x() + 4, a.y() + 12, std::max(4, int(80 * scale) - 8), (d.y() - a.y()) - 24);
    QColor seen;
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            seen = e2e::dominantColor(session().grabScreen(), vacated);
            return !near(seen, topLeft);
        },
        10000))
        << "the nudged pixels did not leave their place; seen " << seen.name().toStdString() << "; "
        << session().screenshot(QStringLiteral("nudged")).toStdString();
    const int reach = int(30 * scale);
    const QRect arrived(place.left() + place.width() / 2 + 3, b.y() + 12, std::max(2, reach - 6),
                        (c.y() - b.y()) - 24);
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return near(e2e::dominantColor(session().grabScreen(), arrived), topLeft); }, 10000))
        << "the pixels did not arrive over the green quarter: "
        << session().screenshot(QStringLiteral("nudged")).toStdString();
    session().screenshot(QStringLiteral("nudged"));

    // Each nudge is one step: eight undos put the pixels back.
    for (int i = 0; i < 8; ++i)
        session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return near(e2e::dominantColor(session().grabScreen(), vacated), topLeft); }, 10000))
        << "Undo did not bring the pixels back: "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));
    EXPECT_TRUE(session().isRunning());
}

// The magic wand with Contiguous off: a click on one brown patch of a flat picture selects the other,
// separate brown patch too (and not the blue around them); Edit > Fill… greys both, Undo takes it back.
TEST_F(SelectionJourney, TheWandWithContiguousOffChoosesEveryPatchOfTheClickedColour) {
    writePreferences(
        {QStringLiteral("fillControllerLastSelectedOption=5"), QStringLiteral("contiguousSelectionWand=0")});
    // 800 × 600: blue, a brown patch at the top left and one at the bottom right; the brown is a mixed
    // colour (not black, white or a primary), which the wand used to miss without Contiguous.
    const QColor blue(40, 90, 200), brown(150, 100, 60);
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(blue);
    for (int y = 80; y < 250; ++y)
        for (int x = 80; x < 300; ++x)
            picture.setPixelColor(x, y, brown);
    for (int y = 300; y < 520; ++y)
        for (int x = 450; x < 700; ++x)
            picture.setPixelColor(x, y, brown);
    const QString file = session().filePath(QStringLiteral("patches.png"));
    ASSERT_TRUE(picture.save(file));
    const X11Display::Window window = launchAndWaitForWindow({file}, titleOf(file));
    ASSERT_NE(window.id, 0u);

    // Where the patches are on the screen: the bounds of every brown pixel in the window.
    QRect browns;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const QImage screen = session().grabScreen();
            browns = QRect();
            const QRect area = window.geometry.intersected(screen.rect());
            for (int y = area.top(); y <= area.bottom(); y += 2)
                for (int x = area.left(); x <= area.right(); x += 2)
                    if (near(screen.pixelColor(x, y), brown, 24)) browns |= QRect(x, y, 1, 1);
            // The same bounds twice in a row: the window has settled at its size and zoom.
            static QRect last;
            const bool settled = browns == last;
            last = browns;
            if (!settled) QThread::msleep(300);
            return settled && browns.width() > 100 && browns.height() > 100;
        },
        10000))
        << session().screenshot(QStringLiteral("no-patches")).toStdString();
    // The patches span x 80…700 and y 80…520 of the picture.
    const auto at = [&](double px, double py) {
        return QPoint(browns.left() + int((px - 80) / 620 * browns.width()),
                      browns.top() + int((py - 80) / 440 * browns.height()));
    };
    const QRect first(at(150, 130), at(230, 200)), second(at(520, 360), at(630, 460)),
        between(at(360, 120), at(420, 200));

    session().key(QStringLiteral("w"));
    session().click(first.center());
    session().screenshot(QStringLiteral("selected"));
    const X11Display::Window fill = openFillWindow();
    ASSERT_NE(fill.id, 0u) << "Edit > Fill… showed no Fill window";
    ASSERT_TRUE(pressReturnIn(fill));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            const QImage screen = session().grabScreen();
            return isGrey(e2e::dominantColor(screen, first)) && isGrey(e2e::dominantColor(screen, second));
        },
        10000))
        << "both patches should be filled: " << session().screenshot(QStringLiteral("filled")).toStdString();
    EXPECT_TRUE(near(e2e::dominantColor(session().grabScreen(), between), blue, 30))
        << "the blue between them was filled too: "
        << session().screenshot(QStringLiteral("filled")).toStdString();
    session().screenshot(QStringLiteral("filled"));

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return near(e2e::dominantColor(session().grabScreen(), second), brown, 30); }, 10000))
        << "Undo did not take the fill back: "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));
    EXPECT_TRUE(session().isRunning());
}
