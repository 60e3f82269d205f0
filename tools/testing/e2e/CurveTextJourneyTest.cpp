// Text on a circle and text on a path on a photo: the circle-text tool (T twice) and a click make a
// circle, typed letters stand round it; a rectangle drawn below it becomes the path of a text with the
// path-text tool (T three times) and a click on its edge; the circle's radius handle dragged inwards
// shrinks the circle and Undo brings the radius back; saved, the document holds both texts with
// their geometry and shows them again when opened. A box text typed beside them shows the three kinds
// of text on one screen. A pen path, still selected, shows with the path-text tool a bar where a
// click would start the text, and the text starts there; with the pen and Shift held the text's path
// shows where a click adds an anchor, and the click adds it to the text's path.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>
#include <QRegularExpression>

namespace {

class CurveTextJourney : public Journey {
protected:
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }
    // The number of points ("{x, y}") in the named layer's data of the file.
    static int pointsIn(const QString &path, const QString &layer) {
        static const QRegularExpression point(QStringLiteral("\\{[-0-9.e]+, [-0-9.e]+\\}"));
        const QString row = QString::fromLatin1(OrviaFile::layerData(path, layer));
        int count = 0;
        for (auto it = point.globalMatch(row); it.hasNext(); it.next())
            ++count;
        return count;
    }
};

