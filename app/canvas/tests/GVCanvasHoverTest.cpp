/*
 * Scroll zoom, the rotation gesture, the polygon selection's rubber band and tablet proximity are
 * fed to the canvas as single events. GestureOperations supplies the polygon's points and records
 * the bands and rotations the canvas asks for, while ToolWindow lets the canvas change the current
 * tool so that the tests can read it back.
 */
#include "InteractionTestSupport.h"

#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

class GestureOperations : public RecordingOperations {
public:
    std::vector<QPointF> points;
    std::vector<std::pair<QPointF, bool>> bands;
    // Filling points is enough to put the canvas into a polygon selection; with no points there is
    // none.
    bool inPolySelection(const GVCanvas *) const override { return !points.empty(); }
    std::vector<QPointF> polySelectionPoints(const GVCanvas *) const override { return points; }
    void showPolySelectionRubberBand(GVCanvas *, QPointF next, bool closes) override {
        bands.emplace_back(next, closes);
    }
    bool performFreeRotate(GVCanvas *) override {
        log << "free rotate";
        return true;
    }
};

struct ToolWindow : RoadWindow {
    // Stores the canvas's choice in the field the tests also set by hand, so a swap shows up as a
    // changed toolTag.
    void setSelectedToolTag(int tag) override { toolTag = tag; }
};

} // namespace

TEST(GVCanvasHover, OptionScrollSnapsToOneNearIt) {
    RoadCanvas w;
    w.canvas->setScale(0.98);
    // 0.98 + 0.98 × 0.05 × 1 is 1.029, within 0.03 of 1: exactly 1.
    QWheelEvent qwheel(QPointF(10, 10), QPointF(10, 10), QPoint(0, 1), QPoint(0, 0), Qt::NoButton,
                       Qt::AltModifier, Qt::NoScrollPhase, false);
    auto fromQt = std::make_shared<GVEvent>(ns::Event::fromQt(&qwheel, w.canvas));
    fromQt->setOptionKeyDown(true);
    EXPECT_TRUE(w.canvas->scrollWheel(fromQt));
    EXPECT_DOUBLE_EQ(w.canvas->scale(), 1.0);
}

TEST(GVCanvasHover, RotationGestureNeedsTwoDegrees) {
    RoadCanvas w;
    auto operations = std::make_shared<GestureOperations>();
    w.canvas->setToolOperations(operations);
    w.canvas->setTreatAsKeyWindowForTesting(true);
    auto event = GVEvent::makeGVEvent();
    // 1.5 is below the threshold and goes unhandled. −2 is accepted, so the limit applies to the
    // size of the turn in either direction and includes 2 itself.
    EXPECT_FALSE(w.canvas->rotateGesture(event, 1.5));
    EXPECT_TRUE(operations->log.isEmpty());
    EXPECT_TRUE(w.canvas->rotateGesture(event, -2));
    EXPECT_EQ(operations->log.join(","), "free rotate");
}

TEST(GVCanvasHover, PolygonRubberBandClosesOnTheFirstPointWithinFivePoints) {
    RoadCanvas w(QSizeF(200, 200));
    w.addRecordingLayer();
    auto operations = std::make_shared<GestureOperations>();
    operations->points = {{10, 10}, {100, 10}, {100, 100}};
    w.canvas->setToolOperations(operations);
    // At scale 2 and retina scale 1, five points on the screen are 5 / 2 = 2.5 canvas units.
    w.canvas->setScale(2);
    w.canvas->setRetinaScale(1);
    bool closes = false;
    // Within reach the result is the first point itself, not the position asked for, so the
    // polygon closes exactly.
    EXPECT_EQ(w.canvas->polySelectionNextPoint({12, 11}, false, &closes), QPointF(10, 10));
    EXPECT_TRUE(closes) << "2.2 canvas units: inside 2.5";
    w.canvas->polySelectionNextPoint({13, 10}, false, &closes);
    EXPECT_FALSE(closes) << "3 canvas units: outside";
    // Shift keeps the band on 45° from the last point.
    const QPointF snapped = w.canvas->polySelectionNextPoint({150, 148}, true, &closes);
    // The last point is (100, 100), so the input lies 50 across and 48 along y. Equal offsets
    // prove the diagonal without fixing its length.
    EXPECT_NEAR(snapped.x() - 100, snapped.y() - 100, 1e-9);
    // A move shows the band and the close state.
    w.canvas->mouseMoved(GVEvent::eventWithLocationInCanvas({11, 11}));
    // (11, 11) is about 1.4 units from the first point, so this band must close.
    ASSERT_FALSE(operations->bands.empty());
    EXPECT_TRUE(operations->bands.back().second);
    EXPECT_TRUE(w.canvas->polySelectionCloses());
}

TEST(GVCanvasHover, TabletEraserSwapIsUndoneOnlyWhenTheApplicationMadeIt) {
    RoadCanvas w;
    ToolWindow window;
    w.canvas->setWindowInterface(&window);
    // The memory of a swap is shared by all canvases, so one left by another test is cleared
    // first.
    GVCanvas::resetTabletSwapForTesting();
    QPointingDevice pen("pen", 101, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position, 1, 2);
    QPointingDevice eraser("eraser", 102, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Position, 1, 2);
    auto near = [&](const QPointingDevice &device) {
        QTabletEvent q(QEvent::TabletEnterProximity, &device, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::NoButton, Qt::NoButton);
        w.canvas->tabletProximity(std::make_shared<GVEvent>(ns::Event::fromQt(&q, w.canvas)));
    };
    window.toolTag = 26;
    near(eraser);
    // The canvas switches to 15 and remembers 26 for the tip's return. Below, 15 is set by hand
    // with nothing remembered, so the tip changes nothing.
    EXPECT_EQ(window.toolTag, 15);
    near(pen);
    EXPECT_EQ(window.toolTag, 26) << "the tip returns to the brush";
    // The eraser chosen by hand stays when the tip comes near.
    window.toolTag = 15;
    near(pen);
    EXPECT_EQ(window.toolTag, 15);
    // The window is destroyed before the canvas because it is declared later, so the canvas is
    // given its first window back.
    w.canvas->setWindowInterface(&w.road);
}
