// The text palette on a photo: the text tool shows the "Text and Shapes" palette with its Text section
// first; typed text, selected with Ctrl+A, takes another family from the family menu (opened with a
// click, each family drawn in its own face, another family chosen with the keys), a larger size typed
// into the size field and bold from the bold button; Undo takes bold away again; the document is saved
// and opened again with its larger text.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>

namespace {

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

    // The text palette's controls on the screen, found as a person finds them: in the window's right
    // pane (right of the photo, below the toolbar) the Text section comes first, its family menu and
    // face menu the first two wide boxes, and below them the size field, its presets and then the bold
    // button, each a box standing on the pane's background.
    struct TextControls {
        QRect familyMenu;
        QPoint sizeField, boldButton;
        QString missing; // empty when all were found
    };

    static TextControls findTextControls(const QImage &screen, const QRect &window, const QRect &photo) {
        TextControls found;
        const int left = std::max(window.left(), photo.right() + 1),
                  right = std::min(window.right(), screen.width() - 1);
        const int bottom = std::min(window.bottom(), screen.height() - 1);
        if (left + 200 > right) {
            found.missing = QStringLiteral("no pane right of the photo");
            return found;
        }
        const QColor ground =
            e2e::dominantColor(screen, QRect(QPoint(left, window.top()), QPoint(right, bottom)));
        const auto isGround = [&](int x, int y) {
            const QColor c = screen.pixelColor(x, y);
            return std::abs(c.red() - ground.red()) <= 1 && std::abs(c.green() - ground.green()) <= 1 &&
                   std::abs(c.blue() - ground.blue()) <= 1;
        };
        // Below the toolbar: the first row of the pane's background after a band of other rows at the
        // window's right edge.
        int top = window.top(), band = 0;
        for (; top < bottom && !(band >= 10 && isGround(right - 3, top)); ++top)
            band = isGround(right - 3, top) ? 0 : band + 1;
        // The boxes standing on the background along a row: [first, last] of each run of other pixels
        // at least `wide` long that has the background to its left.
        const auto boxesAlong = [&](int y, int from, int wide) {
            QList<QPair<int, int>> boxes;
            bool afterGround = false;
            for (int x = from; x <= right; ++x) {
                if (isGround(x, y)) {
                    afterGround = true;
                    continue;
                }
                int end = x;
                while (end + 1 <= right && !isGround(end + 1, y))
                    ++end;
                if (afterGround && end - x + 1 >= wide) boxes.append({x, end});
                x = end;
            }
            return boxes;
        };
        // The family and face menus: the first two bands of rows, each at least 12 high, holding a box
        // at least 150 wide.
        QList<QRect> menus;
        for (int y = top; y < bottom && menus.size() < 2; ++y) {
            const auto boxes = boxesAlong(y, left, 150);
            if (boxes.isEmpty()) continue;
            int end = y;
            while (end + 1 < bottom && !boxesAlong(end + 1, left, 150).isEmpty())
                ++end;
            if (end - y + 1 >= 12)
                menus.append(QRect(QPoint(boxes.first().first, y), QPoint(boxes.first().second, end)));
            y = end;
        }
        if (menus.size() < 2) {
            found.missing = QStringLiteral("no family and face menus in the pane");
            return found;
        }
        found.familyMenu = menus.first();
        // The size row: below the face menu, the first row holding three boxes or more (the size
        // field, its presets, the style buttons) along the menus' left edge. The face menu's lower rows
        // never do: its shading meets the background's colour, which leaves only its edges.
        const int from = menus.at(1).left() - 2;
        const auto sizeRow = [&](int y) {
            const auto boxes = boxesAlong(y, from, 12);
            return boxes.size() >= 3 && std::abs(boxes.first().first - menus.at(1).left()) <= 3;
        };
        int sizeTop = menus.at(1).bottom() + 1;
        while (sizeTop < bottom && !sizeRow(sizeTop))
            ++sizeTop;
        // Just inside the top edges no glyph and no shading splits a box.
        const auto row = boxesAlong(sizeTop + 2, from, 12);
        // The size field's height: its left edge, a line down to its lower edge.
        int sizeBottom = sizeTop;
        const int edge = row.isEmpty() ? menus.at(1).left() : row.first().first;
        while (sizeBottom + 1 < bottom && !isGround(edge, sizeBottom + 1))
            ++sizeBottom;
        if (row.size() < 3 || sizeBottom - sizeTop < 12) {
            found.missing =
                QStringLiteral("no size field, presets and bold button below the face menu (menus at "
                               "%1,%2 and %3,%4; %5 boxes in rows %6 to %7)")
                    .arg(menus.at(0).left())
                    .arg(menus.at(0).top())
                    .arg(menus.at(1).left())
                    .arg(menus.at(1).top())
                    .arg(row.size())
                    .arg(sizeTop)
                    .arg(sizeBottom);
            return found;
        }
        const int middle = (sizeTop + sizeBottom) / 2;
        found.sizeField = QPoint((row.at(0).first + row.at(0).second) / 2, middle);
        found.boldButton = QPoint((row.at(2).first + row.at(2).second) / 2, middle);
        return found;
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
    // The text tool shows the Text section of the "Text and Shapes" palette, its controls on top.
    const TextControls controls = findTextControls(beforeFamily, window.geometry, place);
    ASSERT_TRUE(controls.missing.isEmpty())
        << controls.missing.toStdString() << ": "
        << session().screenshot(QStringLiteral("no-text-section")).toStdString();
    session().key(QStringLiteral("ctrl+a"));
    E2ESession::waitUntil([] { return false; }, 500);
    session().screenshot(QStringLiteral("selected"));
    // A click in the text puts the caret there: the glyphs show black again.
    const auto clickIntoText = [&] {
        session().click(at + QPoint(8, 0));
        E2ESession::waitUntil([] { return false; }, 400);
    };

    // The family menu opens over the palette with no item under the keys: Down and Return choose its
    // first family (another than the default one).
    session().click(controls.familyMenu.topLeft() + QPoint(40, controls.familyMenu.height() / 2));
    E2ESession::waitUntil([] { return false; }, 800);
    session().screenshot(QStringLiteral("family-menu"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Return"));
    E2ESession::waitUntil([] { return false; }, 500);
    clickIntoText();
    // The family menu's title shows the new family, and the text takes it.
    const QRect familyTitle(controls.familyMenu.topLeft() + QPoint(3, 3),
                            QSize(120, controls.familyMenu.height() - 6));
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
    session().click(controls.sizeField);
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
    session().click(controls.boldButton);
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
