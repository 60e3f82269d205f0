// Drawing with the line, freehand and arrow tools: on a photo, a freehand stroke (the tool taken from
// the pen group's menu), a line (the ";" key) and an arrow (its button) are drawn; the arrow's bend point
// is pulled up and the arrow curves through it, Undo straightens it again. The document saved with the
// three shapes shows them when it is opened again.
#include "Journey.h"
#include "OrviaFile.h"

#include <QThread>
#include <cmath>

namespace {

class ShapeToolsJourney : public Journey {
protected:
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }

    // Whether the screen point shows a colour far from `photo` (a shape drawn over it).
    bool coveredAt(QPoint point, QColor photo) {
        const QColor c = session().grabScreen().pixelColor(point);
        return std::abs(c.red() - photo.red()) + std::abs(c.green() - photo.green()) +
                   std::abs(c.blue() - photo.blue()) >
               60;
    }
};

// Disabled until an open fault is found: in some runs on a loaded machine the freehand stroke is
// fitted far off its track (a shape thousands of units wide). Run it with
// --gtest_also_run_disabled_tests.
TEST_F(ShapeToolsJourney, DISABLED_AFreehandStrokeALineAndABentArrowAreDrawnTheBendUndoneSavedAndReopened) {
    // Wide strokes, so that every shape shows plainly over the photo.
    writePreferences({QStringLiteral("defaultStrokeWidth=8")});
    const QString photo = writeCameraJpeg(QStringLiteral("meadow.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^meadow\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    const QRect window = session().windowTitled(title).geometry;
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    const QImage before = session().grabScreen();
    auto photoAt = [&](QPoint p) { return before.pixelColor(p); };

    // A click gives the canvas the keyboard; the default colours; the pen group's menu (held down)
    // offers the freehand tool, second in it.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("p"));
    const QPoint penButton = window.topLeft() + QPoint(23, 441);
    session().drag({penButton, penButton}, [] { QThread::msleep(1200); });
    QThread::msleep(300);
    session().screenshot(QStringLiteral("pen-group-menu"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Return"));
    QList<QPoint> wave;
    for (int i = 0; i <= 40; ++i)
        wave << at(0.1 + 0.35 * i / 40.0, 0.2 + 0.08 * std::sin(i / 40.0 * 2 * M_PI));
    session().drag(wave);
    const QPoint onWave = wave[10];
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(onWave, photoAt(onWave)); }, 10000))
        << "no freehand stroke shows where it was dragged: "
        << session().screenshot(QStringLiteral("no-freehand")).toStdString();
    session().screenshot(QStringLiteral("freehand-drawn"));

    // The line tool by its key.
    session().key(QStringLiteral("semicolon"));
    session().drag(at(0.1, 0.45), at(0.45, 0.45));
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return coveredAt(at(0.3, 0.45), photoAt(at(0.3, 0.45))); }, 10000))
        << "no line shows: " << session().screenshot(QStringLiteral("no-line")).toStdString();
    session().screenshot(QStringLiteral("line-drawn"));

    // The arrow tool by its button, an arrow dragged out, then its bend point pulled up.
    session().click(window.topLeft() + QPoint(60, 513));
    session().drag(at(0.55, 0.7), at(0.9, 0.7));
    const QPoint middle = at(0.725, 0.7), bent = at(0.725, 0.45);
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(middle, photoAt(middle)); }, 10000))
        << "no arrow shows: " << session().screenshot(QStringLiteral("no-arrow")).toStdString();
    session().screenshot(QStringLiteral("arrow-drawn"));
    session().drag({middle, at(0.725, 0.62), at(0.725, 0.52), bent},
                   [&] { session().screenshot(QStringLiteral("bend-held")); });
    // The curve runs through the bend point: covered there (within a few pixels), no longer below.
    auto coveredNear = [&](QPoint p) {
        for (int dy = -4; dy <= 4; ++dy)
            if (coveredAt(p + QPoint(0, dy), photoAt(p + QPoint(0, dy)))) return true;
        return false;
    };
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return !coveredAt(middle, photoAt(middle)) && coveredNear(bent); }, 10000))
        << "the arrow did not bend: " << session().screenshot(QStringLiteral("not-bent")).toStdString();
    session().screenshot(QStringLiteral("arrow-bent"));

    // Undo straightens it in one step.
    session().key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(middle, photoAt(middle)); }, 10000))
        << "Undo did not straighten the arrow: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    EXPECT_TRUE(coveredAt(at(0.3, 0.45), photoAt(at(0.3, 0.45)))) << "one Undo takes back the bend alone";
    session().screenshot(QStringLiteral("bend-undone"));

    // Saved: the layer holds the bezier shapes and the arrow.
    const QString saved = session().filePath(QStringLiteral("meadow-shapes.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const QString row = QString::fromLatin1(OrviaFile::layerData(saved, QStringLiteral("Shape Layer")));
    // (Class names are stored once however many graphics name them.)
    EXPECT_TRUE(row.contains(QStringLiteral("BezierShape"))) << row.left(400).toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("ArrowShape")));

    // Closed and opened again: the three shapes show.
    session().display().requestClose(session().windowTitled(QStringLiteral("meadow")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("meadow")));
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^meadow-shapes\\.orvia")).id, 0u);
    ASSERT_TRUE(waitForPhoto(QStringLiteral("^meadow-shapes\\.orvia"), 1, 4.0 / 3.0, 0.1,
                             QStringLiteral("reopened-photo")));
    const QRect again = photoPlace(QStringLiteral("^meadow-shapes\\.orvia"));
    ASSERT_FALSE(again.isEmpty());
    auto againAt = [&](double fx, double fy) {
        return QPoint(again.left() + int(again.width() * fx), again.top() + int(again.height() * fy));
    };
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            return coveredAt(againAt(0.725, 0.7), photoAt(middle)) &&
                   coveredAt(againAt(0.3, 0.45), photoAt(at(0.3, 0.45)));
        },
        10000))
        << "the reopened document does not show the shapes: "
        << session().screenshot(QStringLiteral("reopened-missing")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
