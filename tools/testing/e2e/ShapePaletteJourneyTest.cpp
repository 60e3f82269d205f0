// The shape palette "Text and Shapes": a rectangle drawn on a photo gets a red fill from the palette's
// fill well and its colour picker, a stroke 8 wide typed into the stroke width field and a corner
// radius typed into its field; Undo takes the rounding back; the document saved and opened again
// shows the red rectangle with its wide stroke and square corners, as its stored picture does.
#include "Journey.h"
#include "OrviaFile.h"

#include <QThread>

namespace {

class ShapePaletteJourney : public Journey {
protected:
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }

    static bool near(QColor c, QColor wanted, int tolerance = 40) {
        return std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) +
                   std::abs(c.blue() - wanted.blue()) <=
               tolerance;
    }

    // How many near-white pixels the stroke band has, walking left from `from` (inside the shape) to the
    // band and over it (the selection's one-pixel outline may cross the band on the screen).
    static int whiteRunLeftOf(const QImage &image, QPoint from) {
        int x = from.x();
        while (x > 0 && !near(image.pixelColor(x, from.y()), Qt::white, 60))
            --x;
        int run = 0;
        for (int k = 0; k < 16 && x - k >= 0; ++k)
            run += near(image.pixelColor(x - k, from.y()), Qt::white, 60);
        return run;
    }

    // The outer corner of the white stroke band (top left) of the shape around `inside`: the outer
    // ends of the band met walking left and walking up.
    static QPoint outerCorner(const QImage &image, QPoint inside) {
        auto walk = [&](QPoint step) {
            QPoint p = inside;
            while (image.rect().contains(p + step) && !near(image.pixelColor(p), Qt::white, 60))
                p += step;
            // Over the band, stepping over a one-pixel line across it.
            while (image.rect().contains(p + 2 * step) &&
                   (near(image.pixelColor(p + step), Qt::white, 60) ||
                    near(image.pixelColor(p + 2 * step), Qt::white, 60)))
                p += near(image.pixelColor(p + step), Qt::white, 60) ? step : 2 * step;
            return p;
        };
        return QPoint(walk(QPoint(-1, 0)).x(), walk(QPoint(0, -1)).y());
    }
    // Whether the band's outer top edge still runs straight near the corner (a square corner): the
    // pixel one in from the outer top edge, a dozen pixels right of the outer left edge, is stroke. A
    // rounded corner leaves the photo there. The dozen pixels keep clear of the selected shape's
    // corner knob, which sits on the corner itself and is as white as the stroke.
    static bool squareCorner(const QImage &image, QPoint inside) {
        return near(image.pixelColor(outerCorner(image, inside) + QPoint(12, 1)), Qt::white, 60);
    }
};

