/*
 * Checks the rulers along the canvas's edges: how their units are scaled, which way they read, how
 * guides are dragged out of them, and what showing or hiding them does to the view and to a saved
 * file. Most tests toggle the rulers on a real canvas, and the guide test queues its drag and
 * release events before it presses on the ruler.
 */
#include "InteractionTestSupport.h"

#include "canvas/GVCanvasBorderRuler.h"
#include "document/GVCanvasGuide.h"
#include "foundation/KLXAttributes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(GVCanvasRulers, UnitsFollowTheZoomTheBackingScaleAndTheResolution) {
    struct Case {
        double scale, retina, dpi;
        qint64 unit;
        double pointsPerUnit;
        float stepUp;
    };
    // Unit 0 takes scale / retina points: 2 / 2 = 1 and 1.5 / 2 = 0.75. Unit 1 also multiplies by
    // the resolution: 1 / 2 * 300 = 150.
    const Case cases[] = {{2, 2, 72, 0, 1, 5}, {1.5, 2, 72, 0, 0.75, 10}, {1, 2, 300, 1, 150, 2}};
    // The ruler unit is static and shared by all documents, so the old value is put back after the
    // loop.
    const qint64 saved = GVDocument::rulerUnit();
    for (const Case &c : cases) {
        GVDocument::setRulerUnit(c.unit);
        const QString name = GVCanvasBorderRuler::registerUnits(c.scale, c.retina, nullptr, c.dpi);
        auto unit = ns::RulerView::unitNamed(name);
        ASSERT_TRUE(unit);
        EXPECT_DOUBLE_EQ(unit->pointsPerUnit, c.pointsPerUnit) << name.toStdString();
        EXPECT_FLOAT_EQ(unit->stepUpCycle.at(0), c.stepUp);
    }
    GVDocument::setRulerUnit(saved);
}

TEST(GVCanvasRulers, FlippedVerticalRulerReadsZeroAtTheTopEdge) {
    ScopedPreference flipped(QStringLiteral("flippedYAxisPenPosition"), true);
    RoadCanvas w(QSizeF(100, 80));
    w.canvas->toggleRuler();
    ASSERT_TRUE(w.canvas->verticalRuler());
    auto *ruler = w.canvas->verticalRuler();
    // Canvas y runs upwards, so the top edge of the 80 high image is y = 80. The flipped ruler
    // must read 0 there and 80 at y = 0, give or take about one unit.
    const double top = w.canvas->translateCanvasPointToView(QPointF(0, 80)).y();
    const double bottom = w.canvas->translateCanvasPointToView(QPointF(0, 0)).y();
    EXPECT_NEAR(ruler->valueAtClientCoordinate(top), 0, 1.01);
    EXPECT_NEAR(ruler->valueAtClientCoordinate(bottom), 80, 1.01);
}

TEST(GVCanvasRulers, DraggingOutOfTheTopRulerMakesAGuideAndAClickNone) {
    RoadCanvas w(QSizeF(100, 80));
    w.canvas->toggleRuler();
    auto *top = w.canvas->horizontalRuler();
    ASSERT_TRUE(top);
    auto press = w.press({30, 40});
    // A click.
    w.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation({30, 40});
    // With only a release in the queue there is no drag, so the ruler adds no guide.
    top->mouseDown(press);
    EXPECT_TRUE(w.document->guides().empty());
    // A drag with Shift: a vertical guide at x.
    press->setShiftKeyDown(true);
    w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation({31, 40});
    w.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation({31, 40});
    top->mouseDown(press);
    ASSERT_EQ(w.document->guides().size(), 1u);
    EXPECT_TRUE(w.document->guides()[0]->isVertical());
    EXPECT_EQ(w.document->guides()[0]->location(), 30);
}

TEST(GVCanvasRulers, ToggleTwiceKeepsTheCentreAndOnlySavedFilesRecordIt) {
    RoadCanvas w(QSizeF(1000, 800));
    w.canvas->setScale(1);
    w.canvas->scrollCanvasPointToCenterOfView(QPointF(500, 400));
    const QPointF centre = w.canvas->canvasLocationInCenterOfScrollView();
    // The image stays put on the screen while the rulers appear and disappear.
    auto onScreen = [&](QPointF canvasPoint) {
        // Measures in the host window's coordinates. The canvas widget itself can shift when the
        // rulers take up room, and a position relative to the canvas would not show that.
        return QPointF(w.canvas->mapTo(w.host.get(), QPoint(0, 0))) +
               w.canvas->widgetPointFromViewPoint(w.canvas->translateCanvasPointToView(canvasPoint));
    };
    const QPointF before = onScreen(QPointF(500, 400));
    w.canvas->toggleRuler();
    ASSERT_TRUE(w.scrollView->rulersVisible());
    EXPECT_NEAR(onScreen(QPointF(500, 400)).x(), before.x(), 1);
    EXPECT_NEAR(onScreen(QPointF(500, 400)).y(), before.y(), 1);
    w.canvas->toggleRuler();
    const QPointF after = w.canvas->canvasLocationInCenterOfScrollView();
    EXPECT_NEAR(after.x(), centre.x(), 1);
    EXPECT_NEAR(after.y(), centre.y(), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath("image.orvia");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The path is set only after two toggles, when the rulers are hidden again. The next toggle
    // shows them, which is why the recorded value is "1". The file must already exist to carry an
    // attribute.
    w.document->setFilePath(path);
    w.canvas->toggleRuler();
    const auto attributes = KLXAttributes::attributeKeysAndValuesForPath(path);
    // Not every file system stores user attributes. If none were found, writing a probe attribute
    // tells whether they can be stored at all, and the check is skipped when that fails.
    if (!attributes.isEmpty() || KLXAttributes::setAttributeString("t", "probe", path)) {
        // The file system keeps user attributes.
        EXPECT_EQ(stringAttributeForKey(KLXAttributes::attributeKeysAndValuesForPath(path),
                                        "com.kestrelloom.Orvia.rulersVisible"),
                  "1");
    }
}
