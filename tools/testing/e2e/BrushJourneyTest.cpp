// Painting on a photo: the paint brush chosen by its key draws a black stroke while the mouse drags,
// the title bar marks the unsaved stroke with an "*" until Undo or a save takes it away, one Undo
// takes the whole stroke away and Redo brings it back; the stroke is saved in an Orvia
// document and shows again when the document is opened again. The eraser clears a stroke to the
// transparency checkerboard.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>

namespace {

class BrushJourney : public Journey {
protected:
    // Waits for the photo fitted to the window's view, whole and in the middle.
    ::testing::AssertionResult showWhole(const QString &title, const QString &name) {
        return waitForCentredPhoto(title, 1, 4.0 / 3.0, 0.1, true, name);
    }

    QRect photoPlace(const QString &title, int quarters) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(quarters)).bounds;
    }

    // The rightmost nearly black pixel of the screen row between the two x positions; -1 when none.
    static int rightmostDark(const QImage &screen, int y, int fromX, int toX) {
        for (int x = toX; x >= fromX; --x) {
            const QColor c = screen.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) return x;
        }
        return -1;
    }

    // Presses a shortcut until the condition holds, at most twice: on a loaded machine a key may
    // reach the program without its modifiers (it then selects a tool, which changes nothing here).
    bool pressUntil(const QString &keys, const std::function<bool()> &condition, int timeoutMs = 8000) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            session().key(keys);
            if (E2ESession::waitUntil(condition, timeoutMs)) return true;
        }
        return false;
    }

    // How many pixels of the screen row are nearly black between the two x positions.
    static int darkPixels(const QImage &screen, int y, int fromX, int toX) {
        int dark = 0;
        for (int x = fromX; x <= toX; ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++dark;
        }
        return dark;
    }
};

constexpr double photoRatio = 4.0 / 3.0;

