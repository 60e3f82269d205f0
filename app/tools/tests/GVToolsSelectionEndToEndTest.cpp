// The marquee tools on the real document window: the tool is chosen through the tool palette and
// presses, drags and keys go to the canvas widget; results are read from the selection mask's pixels.

#include "FillTestSupport.h"

#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "layers/GVSelectionMask.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// What a selection mask covers: the number of selected pixels and their bounds (canvas pixels, y up).
struct Coverage {
    int count = 0;
    QRect bounds;
};

Coverage coverage(GVCanvas *canvas) {
    auto mask = canvas->selectionMaskLayerIfExists();
    if (!canvas->hasSelection() || !mask) return {};
    const Pixels pixels = renderPixels(mask->CIImage(), QRectF(0, 0, 400, 300));
    Coverage result;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.at(x, y)[0] > 127) {
                ++result.count;
                result.bounds |= QRect(x, y, 1, 1);
            }
    return result;
}

QPoint widgetPoint(GVCanvas *canvas, QPointF canvasPoint) {
    return canvas->widgetPointFromViewPoint(canvas->translateCanvasPointToView(canvasPoint)).toPoint();
}

// Presses at `from` with `modifiers`, drags to `to` from inside the tool's loop and then either
// releases or, with `escape`, presses Escape first.
void drag(GVCanvas *canvas, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {},
          bool escape = false) {
    const QPoint a = widgetPoint(canvas, from), b = widgetPoint(canvas, to);
    QTimer::singleShot(20, canvas, [=] {
        if (a == b) return;
        QTest::mouseMove(canvas, (a + b) / 2);
        QTest::mouseMove(canvas, b);
    });
    QTimer::singleShot(120, canvas, [=] {
        if (escape) QTest::keyClick(canvas->window(), Qt::Key_Escape);
    });
    QTimer::singleShot(200, canvas, [=] { QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, b); });
    QTest::mousePress(canvas, Qt::LeftButton, modifiers, a);
    QCoreApplication::processEvents();
    // The next press is a new click, not the second of a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
}

// Presses at the first point, drags through the others and releases at the last (or presses Escape
// before the release).
void trace(GVCanvas *canvas, const std::vector<QPointF> &points, bool escape = false) {
    std::vector<QPoint> at;
    for (QPointF point : points)
        at.push_back(widgetPoint(canvas, point));
    QTimer::singleShot(20, canvas, [=] {
        for (size_t i = 1; i < at.size(); ++i) {
            QTest::mouseMove(canvas, (at[i - 1] + at[i]) / 2);
            QTest::mouseMove(canvas, at[i]);
        }
    });
    QTimer::singleShot(150, canvas, [=] {
        if (escape) QTest::keyClick(canvas->window(), Qt::Key_Escape);
    });
    QTimer::singleShot(250, canvas, [=] { QTest::mouseRelease(canvas, Qt::LeftButton, {}, at.back()); });
    QTest::mousePress(canvas, Qt::LeftButton, {}, at.front());
    QCoreApplication::processEvents();
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
}

class SelectionToolsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
        GVRegisterAtStartup();
        GVRegisterWindowClasses();
        GVToolsRegister();
        // White with a black block at (260, 40, 100, 80), for the wand.
        const Pixels pixels = Pixels::make(400, 300, [](int x, int y) {
            return QRect(260, 40, 100, 80).contains(x, y) ? QColor(0, 0, 0) : QColor(255, 255, 255);
        });
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(400, 300));
        layer = GVBitmapLayer::layerWithImage(pixels.image(), QPointF(), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        ASSERT_TRUE(controller);
        controller->showWindow();
        window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Keys reach the tool's loop through the active window.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        canvas = window->findChild<GVCanvas *>();
        ASSERT_TRUE(canvas);
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        palette = controller->paletteController();
        ASSERT_TRUE(palette);
        palette->setSelectedToolTag(10);
        // The shapes land where they are dragged, not on the guides of the selection's edges.
        if (!document->shouldDisableSnapping()) document->toggleDisableSnapping();
        // One canvas pixel per view point: a point dragged to is the pixel meant.
        canvas->setScale(1);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void TearDown() override {
        controller.reset();
        if (document) document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        for (const char *key :
             {"selectedToolTag", "selectionHasCornerRadius", "selectionCornerRadius", "magicTolerance"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
    void undo() {
        // The gesture's step closes with the event-loop turn that made it.
        QCoreApplication::processEvents();
        document->undoManager()->undo();
        QCoreApplication::processEvents();
    }

    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::shared_ptr<GVWindowController> controller;
    QWidget *window = nullptr;
    GVCanvas *canvas = nullptr;
    GVToolPaletteController *palette = nullptr;
};

} // namespace

TEST_F(SelectionToolsEndToEnd, AMarqueeDragSelectsTheRectangleAndUndoTakesItBack) {
    drag(canvas, QPointF(50, 50), QPointF(150, 120));
    const Coverage made = coverage(canvas);
    EXPECT_EQ(made.bounds, QRect(50, 50, 100, 70));
    EXPECT_EQ(made.count, 100 * 70);
    EXPECT_TRUE(canvas->selectionAnimationIsRunning()) << "the ants run while a selection exists";
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Selection"));
    undo();
    EXPECT_FALSE(canvas->hasSelection());

    // A plain click clears; a press left of and below the canvas is clamped for the rectangle.
    drag(canvas, QPointF(50, 50), QPointF(150, 120));
    drag(canvas, QPointF(200, 200), QPointF(200, 200));
    EXPECT_FALSE(canvas->hasSelection());
    drag(canvas, QPointF(-20, -20), QPointF(30, 40));
    EXPECT_EQ(coverage(canvas).bounds, QRect(0, 0, 30, 40));

    // Without a selection Shift at the press makes a square.
    drag(canvas, QPointF(200, 200), QPointF(200, 200));
    drag(canvas, QPointF(50, 50), QPointF(150, 120), Qt::ShiftModifier);
    EXPECT_EQ(coverage(canvas).bounds, QRect(50, 50, 100, 100));
}

TEST_F(SelectionToolsEndToEnd, KeysCombineANewShapeWithTheSelection) {
    struct Case {
        Qt::KeyboardModifiers keys;
        const char *undoName;
        QRect bounds;
        int count;
    };
    // The selection (50, 50, 100, 70) meets the new shape (100, 80, 100, 70) in (100, 80, 50, 40).
    const Case cases[] = {
        {Qt::ShiftModifier, "Add Selection", QRect(50, 50, 150, 100), 2 * 7000 - 2000},
        {Qt::AltModifier, "Subtract Selection", QRect(50, 50, 100, 70), 7000 - 2000},
        {Qt::ShiftModifier | Qt::AltModifier, "Intersect Selection", QRect(100, 80, 50, 40), 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.undoName);
        drag(canvas, QPointF(50, 50), QPointF(150, 120));
        ASSERT_EQ(coverage(canvas).count, 7000);
        drag(canvas, QPointF(100, 80), QPointF(200, 150), c.keys);
        const Coverage combined = coverage(canvas);
        EXPECT_EQ(combined.bounds, c.bounds);
        EXPECT_EQ(combined.count, c.count);
        QCoreApplication::processEvents();
        EXPECT_EQ(document->undoManager()->undoActionName(), QString::fromLatin1(c.undoName));
        undo();
        EXPECT_EQ(coverage(canvas).count, 7000) << "one undo returns the previous mask";
        drag(canvas, QPointF(300, 280), QPointF(300, 280));
        ASSERT_FALSE(canvas->hasSelection());
    }

    // A subtraction that leaves nothing clears the selection.
    drag(canvas, QPointF(50, 50), QPointF(150, 120));
    drag(canvas, QPointF(40, 40), QPointF(160, 130), Qt::AltModifier);
    EXPECT_FALSE(canvas->hasSelection());
}

TEST_F(SelectionToolsEndToEnd, EscapeLeavesTheSelectionAndTheOvalIsNotClamped) {
    drag(canvas, QPointF(50, 50), QPointF(150, 120));
    drag(canvas, QPointF(100, 80), QPointF(200, 150), Qt::ShiftModifier, true);
    EXPECT_EQ(coverage(canvas).count, 7000);

    palette->setSelectedToolTag(19);
    drag(canvas, QPointF(300, 280), QPointF(300, 280));
    drag(canvas, QPointF(-20, 100), QPointF(80, 200));
    const Coverage oval = coverage(canvas);
    EXPECT_EQ(oval.bounds, QRect(0, 100, 80, 100)) << "the oval starts outside the canvas";
    EXPECT_LT(oval.count, 100 * 100 * 0.8) << "an oval, not its rectangle";
    EXPECT_GT(oval.count, 0);
}

TEST_F(SelectionToolsEndToEnd, RoundedCornersLeaveTheCornerPixelOutUnlessTheRectangleIsSmall) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("selectionHasCornerRadius"));
    defaults.setDouble(20, QStringLiteral("selectionCornerRadius"));
    drag(canvas, QPointF(50, 50), QPointF(150, 120));
    Coverage made = coverage(canvas);
    EXPECT_EQ(made.bounds, QRect(50, 50, 100, 70));
    EXPECT_LT(made.count, 7000) << "the corners are cut";
    drag(canvas, QPointF(300, 280), QPointF(300, 280));
    drag(canvas, QPointF(50, 50), QPointF(70, 150));
    EXPECT_EQ(coverage(canvas).count, 20 * 100) << "a side of 20 keeps square corners";
}

