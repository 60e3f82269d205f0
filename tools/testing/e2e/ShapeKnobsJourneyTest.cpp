// Resizing a shape by its knob: a rectangle dragged out on a photo is grown by dragging its corner knob
// (the screenshot taken while the knob is held shows the frame following the pointer), Undo shrinks it
// back and Redo grows it again; the document saved with the grown rectangle shows it grown when it is
// opened again.
#include "Journey.h"
#include "OrviaFile.h"

#include <QRegularExpression>

namespace {

class ShapeKnobsJourney : public Journey {
protected:
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }

    // The boxes of the graphics of the named layer of the file, as written ("{{x, y}, {w, h}}").
    static QList<QRectF> boundsIn(const QString &path, const QString &layer) {
        const QString row = QString::fromLatin1(OrviaFile::layerData(path, layer));
        QList<QRectF> found;
        static const QRegularExpression bounds(
            QStringLiteral("\\{\\{([-0-9.]+), ([-0-9.]+)\\}, \\{([0-9.]+), ([0-9.]+)\\}\\}"));
        for (auto it = bounds.globalMatch(row); it.hasNext();) {
            const auto m = it.next();
            found << QRectF(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                            m.captured(4).toDouble());
        }
        return found;
    }

    // Whether the screen point shows a colour far from `photo` (a shape drawn over it).
    bool coveredAt(QPoint point, QColor photo) {
        const QColor c = session().grabScreen().pixelColor(point);
        return std::abs(c.red() - photo.red()) + std::abs(c.green() - photo.green()) +
                   std::abs(c.blue() - photo.blue()) >
               60;
    }
};

TEST_F(ShapeKnobsJourney, ARectangleIsGrownByItsCornerKnobUndoneRedoneSavedAndReopened) {
    const QString photo = writeCameraJpeg(QStringLiteral("field.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^field\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    const QPoint inside = at(0.25, 0.25), grown = at(0.45, 0.45);
    const QColor underInside = session().grabScreen().pixelColor(inside);
    const QColor underGrown = session().grabScreen().pixelColor(grown);

    // The default colours, the rectangle tool by its key, and a rectangle dragged out.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("r"));
    session().drag(at(0.15, 0.15), at(0.35, 0.35));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(inside, underInside); }, 10000))
        << "no rectangle shows where it was dragged: "
        << session().screenshot(QStringLiteral("no-rectangle")).toStdString();
    ASSERT_FALSE(coveredAt(grown, underGrown));
    session().screenshot(QStringLiteral("rectangle-drawn"));
    const QString drawn = session().filePath(QStringLiteral("field-drawn.orvia"));
    ASSERT_TRUE(saveAs(drawn));
    const QList<QRectF> drawnBounds = boundsIn(drawn, QStringLiteral("Shape Layer"));
    ASSERT_EQ(drawnBounds.size(), 1);

    // The corner knob under the pointer where the drag ended, dragged further out.
    session().drag({at(0.35, 0.35), at(0.4, 0.4), at(0.5, 0.5), at(0.55, 0.55)},
                   [&] { session().screenshot(QStringLiteral("knob-held")); });
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(grown, underGrown); }, 10000))
        << "the knob did not grow the rectangle: "
        << session().screenshot(QStringLiteral("not-grown")).toStdString();
    EXPECT_TRUE(coveredAt(inside, underInside)) << "the rectangle stays where it was";
    session().screenshot(QStringLiteral("rectangle-grown"));
    const QString resized = session().filePath(QStringLiteral("field-resized.orvia"));
    ASSERT_TRUE(saveAs(resized));
    const QList<QRectF> resizedBounds = boundsIn(resized, QStringLiteral("Shape Layer"));
    ASSERT_EQ(resizedBounds.size(), 1) << "the knob drag drew no second rectangle";
    EXPECT_NEAR(resizedBounds[0].left(), drawnBounds[0].left(), 1) << "the opposite corner stays";
    EXPECT_GT(resizedBounds[0].width(), drawnBounds[0].width() * 1.5);
    EXPECT_GT(resizedBounds[0].height(), drawnBounds[0].height() * 1.5);

    // Undo shrinks it back in one step; Redo grows it again.
    session().key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !coveredAt(grown, underGrown); }, 10000))
        << "Undo did not shrink the rectangle: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    EXPECT_TRUE(coveredAt(inside, underInside)) << "one Undo takes back the resize alone";
    session().screenshot(QStringLiteral("resize-undone"));
    session().key(QStringLiteral("ctrl+shift+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(grown, underGrown); }, 10000))
        << "Redo did not grow the rectangle again: "
        << session().screenshot(QStringLiteral("not-redone")).toStdString();
    const QString redone = session().filePath(QStringLiteral("field-redone.orvia"));
    ASSERT_TRUE(saveAs(redone));
    EXPECT_EQ(boundsIn(redone, QStringLiteral("Shape Layer")), resizedBounds);

    // Closed and opened again: the rectangle shows grown.
    session().display().requestClose(session().windowTitled(QStringLiteral("field")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("field")));
    ASSERT_TRUE(openFromFileManager({redone}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^field-redone\\.orvia")).id, 0u);
    ASSERT_TRUE(waitForPhoto(QStringLiteral("^field-redone\\.orvia"), 1, 4.0 / 3.0, 0.1,
                             QStringLiteral("reopened-photo")));
    const QRect again = photoPlace(QStringLiteral("^field-redone\\.orvia"));
    ASSERT_FALSE(again.isEmpty());
    const QPoint againGrown(again.left() + int(again.width() * 0.45),
                            again.top() + int(again.height() * 0.45));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return coveredAt(againGrown, underGrown); }, 10000))
        << "the reopened document does not show the grown rectangle: "
        << session().screenshot(QStringLiteral("reopened-not-grown")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
