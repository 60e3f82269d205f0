// The text palette on a photo: the text tool shows the palette; typed text, selected with Ctrl+A, takes
// another family from the family menu (opened with a click, each family drawn in its own face, the
// next family chosen with the keys), a larger size typed into the size field and bold from the bold
// button; Undo takes bold away again; the document is saved and opened again with its larger text.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>

namespace {

// The palette's controls from the top-right corner of the document window (the text palette sits in
// the window's right-hand pane below the row of palette switches).
const QPoint familyMenuFromTopRight(-150, 101);
const QPoint sizeFieldFromTopRight(-264, 155);
const QPoint boldButtonFromTopRight(-186, 155);

class TextPaletteJourney : public Journey {
protected:
    ::testing::AssertionResult showWhole(const QString &title, const QString &name) {
        ::testing::AssertionResult shown = waitForPhoto(title, 1, 4.0 / 3.0, 0.1, name);
        if (shown) return shown;
        session().key(QStringLiteral("ctrl+minus"));
        return waitForPhoto(title, 1, 4.0 / 3.0, 0.1, name + QStringLiteral("-zoomed-out"));
    }

    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }

    static int darkPixels(const QImage &screen, const QRect &area) {
        int dark = 0;
        for (int y = std::max(0, area.top()); y <= std::min(screen.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(screen.width() - 1, area.right()); ++x) {
                const QColor c = screen.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() < 200) ++dark;
            }
        return dark;
    }

    // The screen once two grabs agree (the caret blinks: a grab between two changes is taken again);
    // the last grab when it never settles.
    QImage settledScreen() {
        QImage settled;
        E2ESession::waitUntil([&] { return !(settled = session().grabSettledScreen()).isNull(); }, 5000);
        return settled.isNull() ? session().grabScreen() : settled;
    }

    // The dark pixels of the text area once the screen has settled.
    int settledDark(const QRect &area) { return darkPixels(settledScreen(), area); }

    // How many pixels of the area differ clearly in some channel between the two images.
    static int differingPixels(const QImage &a, const QImage &b, const QRect &area) {
        int differing = 0;
        for (int y = std::max(0, area.top()); y <= std::min(a.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(a.width() - 1, area.right()); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                differing += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))}) > 50;
            }
        return differing;
    }
};

