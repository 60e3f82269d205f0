// Turning the whole image: Free Rotate… chosen through the command bar shows the photo turned live
// over the checkerboard with the hub in the middle, Shift+Right turns it by ten degrees at a time,
// Return turns the document (the canvas grows to hold the turned photo), Undo brings it back upright;
// saved, the file keeps the grown canvas.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>
#include <cmath>

namespace {

class RotateCanvasJourney : public Journey {
protected:
    static constexpr int kQuarters = 4;
    static constexpr double kRatio = 4.0 / 3.0;
    const e2e::Quarters quarters = e2e::photoQuarters(kQuarters);

    int shownPixels(const QString &title) { return shownPhotoPixels(title, quarters); }
    QRect photoPlace(const QString &title) { return photoPlaceIn(title, quarters); }
    bool holdsQuarter(QPoint p, int quarter) {
        return near(session().grabScreen().pixelColor(p), quarters[size_t(quarter)], 40);
    }
};

TEST_F(RotateCanvasJourney, TheTurnShowsLiveReturnTurnsTheCanvasAndUndoBringsItBack) {
    const QString photo = writeCameraJpeg(QStringLiteral("tower.jpg"), QSize(1600, 1200), kQuarters);
    ASSERT_TRUE(launchWithPhoto(photo, kQuarters, kRatio, 0.1));
    const QString title = QStringLiteral("^tower\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_GT(place.width(), 300);
    const int whole = shownPixels(title);
    // Inside the photo's top-left corner, and where its top-right corner would move to at 30°.
    const QPoint corner = place.topLeft() + QPoint(6, 6);
    ASSERT_TRUE(holdsQuarter(corner, 0));

    session().key(QStringLiteral("ctrl+k"));
    const X11Display::Window bar = session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
    ASSERT_NE(bar.id, 0u) << session().screenshot(QStringLiteral("no-bar")).toStdString();
    session().type(QStringLiteral("free rot"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindowGone(bar)) << "Return left the bar open";

    // Three turns of ten degrees: the preview shows the photo turned, its corner no longer where it was.
    for (int step = 0; step < 3; ++step)
        session().key(QStringLiteral("shift+Right"));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return !holdsQuarter(corner, 0); }, 10000))
        << "the preview did not turn: " << session().screenshot(QStringLiteral("not-turning")).toStdString();
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("turned-preview"));
    EXPECT_GT(shownPixels(title), whole / 3) << "the turned photo shows while it turns";

    session().key(QStringLiteral("Return"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("applied"));
    EXPECT_FALSE(holdsQuarter(corner, 0)) << "the applied photo is turned";

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForPhoto(title, kQuarters, kRatio, 0.1, QStringLiteral("undone")))
        << "Undo did not bring the upright photo back";
    session().key(QStringLiteral("ctrl+shift+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !holdsQuarter(corner, 0); }, 10000))
        << "Redo did not turn it again: " << session().screenshot(QStringLiteral("not-redone")).toStdString();

    const QString saved = session().filePath(QStringLiteral("tower.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    // The canvas holds the photo turned by 30°: 1600 cos 30° + 1200 sin 30° wide, 1600 sin 30° + 1200
    // cos 30° high.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    EXPECT_NEAR(file.imageSize.width(), 1600 * c + 1200 * s, 3);
    EXPECT_NEAR(file.imageSize.height(), 1600 * s + 1200 * c, 3);
}

} // namespace
