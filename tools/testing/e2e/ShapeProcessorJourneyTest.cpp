// The shape processors: a rectangle drawn on a photo gets a Rotate processor from the Process menu
// (opened from the menu bar with the keyboard), which brings the processor palette into the window's
// right pane; an angle of 30 typed into the processor's field turns the rectangle on the canvas while
// the layer's own rectangle stays as drawn; Undo takes the turn back and Redo brings it again; a drag
// with the move tool over the turned rectangle warns and moves nothing; the
// document saved keeps the processor in its file and shows the turned rectangle in its stored picture;
// opened again it shows the turned rectangle, and Process > Flatten Shape Processors makes the turn the
// layer's own (saved again, the file holds no processors). With the focus left in the shape palette's
// stroke width field after a width typed there, Process > Rotate still adds its processor. Translate
// Location's offset typed into its field moves the rectangle, and Undo brings it back.
#include "Journey.h"
#include "OrviaFile.h"

#include <QThread>

namespace {

class ShapeProcessorJourney : public Journey {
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

    // Default colours, the rectangle tool by its key, a rectangle dragged out on the photo at `place`.
    void dragOutRectangle(const QRect &place, QPoint from, QPoint to) {
        session().click(place.center());
        session().key(QStringLiteral("d"));
        session().key(QStringLiteral("r"));
        session().drag(from, to);
    }

    // An item of the Process menu from the keyboard: Alt opens the menu bar on its first menu, Right
    // nine times reaches Process (Orvia, File, Edit, Image, Layer, Shape, View, Tools, Filter,
    // Process), Down opens it, Up goes round to its last item (Flatten Shape Processors) and on:
    // Rotate is six up (above Flip, the two distributions and Show Shape Processors), Translate
    // Location eight (above Scale Shapes).
    void chooseProcessItem(int upsFromTheTop) {
        session().key(QStringLiteral("alt"));
        for (int i = 0; i < 9; ++i)
            session().key(QStringLiteral("Right"));
        session().key(QStringLiteral("Down"));
        QThread::msleep(300);
        session().screenshot(QStringLiteral("process-menu"));
        for (int i = 0; i < upsFromTheTop; ++i)
            session().key(QStringLiteral("Up"));
        session().key(QStringLiteral("Return"));
    }
    void chooseProcessRotate() { chooseProcessItem(6); }

    // The processor's number field, found as a person finds it: the widest white box in the window's
    // right pane (right of the photo, above the layers list's lower half); its centre on the screen, a
    // null point when none shows.
    QPoint processorField(const QRect &window, const QRect &photo) {
        const QImage screen = session().grabScreen();
        const QRect pane(QPoint(photo.right() + 20, window.top() + 60),
                         QPoint(window.right() - 4, window.top() + window.height() / 2));
        const QRect box = e2e::largestRectOfColor(screen.copy(pane), Qt::white, 3);
        if (box.width() < 60 || box.height() < 10) return {};
        return pane.topLeft() + box.center();
    }
};

TEST_F(ShapeProcessorJourney, ARotateProcessorFromTheProcessMenuTurnsTheShapeIsUndoneSavedAndReopened) {
    const QString photo = writeCameraJpeg(QStringLiteral("yard.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^yard\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    const QPoint from = at(0.25, 0.25), to = at(0.55, 0.6);
    const QPoint centre = (from + to) / 2;
    // Just inside the drawn rectangle's top left corner (clear of its corner knob and frame): inside
    // the rectangle as drawn, outside it once turned by 30° about its centre.
    const QPoint corner = from + QPoint(12, 12);
    auto cornerIsBlack = [&] { return near(session().grabScreen().pixelColor(corner), Qt::black); };

    dragOutRectangle(place, from, to);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return near(session().grabScreen().pixelColor(centre), Qt::black) && cornerIsBlack(); }, 10000))
        << "no black rectangle where it was dragged: "
        << session().screenshot(QStringLiteral("no-rectangle")).toStdString();
    session().screenshot(QStringLiteral("rectangle"));

    chooseProcessRotate();

