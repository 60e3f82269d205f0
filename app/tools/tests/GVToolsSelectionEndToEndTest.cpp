// The marquee tools on the real document window: the tool is chosen through the tool palette and
// presses, drags and keys go to the canvas widget; results are read from the selection mask's pixels.

#include "FillTestSupport.h"

#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasToolOperations.h"
#include "layers/GVSelectionMask.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QGuiApplication>
#include <QMouseEvent>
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

// The same drag with the keys held on every move as well (the tool reads them during the drag).
void dragHolding(GVCanvas *canvas, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers) {
    const QPoint a = widgetPoint(canvas, from), b = widgetPoint(canvas, to);
    QTimer::singleShot(20, canvas, [=] {
        QTest::mouseEvent(QTest::MouseMove, canvas, Qt::NoButton, modifiers, (a + b) / 2);
        QTest::mouseEvent(QTest::MouseMove, canvas, Qt::NoButton, modifiers, b);
    });
    QTimer::singleShot(200, canvas, [=] { QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, b); });
    QTest::mousePress(canvas, Qt::LeftButton, modifiers, a);
    QCoreApplication::processEvents();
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

// One click: press and release at the point (the release comes from inside the tool's loop). With
// `twice` the press is the second of a double click.
void click(GVCanvas *canvas, QPointF at, Qt::KeyboardModifiers modifiers = {}, bool twice = false) {
    const QPoint p = widgetPoint(canvas, at);
    QTimer::singleShot(40, canvas, [=] { QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, p); });
    if (twice) {
        QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(p), canvas->mapToGlobal(QPointF(p)),
                          Qt::LeftButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(canvas, &press);
    } else {
        QTest::mousePress(canvas, Qt::LeftButton, modifiers, p);
    }
    QTest::qWait(60);
}

// A key typed on the canvas (the canvas's own key road).
void type(GVCanvas *canvas, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(canvas, key, modifiers);
    QCoreApplication::processEvents();
}

// A shape layer as the selection tools see it: it records the paths it is asked to select graphics
// with and the wand's clicks.
class RecordingShapeLayer : public GVLayer {
public:
    std::vector<cg::Path> paths;
    std::vector<int> wandModes;
    int layerType() const override { return ShapeLayerType; }
    bool canUseTool(int) override { return true; }
    void selectObjectsInPath(const cg::Path &path) override { paths.push_back(path); }
    void makeMagicWandSelectionWithEvent(const ns::Event &, int mode, GVLayerCanvasServices &) override {
        wandModes.push_back(mode);
    }
};

bool isClosed(const cg::Path &path) {
    return !path.isEmpty() && path.elements().back().type == cg::PathElementType::Close;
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

TEST_F(SelectionToolsEndToEnd, APolygonClosesOnItsFirstVertexOrADoubleClick) {
    palette->setSelectedToolTag(24);
    click(canvas, QPointF(100, 100));
    click(canvas, QPointF(200, 100));
    click(canvas, QPointF(100, 200));
    EXPECT_EQ(palette->selectedToolTag(), 24);
    EXPECT_EQ(canvas->toolOperations().polySelectionPoints(canvas).size(), 3u);
    // Within 5 points of the first vertex at 100 %: the click closes the polygon.
    click(canvas, QPointF(103, 102));
    EXPECT_FALSE(canvas->toolOperations().inPolySelection(canvas));
    const Coverage triangle = coverage(canvas);
    EXPECT_EQ(triangle.bounds, QRect(100, 100, 100, 100));
    EXPECT_NEAR(triangle.count, 5000, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Selection"));
    undo();
    QTest::qWait(20);
    EXPECT_FALSE(canvas->hasSelection()) << "one undo takes the polygon back";

    // A double click closes it on its last vertex; a click on the pending vertex adds nothing.
    click(canvas, QPointF(50, 50));
    click(canvas, QPointF(150, 50));
    click(canvas, QPointF(150, 50));
    EXPECT_EQ(canvas->toolOperations().polySelectionPoints(canvas).size(), 2u);
    click(canvas, QPointF(150, 150));
    click(canvas, QPointF(150, 150), {}, true);
    EXPECT_FALSE(canvas->toolOperations().inPolySelection(canvas));
    EXPECT_EQ(coverage(canvas).bounds, QRect(50, 50, 100, 100));
}

TEST_F(SelectionToolsEndToEnd, PolygonKeysCommitOrAbandonAndShiftKeeps45Degrees) {
    struct Case {
        Qt::Key key;
        bool commits;
    };
    const Case cases[] = {
        {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, false}, {Qt::Key_Period, false}};
    palette->setSelectedToolTag(24);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.key));
        click(canvas, QPointF(20, 20));
        click(canvas, QPointF(120, 20));
        click(canvas, QPointF(120, 120));
        ASSERT_TRUE(canvas->toolOperations().inPolySelection(canvas));
        type(canvas, c.key);
        EXPECT_FALSE(canvas->toolOperations().inPolySelection(canvas));
        EXPECT_EQ(canvas->hasSelection(), c.commits);
        if (c.commits) {
            EXPECT_EQ(coverage(canvas).bounds, QRect(20, 20, 100, 100));
        }
        canvas->clearSelection();
    }

    // Shift puts the next vertex on the 45° line from the last one.
    click(canvas, QPointF(100, 100));
    click(canvas, QPointF(200, 190), Qt::ShiftModifier);
    const auto points = canvas->toolOperations().polySelectionPoints(canvas);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[1].x() - 100, points[1].y() - 100, 0.01);

    // Choosing another tool commits the open polygon.
    click(canvas, QPointF(100, 200));
    palette->setSelectedToolTag(10);
    QCoreApplication::processEvents();
    EXPECT_FALSE(canvas->toolOperations().inPolySelection(canvas));
    EXPECT_TRUE(canvas->hasSelection());
}

