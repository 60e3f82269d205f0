// Repair on a photo: a black scribble painted into the blue quarter is stroked over with the Repair
// tool (Shift-J, its brush widened with "]"), and the scribble is gone, the blue filled in from
// around it; one Undo brings the scribble back.
#include "Journey.h"
#include "ScreenPictures.h"

#include <QImage>

namespace {

class RepairJourney : public Journey {};

TEST_F(RepairJourney, AStrokeOverAScribbleFillsItFromAroundAndUndoBringsItBack) {
    // Quarters 1: red top left, green top right, yellow bottom left, blue bottom right.
    const QString photo = writeCameraJpeg(QStringLiteral("quarters.jpg"), QSize(1600, 1200), 1);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^quarters\\.jpg")).id, 0u);
    ASSERT_TRUE(waitForCentredPhoto(QStringLiteral("^quarters\\.jpg"), 1, 4.0 / 3.0, 0.1, true,
                                    QStringLiteral("opened")));
    const X11Display::Window window = session().windowTitled(QStringLiteral("^quarters\\.jpg"));
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    ASSERT_FALSE(place.isEmpty());

    // A short black scribble in the middle of the blue quarter with the paint brush.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("b"));
    const QPoint middle(place.left() + place.width() * 3 / 4, place.top() + place.height() * 3 / 4);
    const QPoint from = middle - QPoint(place.width() / 16, 0), to = middle + QPoint(place.width() / 16, 0);
    session().drag({from, middle, to});
    const QRect around(from - QPoint(10, 24), to + QPoint(10, 24));
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return e2e::darkPixels(session().grabSettledScreen(), around) > 20; }, 15000))
        << "no scribble: " << session().screenshot(QStringLiteral("no-scribble")).toStdString();
    const int scribbled = e2e::darkPixels(session().grabSettledScreen(), around);
    session().screenshot(QStringLiteral("scribble"));

    // The Repair tool by its key, its brush made wider than the scribble with "]" (one pixel a press,
    // from 20 to 60), and one stroke along the scribble.
    session().key(QStringLiteral("shift+j"));
    for (int i = 0; i < 40; ++i)
        session().key(QStringLiteral("bracketright"));
    session().drag({from - QPoint(12, 0), middle, to + QPoint(12, 0)});
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return e2e::darkPixels(session().grabSettledScreen(), around) == 0; }, 20000))
        << "the scribble is still there (" << e2e::darkPixels(session().grabScreen(), around)
        << " dark pixels): " << session().screenshot(QStringLiteral("not-repaired")).toStdString();
    QColor filled;
    EXPECT_TRUE(waitForSample(
        QRect(middle - QPoint(2, 2), QSize(5, 5)),
        [](const QColor &c) { return c.blue() > 150 && c.red() < 110; }, &filled))
        << "the scribble was not filled with the blue around it: " << filled.name().toStdString();
    session().screenshot(QStringLiteral("repaired"));

    // One Undo brings the scribble back.
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return e2e::darkPixels(session().grabSettledScreen(), around) >= scribbled * 9 / 10; }, 15000))
        << "Undo did not bring the scribble back: "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    EXPECT_TRUE(session().windowTitled(QStringLiteral("^quarters\\.")).title.endsWith('*'))
        << "the scribble itself stays";
}

} // namespace
