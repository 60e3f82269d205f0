// The canvas rotation on the real window: keys turn the angle, undo steps back and closes, the
// commit rotates the document with or without the canvas growing.

#include "CropTestSupport.h"

#include "canvas/GVCanvasSurface.h"
#include "document/GVDocument.h"
#include "foundation/GVRotation.h"
#include "ns/UndoManager.h"
#include "tools/GVCanvasRotateAccesory.h"

namespace {

std::shared_ptr<GVCanvasRotateAccesory> startRotation(AccessoryWindow &w) {
    w.document->performFreeRotate();
    AccessoryWindow::spin(3);
    return std::dynamic_pointer_cast<GVCanvasRotateAccesory>(w.canvas->currentAccessory());
}

GVEventPtr altFunctionKey(quint16 code) {
    return std::make_shared<GVEvent>(ns::Event::keyEvent(
        ns::Event::KeyDown, QPointF(), ns::Event::OptionKeyMask | ns::Event::FunctionKeyMask, 0, nullptr,
        QString(), QString(), false, code));
}

// The pixels of the overlay the rotation draws over its preview, away from the hub in the middle, that
// carry any colour.
int overlayPixelsOutsideTheHub(AccessoryWindow &w, GVCanvasRotateAccesory &rotation) {
    const double s = w.canvas->scale();
    const QSizeF size(w.document->canvasBounds().width() * s, w.document->canvasBounds().height() * s);
    auto surface = GVCanvasSurface::surfaceWithSize(size, cg::ColorSpace::sRGB());
    surface->CGContext();
    rotation.drawRect(QRectF(QPointF(), size), *surface, w.canvas);
    const QImage image = surface->CGImage()->toQImage(QImage::Format_ARGB32);
    const QPointF hub(image.width() / 2.0, image.height() / 2.0);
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
    for (int i = 0; i < 3; ++i)
        w.key(Qt::Key_Right);
    EXPECT_NEAR(rotation->angle(), 3, 1e-9);
    rotation->setAngle(5);
    AccessoryWindow::holding(KLEventAdditions::ShiftKeyBit, [&] { w.key(Qt::Key_Left, Qt::ShiftModifier); });
    EXPECT_NEAR(rotation->angle(), 355, 1e-9);
    rotation->setAngle(4);
    EXPECT_TRUE(rotation->keyDown(altFunctionKey(107), w.canvas));
    EXPECT_NEAR(rotation->angle(), 354, 1e-9);

    // A fresh rotation: two changes, two undos back to 0°, the third closes it.
    w.key(Qt::Key_Escape);
    ASSERT_FALSE(w.canvas->currentAccessory());
    rotation = startRotation(w);
    ASSERT_TRUE(rotation);
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Right);
    ns::UndoManager *undo = w.document->undoManager();
    undo->undo();
    EXPECT_NEAR(rotation->angle(), 1, 1e-9);
    undo->undo();
    EXPECT_NEAR(rotation->angle(), 0, 1e-9);
    undo->undo();
    EXPECT_FALSE(w.canvas->currentAccessory()) << "the third undo closes the rotation";
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(400, 300));
}

TEST(GVCanvasRotateAccesory, NinetyDegreesPreviewsAndCommitsTheTurnedCanvasOnlyWithTheResize) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    for (bool resize : {true, false}) {
        SCOPED_TRACE(resize ? "resize on" : "resize off");
        AccessoryWindow w(QSize(400, 300));
        defaults.setBool(resize, QStringLiteral("resizeCanvasOnRotate"));
        auto rotation = startRotation(w);
        ASSERT_TRUE(rotation);
        rotation->setAngle(90);
        const double s = w.canvas->scale();
        const QRectF frame = rotation->previewFrame();
        EXPECT_NEAR(frame.width(), (resize ? 300 : 400) * s, 1e-6);
        EXPECT_NEAR(frame.height(), (resize ? 400 : 300) * s, 1e-6);
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.canvas->currentAccessory());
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
    defaults.setBool(false, QStringLiteral("showGridOnRotate"));
    EXPECT_EQ(GVCanvasRotateAccesory::showGridMenuTitle(), QStringLiteral("Show Grid"));
    rotation->toggleShowGuidesPref();
    EXPECT_EQ(GVCanvasRotateAccesory::showGridMenuTitle(), QStringLiteral("Hide Grid"));
    defaults.removeObjectForKey(QStringLiteral("showGridOnRotate"));
}

TEST(GVCanvasRotateAccesory, TheGridShowsOverThePreviewAndFollowsASpacingChangeAtOnce) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    AccessoryWindow w(QSize(400, 300));
    w.document->setShowsGridNoUndo(false);
    w.document->setGridSpacing(40);
    auto rotation = startRotation(w);
    ASSERT_TRUE(rotation);
    defaults.setBool(false, QStringLiteral("showGridOnRotate"));
    EXPECT_EQ(overlayPixelsOutsideTheHub(w, *rotation), 0) << "the document hides its grid";

    rotation->toggleShowGuidesPref();
    const int wide = overlayPixelsOutsideTheHub(w, *rotation);
    EXPECT_GT(wide, 0) << "the grid shows although the document hides it";

    AccessoryWindow::spin();
    w.document->setGridSpacing(10);
    EXPECT_TRUE(w.canvas->surfaceNeedsDisplay()) << "the spacing change asks for a redraw at once";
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
    rotation->setAngle(30);
    AccessoryWindow::spin(3);
    ASSERT_FALSE(w.canvas->surfaceNeedsDisplay());
    rotation->setAngle(60);
    EXPECT_FALSE(w.canvas->surfaceNeedsDisplay());
    const QRectF r = w.document->canvasBounds();
    const QRectF dirty = w.canvas->canvasDirtyRect();
    for (double angle : {30.0, 60.0}) {
        const QRectF turned = GVBoundsForRotatedRectAroundPointWithAngle(r, r.center(), angle);
        EXPECT_TRUE(dirty.contains(turned)) << angle;
    }
    defaults.removeObjectForKey(QStringLiteral("resizeCanvasOnRotate"));
}
