// The canvas rotation on the real window: keys turn the angle, undo steps back and closes, the
// commit rotates the document with or without the canvas growing.

#include "CropTestSupport.h"

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvasSurface.h"
#include "document/GVDocument.h"
#include "foundation/GVRotation.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"
#include "tools/GVCanvasRotateAccesory.h"

namespace {

// Starts the rotation through the document's own command and lets the event loop run so it can
// appear. The result is null when nothing, or an accessory of another type, is current, so callers
// must assert it before use.
std::shared_ptr<GVCanvasRotateAccesory> startRotation(AccessoryWindow &w) {
    w.document->performFreeRotate();
    AccessoryWindow::spin(3);
    return std::dynamic_pointer_cast<GVCanvasRotateAccesory>(w.canvas->currentAccessory());
}

// The character strings are empty, so the key can be recognised only by its code together with the
// Option and function-key flags.
GVEventPtr altFunctionKey(quint16 code) {
    return std::make_shared<GVEvent>(ns::Event::keyEvent(
        ns::Event::KeyDown, QPointF(), ns::Event::OptionKeyMask | ns::Event::FunctionKeyMask, 0, nullptr,
        QString(), QString(), false, code));
}

// The pixels of the overlay the rotation draws over its preview, away from the hub in the middle, that
// carry any colour.
int overlayPixelsOutsideTheHub(AccessoryWindow &w, GVCanvasRotateAccesory &rotation) {
    // The overlay is drawn at the size the document has on screen, its bounds times the zoom, and
    // not at the document's own size.
    const double s = w.canvas->scale();
    const QSizeF size(w.document->canvasBounds().width() * s, w.document->canvasBounds().height() * s);
    auto surface = GVCanvasSurface::surfaceWithSize(size, cg::ColorSpace::sRGB());
    surface->CGContext();
    rotation.drawRect(QRectF(QPointF(), size), *surface, w.canvas);
    const QImage image = surface->CGImage()->toQImage(QImage::Format_ARGB32);
    const QPointF hub(image.width() / 2.0, image.height() / 2.0);
    // The hub's radius of 26 is multiplied by the retina scale because distances here are measured
    // in image pixels: at a scale of 2, pixels up to 52 from the middle are left out. The 0.5
    // added to x and y below measures from pixel centres.
    const double k = w.canvas->retinaScale();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QLineF(hub, QPointF(x + 0.5, y + 0.5)).length() > 26 * k &&
                image.pixelColor(x, y).alpha() > 0)
                ++count;
    return count;
}

} // namespace

TEST(GVCanvasRotateAccesory, ArrowsAndAltFunctionKeysTurnTheAngleAndUndoStepsBackThenCloses) {
    AccessoryWindow w(QSize(400, 300));
    auto rotation = startRotation(w);
    ASSERT_TRUE(rotation) << "the document's free rotate installs the rotation";
    EXPECT_EQ(w.canvas->currentAccessory(), rotation);
    // A plain arrow turns by one degree, so three presses give 3.
    for (int i = 0; i < 3; ++i)
        w.key(Qt::Key_Right);
    EXPECT_NEAR(rotation->angle(), 3, 1e-9);
    // Chosen so that the step passes below zero: 5 - 10 = -5, which must come out as 355. Angles
    // wrap round and do not go negative.
    rotation->setAngle(5);
    AccessoryWindow::holding(KLEventAdditions::ShiftKeyBit, [&] { w.key(Qt::Key_Left, Qt::ShiftModifier); });
    EXPECT_NEAR(rotation->angle(), 355, 1e-9);
    rotation->setAngle(4);
    // Handed straight to the accessory, because w.key takes a Qt key and not a key code. The turn
    // is ten degrees without Shift: 4 - 10 = -6, which wraps to 354.
    EXPECT_TRUE(rotation->keyDown(altFunctionKey(107), w.canvas));
    EXPECT_NEAR(rotation->angle(), 354, 1e-9);

    // A fresh rotation: two changes, two undos back to 0°, the third closes it.
    w.key(Qt::Key_Escape);
    ASSERT_FALSE(w.canvas->currentAccessory());
    rotation = startRotation(w);
    ASSERT_TRUE(rotation);
    // Each key press leaves an undo step of its own, on top of the one from the install. The angle
    // therefore goes 2, 1, 0, and the next undo reaches the install.
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Right);
    ns::UndoManager *undo = w.document->undoManager();
    undo->undo();
    EXPECT_NEAR(rotation->angle(), 1, 1e-9);
    undo->undo();
    EXPECT_NEAR(rotation->angle(), 0, 1e-9);
    undo->undo();
    EXPECT_FALSE(w.canvas->currentAccessory()) << "the third undo closes the rotation";
    // Turning and undoing must not have touched the document, since only a commit changes its
    // size.
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(400, 300));
}

