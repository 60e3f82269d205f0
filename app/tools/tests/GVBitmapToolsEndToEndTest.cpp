// The paint bucket and instant alpha on the real document window and canvas: mouse presses sent to
// the canvas widget go the whole road (canvas, layer, tool, seed fill) as a user's would. When
// ORVIA_TOOLS_GRAB_DIR names a folder, the window is grabbed there after each tool.

#include "FillTestSupport.h"

#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVEvent.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QDir>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

void grab(QWidget *window, const QString &name) {
    const QString folder = qEnvironmentVariable("ORVIA_TOOLS_GRAB_DIR");
    if (folder.isEmpty() || !window) return;
    window->grab().save(QDir(folder).filePath(name));
}

// Presses at a canvas point and, from inside the tool's tracking loop, drags by `drag` view points
// and releases; `whileDragging` names the grab taken before the release.
void pressAndDrag(GVCanvas *canvas, QPointF canvasPoint, QPoint drag, const QString &whileDragging = {}) {
    const QPoint at =
        canvas->widgetPointFromViewPoint(canvas->translateCanvasPointToView(canvasPoint)).toPoint();
    // The loop takes the moves once this callback returns; the release comes later, after the
    // drag has been drawn.
    QTimer::singleShot(20, canvas, [canvas, at, drag] {
        if (drag.isNull()) return;
        QTest::mouseMove(canvas, at + drag / 2);
        QTest::mouseMove(canvas, at + drag);
    });
    QTimer::singleShot(150, canvas, [canvas, at, drag, whileDragging] {
        if (!whileDragging.isEmpty()) grab(canvas->window(), whileDragging);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, at + drag);
    });
    QTest::mousePress(canvas, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

} // namespace

TEST(GVBitmapToolsEndToEnd, ThePaintBucketFillsAndInstantAlphaClearsOnTheRealCanvas) {
    ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
    GVRegisterAtStartup();
    GVRegisterWindowClasses();
    GVToolsRegister();

    // A white 400 × 300 image with a black block.
    const QRectF block(260, 40, 100, 80);
    const Pixels pixels = Pixels::make(400, 300, [&](int x, int y) {
        return block.contains(QPointF(x + 0.5, y + 0.5)) ? QColor(0, 0, 0) : QColor(255, 255, 255);
    });
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(400, 300));
    auto layer = GVBitmapLayer::layerWithImage(pixels.image(), QPointF(), document);
    document->baseGroup()->addLayer(layer);
    document->selectLayer(layer);
    document->makeWindowControllers();
    auto controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
    ASSERT_TRUE(controller);
    controller->showWindow();
    QWidget *window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *canvas = window->findChild<GVCanvas *>();
    ASSERT_TRUE(canvas);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    GVToolPaletteController *palette = controller->paletteController();
    ASSERT_TRUE(palette);
    palette->setFillColor(cg::Color::rgb(0, 0.5, 1));
    palette->setSelectedToolTag(12);
    pressAndDrag(canvas, QPointF(100, 150), QPoint());
    EXPECT_EQ(renderPixels(layer->translatedCIImageFromUndoContext(), QRectF(100, 150, 1, 1)).bytes,
              (std::vector<uint8_t>{0, 128, 255, 255}))
        << "the white area takes the palette's colour";
    EXPECT_EQ(renderPixels(layer->translatedCIImageFromUndoContext(), QRectF(300, 80, 1, 1)).bytes,
              (std::vector<uint8_t>{0, 0, 0, 255}))
        << "the black block is another region";
    grab(window, QStringLiteral("paint-bucket.png"));

    palette->setSelectedToolTag(32);
    pressAndDrag(canvas, QPointF(300, 80), QPoint(30, 20), QStringLiteral("instant-alpha-dragging.png"));
    EXPECT_EQ(renderPixels(layer->translatedCIImageFromUndoContext(), QRectF(300, 80, 1, 1)).bytes[3], 0)
        << "the block is cleared";
    EXPECT_EQ(renderPixels(layer->translatedCIImageFromUndoContext(), QRectF(100, 150, 1, 1)).bytes[3], 255);
    grab(window, QStringLiteral("instant-alpha.png"));

    // A script's press makes one pass and returns without waiting for a release.
    palette->setFillColor(cg::Color::rgb(1, 0, 0));
    palette->setSelectedToolTag(12);
    canvas->mouseDown(GVEvent::eventWithLocationInCanvas(QPointF(20, 20)));
    EXPECT_EQ(renderPixels(layer->translatedCIImageFromUndoContext(), QRectF(20, 20, 1, 1)).bytes,
              (std::vector<uint8_t>{255, 0, 0, 255}));

    controller.reset();
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GVSetWindowControllerFactory(nullptr);
    GVWindowController::setCanvasFactory(nullptr);
    GVWindowServices::shared().reset();
    for (const char *key : {"selectedToolTag", "strokeColor6", "fillColor6", "fillTolerance"})
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
}
