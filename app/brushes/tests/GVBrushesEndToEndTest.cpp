// Painting on the real document window: presses, drags and tablet events sent to the canvas widget go
// the whole road (canvas, layer, entry, worker, sampler, dabber) as a person's would. When
// ORVIA_BRUSHES_GRAB_DIR names a folder, the window is grabbed there after each stroke.

#include "GVStartup.h"
#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushesRegistration.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasColorLoupe.h"
#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QDir>
#include <QImage>
#include <QTabletEvent>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#include "BrushesWindowTestSupport.h"

namespace {

using namespace brushes_test;

void grab(QWidget *window, const QString &name) {
    const QString folder = qEnvironmentVariable("ORVIA_BRUSHES_GRAB_DIR");
    if (folder.isEmpty() || !window) return;
    window->grab().save(QDir(folder).filePath(name));
}

void sendTablet(GVCanvas *canvas, QEvent::Type type, QPointF canvasPoint, double pressure) {
    const QPointF local = widgetPoint(canvas, canvasPoint);
    const QPointF global = canvas->mapToGlobal(local);
    QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), local, global, pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, type == QEvent::TabletRelease ? Qt::LeftButton : Qt::LeftButton,
                       type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(canvas, &event);
}

// The same drag with each move sent only once the stroke has handled the one before (one move a turn
// of the event loop), as a slow hand gives them.
void dragSlowly(GVCanvas *canvas, const std::vector<QPointF> &points) {
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [canvas, points, weak = std::weak_ptr<std::function<void(size_t)>>(next)](size_t i) {
        if (i == points.size()) {
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetPoint(canvas, points.back()));
            return;
        }
        QTest::mouseMove(canvas, widgetPoint(canvas, points[i]), 0);
        if (auto self = weak.lock()) QTimer::singleShot(2, canvas, [self, i] { (*self)(i + 1); });
    };
    QTimer::singleShot(20, canvas, [next] { (*next)(1); });
    QTest::mousePress(canvas, Qt::LeftButton, {}, widgetPoint(canvas, points.front()));
    QCoreApplication::processEvents();
}

quint64 layerChecksum(GVBitmapLayer &layer) {
    GVImageAccumulator::ScopedBuffer b = layer.drawableAccumulator()->getvImageBuffer();
    quint64 sum = 1469598103934665603ull;
    for (size_t row = 0; row < b.height; ++row)
        for (size_t i = 0; i < 4 * b.width; ++i)
            sum = (sum ^ b.data[row * b.rowBytes + i]) * 1099511628211ull;
    return sum;
}

} // namespace

TEST(GVBrushesEndToEnd, ThePaintBrushPaintsUndoesAndRedoesOnTheRealCanvas) {
    Fixture f;
    ASSERT_TRUE(f.canvas);
    // The Paint tool by its key.
    QTest::keyClick(f.canvas, Qt::Key_B);
    QCoreApplication::processEvents();
    if (f.palette->selectedToolTag() != 26) f.palette->setSelectedToolTag(26);
    ASSERT_EQ(f.palette->selectedToolTag(), 26);

    drag(f.canvas, line(QPointF(60, 150), QPointF(340, 150), 28));
    grab(f.window, "brush-stroke.png");
    for (double x : {80.0, 150.0, 200.0, 300.0})
        EXPECT_EQ(pixelAt(*f.layer, QPointF(x, 150)), (std::array<int, 4>{0, 0, 0, 255}))
            << "on the path at " << x;
    EXPECT_EQ(pixelAt(*f.layer, QPointF(200, 175)), (std::array<int, 4>{255, 255, 255, 255})) << "25 px away";

    ns::UndoManager *undo = f.document->undoManager();
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->undoActionName(), "Brushing");
    // The menu bar's Undo and Redo (the program's journey presses Ctrl+Z and Ctrl+Shift+Z).
    undo->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(pixelAt(*f.layer, QPointF(200, 150)), (std::array<int, 4>{255, 255, 255, 255})) << "undone";
    undo->redo();
    QCoreApplication::processEvents();
    EXPECT_EQ(pixelAt(*f.layer, QPointF(200, 150)), (std::array<int, 4>{0, 0, 0, 255})) << "redone";
}

TEST(GVBrushesEndToEnd, TheEraserClearsAndThePreferenceTurnsPaintingOff) {
    Fixture f;
    ASSERT_TRUE(f.canvas);
    f.palette->setSelectedToolTag(15);
    drag(f.canvas, line(QPointF(60, 100), QPointF(340, 100), 28));
    EXPECT_EQ(pixelAt(*f.layer, QPointF(200, 100))[3], 0) << "erased to transparency";
    EXPECT_EQ(pixelAt(*f.layer, QPointF(200, 130))[3], 255);
    grab(f.window, "eraser-stroke.png");

    ns::UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("velocityBrush"));
    f.palette->setSelectedToolTag(26);
    drag(f.canvas, line(QPointF(60, 200), QPointF(340, 200), 28));
    EXPECT_EQ(pixelAt(*f.layer, QPointF(200, 200)), (std::array<int, 4>{255, 255, 255, 255}))
        << "nothing painted";
}