TEST_F(SelectionToolsEndToEnd, DraggingTheSelectionMovesItsPixelsAsOneUndoStep) {
    // The black block selected, then dragged 20 right and 20 down with Ctrl (the marquee's way).
    drag(canvas, QPointF(260, 40), QPointF(360, 120));
    ASSERT_EQ(coverage(canvas).bounds, QRect(260, 40, 100, 80));
    drag(canvas, QPointF(300, 80), QPointF(320, 60), Qt::ControlModifier);
    EXPECT_EQ(coverage(canvas).bounds, QRect(280, 20, 100, 80));
    EXPECT_EQ(layer->floatImageFrame(), QRectF(280, 20, 100, 80));
    EXPECT_EQ(canvas->lastLayerBubbleText(), QStringLiteral("x: 280 y: 20\nw: 100 h: 80 px"));
    // What the block left is cut out of the layer.
    const Pixels left = renderPixels(layer->CIImage(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(left.at(265, 105)[3], 0) << "the pixels moved, not copied";
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Move Selection"));
    undo();
    EXPECT_EQ(coverage(canvas).bounds, QRect(260, 40, 100, 80));
    EXPECT_FALSE(layer->floatImage()) << "one undo puts the pixels back";

    // Alt at the first drag leaves a copy behind; Shift keeps the drag on a line.
    dragHolding(canvas, QPointF(300, 80), QPointF(340, 84),
                Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(coverage(canvas).bounds, QRect(300, 40, 100, 80)) << "a horizontal line";
    const Pixels copied = renderPixels(layer->CIImage(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(copied.at(265, 105)[3], 255) << "the original stays";

    // Return places the floating pixels and ends the selection.
    type(canvas, Qt::Key_Return);
    EXPECT_FALSE(layer->floatImage());
    EXPECT_FALSE(canvas->hasSelection());
}

TEST_F(SelectionToolsEndToEnd, AClickInsideTheSelectionDeselectsAndArrowsNudge) {
    drag(canvas, QPointF(260, 40), QPointF(360, 120));
    drag(canvas, QPointF(300, 80), QPointF(300, 80));
    EXPECT_FALSE(canvas->hasSelection()) << "a click inside the selection deselects";

    // With a selection tool the arrows move the outline alone: 1, 10 with Shift, Down is −y.
    drag(canvas, QPointF(260, 40), QPointF(360, 120));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint moved;
    };
    const Case cases[] = {{Qt::Key_Right, {}, {1, 0}},
                          {Qt::Key_Left, {}, {-1, 0}},
                          {Qt::Key_Up, {}, {0, 1}},
                          {Qt::Key_Down, {}, {0, -1}},
                          {Qt::Key_Up, Qt::ShiftModifier, {0, 10}},
                          {Qt::Key_Left, Qt::ShiftModifier, {-10, 0}}};
    QPoint at(260, 40);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.key));
        type(canvas, c.key, c.modifiers);
        at += c.moved;
        EXPECT_EQ(coverage(canvas).bounds.topLeft(), at);
    }
    EXPECT_FALSE(layer->floatImage()) << "the pixels stay";
    // Alt adds a copy of the outline moved by the step.
    const int before = coverage(canvas).count;
    type(canvas, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(coverage(canvas).count, before + 80);

    // With the Move tool the arrows move the pixels; one undo takes a nudge back.
    canvas->clearSelection();
    drag(canvas, QPointF(260, 40), QPointF(360, 120));
    palette->setSelectedToolTag(16);
    type(canvas, Qt::Key_Right);
    type(canvas, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(layer->floatImageFrame(), QRectF(261, 30, 100, 80));
    EXPECT_EQ(coverage(canvas).bounds, QRect(261, 30, 100, 80));
    undo();
    EXPECT_EQ(layer->floatImageFrame(), QRectF(261, 40, 100, 80));
    EXPECT_EQ(coverage(canvas).bounds, QRect(261, 40, 100, 80));
}

TEST_F(SelectionToolsEndToEnd, TheMoveToolMovesSeveralLayersTogetherUnlessOneIsLocked) {
    auto second = GVBitmapLayer::layerWithImage(
        Pixels::make(50, 50, [](int, int) { return QColor(255, 0, 0); }).image(), QPointF(10, 10), document);
    auto third = GVBitmapLayer::layerWithImage(
        Pixels::make(50, 50, [](int, int) { return QColor(0, 0, 255); }).image(), QPointF(100, 10), document);
    document->baseGroup()->addLayer(second);
    document->baseGroup()->addLayer(third);
    // A locked layer among them keeps them all in place.
    third->setLocked(true);
    QCoreApplication::processEvents();
    document->selectLayers({layer, second, third});
    palette->setSelectedToolTag(16);
    ASSERT_EQ(document->selectedLayersForHierarchicalInvoking().size(), 3u);
    drag(canvas, QPointF(30, 30), QPointF(55, 45));
    EXPECT_EQ(layer->drawDelta(), QPointF(0, 0));
    EXPECT_EQ(second->drawDelta(), QPointF(10, 10));

    third->setLocked(false);
    QCoreApplication::processEvents();
    document->selectLayers({layer, second, third});
    ASSERT_EQ(document->selectedLayersForHierarchicalInvoking().size(), 3u);
    drag(canvas, QPointF(30, 30), QPointF(55, 45));
    EXPECT_EQ(layer->drawDelta(), QPointF(25, 15));
    EXPECT_EQ(second->drawDelta(), QPointF(35, 25));
    EXPECT_EQ(third->drawDelta(), QPointF(125, 25));
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Move"));
    undo();
    EXPECT_EQ(layer->drawDelta(), QPointF(0, 0)) << "one undo moves all three back";
    EXPECT_EQ(second->drawDelta(), QPointF(10, 10));
    EXPECT_EQ(third->drawDelta(), QPointF(100, 10));
}

TEST_F(SelectionToolsEndToEnd, QuickMaskPaintsInBlackAndWhiteAndGivesTheColoursBack) {
    const QColor stroke = controller->strokeColor(), fill = controller->fillColor();
    type(canvas, Qt::Key_Q);
    EXPECT_TRUE(canvas->inQuickMask());
    EXPECT_EQ(controller->strokeColor(), QColor(0, 0, 0));
    EXPECT_EQ(controller->fillColor(), QColor(255, 255, 255));
    type(canvas, Qt::Key_Q);
    EXPECT_FALSE(canvas->inQuickMask());
    EXPECT_FALSE(canvas->hasSelection()) << "an empty mask leaves no selection";
    EXPECT_EQ(controller->strokeColor(), stroke);
    EXPECT_EQ(controller->fillColor(), fill);
}

TEST_F(SelectionToolsEndToEnd, OnAShapeLayerTheToolsSelectGraphicsAndLeaveThePixelSelection) {
    auto shape = std::make_shared<RecordingShapeLayer>();
    document->baseGroup()->addLayer(shape);
    document->selectLayer(shape);
    QCoreApplication::processEvents();
    ASSERT_EQ(document->currentLayerOrMask(), shape);

    drag(canvas, QPointF(50, 50), QPointF(150, 120));
    ASSERT_FALSE(shape->paths.empty()) << "the marquee's shape selects graphics";
    EXPECT_EQ(shape->paths.back().bounds(), QRectF(50, 50, 100, 70));
    EXPECT_TRUE(isClosed(shape->paths.back()));
    EXPECT_FALSE(canvas->hasSelection()) << "the pixel selection is not touched";
    EXPECT_FALSE(canvas->movingShapeSelectionPath()) << "the drawn shape goes at the mouse-up";

    shape->paths.clear();
    palette->setSelectedToolTag(13);
    trace(canvas, {QPointF(100, 100), QPointF(200, 100), QPointF(100, 200)});
    ASSERT_FALSE(shape->paths.empty());
    EXPECT_EQ(shape->paths.back().bounds(), QRectF(100, 100, 100, 100));
    EXPECT_TRUE(isClosed(shape->paths.back()));

    shape->paths.clear();
    palette->setSelectedToolTag(24);
    click(canvas, QPointF(20, 20));
    click(canvas, QPointF(120, 20));
    click(canvas, QPointF(120, 120));
    type(canvas, Qt::Key_Return);
    ASSERT_FALSE(shape->paths.empty());
    EXPECT_EQ(shape->paths.back().bounds(), QRectF(20, 20, 100, 100));
    EXPECT_TRUE(isClosed(shape->paths.back()));
    EXPECT_FALSE(canvas->hasSelection());

    // The wand hands the click to the shape layer with the mode.
    palette->setSelectedToolTag(21);
    drag(canvas, QPointF(300, 80), QPointF(300, 80));
    EXPECT_EQ(shape->wandModes, std::vector<int>{0});
    EXPECT_FALSE(canvas->hasSelection());
}

TEST_F(SelectionToolsEndToEnd, MovedPixelsSnapToTheCanvasEdges) {
    // Snapping on: the moved block's right edge, dragged to 3 pixels short of the canvas's, snaps to it.
    document->toggleDisableSnapping();
    ASSERT_FALSE(document->shouldDisableSnapping());
    drag(canvas, QPointF(260, 40), QPointF(360, 120));
    ASSERT_EQ(coverage(canvas).bounds, QRect(260, 40, 100, 80));
    drag(canvas, QPointF(300, 80), QPointF(337, 80), Qt::ControlModifier);
    EXPECT_EQ(coverage(canvas).bounds, QRect(300, 40, 100, 80)) << "snapped to the canvas's edge";
    EXPECT_EQ(layer->floatImageFrame(), QRectF(300, 40, 100, 80));
}

TEST_F(SelectionToolsEndToEnd, MetaDuringAPixelMoveTurnsSnappingOff) {
    document->toggleDisableSnapping();
    drag(canvas, QPointF(260, 40), QPointF(360, 120));
    ASSERT_EQ(coverage(canvas).bounds, QRect(260, 40, 100, 80));
    // Meta pressed during the move: the drag lands where the mouse is, not on the canvas's edge.
    const QPoint a = widgetPoint(canvas, QPointF(300, 80)), b = widgetPoint(canvas, QPointF(337, 80));
    const Qt::KeyboardModifiers held = Qt::MetaModifier | Qt::ControlModifier;
    QTimer::singleShot(20, canvas, [=, this] {
        QTest::keyPress(canvas, Qt::Key_Meta, held);
        QTest::mouseEvent(QTest::MouseMove, canvas, Qt::NoButton, held, (a + b) / 2);
        QTest::mouseEvent(QTest::MouseMove, canvas, Qt::NoButton, held, b);
    });
    QTimer::singleShot(200, canvas, [=, this] { QTest::mouseRelease(canvas, Qt::LeftButton, held, b); });
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ControlModifier, a);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    QTest::keyRelease(canvas, Qt::Key_Meta);
    EXPECT_EQ(coverage(canvas).bounds, QRect(297, 40, 100, 80)) << "no snapping while Meta is held";
}
