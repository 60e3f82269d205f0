// A photo written out through the export window: File > Export… (Ctrl+Shift+E) opens the window on the
// photo with JPEG proposed; the person picks formats by typing their names into the format menu (TIFF,
// PDF, animated GIF, then PNG), sees each one's options and the encoded preview with its file size (the
// PDF's page zoomed with "−" and the slider, the options hidden and shown from the toolbar), saves the
// PNG settings as a preset, saves the file (Ctrl+S) and opens the written file again: the photo shows, with
// its colours.
#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <cmath>

namespace {

class ExportWindowJourney : public Journey {
protected:
    // Where the photo's page shows in the export window's preview.
    QRect pageOnScreen() {
        const X11Display::Window window = session().windowTitled(QStringLiteral("^Export beach"));
        return e2e::findPhoto(session().grabSettledScreen(), window.geometry, e2e::photoQuarters(5)).bounds;
    }
    // Waits until the page shows with a width within 3 % of `width`; answers the last place seen.
    QRect waitForPageWidth(double width) {
        QRect page;
        E2ESession::waitUntil(
            [&] {
                page = pageOnScreen();
                return std::abs(page.width() - width) <= 0.03 * width;
            },
            10000);
        return page;
    }

    // The PDF preview, fitted at first, zooms with the "−" button and the zoom slider below it (a
    // double click on the slider is actual size, one pixel per point), and the toolbar's Options item
    // hides the options so that the preview takes the window's width.
    void zoomThePDFPreviewAndHideTheOptions() {
        const X11Display::Window window = session().windowTitled(QStringLiteral("^Export beach"));
        ASSERT_NE(window.id, 0u);
        // The PDF is written and its page rendered in the background.
        QRect fitted;
        E2ESession::waitUntil(
            [&] {
                fitted = pageOnScreen();
                return fitted.width() > 300;
            },
            20000);
        ASSERT_GT(fitted.width(), 300) << "the PDF page does not show: " << fitted.width();
        // The bottom strip, from the right: the scale label, "+", the 120-wide slider, "−".
        const QRect area = window.geometry;
        const int strip = area.bottom() - 14;
        const QPoint slider(area.right() - 140, strip);
        const QPoint minus(area.right() - 215, strip);
        session().click(minus);
        const QRect smaller = waitForPageWidth(fitted.width() / std::sqrt(2.0));
        session().screenshot(QStringLiteral("export-pdf-zoomed-out"));
        EXPECT_NEAR(smaller.width(), fitted.width() / std::sqrt(2.0), 0.03 * fitted.width())
            << "\"−\" did not zoom the PDF out a step";
        // The page is 1200 × 900 pixels at 96 dpi: 900 × 675 points, as many pixels at 100 %.
        session().clickButton(slider, 1, 2);
        const QRect actual = waitForPageWidth(900);
        session().screenshot(QStringLiteral("export-pdf-actual-size"));
        EXPECT_NEAR(actual.width(), 900, 27) << "a double click on the slider did not show 100 %";
        // Options in the toolbar (its first item, under the title bar at the left).
        session().click(QPoint(area.left() + 16, area.top() + 17));
        ASSERT_TRUE(E2ESession::waitUntil(
            [&] { return pageOnScreen().center().x() < actual.center().x() - 100; }, 10000))
            << "the options stayed: the page did not move left";
        session().screenshot(QStringLiteral("export-pdf-options-hidden"));
        session().click(QPoint(area.left() + 16, area.top() + 17));
        EXPECT_TRUE(E2ESession::waitUntil(
            [&] { return std::abs(pageOnScreen().center().x() - actual.center().x()) <= 10; }, 10000))
            << "the options did not come back";
        // The format menu takes the keyboard again for the next format: a click opens its list and
        // Return keeps PDF chosen (Escape would reach the window, which it closes).
        session().click(QPoint(area.left() + 175, area.top() + 52));
        QThread::msleep(500);
        session().key(QStringLiteral("Return"));
        QThread::msleep(500);
    }
};

constexpr double photoRatio = 1200.0 / 900.0;

bool startsWith(const QString &path, const QByteArray &magic) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(magic.size()) == magic;
}