    // The processor palette shows with the processor's field.
    const QRect window = session().windowTitled(title).geometry;
    QPoint field;
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return !(field = processorField(window, place)).isNull(); }, 10000))
        << "the processor palette does not show: "
        << session().screenshot(QStringLiteral("no-processor-palette")).toStdString();
    session().screenshot(QStringLiteral("processor-palette"));
    EXPECT_TRUE(cornerIsBlack()) << "a rotation of 0 turns nothing";

    // An angle of 30 typed into the field turns the rectangle.
    session().click(field);
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("30"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !cornerIsBlack(); }, 10000))
        << "the rectangle did not turn: " << session().screenshot(QStringLiteral("not-turned")).toStdString();
    EXPECT_TRUE(near(session().grabScreen().pixelColor(centre), Qt::black)) << "turned about its centre";
    session().screenshot(QStringLiteral("turned"));

    // Tab leaves the field, so that Undo is the document's; Undo takes the turn back, Redo brings it.
    session().key(QStringLiteral("Tab"));
    session().key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(E2ESession::waitUntil(cornerIsBlack, 10000))
        << "Undo did not take the turn back: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));
    session().key(QStringLiteral("ctrl+shift+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !cornerIsBlack(); }, 10000))
        << "Redo did not turn it again: " << session().screenshot(QStringLiteral("not-redone")).toStdString();

    // While the processor is at work the shapes shown are not the layer's own: a drag with the move
    // tool over the turned rectangle warns and moves nothing.
    session().key(QStringLiteral("v"));
    const QPoint beyond(to.x() + 80, centre.y());
    session().drag(centre, centre + QPoint(to.x() - from.x(), 0));
    QThread::msleep(300);
    session().screenshot(QStringLiteral("processed-warning"));
    QThread::msleep(700);
    {
        const QImage screen = session().grabScreen();
        EXPECT_TRUE(near(screen.pixelColor(centre), Qt::black)) << "the rectangle moved away";
        EXPECT_FALSE(near(screen.pixelColor(beyond), Qt::black))
            << "the drag moved the rectangle: "
            << session().screenshot(QStringLiteral("moved")).toStdString();
        EXPECT_FALSE(near(screen.pixelColor(corner), Qt::black)) << "still turned";
    }

    // Saved: the file keeps the processor with its angle, and the stored picture is turned.
    const QString saved = session().filePath(QStringLiteral("yard-turned.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    const QByteArray chain = OrviaFile::layerAttribute(saved, QStringLiteral("Shape Layer"),
                                                       QStringLiteral("orvia.layerProcessList"));
    EXPECT_TRUE(chain.contains("GVShapeAttributeProcessor")) << chain.toStdString();
    EXPECT_TRUE(chain.contains("inputRotateAngle")) << chain.toStdString();
    ASSERT_FALSE(file.composite.isNull());
    const double scale = double(file.composite.width()) / place.width();
    auto inPicture = [&](QPoint screen) {
        return QPoint(int((screen.x() - place.left()) * scale), int((screen.y() - place.top()) * scale));
    };
    EXPECT_TRUE(near(file.composite.pixelColor(inPicture(centre)), Qt::black));
    EXPECT_FALSE(near(file.composite.pixelColor(inPicture(corner)), Qt::black))
        << "the stored picture shows the rectangle unturned";

    // Closed and opened again: the turned rectangle shows.
    session().display().requestClose(session().windowTitled(QStringLiteral("yard")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("yard")));
    ASSERT_TRUE(openFromFileManager({saved}));
    const QString again = QStringLiteral("^yard-turned\\.orvia");
    ASSERT_NE(session().waitForWindow(again).id, 0u);
    ASSERT_TRUE(waitForPhoto(again, 1, 4.0 / 3.0, 0.1, QStringLiteral("reopened-photo")));
    const QRect reopened = photoPlace(again);
    ASSERT_FALSE(reopened.isEmpty());
    auto mapped = [&](QPoint p) {
        return QPoint(reopened.left() + (p.x() - place.left()) * reopened.width() / place.width(),
                      reopened.top() + (p.y() - place.top()) * reopened.height() / place.height());
    };
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            const QImage screen = session().grabScreen();
            return near(screen.pixelColor(mapped(centre)), Qt::black) &&
                   !near(screen.pixelColor(mapped(corner)), Qt::black);
        },
        10000))
        << "the reopened document does not show the turned rectangle: "
        << session().screenshot(QStringLiteral("reopened-not-turned")).toStdString();
    session().screenshot(QStringLiteral("reopened"));

    // Process > Flatten Shape Processors (the menu's last item) makes the turn the layer's own: the
    // rectangle stays turned, and saved again the file holds no processors.
    session().key(QStringLiteral("alt"));
    for (int i = 0; i < 9; ++i)
        session().key(QStringLiteral("Right"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Up"));
    session().key(QStringLiteral("Return"));
    QThread::msleep(500);
    session().key(QStringLiteral("ctrl+s"));
    // The save is over when the file reads whole before and after the attribute is read (a read
    // while the program writes finds the database locked and reads nothing).
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            const bool before = OrviaFile::read(saved).isValid;
            const QByteArray chainNow = OrviaFile::layerAttribute(saved, QStringLiteral("Shape Layer"),
                                                                  QStringLiteral("orvia.layerProcessList"));
            return before && chainNow.isEmpty() && OrviaFile::read(saved).isValid;
        },
        10000))
        << "the saved file still holds the processors: "
        << session().screenshot(QStringLiteral("not-flattened")).toStdString();
    const QImage flattenedScreen = session().grabScreen();
    EXPECT_TRUE(near(flattenedScreen.pixelColor(mapped(centre)), Qt::black));
    EXPECT_FALSE(near(flattenedScreen.pixelColor(mapped(corner)), Qt::black)) << "flattening undid the turn";
    const OrviaFile flattened = OrviaFile::read(saved);
    ASSERT_TRUE(flattened.isValid) << flattened.error.toStdString();
    EXPECT_FALSE(near(flattened.composite.pixelColor(inPicture(corner)), Qt::black));
    EXPECT_TRUE(near(flattened.composite.pixelColor(inPicture(centre)), Qt::black));
    session().screenshot(QStringLiteral("flattened"));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(ShapeProcessorJourney, TheProcessMenuAddsAProcessorWhileThePalettesFieldHasTheFocus) {
    const QString photo = writeCameraJpeg(QStringLiteral("lane.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^lane\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    const QPoint from(place.left() + place.width() / 4, place.top() + place.height() / 4);
    const QPoint to(place.left() + place.width() * 11 / 20, place.top() + place.height() * 3 / 5);
    const QPoint centre = (from + to) / 2;
    dragOutRectangle(place, from, to);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return near(session().grabScreen().pixelColor(centre), Qt::black); }, 10000))
        << "no black rectangle where it was dragged: "
        << session().screenshot(QStringLiteral("no-rectangle")).toStdString();

    // A stroke width typed into the shape palette's field; Return keeps the focus in the field.
    const QRect window = session().windowTitled(title).geometry;
    QPoint slider;
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !(slider = strokeSliderButton(window)).isNull(); }, 10000))
        << "the shape palette does not show: "
        << session().screenshot(QStringLiteral("no-palette")).toStdString();
    ASSERT_TRUE(clickIntoField(slider + QPoint(-36, 0)))
        << "the stroke width field did not take the keyboard: "
        << session().screenshot(QStringLiteral("no-stroke-field")).toStdString();
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("6"));
    session().key(QStringLiteral("Return"));
    QThread::msleep(300);
    session().screenshot(QStringLiteral("stroke-typed"));

    // Process > Rotate from the keyboard: the processor palette shows with the processor's field.
    chooseProcessRotate();
    QPoint field;
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return !(field = processorField(window, place)).isNull(); }, 10000))
        << "Process > Rotate added no processor: "
        << session().screenshot(QStringLiteral("no-processor")).toStdString();
    session().screenshot(QStringLiteral("processor-added"));
}

