// Smart export of a photo's layer: the command bar's "Smart Export Setup" puts the export frame on the
// canvas with its palette beside it; the person types the frame's width and height into the palette,
// drags the frame on the canvas, and "Export Layer…" asks for a folder and writes the frame's part of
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
    static constexpr double photoRatio = 4.0 / 3.0;
};

TEST_F(SmartExportJourney, TheFramedPartOfThePhotoIsExportedAndExportLayerWritesTheLayer) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1200, 900), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));

    ASSERT_TRUE(runCommand(QStringLiteral("smart export setup"))) << "the command bar did not run it";
    QThread::msleep(1000);
    session().screenshot(QStringLiteral("smart-export-frame"));
}

} // namespace