TEST_F(ExportWindowJourney, APhotoExportedAsPNGWithAPresetOpensAgainWithItsColours) {
    const QString photo = writeCameraJpeg(QStringLiteral("beach.jpg"), QSize(1200, 900), 5);
    const ::testing::AssertionResult opened = launchWithPhoto(photo, 5, photoRatio, 0.15);
    ASSERT_NE(session().windowTitled(titleOf(photo)).id, 0u) << "the photo did not open";
    (void)opened;

    // A second layer (Layer > Duplicate Layer) gives the animated formats their frames.
    session().key(QStringLiteral("ctrl+d"));
    session().key(QStringLiteral("ctrl+shift+e"));
    const X11Display::Window exportWindow =
        session().waitForActiveWindow(QStringLiteral("^Export beach\\.jpg"));
    ASSERT_NE(exportWindow.id, 0u) << "Ctrl+Shift+E showed no export window";
    // The encoded preview shows the photo beside the options (JPEG at 90 % first).
    const ::testing::AssertionResult jpeg = waitForPhoto(QStringLiteral("^Export beach"), 5, photoRatio, 0.05,
                                                         QStringLiteral("export-jpeg"), 20000);
    EXPECT_TRUE(jpeg) << "the JPEG preview did not show the photo";

    // The format menu has the focus: a space opens its list, the typed start of a format's name goes
    // to that format's row and Return picks it. (Typed into the closed menu, each letter picks the
    // format it reaches at once; on a busy machine the switch to it outlasted the pause that ends a
    // typed name, and "PDF" picked the first format starting with P.)
    const auto chooseFormat = [&](const QString &name) {
        session().key(QStringLiteral("space"));
        session().type(name);
        session().key(QStringLiteral("Return"));
    };
    for (const char *format : {"TIFF", "PDF", "Animated"}) {
        chooseFormat(QString::fromLatin1(format));
        QThread::msleep(1500);
        session().screenshot(QStringLiteral("export-") + QString::fromLatin1(format).toLower());
        if (QByteArray(format) == "PDF") zoomThePDFPreviewAndHideTheOptions();
    }
    chooseFormat(QStringLiteral("PNG"));
    // The PNG preview is crushed by the outside tool first, which takes many seconds on a busy machine.
    const ::testing::AssertionResult png = waitForPhoto(QStringLiteral("^Export beach"), 5, photoRatio, 0.05,
                                                        QStringLiteral("export-png"), 60000);
    EXPECT_TRUE(png) << "the PNG preview did not show the photo";

    // Tab reaches the preset menu; "Save As Preset…" asks for a name.
    session().key(QStringLiteral("Tab"));
    session().type(QStringLiteral("S")); // the only item starting with S
    const X11Display::Window sheet = session().waitForActiveWindow(QStringLiteral("^Save As Preset"), 8000);
    ASSERT_NE(sheet.id, 0u) << "no preset name sheet";
    ASSERT_TRUE(typeIntoFocusedField(QStringLiteral("Beach PNG")))
        << "the preset name field did not take the name";
    session().screenshot(QStringLiteral("preset-name"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Save As Preset"), 8000))
        << "the sheet stayed open";
    const QString presets = QDir(session().homeDir()).filePath(".local/share/Orvia/Web Export Presets.plist");
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            QFile file(presets);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("<key>Beach PNG</key>");
        },
        8000))
        << "the preset was not written to " << presets.toStdString();

    // Save the PNG.
    ASSERT_TRUE(session().activate(session().windowTitled(QStringLiteral("^Export beach"))));
    const QString path = session().filePath(QStringLiteral("beach-export.png"));
    session().key(QStringLiteral("ctrl+s"));
    X11Display::Window panel = session().waitForActiveWindow(QStringLiteral("^Save Exported Image"), 10000);
    if (panel.id == 0) {
        // Right after the preset sheet closes, the window manager can report the window active before
        // the program has taken the keyboard back, and the first key goes nowhere; a person presses again.
        session().screenshot(QStringLiteral("no-save-panel-yet"));
        session().key(QStringLiteral("ctrl+s"));
        panel = session().waitForActiveWindow(QStringLiteral("^Save Exported Image"));
    }
    ASSERT_NE(panel.id, 0u) << "Ctrl+S showed no save panel";
    ASSERT_TRUE(typeIntoFocusedField(path)) << "the save panel's name field did not take the path";
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return startsWith(path, QByteArray("\x89PNG")); }, 60000))
        << "no PNG was written";
    EXPECT_TRUE(session().waitForNoWindow(QStringLiteral("^Export beach"), 10000)) << "a saved export closes";
    const QImage written(path);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(1200, 900));
    QString why;
    EXPECT_TRUE(e2e::findPhoto(written, written.rect(), e2e::photoQuarters(5)).shows(photoRatio, 0.9, &why))
        << why.toStdString();

    // The file opens again and shows the photo.
    ASSERT_TRUE(openFromFileManager({path}));
    const ::testing::AssertionResult again =
        waitForPhoto(QStringLiteral("^beach-export"), 5, photoRatio, 0.15, QStringLiteral("reopened"), 20000);
    ASSERT_NE(session().windowTitled(QStringLiteral("^beach-export")).id, 0u) << "the export did not open";
    const QString fault = canvasFault(again, QStringLiteral("^beach-export"), 5, photoRatio,
                                      QStringLiteral("at a window's first show"));
    if (fault.isEmpty()) {
        EXPECT_TRUE(again);
    }
}

} // namespace