TEST_F(ShapePaletteJourney, FillStrokeAndCornersAreSetInThePaletteUndoneSavedAndReopened) {
    const QString photo = writeCameraJpeg(QStringLiteral("court.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^court\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    const QPoint from = at(0.2, 0.25), to = at(0.5, 0.65);
    const QPoint centre = (from + to) / 2;
    // Where the stroke band and the corner are measured from: inside the rectangle, a third of the
    // way in from its top left corner, so that walking left and up meets the straight edges between
    // the selected shape's knobs (they sit on the corners and the middles of the edges, and the
    // rotation handle above the top middle) and not a knob.
    const QPoint probe = from + (to - from) / 3;

    // Default colours, the rectangle tool by its key, a rectangle dragged out.
    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("r"));
    session().drag(from, to);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return near(session().grabScreen().pixelColor(centre), Qt::black); }, 10000))
        << "no black rectangle where it was dragged: "
        << session().screenshot(QStringLiteral("no-rectangle")).toStdString();

    // The palette shows with the rectangle's stroke width field and its slider button.
    const QRect window = session().windowTitled(title).geometry;
    QPoint slider;
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !(slider = strokeSliderButton(window)).isNull(); }, 10000))
        << "the shape palette does not show: "
        << session().screenshot(QStringLiteral("no-palette")).toStdString();
    session().screenshot(QStringLiteral("palette-shown"));

    // The fill well (left of the stroke row, one row up) opens the colour picker; a hex colour typed.
    session().click(slider + QPoint(-74, -25));
    QThread::msleep(600);
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("#ff0000"));
    session().key(QStringLiteral("Return"));
    QThread::msleep(300);
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return near(session().grabScreen().pixelColor(centre), QColor(255, 0, 0)); }, 10000))
        << "the fill did not turn red: " << session().screenshot(QStringLiteral("not-red")).toStdString();
    session().screenshot(QStringLiteral("fill-red"));

    // The stroke width typed into its field.
    const int widthBefore = whiteRunLeftOf(session().grabScreen(), probe);
    ASSERT_TRUE(clickIntoField(slider + QPoint(-36, 0)))
        << "the stroke width field did not take the keyboard: "
        << session().screenshot(QStringLiteral("no-stroke-field")).toStdString();
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("8"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return whiteRunLeftOf(session().grabScreen(), probe) >= widthBefore + 3; }, 10000))
        << "the stroke did not widen: " << session().screenshot(QStringLiteral("not-wide")).toStdString();
    session().screenshot(QStringLiteral("stroke-wide"));

    // A corner radius of 40 typed into its field (one row down) rounds the corners: the band's outer
    // corner shows the photo again.
    ASSERT_TRUE(squareCorner(session().grabScreen(), probe))
        << "the corner is not square: " << session().screenshot(QStringLiteral("corner")).toStdString();
    ASSERT_TRUE(clickIntoField(slider + QPoint(-36, 27)))
        << "the corner radius field did not take the keyboard: "
        << session().screenshot(QStringLiteral("no-corner-field")).toStdString();
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("40"));
    // Tab commits the radius and leaves the field, so that Undo is the document's, not the field's.
    session().key(QStringLiteral("Tab"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !squareCorner(session().grabScreen(), probe); }, 10000))
        << "the corners did not round: " << session().screenshot(QStringLiteral("not-round")).toStdString();
    session().screenshot(QStringLiteral("corners-round"));

    // Undo takes the rounding back; fill and stroke stay.
    session().key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return squareCorner(session().grabScreen(), probe); }, 10000))
        << "Undo did not square the corners: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    EXPECT_TRUE(near(session().grabScreen().pixelColor(centre), QColor(255, 0, 0)));
    session().screenshot(QStringLiteral("corner-undone"));

    // Saved: the stored picture has the red rectangle with its 8-pixel stroke and square corners.
    const QString saved = session().filePath(QStringLiteral("court-styled.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    ASSERT_FALSE(file.composite.isNull());
    const double scale = double(file.composite.width()) / place.width();
    auto inPicture = [&](QPoint screen) {
        return QPoint(int((screen.x() - place.left()) * scale), int((screen.y() - place.top()) * scale));
    };
    EXPECT_TRUE(near(file.composite.pixelColor(inPicture(centre)), QColor(255, 0, 0)))
        << "the stored picture's rectangle is not red";
    const int storedBand = whiteRunLeftOf(file.composite, inPicture(probe));
    EXPECT_GE(storedBand, 7) << "the stored stroke is not 8 pixels wide";
    EXPECT_LE(storedBand, 9);
    EXPECT_TRUE(squareCorner(file.composite, inPicture(probe))) << "the stored corner is round";

    // Closed and opened again: the same rectangle shows.
    session().display().requestClose(session().windowTitled(QStringLiteral("court")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("court")));
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^court-styled\\.orvia")).id, 0u);
    ASSERT_TRUE(waitForPhoto(QStringLiteral("^court-styled\\.orvia"), 1, 4.0 / 3.0, 0.1,
                             QStringLiteral("reopened-photo")));
    const QRect again = photoPlace(QStringLiteral("^court-styled\\.orvia"));
    ASSERT_FALSE(again.isEmpty());
    const QPoint againCentre(again.left() + int(again.width() * 0.35),
                             again.top() + int(again.height() * 0.45));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return near(session().grabScreen().pixelColor(againCentre), QColor(255, 0, 0)); }, 10000))
        << "the reopened document does not show the red rectangle: "
        << session().screenshot(QStringLiteral("reopened-not-red")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