TEST_F(TextPaletteJourney, FamilySizeAndBoldFromThePaletteUndoAndSave) {
    const QString photo = writeCameraJpeg(QStringLiteral("quay.jpg"), QSize(800, 600), 1);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^quay\\.jpg")).id, 0u);
    ASSERT_TRUE(showWhole(QStringLiteral("^quay\\.jpg"), QStringLiteral("opened")));
    const QRect place = photoPlace(QStringLiteral("^quay\\.jpg"));
    ASSERT_FALSE(place.isEmpty());
    const X11Display::Window window = session().windowTitled(QStringLiteral("^quay\\.jpg"));
    const QPoint topRight = window.geometry.topRight();

    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("t"));
    const QPoint at(place.left() + place.width() / 10, place.top() + place.height() * 11 / 20);
    const QRect textArea(at.x() - 6, at.y() - 110, 520, 200);
    ASSERT_EQ(darkPixels(session().grabScreen(), textArea), 0) << "the photo is dark where the text goes";
    session().click(at);
    session().type(QStringLiteral("Hello"));
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return darkPixels(session().grabScreen(), textArea) > 25; }, 10000))
        << "the typed text does not show: "
        << session().screenshot(QStringLiteral("not-typed")).toStdString();
    session().screenshot(QStringLiteral("typed"));
    const int typed = settledDark(textArea);

    // Ctrl+A selects the typed text in the editor (the Edit menu's Select All does not take it).
    const QImage beforeFamily = settledScreen();
    session().key(QStringLiteral("ctrl+a"));
    E2ESession::waitUntil([] { return false; }, 500);
    session().screenshot(QStringLiteral("selected"));
    // A click in the text puts the caret there: the glyphs show black again.
    const auto clickIntoText = [&] {
        session().click(at + QPoint(8, 0));
        E2ESession::waitUntil([] { return false; }, 400);
    };

    // The family menu opens over the palette; Down and Return choose the family after the current one.
    session().click(topRight + familyMenuFromTopRight);
    E2ESession::waitUntil([] { return false; }, 800);
    session().screenshot(QStringLiteral("family-menu"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Return"));
    E2ESession::waitUntil([] { return false; }, 500);
    clickIntoText();
    // The family menu's title shows the new family, and the text takes it.
    const QRect familyTitle(topRight + familyMenuFromTopRight - QPoint(80, 8), QSize(120, 16));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return differingPixels(beforeFamily, session().grabScreen(), familyTitle) > 10; }, 8000))
        << "the family menu shows no other family: "
        << session().screenshot(QStringLiteral("no-family")).toStdString();
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return differingPixels(beforeFamily, session().grabScreen(), textArea) > 20; }, 8000))
        << "another family did not change the text: "
        << session().screenshot(QStringLiteral("no-family-text")).toStdString();
    session().screenshot(QStringLiteral("family"));

    // 72 points typed into the size field: the text grows.
    session().key(QStringLiteral("ctrl+a"));
    session().click(topRight + sizeFieldFromTopRight);
    session().key(QStringLiteral("End"));
    for (int i = 0; i < 4; ++i)
        session().key(QStringLiteral("BackSpace"));
    session().type(QStringLiteral("72"));
    session().key(QStringLiteral("Return"));
    E2ESession::waitUntil([] { return false; }, 500);
    clickIntoText();
    int large = 0;
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return (large = darkPixels(session().grabScreen(), textArea)) > typed * 3; }, 8000))
        << "the size did not grow the text (" << typed << " dark pixels before, " << large
        << " after): " << session().screenshot(QStringLiteral("no-size")).toStdString();
    session().screenshot(QStringLiteral("size"));
    large = settledDark(textArea);

    // Bold thickens the strokes.
    session().key(QStringLiteral("ctrl+a"));
    session().click(topRight + boldButtonFromTopRight);
    E2ESession::waitUntil([] { return false; }, 500);
    clickIntoText();
    int bold = 0;
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return (bold = darkPixels(session().grabScreen(), textArea)) > large * 11 / 10; }, 8000))
        << "bold did not thicken the text (" << large << " → " << bold
        << "): " << session().screenshot(QStringLiteral("no-bold")).toStdString();
    session().screenshot(QStringLiteral("bold"));
    bold = settledDark(textArea);

    // Escape ends the editing and gives the keyboard to the canvas; Undo takes bold away (the size
    // stays).
    session().key(QStringLiteral("Escape"));
    int undone = 0;
    bool boldUndone = false;
    for (int press = 0; press < 4 && !boldUndone; ++press) {
        session().key(QStringLiteral("ctrl+z"));
        boldUndone = E2ESession::waitUntil(
            [&] {
                undone = darkPixels(session().grabScreen(), textArea);
                return undone < bold * 95 / 100;
            },
            3000);
    }
    EXPECT_TRUE(boldUndone && undone > typed * 2)
        << "Undo did not take bold away (" << bold << " → " << undone
        << "): " << session().screenshot(QStringLiteral("not-undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));
    undone = settledDark(textArea);

    // Saved and opened again: the large text shows where it was.
    const QString saved = session().filePath(QStringLiteral("quay.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    EXPECT_EQ(file.layers.size(), 2) << file.layers.join(", ").toStdString();
    session().display().requestClose(session().windowTitled(QStringLiteral("quay")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("quay")));
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^quay\\.orvia")).id, 0u);
    ASSERT_TRUE(showWhole(QStringLiteral("^quay\\.orvia"), QStringLiteral("reopened")));
    const QRect again = photoPlace(QStringLiteral("^quay\\.orvia"));
    const double scale = double(again.width()) / place.width();
    const QRect textAgain(again.left() + int((textArea.left() - place.left()) * scale),
                          again.top() + int((textArea.top() - place.top()) * scale),
                          int(textArea.width() * scale), int(textArea.height() * scale));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return darkPixels(session().grabScreen(), textAgain) > int(undone * scale * scale * 0.8); },
        10000))
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