// A quick Shift+arrow may be over before the keyboard's state is read: the key's own Shift counts.
TEST(GVCanvasRotateAccesory, TheShiftOfTheKeyItselfTurnsByTenDegrees) {
    AccessoryWindow w(QSize(400, 300));
    auto rotation = startRotation(w);
    ASSERT_TRUE(rotation);
    // Sent without the held keyboard state that the test above sets, so the ten degrees can come
    // only from the event's own modifier.
    w.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(rotation->angle(), 10, 1e-9);
    // The plain arrow goes back by one and not ten, 10 - 1 = 9, so the earlier Shift does not
    // linger.
    w.key(Qt::Key_Left);
    EXPECT_NEAR(rotation->angle(), 9, 1e-9);
}

TEST(GVCanvasRotateAccesory, NinetyDegreesPreviewsAndCommitsTheTurnedCanvasOnlyWithTheResize) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    for (bool resize : {true, false}) {
        SCOPED_TRACE(resize ? "resize on" : "resize off");
        AccessoryWindow w(QSize(400, 300));
        // Set before the rotation starts, so that both the preview and the commit see the same
        // choice. The defaults are shared by all tests, so the key is removed after the loop.
        defaults.setBool(resize, QStringLiteral("resizeCanvasOnRotate"));
        auto rotation = startRotation(w);
        ASSERT_TRUE(rotation);
        rotation->setAngle(90);
        const double s = w.canvas->scale();
        const QRectF frame = rotation->previewFrame();
        // The preview frame is in view units, the document's size times the zoom. At 90 degrees
        // the 400 by 300 canvas needs 300 by 400 if it may grow; without the resize the frame
        // keeps its size and the picture turns inside it.
        EXPECT_NEAR(frame.width(), (resize ? 300 : 400) * s, 1e-6);
        EXPECT_NEAR(frame.height(), (resize ? 400 : 300) * s, 1e-6);
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.canvas->currentAccessory());
        // The commit must end with the very size the preview promised, and leave a step named
        // "Rotate" on the undo stack.
        EXPECT_EQ(w.document->canvasBounds().size(), resize ? QSizeF(300, 400) : QSizeF(400, 300));
        ns::UndoManager *undo = w.document->undoManager();
        ASSERT_TRUE(undo->canUndo());
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Rotate"));
    }
    defaults.removeObjectForKey(QStringLiteral("resizeCanvasOnRotate"));
}

TEST(GVCanvasRotateAccesory, TheGridOptionRetitlesTheMenuItem) {
    AccessoryWindow w(QSize(200, 100));
    auto rotation = startRotation(w);
    ASSERT_TRUE(rotation);
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // Written out explicitly so the starting title does not depend on a stored value. The title
    // names the next action: with the grid off it offers to show it, and the toggle flips the
    // preference and with it the title.
    defaults.setBool(false, QStringLiteral("showGridOnRotate"));
    EXPECT_EQ(GVCanvasRotateAccesory::showGridMenuTitle(), QStringLiteral("Show Grid"));
    rotation->toggleShowGuidesPref();
    EXPECT_EQ(GVCanvasRotateAccesory::showGridMenuTitle(), QStringLiteral("Hide Grid"));
    defaults.removeObjectForKey(QStringLiteral("showGridOnRotate"));
}

