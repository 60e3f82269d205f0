// Shape layers: a document saved with a shape layer holding a magenta rectangle opens with the
// rectangle drawn over the photo; Layer > New Shape Layer (through the command bar) adds a shape layer
// that the next save writes and Edit > Undo takes away; the file saved again and reopened keeps the
// shape layer and its rectangle.
#include "Journey.h"
#include "OrviaFile.h"

#include <QFile>

namespace {

// The row a shape layer of the program writes for one magenta rectangle at (200, 150), 500 × 300
// canvas pixels (the layer's property list, as the program's writer makes it).
const char *magentaRectangleLayer = R"(<?xml version="1.0" encoding="UTF-8"?>
@MAGENTA_RECTANGLE_LAYER@)";

class ShapeLayerJourney : public Journey {
protected:
    static QColor magenta() { return QColor(255, 0, 255); }

    // The rectangle shows over the photo in the window: a magenta area of at least 100 × 60 points.
    bool showsRectangle(const QString &title, QString *why = nullptr) {
        const QRect shown = waitForSolidRect(title, magenta(), QSize(100, 60), 15000);
        if (shown.isEmpty() && why) *why = session().screenshot(QStringLiteral("no-rectangle"));
        return !shown.isEmpty();
    }

    static int shapeLayerCount(const OrviaFile &file) {
        int count = 0;
        for (const QString &layer : file.layers)
            count += layer.endsWith(QStringLiteral("(com.kestrelloom.orvia.shapelayer)"));
        return count;
    }

    // Layer > New Shape Layer through the command bar.
    bool newShapeLayer() {
        session().key(QStringLiteral("ctrl+k"));
        const X11Display::Window bar = session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
        if (bar.id == 0) return false;
        session().type(QStringLiteral("new shape layer"));
        E2ESession::waitUntil([] { return false; }, 600);
        session().screenshot(QStringLiteral("bar-new-shape-layer"));
        session().key(QStringLiteral("Return"));
        return waitForWindowGone(bar);
    }
};

constexpr double photoAspect = 4.0 / 3.0;

TEST_F(ShapeLayerJourney, AShapeLayerDrawsItsRectangleNewShapeLayerUndoesAndTheFileKeepsIt) {
    const QString photo = writeCameraJpeg(QStringLiteral("square.jpg"), QSize(800, 600), 6);
    ASSERT_TRUE(launchWithPhoto(photo, 6, photoAspect, 0.1));
    const QString saved = session().filePath(QStringLiteral("square.orvia"));
    ASSERT_TRUE(saveAs(saved));
    session().display().requestClose(session().windowTitled(QStringLiteral("square")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("square"))) << "the saved document's window stayed open";

    // Another session left a shape layer in the file.
    const QString added =
        OrviaFile::addShapeLayer(saved, QStringLiteral("Shapes"), QByteArray(magentaRectangleLayer));
    ASSERT_TRUE(added.isEmpty()) << added.toStdString();

    // Opened: the photo with the magenta rectangle over it.
    ASSERT_TRUE(openFromFileManager({saved}));
    const QString title = QStringLiteral("^square\\.orvia");
    ASSERT_NE(session().waitForWindow(title).id, 0u) << "the document with a shape layer did not open";
    QString why;
    ASSERT_TRUE(showsRectangle(title, &why)) << "the shape layer's rectangle does not show: " << why.toStdString();
    session().screenshot(QStringLiteral("opened-with-rectangle"));

    // Layer > New Shape Layer: a second shape layer, written by the next save.
    ASSERT_TRUE(newShapeLayer()) << "the command bar did not run New Shape Layer: "
                                 << session().screenshot(QStringLiteral("no-new-layer")).toStdString();
    session().screenshot(QStringLiteral("new-shape-layer"));
    const QString withNew = session().filePath(QStringLiteral("square-new.orvia"));
    ASSERT_TRUE(saveAs(withNew));
    const OrviaFile second = OrviaFile::read(withNew);
    ASSERT_TRUE(second.isValid) << second.error.toStdString();
    EXPECT_EQ(shapeLayerCount(second), 2) << second.layers.join(", ").toStdString();
    EXPECT_TRUE(second.layers.join(QLatin1Char('\n')).contains(QStringLiteral("Shape Layer")))
        << second.layers.join(", ").toStdString();

    // Edit > Undo takes the new layer away; the rectangle stays.
    session().key(QStringLiteral("ctrl+z"));
    const QString undone = session().filePath(QStringLiteral("square-undone.orvia"));
    ASSERT_TRUE(saveAs(undone));
    const OrviaFile third = OrviaFile::read(undone);
    ASSERT_TRUE(third.isValid) << third.error.toStdString();
    EXPECT_EQ(shapeLayerCount(third), 1) << third.layers.join(", ").toStdString();
    EXPECT_TRUE(showsRectangle(QStringLiteral("^square-undone\\.orvia|^square"), &why)) << why.toStdString();
    // The shape layer's row keeps its rectangle.
    const QByteArray row = OrviaFile::layerData(undone, QStringLiteral("Shapes"));
    EXPECT_TRUE(row.contains("Rectangle")) << "the rewritten row lost its graphic";

    // Closed and opened again: the rectangle is drawn from the saved file.
    const X11Display::Window window = session().windowTitled(QStringLiteral("square"));
    session().display().requestClose(window.id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("square")));
    ASSERT_TRUE(openFromFileManager({undone}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^square-undone\\.orvia")).id, 0u);
    EXPECT_TRUE(showsRectangle(QStringLiteral("^square-undone\\.orvia"), &why))
        << "the reopened file does not show the rectangle: " << why.toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