TEST_F(SelectionToolsEndToEnd, TheLassoSelectsTheInsideOfItsPath) {
    palette->setSelectedToolTag(13);
    trace(canvas, {QPointF(100, 100), QPointF(200, 100), QPointF(100, 200), QPointF(100, 100)});
    const Coverage triangle = coverage(canvas);
    EXPECT_EQ(triangle.bounds, QRect(100, 100, 100, 100));
    EXPECT_NEAR(triangle.count, 5000, 150) << "half of the square";
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Selection"));

    // Escape abandons the lasso; a click without a drag clears the selection.
    trace(canvas, {QPointF(300, 50), QPointF(350, 50), QPointF(300, 90)}, true);
    EXPECT_FALSE(canvas->hasSelection() && coverage(canvas).bounds.intersects(QRect(300, 50, 50, 40)));
    trace(canvas, {QPointF(100, 100), QPointF(200, 100), QPointF(100, 200), QPointF(100, 100)});
    ASSERT_TRUE(canvas->hasSelection());
    trace(canvas, {QPointF(300, 250)});
    EXPECT_FALSE(canvas->hasSelection());
}

TEST_F(SelectionToolsEndToEnd, TheMagicWandSelectsTheClickedRegionOfTheLayer) {
    ns::UserDefaults::standardUserDefaults().setInteger(20, QStringLiteral("magicTolerance"));
    palette->setSelectedToolTag(21);
    drag(canvas, QPointF(300, 80), QPointF(300, 80));
    EXPECT_EQ(coverage(canvas).bounds, QRect(260, 40, 100, 80));
    EXPECT_EQ(coverage(canvas).count, 8000);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Wand Selection"));
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("magicTolerance")), 20);

    // Shift adds the white around it: everything.
    drag(canvas, QPointF(20, 20), QPointF(20, 20), Qt::ShiftModifier);
    EXPECT_EQ(coverage(canvas).count, 400 * 300);

    // A moved layer: the click is read in the layer's own pixels. (A click inside the selection
    // would move its outline: Deselect first.)
    canvas->clearSelection();
    layer->setDrawDelta(QPointF(7, -3));
    drag(canvas, QPointF(307, 77), QPointF(307, 77));
    EXPECT_EQ(coverage(canvas).bounds, QRect(267, 37, 100, 80));
}

TEST_F(SelectionToolsEndToEnd, ReselectBringsTheClearedSelectionBackAndTheAntsStopWithoutOne) {
    // Nothing remembered: nothing changes.
    canvas->reselectAction();
    EXPECT_FALSE(canvas->hasSelection());

    drag(canvas, QPointF(50, 50), QPointF(150, 120));
    canvas->clearSelection();
    EXPECT_FALSE(canvas->hasSelection());
    canvas->reselectAction();
    EXPECT_EQ(coverage(canvas).bounds, QRect(50, 50, 100, 70));
    EXPECT_EQ(coverage(canvas).count, 7000);

    // The ants' timer runs while there is a selection and stops at its first tick without one, or
    // once the ants are turned off.
    EXPECT_TRUE(canvas->selectionAnimationIsRunning());
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("drawMarchingAntsSelection"));
    // A loaded machine may delay the tick: wait for it, with a bound.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas->selectionAnimationIsRunning(); }, 3000));
    defaults.removeObjectForKey(QStringLiteral("drawMarchingAntsSelection"));
    canvas->startSelectionAnimation();
    canvas->clearSelection();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas->selectionAnimationIsRunning(); }, 3000));
}