TEST(GVCanvasRotateAccesory, TheGridShowsOverThePreviewAndFollowsASpacingChangeAtOnce) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    AccessoryWindow w(QSize(400, 300));
    // The document's own grid is switched off, so any lines found later come from the rotation's
    // preference.
    w.document->setShowsGridNoUndo(false);
    w.document->setGridSpacing(40);
    auto rotation = startRotation(w);
    ASSERT_TRUE(rotation);
    defaults.setBool(false, QStringLiteral("showGridOnRotate"));
    // This also sets the baseline: outside the hub the overlay is empty, so pixels counted later
    // belong to the grid.
    EXPECT_EQ(overlayPixelsOutsideTheHub(w, *rotation), 0) << "the document hides its grid";

    rotation->toggleShowGuidesPref();
    const int wide = overlayPixelsOutsideTheHub(w, *rotation);
    EXPECT_GT(wide, 0) << "the grid shows although the document hides it";

    // Lets the redraw asked for by the toggle finish, so a pending redraw below must come from the
    // spacing.
    AccessoryWindow::spin();
    w.document->setGridSpacing(10);
    EXPECT_TRUE(w.canvas->surfaceNeedsDisplay()) << "the spacing change asks for a redraw at once";
    // Going from 40 to 10 makes four times as many lines, for example about 40 instead of 10
    // across the width of 400. Crossing lines share pixels, so the count does not grow exactly
    // fourfold, and more than double is enough.
    EXPECT_GT(overlayPixelsOutsideTheHub(w, *rotation), 2 * wide) << "with four times as many lines";
    defaults.removeObjectForKey(QStringLiteral("showGridOnRotate"));
}

// An angle step asks for the preview's area at both angles (the turned bounds with the resize on) and
// leaves the overlay, which does not change with the angle, as drawn.
TEST(GVCanvasRotateAccesory, AnAngleStepRedrawsThePreviewAtBothAnglesAndNotTheOverlay) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("resizeCanvasOnRotate"));
    AccessoryWindow w(QSize(400, 300));
    auto rotation = startRotation(w);
    ASSERT_TRUE(rotation);
    // Draws the first angle and waits until nothing is pending. Otherwise the dirty area and the
    // overlay flag read below could be left over from the start.
    rotation->setAngle(30);
    AccessoryWindow::spin(3);
    ASSERT_FALSE(w.canvas->surfaceNeedsDisplay());
    rotation->setAngle(60);
    EXPECT_FALSE(w.canvas->surfaceNeedsDisplay());
    // Both areas matter, the old one to be cleared and the new one to be drawn. The 400 by 300
    // canvas turned by 30 degrees needs about 496 by 460, and by 60 degrees about 460 by 496, so
    // neither covers the other and a dirty area for one angle alone would fail.
    const QRectF r = w.document->canvasBounds();
    const QRectF dirty = w.canvas->canvasDirtyRect();
    for (double angle : {30.0, 60.0}) {
        const QRectF turned = GVBoundsForRotatedRectAroundPointWithAngle(r, r.center(), angle);
        EXPECT_TRUE(dirty.contains(turned)) << angle;
    }
    defaults.removeObjectForKey(QStringLiteral("resizeCanvasOnRotate"));
}

