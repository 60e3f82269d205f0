// A person adds a radial multi-stop gradient from the filter palette's add-filter browser: its row
// shows the gradient editor and the canvas shows the filter's centre and radius handles. The inner
// stop is dragged along the editor's strip, the centre handle dragged on the canvas; Edit > Undo takes
// the handle's drag back; the document is saved, closed and opened again with the edited gradient.
#include "Journey.h"
#include "OrviaFile.h"

#include <QRegularExpression>
#include <QThread>
#include <optional>

namespace {

constexpr double photoRatio = 4.0 / 3.0;

// The area under the gradient editor's strip of the first row, from the window's top-right corner,
// in which the handle of the first (black) stop sits.
const QRect firstStopAreaFromTopRight(-300, 236, 70, 16);

class GradientFilterJourney : public Journey {
protected:
    // The centre of the dark pixels in the area (the black stop's handle); none without any.
    std::optional<QPoint> darkSpot(const QRect &area) {
        const QImage screen = session().grabScreen();
        qint64 sx = 0, sy = 0, n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (brightness(screen.pixelColor(x, y)) < 120) sx += x, sy += y, ++n;
        if (n < 6) return std::nullopt;
        return QPoint(int(sx / n), int(sy / n));
    }

    // The sample's colour once it has held still for a second (five grabs 250 ms apart alike there),
    // waiting up to thirty seconds; an invalid colour when it kept changing. A loaded machine lets the
    // program fall behind a drag for longer than a short pause, so a shorter look may catch a frame
    // from the middle of it.
    QColor steadyColour(const QRect &sample) {
        QColor steady;
        E2ESession::waitUntil(
            [&] {
                const QColor first = e2e::dominantColor(session().grabScreen(), sample);
                for (int i = 0; i < 4; ++i) {
                    QThread::msleep(250);
                    if (!near(e2e::dominantColor(session().grabScreen(), sample), first, 2)) return false;
                }
                steady = first;
                return true;
            },
            30000);
        return steady;
    }

    // Waits up to thirty seconds until the sample, in two grabs 150 ms apart that agree there (the
    // program has finished drawing it), shows an accepted colour; the last such colour in `seen`.
    bool waitForSettledSample(const QRect &sample, const std::function<bool(const QColor &)> &accept,
                              QColor *seen) {
        return E2ESession::waitUntil(
            [&] {
                const QImage first = session().grabScreen().copy(sample);
                QThread::msleep(150);
                const QImage second = session().grabScreen().copy(sample);
                if (first != second) return false;
                *seen = e2e::dominantColor(second, second.rect());
                return accept(*seen);
            },
            30000);
    }
};

TEST_F(GradientFilterJourney, AGradientStopAndTheCentreHandleAreEditedUndoneSavedAndReopened) {
    const QString name = QStringLiteral("harbour.jpg");
    const QString photo = writeCameraJpeg(name, QSize(1600, 1200), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));
    const QString title = QStringLiteral("^") + QRegularExpression::escape(name);
    const X11Display::Window window = session().windowTitled(title);
    ASSERT_NE(window.id, 0u);
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(5)).bounds;
    ASSERT_FALSE(place.isEmpty());
    const QPoint quarter(place.x() + place.width() / 4, place.y() + place.height() / 4);
    const QRect sample(quarter - QPoint(10, 10), QSize(20, 20));
    const QColor photoColour = settledColour(sample);

    // A first filter puts the palette up; the gradient goes on top of it from the browser.
    chooseColorInvert();
    QColor inverted;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return !near(c, photoColour, 40); }, &inverted))
        << session().screenshot(QStringLiteral("no-invert")).toStdString();
    inverted = settledColour(sample);
    const QPoint topRight = window.geometry.topRight();
    ASSERT_TRUE(addThroughTheBrowser(topRight, QStringLiteral("radial multi"), sample))
        << session().screenshot(QStringLiteral("no-browser")).toStdString();
    QColor gradient;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return !near(c, inverted, 30); }, &gradient))
        << "the gradient did not show: " << session().screenshot(QStringLiteral("no-gradient")).toStdString();
    gradient = settledColour(sample);
    session().screenshot(QStringLiteral("gradient-added"));

    // The black stop's handle dragged a third of the way along the strip: the black spreads outwards.
    const std::optional<QPoint> stop = darkSpot(firstStopAreaFromTopRight.translated(topRight));
    ASSERT_TRUE(stop) << "no stop handle: " << session().screenshot(QStringLiteral("no-stop")).toStdString();
    session().drag(*stop, *stop + QPoint(90, 0), 16);
    QColor edited;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return brightness(c) < brightness(gradient) - 45; }, &edited))
        << "the moved stop did not change the canvas: " << edited.name().toStdString() << " vs "
        << gradient.name().toStdString() << " "
        << session().screenshot(QStringLiteral("no-stop-move")).toStdString();
    // The reference for the Undo below: the canvas once the program has taken in the whole drag.
    edited = steadyColour(sample);
    ASSERT_TRUE(edited.isValid()) << "the canvas kept changing after the stop's drag: "
                                  << session().screenshot(QStringLiteral("stop-unsettled")).toStdString();
    session().screenshot(QStringLiteral("stop-dragged"));

    // The centre handle dragged onto the sample: it turns black.
    session().drag(place.center(), quarter, 16);
    QColor centred;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return brightness(c) < 60; }, &centred))
        << "the centre handle did not move the gradient: " << centred.name().toStdString() << " "
        << session().screenshot(QStringLiteral("no-centre-move")).toStdString();
    // At the mouse-up the handles come back: the centre handle's white disc on the black.
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            const QImage screen = session().grabScreen();
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    if (brightness(screen.pixelColor(quarter + QPoint(dx, dy))) > 600) return true;
            return false;
        },
        5000))
        << "no centre handle after the drag: "
        << session().screenshot(QStringLiteral("no-handle")).toStdString();
    session().screenshot(QStringLiteral("centre-dragged"));

    // Edit > Undo takes the drag back in one step, and leaves the stop.
    undoThroughTheEditMenu();
    QColor undone;
    ASSERT_TRUE(waitForSettledSample(
        sample, [&](const QColor &c) { return near(c, edited, 16); }, &undone))
        << "Undo did not bring the centre back: " << undone.name().toStdString() << " vs "
        << edited.name().toStdString() << " "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    session().screenshot(QStringLiteral("centre-undone"));

    // Saved, closed and opened again: the edited gradient is still drawn.
    const QString saved = session().filePath(QStringLiteral("harbour.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    EXPECT_TRUE(
        OrviaFile::layerAttribute(saved, QStringLiteral("harbour"), QStringLiteral("orvia.layerStylesList"))
            .contains("GVRadialMultistopGradient"));
    session().display().requestClose(session().windowTitled(QStringLiteral("harbour")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("harbour")));
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^harbour\\.orvia")).id, 0u);
    QColor reopened;
    EXPECT_TRUE(waitForSettledSample(
        sample, [&](const QColor &c) { return near(c, edited, 16); }, &reopened))
        << "the reopened document does not show the edited gradient: " << reopened.name().toStdString() << " "
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
}

} // namespace