TEST(GVBrushesEndToEnd, PenPressureWidensTheStrokeWithoutMouseTwins) {
    Fixture f;
    ASSERT_TRUE(f.canvas);
    f.palette->setSelectedToolTag(26);
    auto brush = GVBrushDesignerController::sharedBrushDesigner()->paintBrush();
    brush->setPressureCausesWidth(true);
    brush->setBrushSize(30);
    int dabsWithPressure = 0;

    auto strokeAt = [&](double y, bool rising) {
        const std::vector<QPointF> points = line(QPointF(60, y), QPointF(340, y), 40);
        QTimer::singleShot(20, f.canvas, [&, points, rising] {
            for (size_t i = 1; i < points.size(); ++i)
                sendTablet(f.canvas, QEvent::TabletMove, points[i],
                           rising ? 0.2 + 0.8 * double(i) / 40 : 1.0);
            sendTablet(f.canvas, QEvent::TabletRelease, points.back(), 0);
        });
        sendTablet(f.canvas, QEvent::TabletPress, points.front(), rising ? 0.2 : 1.0);
        QCoreApplication::processEvents();
    };
    strokeAt(80, true);
    (void)dabsWithPressure;
    // The stroke is narrow at its start and wide at its end.
    auto coveredHeight = [&](double x, double y) {
        int covered = 0;
        for (int dy = -20; dy <= 20; ++dy)
            if (pixelAt(*f.layer, QPointF(x, y + dy))[0] < 128) ++covered;
        return covered;
    };
    const int early = coveredHeight(90, 80), late = coveredHeight(320, 80);
    EXPECT_GT(late, early + 6) << "early " << early << " late " << late;
    grab(f.window, "pressure-stroke.png");
}

TEST(GVBrushesEndToEnd, AColourPickedFromThePictureWithTheLoupePaintsTheNextStroke) {
    Fixture f;
    ASSERT_TRUE(f.canvas);
    // The left half of the picture is a teal the stroke colour is not.
    QImage half(400, 300, QImage::Format_RGBA8888_Premultiplied);
    half.fill(Qt::white);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            half.setPixelColor(x, y, QColor(20, 140, 150));
    f.layer->setCIImage(
        ci::CIImage::imageWithCGImage(cg::Image::createFromQImage(half, cg::ColorSpace::sRGB())));
    f.layer->commitCIImageToBackingContext();
    f.document->undoManager()->removeAllActions();
    f.palette->setSelectedToolTag(26);
    QCoreApplication::processEvents();

    // The palette's colour well starts the loupe on the canvas; it samples the screen, which the
    // offscreen platform has not: the window's own picture is handed in as the screen.
    const QImage screen = f.window->grab().toImage();
    f.palette->selectColor(nullptr);
    GVCanvasColorLoupeController *loupe = GVCanvasColorLoupeController::controllerForCanvas(f.canvas);
    ASSERT_TRUE(loupe && loupe->isOpen() && loupe->colorPickerView());
    loupe->colorPickerView()->setSampleImage(screen, f.window->mapToGlobal(QPoint(0, 0)));
    loupe->setPointerLocation(f.canvas->mapToGlobal(widgetPoint(f.canvas, QPointF(100, 150))));
    loupe->mouseMoved();
    const QColor picked = loupe->colorPickerView()->currentColor();
    EXPECT_NEAR(picked.red(), 20, 3);
    EXPECT_NEAR(picked.green(), 140, 3);
    EXPECT_NEAR(picked.blue(), 150, 3);
    loupe->colorPickerView()->commitColor(Qt::NoModifier);
    EXPECT_FALSE(loupe->isOpen());

    // The next stroke, on the white half, paints in the picked colour.
    drag(f.canvas, line(QPointF(240, 150), QPointF(360, 150), 12));
    const auto painted = pixelAt(*f.layer, QPointF(300, 150));
    EXPECT_NEAR(painted[0], 20, 4);
    EXPECT_NEAR(painted[1], 140, 4);
    EXPECT_NEAR(painted[2], 150, 4);
    EXPECT_EQ(pixelAt(*f.layer, QPointF(300, 180)), (std::array<int, 4>{255, 255, 255, 255}));
}

// Moves that pile up while the stroke is busy with the one before (all sent in one go, so each dab
// pass runs on the queue while the next move is handled) paint exactly what the same moves handled
// one at a time paint, on the real canvas; the stroke is one step that undoes and redoes.
TEST(GVBrushesEndToEnd, MovesFasterThanTheStrokePaintAsMovesOneAtATime) {
    Fixture f;
    ASSERT_TRUE(f.canvas);
    f.palette->setSelectedToolTag(26);
    ASSERT_EQ(f.palette->selectedToolTag(), 26);
    auto brush = GVBrushDesignerController::sharedBrushDesigner()->paintBrush();
    brush->setBrushSize(40);
    brush->setSoftness(100);
    brush->setOpacity(30);
    brush->setSpacing(5);
    brush->setVelocityCausesWidth(false);
    std::vector<QPointF> points;
    for (int i = 0; i <= 60; ++i)
        points.emplace_back(60 + 4.5 * i, 150 + 60 * std::sin(i * 0.15));
    const quint64 white = layerChecksum(*f.layer);

    drag(f.canvas, points);
    const quint64 fast = layerChecksum(*f.layer);
    EXPECT_NE(fast, white);
    ns::UndoManager *undo = f.document->undoManager();
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->undoActionName(), "Brushing");
    undo->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(layerChecksum(*f.layer), white) << "undone";
    undo->redo();
    QCoreApplication::processEvents();
    EXPECT_EQ(layerChecksum(*f.layer), fast) << "redone";
    undo->undo();
    QCoreApplication::processEvents();

    dragSlowly(f.canvas, points);
    EXPECT_EQ(layerChecksum(*f.layer), fast) << "the slow stroke differs from the fast one";
}
