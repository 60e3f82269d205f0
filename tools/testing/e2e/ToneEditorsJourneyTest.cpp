// The tone editors on a photo: Levels and Curves are added from the filter palette's add-filter
// browser; dragging the levels black handle to the right darkens the canvas; Edit > Undo brings the
// picture back; the document is saved as an Orvia file, closed and opened again with the filters.
#include "Journey.h"
#include "OrviaFile.h"

#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <optional>

namespace {

constexpr double photoRatio = 4.0 / 3.0;

// Places in the document window, from its top-right corner: the area in which the first row's (the
// levels row's) black input handle sits, and the middle of the second row's curves view.
const QRect blackHandleAreaFromTopRight(-300, 248, 60, 18);
const QPoint curvesMiddleFromTopRight(-150, 546);

class ToneEditorsJourney : public Journey {
protected:
    QRect photoPlace(const QString &title, int quarters) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(quarters)).bounds;
    }
    // The centre of the darkest small spot in the area (the black handle's triangle); none when the
    // area holds nothing dark.
    std::optional<QPoint> darkSpot(const QRect &area) {
        const QImage screen = session().grabScreen();
        int best = 3 * 255;
        QPoint at;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                if (brightness(c) < best) best = brightness(c), at = QPoint(x, y);
            }
        if (best > 200) return std::nullopt;
        return at;
    }
};

TEST_F(ToneEditorsJourney, LevelsAndCurvesAddedHandleDraggedUndoneSaved) {
    const QString name = QStringLiteral("quay.jpg");
    const QString photo = writeCameraJpeg(name, QSize(1600, 1200), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));
    const QString title = QStringLiteral("^") + QRegularExpression::escape(name);
    const QRect place = photoPlace(title, 5);
    ASSERT_FALSE(place.isEmpty());
    const QPoint centre(place.x() + place.width() / 4, place.y() + place.height() / 4);
    const QRect sample(centre - QPoint(10, 10), QSize(20, 20));
    const QColor original = settledColour(sample);

    chooseColorInvert();
    QColor inverted;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return !near(c, original, 40); }, &inverted))
        << session().screenshot(QStringLiteral("no-invert")).toStdString();
    inverted = settledColour(sample);

    const X11Display::Window window = session().windowTitled(title);
    ASSERT_NE(window.id, 0u);
    const QPoint topRight = window.geometry.topRight();
    ASSERT_TRUE(addThroughTheBrowser(topRight, QStringLiteral("curves"), sample))
        << session().screenshot(QStringLiteral("no-browser")).toStdString();
    session().screenshot(QStringLiteral("curves-added"));
    ASSERT_TRUE(addThroughTheBrowser(topRight, QStringLiteral("levels"), sample))
        << session().screenshot(QStringLiteral("no-browser-2")).toStdString();
    session().screenshot(QStringLiteral("levels-added"));
    // Identity levels and curves leave the picture as it was.
    EXPECT_TRUE(near(settledColour(sample), inverted, 20))
        << settledColour(sample).name().toStdString() << " vs " << inverted.name().toStdString();

    // The black input handle dragged to the right: the pale picture darkens.
    const std::optional<QPoint> handle = darkSpot(blackHandleAreaFromTopRight.translated(topRight));
    ASSERT_TRUE(handle) << "no black handle: "
                        << session().screenshot(QStringLiteral("no-handle")).toStdString();
    session().drag(*handle, *handle + QPoint(140, 0), 16);
    QColor darker;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return brightness(c) < brightness(inverted) - 60; }, &darker))
        << "the dragged black point did not darken the canvas: " << darker.name().toStdString() << " "
        << session().screenshot(QStringLiteral("no-levels")).toStdString();
    darker = settledColour(sample);
    session().screenshot(QStringLiteral("levels-dragged"));

    // Edit > Undo: the picture comes back, and the handle with it.
    undoThroughTheEditMenu();
    QColor undone;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return near(c, inverted, 20); }, &undone))
        << "Undo did not bring the picture back: " << undone.name().toStdString() << " "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    session().screenshot(QStringLiteral("levels-undone"));
    const std::optional<QPoint> back = darkSpot(blackHandleAreaFromTopRight.translated(topRight));
    ASSERT_TRUE(back);
    EXPECT_LE(std::abs(back->x() - handle->x()), 3) << "the handle went back with the undo";

    // The curves view's middle pulled down: the mid-tones darken (a different change from levels').
    const QPoint middle = topRight + curvesMiddleFromTopRight;
    session().drag(middle, middle + QPoint(0, 70), 16);
    QColor curved;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return brightness(c) < brightness(inverted) - 30; }, &curved))
        << "the curve did not change the canvas: " << curved.name().toStdString() << " "
        << session().screenshot(QStringLiteral("no-curve")).toStdString();
    curved = settledColour(sample);
    session().screenshot(QStringLiteral("curve-dragged"));

    // Saved, closed and opened again: the curve is still applied.
    const QString saved = session().filePath(QStringLiteral("quay.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    session().display().requestClose(session().windowTitled(QStringLiteral("quay")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("quay")));
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^quay\\.orvia")).id, 0u);
    // The curve counts as applied when the picture is as much darker than the inverted one as the
    // drag was required to make it (on a loaded machine the colour read after the drag may precede
    // the drag's last step, so the reopened colour is not compared with it closely).
    QColor reopened;
    EXPECT_TRUE(waitForSample(
        sample,
        [&](const QColor &c) { return brightness(c) < brightness(inverted) - 30 && near(c, curved, 48); },
        &reopened))
        << "the reopened document does not show the curve: " << reopened.name().toStdString() << " "
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
}

} // namespace
