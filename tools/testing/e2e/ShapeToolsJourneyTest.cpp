// Drawing with the line, freehand and arrow tools: on a photo, a freehand stroke (the tool taken from
// the pen group's menu), a line (the ";" key) and an arrow (its button) are drawn; the arrow's bend point
// is pulled up and the arrow curves through it, Undo straightens it again. The document saved with the
// three shapes shows them when it is opened again.
#include "Journey.h"
#include "OrviaFile.h"
#include "ScreenPictures.h"

#include <QThread>
#include <cmath>

namespace {

class ShapeToolsJourney : public Journey {
protected:
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }

    // The middle of the tool palette's selected button (the only one filled with the selection blue),
    // looked for left of the photo, once one shows farther than a few pixels from `other` (the button
    // selected before) and stays there on a second look; a null point when none does within the bound.
    QPoint selectedToolButton(const QRect &window, const QRect &photo, QPoint other = {}) {
        const QRect strip(window.left(), window.top(), photo.left() - window.left(), window.height());
        auto look = [&]() -> QPoint {
            const QImage picture = session().grabScreen().copy(strip);
            const QColor blue(0, 122, 255);
            const QRect seed = e2e::largestRectOfColor(picture, blue, 10);
            if (seed.width() < 4 || seed.height() < 4) return {};
            // The button: the blue pixels joined to the plain part found (around its icon).
            QRect button;
            std::vector<bool> seen(size_t(picture.width() * picture.height()), false);
            std::vector<QPoint> todo{seed.center()};
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                if (!picture.rect().contains(p)) continue;
                const size_t index = size_t(p.y() * picture.width() + p.x());
                if (seen[index] || !near(picture.pixelColor(p), blue, 10)) continue;
                seen[index] = true;
                button |= QRect(p, QSize(1, 1));
                for (QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                    todo.push_back(p + step);
            }
            return strip.topLeft() + button.center();
        };
        QPoint found;
        E2ESession::waitUntil(
            [&] {
                found = look();
                if (found.isNull() || (!other.isNull() && (found - other).manhattanLength() <= 8))
                    return false;
                QThread::msleep(100);
                return look() == found;
            },
            10000);
        if (!other.isNull() && (found - other).manhattanLength() <= 8) return {};
        return found;
    }

    // Whether the screen point shows a colour far from `photo` (a shape drawn over it).
    bool coveredAt(QPoint point, QColor photo) {
        const QColor c = session().grabScreen().pixelColor(point);
        return std::abs(c.red() - photo.red()) + std::abs(c.green() - photo.green()) +
                   std::abs(c.blue() - photo.blue()) >
               60;
    }
};

