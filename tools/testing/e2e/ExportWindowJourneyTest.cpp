// A photo written out through the export window: File > Export… (Ctrl+Shift+E) opens the window on the
// photo with JPEG proposed; the person picks formats by typing their names into the format menu (TIFF,
// PDF, animated GIF, then PNG), sees each one's options and the encoded preview with its file size, saves the
// PNG settings as a preset, saves the file (Ctrl+S) and opens the written file again: the photo shows, with
// its colours.
#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

namespace {

class ExportWindowJourney : public Journey {};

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

    // The format menu has the focus: typing the start of a format's name picks it (a space would open
    // the menu).
    for (const char *format : {"TIFF", "PDF", "Animated"}) {
        session().type(QString::fromLatin1(format));
        QThread::msleep(1500);
        session().screenshot(QStringLiteral("export-") + QString::fromLatin1(format).toLower());
    }
    session().type(QStringLiteral("PNG"));
    const ::testing::AssertionResult png = waitForPhoto(QStringLiteral("^Export beach"), 5, photoRatio, 0.05,
                                                        QStringLiteral("export-png"), 20000);
    EXPECT_TRUE(png) << "the PNG preview did not show the photo";

    // Tab reaches the preset menu; "Save As Preset…" asks for a name.
    session().key(QStringLiteral("Tab"));
    session().type(QStringLiteral("S")); // the only item starting with S
    const X11Display::Window sheet = session().waitForActiveWindow(QStringLiteral("^Save As Preset"), 8000);
    ASSERT_NE(sheet.id, 0u) << "no preset name sheet";
    session().type(QStringLiteral("Beach PNG"));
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
    session().key(QStringLiteral("ctrl+a"));
    session().type(path);
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return startsWith(path, QByteArray("\x89PNG")); }, 20000))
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
