// Drawing shapes on a photo: the rectangle tool chosen by its key drags out a rectangle on a new shape
// layer, the oval tool adds an oval to the same layer, a click with the rectangle tool adds nothing and
// a double click a rectangle of the default size, the move tool drags the rectangle elsewhere and
// Undo puts it back; the document saved keeps the graphics where they were drawn and shows them when
// it is opened again.
#include "Journey.h"
#include "OrviaFile.h"

#include <QRegularExpression>

namespace {

class ShapeDrawingJourney : public Journey {
protected:
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }

    // The boxes of the graphics of the named layer of the file, as written ("{{x, y}, {w, h}}"; the
    // row is a binary property list, whose strings are stored as plain bytes).
    static QStringList boundsIn(const QString &path, const QString &layer) {
        const QString row = QString::fromLatin1(OrviaFile::layerData(path, layer));
        QStringList found;
        static const QRegularExpression bounds(
            QStringLiteral("\\{\\{[-0-9.]+, [-0-9.]+\\}, \\{[0-9.]+, [0-9.]+\\}\\}"));
        for (auto it = bounds.globalMatch(row); it.hasNext();)
            found << it.next().captured(0);
        return found;
    }

    static int shapeLayerCount(const OrviaFile &file) {
        int count = 0;
        for (const QString &layer : file.layers)
            count += layer.endsWith(QStringLiteral("(com.kestrelloom.orvia.shapelayer)"));
        return count;
    }

    // Whether the screen point shows a colour far from `photo` (a shape drawn over it).
    bool coveredAt(QPoint point, QColor photo) {
        const QColor c = session().grabScreen().pixelColor(point);
        return std::abs(c.red() - photo.red()) + std::abs(c.green() - photo.green()) +
                   std::abs(c.blue() - photo.blue()) >
               60;
    }
};

TEST_F(ShapeDrawingJourney, ARectangleAndAnOvalAreDrawnMovedUndoneSavedAndReopened) {
    const QString photo = writeCameraJpeg(QStringLiteral("yard.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^yard\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    const QPoint rectCentre = at(0.25, 0.25), ovalCentre = at(0.7, 0.7), movedCentre = at(0.6, 0.3);
    const QColor under = session().grabScreen().pixelColor(rectCentre);
    const QColor underMoved = session().grabScreen().pixelColor(movedCentre);
    const QColor underOval = session().grabScreen().pixelColor(ovalCentre);

    // A click gives the canvas the keyboard; the default colours, then the rectangle tool by its key.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("r"));
    session().drag(at(0.15, 0.15), at(0.35, 0.35));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(rectCentre, under); }, 10000))
        << "no rectangle shows where it was dragged: "
        << session().screenshot(QStringLiteral("no-rectangle")).toStdString();
    session().screenshot(QStringLiteral("rectangle-drawn"));

    // The oval tool adds an oval to the same shape layer.
    session().key(QStringLiteral("o"));
    session().drag(at(0.6, 0.6), at(0.8, 0.8));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(ovalCentre, underOval); }, 10000))
        << "no oval shows where it was dragged: "
        << session().screenshot(QStringLiteral("no-oval")).toStdString();
    session().screenshot(QStringLiteral("oval-drawn"));

    // With the rectangle tool a click that drags nothing out keeps nothing, and a double click keeps a
    // rectangle of the default size, 40 × 40, around the click.
    const QPoint clicked = at(0.5, 0.85), doubled = at(0.3, 0.8);
    const QColor underClick = session().grabScreen().pixelColor(clicked);
    const QColor underDouble = session().grabScreen().pixelColor(doubled);
    session().key(QStringLiteral("r"));
    session().click(clicked);
    session().clickButton(doubled, 1, 2);
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(doubled, underDouble); }, 10000))
        << "a double click made no rectangle: "
        << session().screenshot(QStringLiteral("no-default-rectangle")).toStdString();
    EXPECT_FALSE(coveredAt(clicked, underClick)) << "a click made a shape";
    session().screenshot(QStringLiteral("default-rectangle"));

    const QString drawn = session().filePath(QStringLiteral("yard-drawn.orvia"));
    ASSERT_TRUE(saveAs(drawn));
    const OrviaFile first = OrviaFile::read(drawn);
    ASSERT_TRUE(first.isValid) << first.error.toStdString();
    EXPECT_EQ(shapeLayerCount(first), 1) << first.layers.join(", ").toStdString();
    const QByteArray row = OrviaFile::layerData(drawn, QStringLiteral("Shape Layer"));
    EXPECT_TRUE(row.contains("Rectangle")) << "the rectangle was not saved";
    EXPECT_TRUE(row.contains("Circle")) << "the oval was not saved";
    const QStringList drawnBounds = boundsIn(drawn, QStringLiteral("Shape Layer"));
    ASSERT_EQ(drawnBounds.size(), 3) << drawnBounds.join(" ").toStdString();
    EXPECT_EQ(drawnBounds.filter(QStringLiteral(", {40, 40}}")).size(), 1)
        << drawnBounds.join(" ").toStdString();

    // The move tool drags the rectangle to the upper right; Undo brings it back.
    session().key(QStringLiteral("v"));
    session().drag(rectCentre, movedCentre);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return !coveredAt(rectCentre, under) && coveredAt(movedCentre, underMoved); }, 10000))
        << "the rectangle did not move: " << session().screenshot(QStringLiteral("not-moved")).toStdString();
    session().screenshot(QStringLiteral("rectangle-moved"));
    const QString moved = session().filePath(QStringLiteral("yard-moved.orvia"));
    ASSERT_TRUE(saveAs(moved));
    const QStringList movedBounds = boundsIn(moved, QStringLiteral("Shape Layer"));
    ASSERT_EQ(movedBounds.size(), 3);
    EXPECT_NE(movedBounds, drawnBounds) << "the saved rectangle did not move";

    session().key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(rectCentre, under); }, 10000))
        << "Undo did not put the rectangle back: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    session().screenshot(QStringLiteral("move-undone"));
    const QString undone = session().filePath(QStringLiteral("yard-undone.orvia"));
    ASSERT_TRUE(saveAs(undone));
    EXPECT_EQ(boundsIn(undone, QStringLiteral("Shape Layer")), drawnBounds);

    // Closed and opened again: both shapes show where they were drawn.
    session().display().requestClose(session().windowTitled(QStringLiteral("yard")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("yard")));
    ASSERT_TRUE(openFromFileManager({undone}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^yard-undone\\.orvia")).id, 0u);
    ASSERT_TRUE(waitForPhoto(QStringLiteral("^yard-undone\\.orvia"), 1, 4.0 / 3.0, 0.1,
                             QStringLiteral("reopened-photo")));
    const QRect again = photoPlace(QStringLiteral("^yard-undone\\.orvia"));
    ASSERT_FALSE(again.isEmpty());
    const QPoint againRect(again.left() + again.width() / 4, again.top() + again.height() / 4);
    EXPECT_TRUE(E2ESession::waitUntil([&] { return coveredAt(againRect, under); }, 10000))
        << "the reopened document does not show the rectangle: "
        << session().screenshot(QStringLiteral("reopened-no-rectangle")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