// Translate Location from the Process menu shows its offset fields: an offset typed into one moves
// the rectangle off its place, and Undo brings it back.
TEST_F(ShapeProcessorJourney, ATranslateProcessorsOffsetTypedIntoItsFieldMovesTheShape) {
    const QString photo = writeCameraJpeg(QStringLiteral("quay.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^quay\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    const QPoint from(place.left() + place.width() / 4, place.top() + place.height() / 4);
    const QPoint to(place.left() + place.width() * 11 / 20, place.top() + place.height() * 3 / 5);
    const QPoint centre = (from + to) / 2;
    auto centreIsBlack = [&] { return near(session().grabScreen().pixelColor(centre), Qt::black); };
    dragOutRectangle(place, from, to);
    ASSERT_TRUE(E2ESession::waitUntil(centreIsBlack, 10000))
        << "no black rectangle where it was dragged: "
        << session().screenshot(QStringLiteral("no-rectangle")).toStdString();

    chooseProcessItem(8);
    const QRect window = session().windowTitled(title).geometry;
    QPoint field;
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return !(field = processorField(window, place)).isNull(); }, 10000))
        << "Translate Location shows no offset field: "
        << session().screenshot(QStringLiteral("no-offset-field")).toStdString();
    session().screenshot(QStringLiteral("offset-fields"));
    // 500 pixels either way is more than half the rectangle's width and height.
    session().click(field);
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("500"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !centreIsBlack(); }, 10000))
        << "the offset did not move the rectangle: "
        << session().screenshot(QStringLiteral("not-moved")).toStdString();
    session().screenshot(QStringLiteral("moved"));
    session().key(QStringLiteral("Tab"));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil(centreIsBlack, 10000))
        << "Undo did not bring the rectangle back: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
}

} // namespace
