// Drawing a path with the pen: on a photo, the pen tool by its key, two clicks and a click-drag, the
// pointer brought back to the first anchor (the screenshot shows the extension segment following it,
// the handles of the dragged anchor and the close marker), and a click there closes the path, which
// fills. Undo opens it again; the anchor tool drags one anchor elsewhere; the saved document holds the
// moved anchor; with the pen and Shift a click on the path adds an anchor to it; the document opens
// again with the path drawn.
#include "Journey.h"
#include "OrviaFile.h"

#include <QRegularExpression>

namespace {

class PenJourney : public Journey {
protected:
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }

    // The end points of the path elements of the named layer of the file, as written ("{x, y}").
    static QList<QPointF> endPointsIn(const QString &path, const QString &layer) {
        const QString row = QString::fromLatin1(OrviaFile::layerData(path, layer));
        QList<QPointF> found;
        static const QRegularExpression ep(QStringLiteral("\\{([-0-9.e]+), ([-0-9.e]+)\\}"));
        for (auto it = ep.globalMatch(row); it.hasNext();) {
            const auto m = it.next();
            found << QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
        return found;
    }

    static bool closedIn(const QString &path, const QString &layer) {
        return OrviaFile::layerData(path, layer).contains("close");
    }

    bool coveredAt(QPoint point, QColor photo) {
        const QColor c = session().grabScreen().pixelColor(point);
        return std::abs(c.red() - photo.red()) + std::abs(c.green() - photo.green()) +
                   std::abs(c.blue() - photo.blue()) >
               60;
    }
};

TEST_F(PenJourney, APenPathIsDrawnClosedUndoneEditedWithTheAnchorToolSavedAndReopened) {
    const QString photo = writeCameraJpeg(QStringLiteral("meadow.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^meadow\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    const QPoint a = at(0.2, 0.2), b = at(0.6, 0.2), c = at(0.6, 0.6), cDragged = at(0.7, 0.6);
    const QPoint inside = at(0.5, 0.3);
    const QColor underInside = session().grabScreen().pixelColor(inside);

    // The default colours, the pen by its key; a click, a click, a click-drag.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("p"));
    session().click(a);
    session().moveMouse(at(0.4, 0.2));
    session().click(b);
    session().moveMouse(at(0.6, 0.4));
    session().drag(c, cDragged);
    // Back to the first anchor: the extension follows and the close marker shows.
    session().moveMouse(at(0.4, 0.4));
    session().moveMouse(a + QPoint(1, 1));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("pen-extending"));
    session().click(a);
    ASSERT_TRUE(E2ESession::waitUntil([&] { return coveredAt(inside, underInside); }, 10000))
        << "the closed path is not filled: "
        << session().screenshot(QStringLiteral("not-filled")).toStdString();
    session().screenshot(QStringLiteral("pen-closed"));
    const QString closed = session().filePath(QStringLiteral("meadow-closed.orvia"));
    ASSERT_TRUE(saveAs(closed));
    EXPECT_TRUE(closedIn(closed, QStringLiteral("Shape Layer")));
    const QList<QPointF> before = endPointsIn(closed, QStringLiteral("Shape Layer"));
    ASSERT_GE(before.size(), 3);

    // Undo takes back the closing click alone: the path is open again.
    session().key(QStringLiteral("ctrl+z"));
    const QString opened = session().filePath(QStringLiteral("meadow-open.orvia"));
    ASSERT_TRUE(saveAs(opened));
    EXPECT_FALSE(closedIn(opened, QStringLiteral("Shape Layer")));

    // The anchor tool drags the second anchor up and to the right.
    session().key(QStringLiteral("a"));
    session().drag(b, at(0.75, 0.1));
    session().screenshot(QStringLiteral("anchor-moved"));

    // The pen again, Shift held over the selected path: the place on its first segment where a click
    // adds an anchor shows, and the click adds one there (the path gets one more point, no new path).
    session().key(QStringLiteral("p"));
    const QPoint onSegment = at(0.475, 0.15);
    const QImage unmarked = session().grabScreen();
    session().holdKey(QStringLiteral("shift"), true);
    session().moveMouse(onSegment + QPoint(-20, 6));
    session().moveMouse(onSegment + QPoint(0, 6));
    const QRect around(onSegment - QPoint(8, 8), QSize(17, 17));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return session().grabScreen().copy(around) != unmarked.copy(around); }, 10000))
        << "no add-anchor mark shows on the path: "
        << session().screenshot(QStringLiteral("no-add-anchor-mark")).toStdString();
    session().screenshot(QStringLiteral("add-anchor-preview"));
    session().click(onSegment + QPoint(0, 6));
    session().holdKey(QStringLiteral("shift"), false);
    const QString added = session().filePath(QStringLiteral("meadow-added.orvia"));
    ASSERT_TRUE(saveAs(added));
    EXPECT_EQ(endPointsIn(added, QStringLiteral("Shape Layer")).size(),
              endPointsIn(opened, QStringLiteral("Shape Layer")).size() + 1)
        << "the Shift-click added one anchor to the path";
    session().key(QStringLiteral("a"));

    const QString moved = session().filePath(QStringLiteral("meadow-moved.orvia"));
    ASSERT_TRUE(saveAs(moved));
    const QList<QPointF> after = endPointsIn(moved, QStringLiteral("Shape Layer"));
    // Canvas x follows the screen: 0.6 and 0.75 of the 1600-wide photo.
    auto hasX = [](const QList<QPointF> &points, double x) {
        return std::any_of(points.begin(), points.end(), [x](QPointF p) { return std::abs(p.x() - x) < 12; });
    };
    EXPECT_TRUE(hasX(before, 960));
    EXPECT_FALSE(hasX(before, 1200));
    EXPECT_TRUE(hasX(after, 1200)) << "the dragged anchor was saved where it was dropped";

    // Closed and opened again: the path is drawn.
    session().display().requestClose(session().windowTitled(QStringLiteral("meadow")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("meadow")));
    ASSERT_TRUE(openFromFileManager({moved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^meadow-moved\\.orvia")).id, 0u);
    ASSERT_TRUE(waitForPhoto(QStringLiteral("^meadow-moved\\.orvia"), 1, 4.0 / 3.0, 0.1,
                             QStringLiteral("reopened-photo")));
    const QRect again = photoPlace(QStringLiteral("^meadow-moved\\.orvia"));
    ASSERT_FALSE(again.isEmpty());
    const QPoint againInside(again.left() + int(again.width() * 0.5),
                             again.top() + int(again.height() * 0.3));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return coveredAt(againInside, underInside); }, 10000))
        << "the reopened document does not show the path: "
        << session().screenshot(QStringLiteral("reopened-no-path")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
