// The clone tool on a photo of four coloured quarters: chosen in the tool palette, a first click in the red
// quarter sets the source and shows its marker (a black ring on a photo that holds no black); a stroke
// in the blue quarter then paints the red it copies from there, and one Undo takes it away.
#include "Journey.h"
#include "ScreenPictures.h"

#include <QImage>

namespace {

class CloneJourney : public Journey {
protected:
    static int darkPixels(const QImage &screen, const QRect &area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++dark;
            }
        return dark;
    }
};

TEST_F(CloneJourney, TheSourceMarkerShowsAndAStrokeCopiesFromIt) {
    // Quarters 1: red top left, green top right, yellow bottom left, blue bottom right.
    const QString photo = writeCameraJpeg(QStringLiteral("quarters.jpg"), QSize(1600, 1200), 1);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^quarters\\.jpg")).id, 0u);
    ASSERT_TRUE(waitForCentredPhoto(QStringLiteral("^quarters\\.jpg"), 1, 4.0 / 3.0, 0.1, true,
                                    QStringLiteral("opened")));
    const X11Display::Window window = session().windowTitled(QStringLiteral("^quarters\\.jpg"));
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    ASSERT_FALSE(place.isEmpty());

    // A click gives the canvas the keyboard; the clone tool's button (seventh row, left column of the
    // tool palette) chooses the tool.
    session().click(place.center());
    session().click(window.geometry.topLeft() + QPoint(22, 333));
    const QPoint red(place.left() + place.width() / 4, place.top() + place.height() / 4);
    const QRect aroundRed(red - QPoint(60, 60), QSize(121, 121));
    session().grabSettledScreen();
    const int before = darkPixels(session().grabScreen(), aroundRed);
    // The first click sets the source; its marker shows around it.
    session().click(red);
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return darkPixels(session().grabScreen(), aroundRed) > before + 30; }, 8000))
        << "no source marker: " << session().screenshot(QStringLiteral("no-marker")).toStdString();
    session().screenshot(QStringLiteral("source-marker"));

    // A stroke across the blue quarter copies the red quarter's pixels.
    const int y = place.top() + place.height() * 3 / 4;
    const int fromX = place.left() + place.width() * 9 / 16, toX = place.left() + place.width() * 13 / 16;
    session().drag({QPoint(fromX, y), QPoint((fromX + toX) / 2, y), QPoint(toX, y)});
    const QRect sample(QPoint((fromX + toX) / 2 - 3, y - 3), QSize(7, 7));
    QColor painted;
    EXPECT_TRUE(waitForSample(
        sample, [](const QColor &c) { return c.red() > 150 && c.blue() < 110; }, &painted))
        << "the stroke did not copy the red: " << painted.name().toStdString() << " "
        << session().screenshot(QStringLiteral("stroke")).toStdString();
    session().screenshot(QStringLiteral("cloned"));

    // One Undo takes the stroke away: the blue is back.
    session().key(QStringLiteral("ctrl+z"));
    QColor undone;
    EXPECT_TRUE(waitForSample(
        sample, [](const QColor &c) { return c.blue() > 150 && c.red() < 110; }, &undone))
        << "Undo left the stroke: " << undone.name().toStdString();
    session().screenshot(QStringLiteral("undone"));
}

} // namespace
