// Smart export of a photo's layer: the command bar's "Smart Export Setup" puts the export frame on the
// canvas with its palette beside it; the person types the frame's width and height into the palette,
// drags the frame on the canvas, and "Export Now…" asks for a folder and writes the frame's part of
// the photo there; "Done" takes the frame off. Then File > Export Layer… (through the command bar)
// shows the save panel with the format options under it and writes the layer as a PNG.
#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

namespace {

class SmartExportJourney : public Journey {
protected:
    bool runCommand(const QString &words) {
        session().key(QStringLiteral("ctrl+k"));
        const X11Display::Window bar = session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
        if (bar.id == 0) return false;
        session().type(words);
        QThread::msleep(800);
        session().screenshot(QStringLiteral("bar-") + QString(words).replace(' ', '-'));
        session().key(QStringLiteral("Return"));
        return waitForWindowGone(bar);
    }
    // A point of the palette column, from the window's top-right corner.
    QPoint palettePoint(QPoint fromTopRight) {
        return session().windowTitled(title).geometry.topRight() + fromTopRight;
    }
    const QString title = QStringLiteral("^harbour\\.jpg");
    // Measured on the journeys' 1920 × 1080 screen with the window as it opens.
    const QPoint widthField{-198, 228};
    const QPoint heightField{-48, 228};
    const QPoint exportLayerButton{-83, 256};
    const QPoint doneButton{-83, 281};
    static constexpr double photoRatio = 4.0 / 3.0;
};

// The colour that dominates a patch of the picture: 'r', 'g', 'b' or 'y' (red and green both high).
char dominant(const QImage &image, QPoint at) {
    const QColor c = image.pixelColor(at);
    if (c.red() > 150 && c.green() > 150 && c.blue() < 120) return 'y';
    if (c.red() > c.green() + 60 && c.red() > c.blue() + 60) return 'r';
    if (c.green() > c.red() + 60 && c.green() > c.blue() + 30) return 'g';
    if (c.blue() > c.red() + 60 && c.blue() > c.green() + 30) return 'b';
    return '?';
}

TEST_F(SmartExportJourney, TheFramedPartOfThePhotoIsExportedAndExportLayerWritesTheLayer) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1200, 900), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));
    const QRect window = session().windowTitled(title).geometry;

    ASSERT_TRUE(runCommand(QStringLiteral("smart export setup"))) << "the command bar did not run it";
    QThread::msleep(1000);
    session().screenshot(QStringLiteral("palette"));

    // The frame's width and height typed into the palette: 600 × 400 from the canvas's lower left.
    session().click(palettePoint(widthField));
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("600"));
    session().key(QStringLiteral("Tab"));
    session().click(palettePoint(heightField));
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("400"));
    session().key(QStringLiteral("Tab"));
    QThread::msleep(800);
    session().screenshot(QStringLiteral("frame-typed"));

    // Dragged on the canvas by its middle, up and to the right, to the middle of the photo.
    const QRect canvas = e2e::findPhoto(session().grabScreen(), window, e2e::photoQuarters(5)).bounds;
    ASSERT_FALSE(canvas.isEmpty()) << session().screenshot(QStringLiteral("no-photo")).toStdString();
    const double k = canvas.width() / 1200.0;
    const QPoint middle(canvas.left() + int(300 * k), canvas.bottom() - int(200 * k));
    session().drag(middle, middle + QPoint(int(300 * k), -int(250 * k)), 16);
    QThread::msleep(800);
    session().screenshot(QStringLiteral("frame-dragged"));

    // Export Now… asks for a folder and writes the framed part there, named after the photo.
    const QString folder = session().filePath(QStringLiteral("smart"));
    QDir().mkpath(folder);
    session().click(palettePoint(exportLayerButton));
    const X11Display::Window panel = session().waitForActiveWindow(QStringLiteral("^Export$"), 10000);
    ASSERT_NE(panel.id, 0u) << "Export Now… showed no folder panel: "
                            << session().screenshot(QStringLiteral("no-folder-panel")).toStdString();
    session().screenshot(QStringLiteral("folder-panel"));
    ASSERT_TRUE(typeIntoFocusedField(folder)) << "the folder panel did not take the typed path";
    session().key(QStringLiteral("Return"));
    const QString written = QDir(folder).filePath(QStringLiteral("harbour.png"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !QImage(written).isNull(); }, 15000))
        << "nothing written: " << QDir(folder).entryList(QDir::Files).join(", ").toStdString() << " "
        << session().screenshot(QStringLiteral("not-written")).toStdString();
    const QImage part(written);
    EXPECT_EQ(part.size(), QSize(600, 400));
    // The frame lies over the photo's middle: its corners show the four quarters.
    EXPECT_EQ(dominant(part, QPoint(20, 20)), 'r');
    EXPECT_EQ(dominant(part, QPoint(580, 20)), 'y');
    EXPECT_EQ(dominant(part, QPoint(20, 380)), 'b');
    EXPECT_EQ(dominant(part, QPoint(580, 380)), 'g');

    // Done takes the frame off the canvas.
    ASSERT_TRUE(session().activate(session().windowTitled(title)));
    session().click(palettePoint(doneButton));
    QThread::msleep(800);
    session().screenshot(QStringLiteral("done"));

    // File > Export Layer…: the save panel with the format options under it (JPEG, the photo's type).
    ASSERT_TRUE(runCommand(QStringLiteral("export layer"))) << "the command bar did not run it";
    const X11Display::Window savePanel =
        session().waitForActiveWindow(QStringLiteral("^Export Layer"), 10000);
    ASSERT_NE(savePanel.id, 0u) << "Export Layer… showed no save panel: "
                                << session().screenshot(QStringLiteral("no-save-panel")).toStdString();
    QThread::msleep(800);
    session().screenshot(QStringLiteral("export-layer-panel"));
    const QString layerFile = session().filePath(QStringLiteral("layer.jpg"));
    ASSERT_TRUE(typeIntoFocusedField(layerFile)) << "the save panel did not take the typed path";
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            QFile file(layerFile);
            return file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray("\xff\xd8\xff");
        },
        15000))
        << "no JPEG written: " << session().screenshot(QStringLiteral("no-layer-file")).toStdString();
    EXPECT_EQ(QImage(layerFile).size(), QSize(1200, 900));

    // Save As proposes the photo's own name, folder and type.
    ASSERT_TRUE(session().activate(session().windowTitled(title)));
    session().key(QStringLiteral("ctrl+shift+s"));
    const X11Display::Window saveAs = session().waitForActiveWindow(QStringLiteral("^Save As"), 10000);
    ASSERT_NE(saveAs.id, 0u) << "no Save As panel: "
                             << session().screenshot(QStringLiteral("no-save-as")).toStdString();
    QThread::msleep(800);
    session().screenshot(QStringLiteral("save-as-panel"));
    session().key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForWindowGone(saveAs));
}

} // namespace