TEST_F(BrushJourney, APaintStrokeShowsWhileDraggingUndoesAsOneStepAndIsSaved) {
    const QString photo = writeCameraJpeg(QStringLiteral("canal.jpg"), QSize(1600, 1200), 1);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^canal\\.jpg")).id, 0u);
    ASSERT_TRUE(showWhole(QStringLiteral("^canal\\.jpg"), QStringLiteral("opened")));
    const QRect place = photoPlace(QStringLiteral("^canal\\.jpg"), 1);
    ASSERT_FALSE(place.isEmpty());

    // A click on the photo gives the canvas the keyboard (the Move tool moves nothing without a drag);
    // then the default colours (black paint) and the paint brush by its key.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("b"));
    const int y = place.top() + place.height() * 2 / 3;
    const int fromX = place.left() + place.width() / 5, toX = place.right() - place.width() / 5;
    int duringDrag = 0;
    session().drag({QPoint(fromX, y), QPoint((fromX + toX) / 2, y + 2), QPoint(toX, y)}, [&] {
        // The button is still down: the stroke drawn so far shows. A loaded machine paints it behind
        // the pointer, so its length is waited for, not read at the first dark pixel.
        E2ESession::waitUntil(
            [&] {
                duringDrag = darkPixels(session().grabScreen(), y, fromX, toX);
                return duringDrag > (toX - fromX) / 2;
            },
            15000);
        session().screenshot(QStringLiteral("while-dragging"));
    });
    EXPECT_GT(duringDrag, (toX - fromX) / 2) << "the stroke did not show while dragging";
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return darkPixels(session().grabScreen(), y, fromX, toX) > (toX - fromX) * 9 / 10; }, 10000))
        << "the stroke is not on the photo: " << session().screenshot(QStringLiteral("stroke")).toStdString();
    // The stroke has reached the release point: its tracking has ended (keys pressed while it still
    // takes the drag's backlog would wait for its end).
    int end = -1, steady = 0;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const int now = rightmostDark(session().grabSettledScreen(), y, fromX, toX);
            steady = now == end ? steady + 1 : 0;
            end = now;
            return steady >= 3 && end > toX - 80;
        },
        15000))
        << "the stroke did not settle near the release point (its end at " << end << ", released at " << toX
        << ")";
    session().screenshot(QStringLiteral("stroke"));
    // The title bar marks the unsaved stroke: an "*" after the name, gone when Undo takes the stroke
    // back to the photo as opened, and gone again once the painted photo is saved.
    const auto marked = [&](bool edited) {
        return E2ESession::waitUntil(
            [&] { return session().windowTitled(QStringLiteral("^canal\\.")).title.endsWith('*') == edited; },
            5000);
    };
    EXPECT_TRUE(marked(true)) << "after the stroke the title reads \""
                              << session().windowTitled(QStringLiteral("^canal\\.")).title.toStdString()
                              << '"';
    const int awayY = y - place.height() / 6;
    EXPECT_EQ(darkPixels(session().grabScreen(), awayY, fromX, toX), 0) << "paint away from the path";

    // One Undo takes the whole stroke; Redo brings it back.
    EXPECT_TRUE(pressUntil(QStringLiteral("ctrl+z"),
                           [&] { return darkPixels(session().grabScreen(), y, fromX, toX) == 0; }))
        << "Undo left paint: " << session().screenshot(QStringLiteral("undone")).toStdString();
    EXPECT_TRUE(waitForPhoto(QStringLiteral("^canal\\.jpg"), 1, photoRatio, 0.1, QStringLiteral("undone")));
    EXPECT_TRUE(marked(false)) << "undone to the photo as opened, the title still marks a change";
    EXPECT_TRUE(pressUntil(
        QStringLiteral("ctrl+shift+z"),
        [&] { return darkPixels(session().grabScreen(), y, fromX, toX) > (toX - fromX) * 9 / 10; }))
        << "Redo did not bring the stroke back: "
        << session().screenshot(QStringLiteral("redone")).toStdString();
    session().screenshot(QStringLiteral("redone"));

    // Saved as an Orvia document: its composite holds the stroke.
    const QString saved = session().filePath(QStringLiteral("canal.orvia"));
    ASSERT_TRUE(saveAs(saved));
    EXPECT_TRUE(marked(false)) << "after Save As the title reads \""
                               << session().windowTitled(QStringLiteral("^canal\\.")).title.toStdString()
                               << '"';
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    ASSERT_EQ(file.composite.size(), QSize(1600, 1200));
    const double toImage = 1600.0 / place.width();
    const QPoint strokeInImage(int(((fromX + toX) / 2 - place.left()) * toImage),
                               int((y - place.top()) * toImage));
    const QColor painted = file.composite.pixelColor(strokeInImage);
    EXPECT_LT(painted.red() + painted.green() + painted.blue(), 60) << painted.name().toStdString();

    // Closed and opened again: the stroke shows.
    session().display().requestClose(session().windowTitled(QStringLiteral("canal")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("canal")))
        << "the saved document's window stayed open";
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^canal\\.orvia")).id, 0u);
    ASSERT_TRUE(showWhole(QStringLiteral("^canal\\.orvia"), QStringLiteral("reopened")));
    const QRect again = photoPlace(QStringLiteral("^canal\\.orvia"), 1);
    const int againY = again.top() + int((y - place.top()) * double(again.height()) / place.height());
    const int againFrom = again.left() + again.width() / 5 + 10,
              againTo = again.right() - again.width() / 5 - 10;
    EXPECT_GT(darkPixels(session().grabScreen(), againY, againFrom, againTo), (againTo - againFrom) * 8 / 10)
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));

    // The eraser, picked in the tool palette (its button in the sixth row, right column), clears a
    // stroke across the photo to transparency.
    const X11Display::Window reopenedWindow = session().windowTitled(QStringLiteral("^canal\\.orvia"));
    session().click(reopenedWindow.geometry.topLeft() + QPoint(60, 297));
    const int eraseX = again.left() + again.width() / 2;
    session().drag({QPoint(eraseX, again.top() + again.height() / 5),
                    QPoint(eraseX, again.bottom() - again.height() / 5)});
    session().screenshot(QStringLiteral("erased"));
    // Where the photo was green, the eraser's path shows the grey checkerboard.
    const QColor erased = session().grabScreen().pixelColor(eraseX, again.top() + again.height() / 3);
    EXPECT_TRUE(std::abs(erased.red() - erased.green()) < 12 &&
                std::abs(erased.green() - erased.blue()) < 12 && erased.red() > 150)
        << erased.name().toStdString();

    // Window > Brush Designer shows the designer beside the painted photo, titled for the eraser.
    // Alt opens the menu bar, Right ten times reaches Window (past Filter and Process), Down opens it
    // on Tools, twice more.
    session().key(QStringLiteral("alt"));
    for (int i = 0; i < 10; ++i)
        session().key(QStringLiteral("Right"));
    for (int i = 0; i < 3; ++i)
        session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Return"));
    const X11Display::Window designer = session().waitForWindow(QStringLiteral("^Brush Designer"), 10000);
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("designer"));
    EXPECT_NE(designer.id, 0u) << "Window > Brush Designer showed no designer";
    EXPECT_EQ(designer.title, QStringLiteral("Brush Designer (Erase)"));

    // A stroke across the scratch area: with the eraser its black front is taken away along the drag.
    const QRect scratch = waitForSolidRect(QStringLiteral("^Brush Designer"), Qt::black, QSize(200, 60));
    ASSERT_FALSE(scratch.isEmpty()) << "no black scratch area: "
                                    << session().screenshot(QStringLiteral("no-scratch-area")).toStdString();
    const int scratchY = scratch.center().y(), scratchFrom = scratch.left() + scratch.width() / 6,
              scratchTo = scratch.right() - scratch.width() / 6;
    session().drag(QPoint(scratchFrom, scratchY), QPoint(scratchTo, scratchY), 16);
    int cleared = 0;
    E2ESession::waitUntil(
        [&] {
            const QImage screen = session().grabSettledScreen();
            cleared = 0;
            for (int x = scratchFrom + 10; x <= scratchTo - 10; ++x) {
                const QColor c = screen.pixelColor(x, scratchY);
                cleared += c.red() + c.green() + c.blue() > 300;
            }
            return cleared > (scratchTo - scratchFrom - 20) * 8 / 10;
        },
        8000);
    EXPECT_GT(cleared, (scratchTo - scratchFrom - 20) * 8 / 10)
        << "the scratch stroke did not show: "
        << session().screenshot(QStringLiteral("scratch")).toStdString();
    session().screenshot(QStringLiteral("designer-stroke"));

    // The preset menu opens below its button (the first in the designer's top row) over the window.
    const X11Display::Window shown = session().windowTitled(QStringLiteral("^Brush Designer"));
    const QPoint presets = shown.geometry.topLeft() + QPoint(90, 24);
    const QRect below(presets + QPoint(-50, 20), QSize(90, 45));
    const QImage before = session().grabSettledScreen().copy(below);
    session().click(presets);
    int changed = 0;
    E2ESession::waitUntil(
        [&] {
            const QImage after = session().grabSettledScreen().copy(below);
            changed = 0;
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    changed += after.pixel(x, y) != before.pixel(x, y);
            return changed > after.width() * after.height() / 2;
        },
        8000);
    session().screenshot(QStringLiteral("designer-presets"));
    EXPECT_GT(changed, below.width() * below.height() / 2) << "no preset menu below its button";
    session().key(QStringLiteral("Escape"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
