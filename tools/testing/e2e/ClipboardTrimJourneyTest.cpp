// A picture from another program made into a new image and trimmed: a PNG of a green rectangle on a
// white border offered on the clipboard, File > New Image from Clipboard (Ctrl+Shift+N) opens it as an
// untitled image, Image > Trim to Edges (through the command bar) cuts the uniform white border away,
// Undo brings the border back and Redo trims again; saved, closed and opened again the trim stays.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>
#include <QPainter>

namespace {

class ClipboardTrimJourney : public Journey {
protected:
    static QColor green() { return QColor(0, 170, 60); }
    // How much of the window shows the green rectangle, and how much pure white (the border: about
    // 100 000 pixels at 100 %, beside the white of the palette's fields).
    int shownGreen(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::countColor(session().grabScreen().copy(window.geometry), green(), 30);
    }
    int shownWhite(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::countColor(session().grabScreen().copy(window.geometry), Qt::white, 4);
    }
    // Saves a copy and reads its canvas size back.
    QSize savedSize(const QString &name) {
        const QString path = session().filePath(name);
        if (!saveAs(path)) return {};
        const OrviaFile file = OrviaFile::read(path);
        return file.isValid ? file.imageSize : QSize();
    }
};

TEST_F(ClipboardTrimJourney, APictureFromTheClipboardBecomesAnImageThatTrimsToItsContentAndUndoes) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1200, 900), 4);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^harbour\\.jpg")).id, 0u);

    // 480 × 360 of white with a 320 × 200 green rectangle at (60, 90): a border of uneven width.
    QImage picture(480, 360, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(60, 90, 320, 200), green());
    }
    const QString file = session().filePath(QStringLiteral("clipping.png"));
    ASSERT_TRUE(picture.save(file));
    ASSERT_TRUE(session().offerClipboardFile(file, QStringLiteral("image/png")))
        << "xclip does not offer the picture";

    session().activate(session().windowTitled(QStringLiteral("^harbour\\.jpg")));
    session().key(QStringLiteral("ctrl+shift+n"));
    const QString title = QStringLiteral("^Untitled");
    ASSERT_NE(session().waitForWindow(title).id, 0u)
        << "New Image from Clipboard opened no window: "
        << session().screenshot(QStringLiteral("no-window")).toStdString();
    ASSERT_TRUE(E2ESession::waitUntil([&] { return shownGreen(title) > 5000; }, 15000))
        << "the clipboard's picture does not show: "
        << session().screenshot(QStringLiteral("not-shown")).toStdString();
    session().screenshot(QStringLiteral("from-clipboard"));
    EXPECT_EQ(savedSize(QStringLiteral("clipping-whole.orvia")), QSize(480, 360));
    const QString saved = QStringLiteral("^clipping-whole\\.orvia");
    const int whiteBefore = shownWhite(saved);
    ASSERT_GT(whiteBefore, 60000) << "the white border does not show";

    ASSERT_TRUE(runCommand(QStringLiteral("trim to edges"), QStringLiteral("bar-trim")));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return shownWhite(saved) < whiteBefore - 50000; }, 10000))
        << "Trim to Edges left the white border: "
        << session().screenshot(QStringLiteral("untrimmed")).toStdString();
    session().screenshot(QStringLiteral("trimmed"));

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return shownWhite(saved) > whiteBefore - 15000; }, 10000))
        << "Undo did not bring the border back: "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    session().key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return shownWhite(saved) < whiteBefore - 50000; }, 10000))
        << "Redo did not trim again: " << session().screenshot(QStringLiteral("redone")).toStdString();

    EXPECT_EQ(savedSize(QStringLiteral("clipping-trimmed.orvia")), QSize(320, 200));
    const QString trimmed = session().filePath(QStringLiteral("clipping-trimmed.orvia"));
    const OrviaFile file2 = OrviaFile::read(trimmed);
    ASSERT_TRUE(file2.isValid) << file2.error.toStdString();
    ASSERT_FALSE(file2.composite.isNull());
    EXPECT_TRUE(near(file2.composite.pixelColor(5, 5), green(), 8))
        << file2.composite.pixelColor(5, 5).name().toStdString();

    // Closed and opened again: the trimmed picture, without its border.
    session().display().requestClose(session().windowTitled(QStringLiteral("^clipping-trimmed")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^clipping-trimmed")));
    ASSERT_TRUE(openFromFileManager({trimmed}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^clipping-trimmed\\.orvia")).id, 0u);
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return shownGreen(QStringLiteral("^clipping-trimmed\\.orvia")) > 5000; }, 10000))
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
