// Typing text on a photo: the text tool chosen by its key, a click on the photo and typed characters
// show black text where the click was while a caret blinks; Escape ends the typing and the text stays;
// Undo takes the text away and Redo brings it back; the text is saved in an Orvia document (a "Text"
// shape layer, and in the stored composite) and shows again when the document is opened again.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>

namespace {

class TextJourney : public Journey {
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

    // Presses a key until the condition holds, at most `times` times.
    bool pressUntil(const QString &keys, const std::function<bool()> &condition, int times) {
        for (int attempt = 0; attempt < times; ++attempt) {
            session().key(keys);
            if (E2ESession::waitUntil(condition, 3000)) return true;
        }
        return false;
    }
};

TEST_F(TextJourney, TypedTextShowsWhereTheClickWasUndoesAndIsSaved) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(800, 600), 1);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^harbour\\.jpg")).id, 0u);
    ASSERT_TRUE(showWhole(QStringLiteral("^harbour\\.jpg"), QStringLiteral("opened")));
    const QRect place = photoPlace(QStringLiteral("^harbour\\.jpg"));
    ASSERT_FALSE(place.isEmpty());

    // A click gives the canvas the keyboard; the default colours give black text; T the text tool.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("t"));
    const QPoint at(place.left() + place.width() / 4, place.top() + place.height() / 3);
    const QRect textArea(at.x() - 4, at.y() - 40, 260, 80);
    ASSERT_EQ(e2e::darkPixels(session().grabScreen(), textArea), 0)
        << "the photo is dark where the text goes";
    session().click(at);
    session().type(QStringLiteral("Hello"));
    const bool typed =
        E2ESession::waitUntil([&] { return e2e::darkPixels(session().grabScreen(), textArea) > 25; }, 10000);
    // The editing ring: the focus colour over the photo's red.
    const auto ringPixels = [&](const QImage &screen) {
        int ring = 0;
        for (int y = textArea.top(); y <= textArea.bottom(); ++y)
            for (int x = textArea.left(); x <= textArea.right(); ++x)
                ring += screen.pixelColor(x, y).blue() > 100 && screen.pixelColor(x, y).red() < 200;
        return ring;
    };
    // Counted once the screen has settled: a grab while the ring is still being drawn counts too few.
    QImage typingScreen;
    E2ESession::waitUntil([&] { return !(typingScreen = session().grabSettledScreen()).isNull(); }, 5000);
    const int typingRing = ringPixels(typingScreen.isNull() ? session().grabScreen() : typingScreen);
    session().screenshot(QStringLiteral("typing"));
    ASSERT_TRUE(typed) << "the typed text does not show where the click was";

    // Escape ends the typing; the text stays.
    session().key(QStringLiteral("Escape"));
    E2ESession::waitUntil([] { return false; }, 600); // the caret's blink may still be on screen
    const int afterEscape = e2e::darkPixels(session().grabSettledScreen(), textArea);
    session().screenshot(QStringLiteral("typed"));
    EXPECT_GT(afterEscape, 25) << "Escape took the text away";
    // The editing ring went with the editing; the text stays selected, so its thin frame and its eight
    // handles remain (about a quarter of the ring's pixels at this size).
    const int ring = ringPixels(session().grabSettledScreen());
    EXPECT_LT(ring, typingRing / 3) << "the editing ring stayed after Escape (" << typingRing
                                    << " ring pixels while typing)";

    // Undo takes the text away (the typing, then the new text), Redo brings it back.
    EXPECT_TRUE(pressUntil(
        QStringLiteral("ctrl+z"), [&] { return e2e::darkPixels(session().grabScreen(), textArea) == 0; }, 6))
        << "Undo left the text: " << session().screenshot(QStringLiteral("undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));
    EXPECT_TRUE(pressUntil(
        QStringLiteral("ctrl+shift+z"),
        [&] { return e2e::darkPixels(session().grabScreen(), textArea) > afterEscape / 2; }, 6))
        << "Redo did not bring the text back: "
        << session().screenshot(QStringLiteral("redone")).toStdString();
    E2ESession::waitUntil(
        [&] { return e2e::darkPixels(session().grabScreen(), textArea) >= afterEscape * 9 / 10; }, 5000);
    session().screenshot(QStringLiteral("redone"));

    // Saved as an Orvia document: a text layer above the photo, and the text in the composite.
    const QString saved = session().filePath(QStringLiteral("harbour.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    EXPECT_TRUE(file.layers.filter(QStringLiteral("Text")).size() == 1)
        << file.layers.join(", ").toStdString();
    const double toImage = 800.0 / place.width();
    const QRect inImage(int((textArea.left() - place.left()) * toImage),
                        int((textArea.top() - place.top()) * toImage), int(textArea.width() * toImage),
                        int(textArea.height() * toImage));
    EXPECT_GT(e2e::darkPixels(file.composite, inImage), 20) << "the stored composite has no text";

    // Closed and opened again: the text shows where it was.
    session().display().requestClose(session().windowTitled(QStringLiteral("harbour")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("harbour")))
        << "the saved document's window stayed open";
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^harbour\\.orvia")).id, 0u);
    ASSERT_TRUE(showWhole(QStringLiteral("^harbour\\.orvia"), QStringLiteral("reopened")));
    const QRect again = photoPlace(QStringLiteral("^harbour\\.orvia"));
    const double scale = double(again.width()) / place.width();
    const QRect textAgain(again.left() + int((textArea.left() - place.left()) * scale),
                          again.top() + int((textArea.top() - place.top()) * scale),
                          int(textArea.width() * scale), int(textArea.height() * scale));
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return e2e::darkPixels(session().grabScreen(), textAgain) > 20; }, 10000))
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