TEST_F(ShapeToolsJourney, AFreehandStrokeALineAndABentArrowAreDrawnTheBendUndoneSavedAndReopened) {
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

    // A click gives the canvas the keyboard; the default colours; the pen group's button (found on
    // the screen as the selected one once P chose the pen) held down offers the freehand tool, second
    // in its menu of four, which opens to the button's right and below it (seen by its lowest item,
    // which the button's tooltip does not reach).
    session().click(place.center());
    session().key(QStringLiteral("d"));
    const QPoint firstButton = selectedToolButton(window, place);
    session().key(QStringLiteral("p"));
    const QPoint penButton = selectedToolButton(window, place, firstButton);
    ASSERT_FALSE(penButton.isNull()) << "no selected tool button shows: "
                                     << session().screenshot(QStringLiteral("no-pen-button")).toStdString();
    const QImage unopened = session().grabScreen();
    const QRect menuPlace(penButton + QPoint(140, 65), QSize(12, 12));
    bool menuShown = false;
    session().drag({penButton, penButton}, [&] {
        menuShown = E2ESession::waitUntil(
            [&] { return session().grabScreen().copy(menuPlace) != unopened.copy(menuPlace); }, 10000);
    });
    ASSERT_TRUE(menuShown) << "holding the pen button at " << penButton.x() << "," << penButton.y()
                           << " opened no menu: "
                           << session().screenshot(QStringLiteral("no-pen-menu")).toStdString();
    QThread::msleep(300);
    session().screenshot(QStringLiteral("pen-group-menu"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Return"));
    QList<QPoint> wave;
    for (int i = 0; i <= 40; ++i)
        wave << at(0.1 + 0.35 * i / 40.0, 0.2 + 0.08 * std::sin(i / 40.0 * 2 * M_PI));
    session().drag(wave);
    // Drawn along the whole track (a loaded program catches up with the pointer a while after the
    // release), then fitted.
    const QPoint onWave = wave[10], nearTheEnd = wave[38];
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return coveredAt(onWave, photoAt(onWave)) && coveredAt(nearTheEnd, photoAt(nearTheEnd)); },
        20000))
        << "no freehand stroke shows where it was dragged: "
        << session().screenshot(QStringLiteral("no-freehand")).toStdString();
    EXPECT_TRUE(E2ESession::waitUntil([&] { return !session().grabSettledScreen().isNull(); }, 10000));
    session().screenshot(QStringLiteral("freehand-drawn"));
    // However few of the pointer's motions a loaded display delivered, the stroke stays on its track:
    // nothing is drawn well beside it, above it or beyond its ends.
    for (const QPoint away : {at(0.03, 0.2), at(0.6, 0.2), at(0.275, 0.04), at(0.275, 0.36)})
        EXPECT_FALSE(coveredAt(away, photoAt(away)))
            << "the stroke reaches far off its track, at " << away.x() << "," << away.y() << ": "
            << session().screenshot(QStringLiteral("freehand-off-track")).toStdString();

    // The line tool by its key.
    session().key(QStringLiteral("semicolon"));
    const QPoint lineButton = selectedToolButton(window, place, penButton);
    ASSERT_FALSE(lineButton.isNull())
        << "; selected no other tool: " << session().screenshot(QStringLiteral("no-line-tool")).toStdString();
    session().drag(at(0.1, 0.45), at(0.45, 0.45));
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return coveredAt(at(0.3, 0.45), photoAt(at(0.3, 0.45))); }, 10000))
        << "no line shows: " << session().screenshot(QStringLiteral("no-line")).toStdString();
    session().screenshot(QStringLiteral("line-drawn"));

    // The arrow tool by its button: the palette's last button, below the oval's, one row as far below
    // it as the oval's is below the line's (both found as the selected button by their keys).
    session().key(QStringLiteral("o"));
    const QPoint ovalButton = selectedToolButton(window, place, lineButton);
    ASSERT_FALSE(ovalButton.isNull())
        << "O selected no other tool: " << session().screenshot(QStringLiteral("no-oval-tool")).toStdString();
    const QPoint arrowButton = ovalButton + QPoint(0, ovalButton.y() - lineButton.y());
    session().click(arrowButton);
    const QPoint selected = selectedToolButton(window, place, ovalButton);
    ASSERT_LE((selected - arrowButton).manhattanLength(), 8)
        << "clicked at " << arrowButton.x() << "," << arrowButton.y() << ", selected at " << selected.x()
        << "," << selected.y() << ": "
        << "the arrow button was not selected: "
        << session().screenshot(QStringLiteral("no-arrow-tool")).toStdString();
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

    // The move tool and Select All: one box round the three shapes, with its knobs and its rotation
    // handle.
    session().key(QStringLiteral("v"));
    QImage unselected;
    E2ESession::waitUntil([&] { return !(unselected = session().grabSettledScreen()).isNull(); }, 5000);
    if (unselected.isNull()) unselected = session().grabScreen();
    session().key(QStringLiteral("ctrl+a"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return session().grabScreen().copy(place) != unselected.copy(place); }, 10000))
        << "Select All drew no box: " << session().screenshot(QStringLiteral("no-box")).toStdString();
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("three-shape-box"));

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
