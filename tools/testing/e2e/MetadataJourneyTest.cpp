// The metadata window from the Image menu: a photo with EXIF and IPTC entries opens, Image > Image
// Metadata… shows them, the title is edited and undone and edited again, the IPTC and GPS sections
// show, and the photo saved as a JPEG carries the title into the file and back into the window when
// it is opened again.
#include "Journey.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

class MetadataJourney : public Journey {
protected:
    // Image > Image Metadata… through the keyboard: the menu bar, three menus to the right, the
    // fourth item.
    X11Display::Window openMetadataWindow(const QString &name) {
        // Image > Image Metadata…, through the command bar (menu positions change as the menus grow).
        session().key(QStringLiteral("ctrl+k"));
        if (!session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000).id) return {};
        session().type(QStringLiteral("image metadata"));
        session().grabSettledScreen();
        session().key(QStringLiteral("Return"));
        return session().waitForActiveWindow(QStringLiteral("^Image Metadata for %1$").arg(name), 10000);
    }

    // exiftool's value of one tag of a file ("-s3": the bare value); empty when it has none.
    static QString exiftoolValue(const QString &path, const QString &tag) {
        QProcess process;
        process.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QLatin1Char('-') + tag, path});
        if (!process.waitForFinished(10000)) return QString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    static bool run(const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
};

TEST_F(MetadataJourney, EditTheTitleUndoItSaveAndSeeItAgain) {
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(run(QStringLiteral("exiftool"),
                    {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                     QStringLiteral("-DateTimeOriginal=2024:05:17 14:03:09"),
                     QStringLiteral("-ExposureTime=0.004"), QStringLiteral("-FNumber=2.8"),
                     QStringLiteral("-ISO=200"), QStringLiteral("-LensModel=Test Lens 35mm"),
                     QStringLiteral("-IPTC:ObjectName=Harbour"), QStringLiteral("-IPTC:By-line=Ann"),
                     QStringLiteral("-GPSLatitude=48.8584"), QStringLiteral("-GPSLatitudeRef=N"),
                     QStringLiteral("-GPSLongitude=2.2945"), QStringLiteral("-GPSLongitudeRef=E"), photo}));
    const X11Display::Window document = launchAndWaitForWindow({photo}, QStringLiteral("^harbour\\.jpg"));
    ASSERT_NE(document.id, 0u);
    waitForPhoto(QStringLiteral("^harbour\\.jpg"), 1, 4.0 / 3.0, 0.1, QStringLiteral("opened"));

    X11Display::Window window = openMetadataWindow(QStringLiteral("harbour\\.jpg"));
    ASSERT_NE(window.id, 0u) << "Image > Image Metadata… showed no window: "
                             << session().screenshot(QStringLiteral("no-window")).toStdString();
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("general"));

    // The title field has the keyboard focus on General: a new title, then Undo and Redo.
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("Harbour at dawn"));
    session().key(QStringLiteral("Return"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("title-edited"));
    session().key(QStringLiteral("Tab"));
    session().key(QStringLiteral("ctrl+z"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("title-undone"));
    session().key(QStringLiteral("ctrl+shift+z"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("title-redone"));

    // The other sections.
    session().key(QStringLiteral("ctrl+2"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("camera"));
    session().key(QStringLiteral("ctrl+3"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("iptc"));
    session().key(QStringLiteral("ctrl+4"));
    QThread::msleep(600); // the map's move to the position
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("gps"));
    // The wheel zooms the map out to the whole Earth; its context menu sets the position where it was
    // opened, and Undo puts the file's position back.
    const QRect client =
        session().windowTitled(QStringLiteral("^Image Metadata for harbour\\.jpg$")).geometry;
    const QPoint mapCentre = client.topLeft() + QPoint(386, 236);
    session().clickButton(mapCentre, 5, 40);
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("gps-whole-earth"));
    ASSERT_TRUE(openContextMenuAt(mapCentre + QPoint(150, 90)))
        << "no context menu on the map: " << session().screenshot(QStringLiteral("no-menu")).toStdString();
    session().screenshot(QStringLiteral("gps-menu"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Return"));
    QThread::msleep(600);
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("gps-set-here"));
    session().key(QStringLiteral("ctrl+z"));
    QThread::msleep(600);
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("gps-undone"));
    session().key(QStringLiteral("ctrl+5"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("everything"));

    // Save As a JPEG from the photo's window; the file holds the new title.
    ASSERT_TRUE(session().activate(session().windowTitled(QStringLiteral("^harbour\\.jpg"))));
    const QString saved = session().filePath(QStringLiteral("harbour-saved.jpg"));
    ASSERT_TRUE(saveAs(saved));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            return exiftoolValue(saved, QStringLiteral("IPTC:ObjectName")) ==
                   QLatin1String("Harbour at dawn");
        },
        10000))
        << "the saved file's object name is \""
        << exiftoolValue(saved, QStringLiteral("IPTC:ObjectName")).toStdString() << "\"";
    EXPECT_EQ(exiftoolValue(saved, QStringLiteral("IPTC:By-line")), QStringLiteral("Ann"));
    EXPECT_EQ(exiftoolValue(saved, QStringLiteral("DateTimeOriginal")), QStringLiteral("2024:05:17 14:03:09"))
        << "saving kept the photo's capture date";
    EXPECT_NEAR(exiftoolValue(saved, QStringLiteral("GPSLatitude#")).toDouble(), 48.8584, 1e-4);

    // Closed and opened again, the window shows the saved title.
    session().key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("harbour-saved\\.jpg")))
        << "the document stayed open";
    ASSERT_TRUE(openFromFileManager({saved}));
    const X11Display::Window reopened = session().waitForWindow(QStringLiteral("^harbour-saved\\.jpg"));
    ASSERT_NE(reopened.id, 0u);
    ASSERT_TRUE(session().activate(reopened));
    window = openMetadataWindow(QStringLiteral("harbour-saved\\.jpg"));
    ASSERT_NE(window.id, 0u) << session().screenshot(QStringLiteral("no-window-reopened")).toStdString();
    session().key(QStringLiteral("ctrl+1"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("reopened"));
    // Ctrl+C of the focused title field puts its text on the clipboard.
    session().key(QStringLiteral("ctrl+a"));
    session().key(QStringLiteral("ctrl+c"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return session().clipboardText() == QLatin1String("Harbour at dawn"); }, 5000))
        << "the title field shows \"" << session().clipboardText().toStdString() << "\"";
    // The window's close button closes it and leaves the photo open.
    session().display().requestClose(window.id);
    EXPECT_TRUE(session().waitForNoWindow(QStringLiteral("^Image Metadata for"), 5000))
        << "the window stayed";
    EXPECT_NE(session().windowTitled(QStringLiteral("^harbour-saved\\.jpg")).id, 0u)
        << "the photo closed with it";
    EXPECT_TRUE(session().isRunning());
}

} // namespace