namespace {

// Draws one complete frame by the chosen road. Canvas and surface are both marked first, so
// nothing is kept from the frame before, and a pixel that only one road leaves undrawn stands out
// in magenta.
QImage drawWholeFrame(GVCanvas &canvas, bool general) {
    canvas.setCanvasNeedsDisplay();
    canvas.setSurfaceNeedsDisplay();
    canvas.setForceGeneralFrameRoad(general);
    QImage &target = canvas.swView()->frameImage();
    target.fill(Qt::magenta);
    EXPECT_TRUE(canvas.drawFrame(QRectF(0, 0, canvas.width(), canvas.height()), target));
    // The flag stays on the canvas, so it is switched off again for whoever draws next.
    canvas.setForceGeneralFrameRoad(false);
    // The target is the view's own frame image, and the next call fills it again. A deep copy
    // keeps the first picture intact for the comparison.
    return target.copy();
}

// The largest difference in any one channel, not the sum: (10, 20, 30) against (11, 18, 30) at
// equal alpha gives 2.
int difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

// The turned preview's 8-bit road (each row of the view made in one pass from the bytes of the reduced
// copy) gives the general road's pixels within a level: at angles and zooms below, at and above 100 %,
// with the canvas growing or not, with and without the grid, over an opaque picture and over one whose
// transparent parts show the checkerboard; without colour management (the default) and managed in a
// linear space.
class GVCanvasRotatePreviewRoad : public ::testing::TestWithParam<const char *> {};

TEST_P(GVCanvasRotatePreviewRoad, TheEightBitRoadGivesTheGeneralRoadsPixels) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    AccessoryWindow w(QSize(300, 200));
    w.document->setWorkingColorSpaceName(QString::fromLatin1(GetParam()));
    // Blocks of 7 by 5 pixels, a third of them fully clear, the rest with varying green and an
    // alpha from 40 to 254. At (21, 0) the sum is 3, so the pixel is clear; at (10, 3) it is 1,
    // which gives green 50 and alpha 70. Hard edges and partial alpha are where rounding would
    // show.
    const Pixels holes = Pixels::make(300, 200, [](int x, int y) {
        return (x / 7 + y / 5) % 3 == 0 ? QColor(0, 0, 0, 0)
                                        : QColor(200, 40 + x % 50, 90, 40 + (x * y) % 215);
    });
    auto top = GVBitmapLayer::layerWithImage(holes.image(), QPointF(), w.document);
    w.document->baseGroup()->addLayer(top);
    const double zooms[] = {0.3, 0.45, 0.5, 0.8, 1, 2.5};
    const double angles[] = {0, 7, 33.5, 90, 211};
    for (bool transparent : {false, true}) {
        // Exactly one of the two layers is visible: the window's own for the opaque case, the one
        // with holes for the other.
        w.layer->setVisibleNoUndo(!transparent);
        top->setVisibleNoUndo(transparent);
        auto rotation = startRotation(w);
        ASSERT_TRUE(rotation);
        int step = 0;
        for (double zoom : zooms)
            for (double angle : angles) {
                // The step number runs through the four combinations of resize and grid: 0
                // neither, 1 resize, 2 grid, 3 both. With five angles to a zoom, the same angle
                // meets the next combination at the next zoom: angle 0 has step 0 at zoom 0.3 and
                // step 5, resize only, at 0.45.
                const bool resize = step % 2 == 1, grid = step / 2 % 2 == 1;
                ++step;
                SCOPED_TRACE(testing::Message()
                             << (transparent ? "transparent" : "opaque") << ", zoom " << zoom << ", " << angle
                             << "°" << (resize ? ", resized" : "") << (grid ? ", grid" : ""));
                defaults.setBool(resize, QStringLiteral("resizeCanvasOnRotate"));
                defaults.setBool(grid, QStringLiteral("showGridOnRotate"));
                w.canvas->setScale(zoom, true);
                rotation->setAngle(angle);
                // Managed in another space than linear sRGB, the reduced copies hold floats, which only
                // the general road reads.
                if (std::string(GetParam()) != "null" && zoom <= 0.5) {
                    EXPECT_FALSE(w.canvas->previewTakesEightBitRoad());
                    continue;
                }
                // If the fast road were not open here, both frames would be drawn by the general
                // one and would agree without proving anything.
                ASSERT_TRUE(w.canvas->previewTakesEightBitRoad());
                const QImage eight = drawWholeFrame(*w.canvas, false);
                const QImage general = drawWholeFrame(*w.canvas, true);
                ASSERT_EQ(eight.size(), general.size());
                int worst = 0, shown = 0;
                QPoint where;
                // The corner pixel is taken as the backdrop, and pixels that differ from it are
                // counted as shown.
                const QRgb backdrop = general.pixel(0, 0);
                for (int y = 0; y < eight.height(); ++y)
                    for (int x = 0; x < eight.width(); ++x) {
                        const int d = difference(eight.pixel(x, y), general.pixel(x, y));
                        shown += general.pixel(x, y) != backdrop;
                        // Only a strictly larger difference replaces the position, so the message
                        // points to the first of the worst pixels.
                        if (d > worst) worst = d, where = QPoint(x, y);
                    }
                EXPECT_LE(worst, 1) << "at " << where.x() << "," << where.y();
                // Guards against two empty frames, which would match perfectly.
                EXPECT_GT(shown, 1000) << "the preview shows";
            }
        // Leaves the rotation without committing, so the document is unturned when the next round
        // starts a new one.
        w.key(Qt::Key_Escape);
        ASSERT_FALSE(w.canvas->currentAccessory());
    }
    defaults.removeObjectForKey(QStringLiteral("resizeCanvasOnRotate"));
    defaults.removeObjectForKey(QStringLiteral("showGridOnRotate"));
}

INSTANTIATE_TEST_SUITE_P(WorkingSpaces, GVCanvasRotatePreviewRoad,
                         ::testing::Values("null", "genericRGBLinear"));
