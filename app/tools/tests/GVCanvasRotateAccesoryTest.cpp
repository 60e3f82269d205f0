// The canvas rotation on the real window: keys turn the angle, undo steps back and closes, the
// commit rotates the document with or without the canvas growing.

#include "CropTestSupport.h"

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