TEST_F(CurveTextJourney, CircleAndPathTextAreTypedTheRadiusDragUndoneSavedAndReopened) {
    const QString photo = writeCameraJpeg(QStringLiteral("plaza.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^plaza\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    const double toScreen = place.width() / 1600.0;

    // A circle of a third of the photo's height around the click, typed into at once. The new text is
    // centred on the circle's top.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("t"));
    session().key(QStringLiteral("t"));
    const QPoint centre = at(0.5, 0.6);
    const int radius = int(std::floor(1200 / 3.0) * toScreen);
    const QRect top(centre.x() - radius / 2, centre.y() - radius - 50, radius, 60);
    ASSERT_EQ(e2e::darkPixels(session().grabScreen(), top), 0) << "the photo is dark where the text goes";
    session().click(centre);
    session().type(QStringLiteral("Hello round the plaza"));
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return e2e::darkPixels(session().grabScreen(), top) > 40; }, 10000))
        << "no letters stand on the circle: "
        << session().screenshot(QStringLiteral("no-circle-text")).toStdString();
    session().screenshot(QStringLiteral("circle-typing"));

    // The radius handle (right of the centre) dragged half way in: the circle and its letters shrink.
    session().drag({QPoint(centre.x() + radius, centre.y()), QPoint(centre.x() + radius * 3 / 4, centre.y()),
                    QPoint(centre.x() + radius / 2, centre.y())},
                   [&] { session().screenshot(QStringLiteral("radius-held")); });
    const QRect nearer(centre.x() - radius / 4, centre.y() - radius / 2 - 45, radius / 2, 50);
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return e2e::darkPixels(session().grabScreen(), nearer) > 30; }, 10000))
        << "the radius drag left the letters where they were: "
        << session().screenshot(QStringLiteral("not-shrunk")).toStdString();
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return e2e::darkPixels(session().grabScreen(), top) == 0; }, 5000));
    session().screenshot(QStringLiteral("radius-dragged"));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return e2e::darkPixels(session().grabScreen(), top) > 40; }, 10000))
        << "Undo did not give the radius back: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    session().screenshot(QStringLiteral("radius-undone"));
    session().key(QStringLiteral("Escape"));

    // A rectangle near the bottom, then the path-text tool and a click on its lower edge.
    session().key(QStringLiteral("r"));
    session().drag(at(0.1, 0.86), at(0.9, 0.96));
    session().key(QStringLiteral("t"));
    session().key(QStringLiteral("t"));
    session().key(QStringLiteral("t"));
    session().click(at(0.2, 0.96));
    // The rectangle gave its outline to the text: around it only the path, its handle and the caret.
    const QRect around(at(0.1, 0.86).x() - 40, at(0.1, 0.86).y() - 40, int(place.width() * 0.8) + 80,
                       int(place.height() * 0.1) + 80);
    // The filled rectangle goes from the screen once the text along its outline is drawn (a loaded
    // machine shows that late; counted before, the black box would hide every letter typed).
    const int filled = int(place.width() * 0.8) * int(place.height() * 0.1);
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return e2e::darkPixels(session().grabScreen(), around) < filled / 10; }, 20000))
        << "the rectangle is still drawn: "
        << session().screenshot(QStringLiteral("not-converted")).toStdString();
    QImage converted;
    E2ESession::waitUntil([&] { return !(converted = session().grabSettledScreen()).isNull(); }, 5000);
    const int beforeTyping = e2e::darkPixels(converted.isNull() ? session().grabScreen() : converted, around);
    session().screenshot(QStringLiteral("path-made"));
    session().type(QStringLiteral("Along the edge"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return e2e::darkPixels(session().grabScreen(), around) > beforeTyping + 150; }, 30000))
        << "no letters along the rectangle's outline: "
        << session().screenshot(QStringLiteral("no-path-text")).toStdString();
    session().screenshot(QStringLiteral("path-typing"));
    session().key(QStringLiteral("Escape"));

    // A box text beside them, typed with the text tool and its last word selected: the three kinds of
    // text on one screen.
    session().key(QStringLiteral("v"));
    session().key(QStringLiteral("t"));
    const QRect boxArea(at(0.06, 0.3).x() - 4, at(0.06, 0.3).y() - 40, int(place.width() * 0.25), 80);
    session().click(at(0.06, 0.3));
    session().type(QStringLiteral("Box text"));
    for (int i = 0; i < 4; ++i)
        session().key(QStringLiteral("shift+Left"));
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return e2e::darkPixels(session().grabScreen(), boxArea) > 40; }, 10000))
        << "the box text does not show: "
        << session().screenshot(QStringLiteral("no-box-text")).toStdString();
    session().screenshot(QStringLiteral("three-texts"));
    session().key(QStringLiteral("Escape"));

    // Saved: both texts with their geometry.
    const QString saved = session().filePath(QStringLiteral("plaza.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const QString data = QString::fromLatin1(OrviaFile::layerData(saved, QStringLiteral("Shape Layer")));
    EXPECT_TRUE(data.contains(QStringLiteral("CircleText"))) << data.left(400).toStdString();
    EXPECT_TRUE(data.contains(QStringLiteral("BezierText")));
    EXPECT_TRUE(data.contains(QStringLiteral("StartOffset")));
    EXPECT_TRUE(data.contains(QStringLiteral("PathDict")));
    EXPECT_TRUE(data.contains(QStringLiteral("Location")));
    EXPECT_TRUE(data.contains(QStringLiteral("Invert")));

    // Closed and opened again: the letters round the circle show where they were.
    session().display().requestClose(session().windowTitled(QStringLiteral("plaza")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("plaza")));
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^plaza\\.orvia")).id, 0u);
    ASSERT_TRUE(
        waitForPhoto(QStringLiteral("^plaza\\.orvia"), 1, 4.0 / 3.0, 0.1, QStringLiteral("reopened-photo")));
    const QRect again = photoPlace(QStringLiteral("^plaza\\.orvia"));
    const double scale = double(again.width()) / place.width();
    const QRect topAgain(again.left() + int((top.left() - place.left()) * scale),
                         again.top() + int((top.top() - place.top()) * scale), int(top.width() * scale),
                         int(top.height() * scale));
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return e2e::darkPixels(session().grabScreen(), topAgain) > 20; }, 10000))
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(CurveTextJourney, APenPathShowsWhereItsTextStartsAndTheTextsPathTakesAnAnchorWithShift) {
    const QString photo = writeCameraJpeg(QStringLiteral("quay.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^quay\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };

    // An open pen path of two straight segments, ended with Escape; it stays selected.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("p"));
    const QPoint a = at(0.15, 0.35), b = at(0.55, 0.35), c = at(0.85, 0.75);
    session().click(a);
    session().moveMouse(at(0.35, 0.35));
    session().click(b);
    session().moveMouse(at(0.7, 0.55));
    session().click(c);
    session().key(QStringLiteral("Escape"));

    // The path-text tool over the path: a black bar stands across it where the pointer is nearest.
    session().key(QStringLiteral("t"));
    session().key(QStringLiteral("t"));
    session().key(QStringLiteral("t"));
    const QPoint start = at(0.3, 0.35);
    // Above the path (the shape's fill hides the lower half): half of the 48 units of the bar.
    const int half = int(24 * place.width() / 1600.0);
    const QRect barArea(start.x() - 4, start.y() - half + 2, 9, half - 5);
    session().moveMouse(start + QPoint(-30, 8));
    QImage settled;
    E2ESession::waitUntil([&] { return !(settled = session().grabSettledScreen()).isNull(); }, 5000);
    const int beforeBar = e2e::darkPixels(session().grabScreen(), barArea);
    session().moveMouse(start + QPoint(0, 8));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return e2e::darkPixels(session().grabScreen(), barArea) > beforeBar + 12; }, 10000))
        << "no bar shows where the text would start: "
        << session().screenshot(QStringLiteral("no-text-start-bar")).toStdString();
    session().screenshot(QStringLiteral("text-start-bar"));

    // The click (off the path, beside the bar) starts the text there; typed letters follow the path.
    session().click(start + QPoint(0, 8));
    const QRect lineArea(start.x() - 10, start.y() - 45, b.x() - start.x(), 50);
    E2ESession::waitUntil([&] { return !(settled = session().grabSettledScreen()).isNull(); }, 5000);
    const int beforeTyping = e2e::darkPixels(session().grabScreen(), lineArea);
    session().type(QStringLiteral("Along the quay"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return e2e::darkPixels(session().grabScreen(), lineArea) > beforeTyping + 150; }, 30000))
        << "no letters along the path from the bar: "
        << session().screenshot(QStringLiteral("no-text-from-bar")).toStdString();
    session().screenshot(QStringLiteral("text-from-bar"));
    session().key(QStringLiteral("Escape"));
    const QString before = session().filePath(QStringLiteral("quay-before.orvia"));
    ASSERT_TRUE(saveAs(before));
    const QString data = QString::fromLatin1(OrviaFile::layerData(before, QStringLiteral("Shape Layer")));
    ASSERT_TRUE(data.contains(QStringLiteral("BezierText"))) << data.left(400).toStdString();

    // The pen with Shift held over the text's path, on its second segment: the add-anchor mark shows
    // there, and the click adds the anchor to the text's path (no new path is started).
    session().key(QStringLiteral("p"));
    const QPoint onSecond = at(0.7, 0.55);
    const QRect markArea(onSecond - QPoint(8, 8), QSize(17, 17));
    session().moveMouse(onSecond + QPoint(-40, 20));
    E2ESession::waitUntil([&] { return !(settled = session().grabSettledScreen()).isNull(); }, 5000);
    const QImage unmarked = session().grabScreen();
    session().holdKey(QStringLiteral("shift"), true);
    session().moveMouse(onSecond + QPoint(-20, 4));
    session().moveMouse(onSecond + QPoint(0, 4));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return session().grabScreen().copy(markArea) != unmarked.copy(markArea); }, 10000))
        << "no add-anchor mark on the text's path: "
        << session().screenshot(QStringLiteral("no-text-path-mark")).toStdString();
    session().screenshot(QStringLiteral("text-path-add-anchor"));
    session().click(onSecond + QPoint(0, 4));
    session().holdKey(QStringLiteral("shift"), false);
    // The selected text shows its path's anchors: white knobs at the path's corner and end (the new
    // anchor, selected, is drawn dark).
    auto knobAt = [&](QPoint p) {
        const QImage screen = session().grabScreen();
        int white = 0;
        for (int y = p.y() - 5; y <= p.y() + 5; ++y)
            for (int x = p.x() - 5; x <= p.x() + 5; ++x) {
                const QColor colour = screen.pixelColor(x, y);
                white += colour.red() > 220 && colour.green() > 220 && colour.blue() > 220;
            }
        return white >= 6;
    };
    EXPECT_TRUE(E2ESession::waitUntil([&] { return knobAt(b) && knobAt(c); }, 10000))
        << "the text's path shows no anchors: "
        << session().screenshot(QStringLiteral("no-text-path-anchors")).toStdString();
    session().screenshot(QStringLiteral("text-path-anchors"));
    const QString added = session().filePath(QStringLiteral("quay-added.orvia"));
    ASSERT_TRUE(saveAs(added));
    const QString after = QString::fromLatin1(OrviaFile::layerData(added, QStringLiteral("Shape Layer")));
    EXPECT_TRUE(after.contains(QStringLiteral("BezierText")));
    EXPECT_EQ(pointsIn(added, QStringLiteral("Shape Layer")),
              pointsIn(before, QStringLiteral("Shape Layer")) + 1)
        << "the Shift-click added one anchor to the text's path";
    EXPECT_TRUE(session().isRunning());
}

} // namespace
