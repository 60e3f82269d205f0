// The pen and the anchor tool on the real document window: clicks and a click-drag draw a path whose
// extension follows the pointer, a click on the first anchor closes it (each click one "Path
// Extension" step), the filled path is drawn into the layer, Escape ends an open path, and the anchor
// tool drags an anchor as one "Move Anchor" step. Events go to the canvas widget, so the canvas's
// cursor regions and key handling reach the layer as a user's would. With ORVIA_TOOLS_GRAB_DIR set,
// the window is grabbed while the path is being extended.

#include "ShapeWindowTestSupport.h"

#include "bezier/KLBezierAnchor.h"
#include "foundation/GVRotation.h"
#include "graphics/GVBezierShape.h"

namespace {

class PenEndToEnd : public ShapeWindowFixture {
protected:
    void click(QPointF at) { trace(canvas, {at}); }
    void moveTo(QPointF at) {
        QTest::mouseMove(canvas, widgetPoint(canvas, at));
        QCoreApplication::processEvents();
    }
    // An open path clicked through the points with the pen (moving to each first); left extending.
    std::shared_ptr<GVBezierShape> clickPath(const std::vector<QPointF> &points) {
        palette->setSelectedToolTag(31);
        for (size_t i = 0; i < points.size(); ++i) {
            if (i > 0) moveTo(points[i]);
            click(points[i]);
        }
        return pathShape();
    }
    std::shared_ptr<GVBezierShape> pathShape() {
        auto layer = shapeLayer();
        return layer ? std::dynamic_pointer_cast<GVBezierShape>(layer->firstGraphic()) : nullptr;
    }
};

} // namespace

TEST_F(PenEndToEnd, ClicksAndAClickDragDrawAPathThatAClickOnTheFirstAnchorCloses) {
    palette->setSelectedToolTag(31);
    click({100, 100});
    auto shape = pathShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(undoName(), QStringLiteral("Create Bézier Path"));
    EXPECT_EQ(shapeLayer()->creatingPath(), shape);
    moveTo({200, 100});
    EXPECT_EQ(shape->nextSegment().endPoint, QPointF(200, 100));
    click({200, 100});
    EXPECT_EQ(undoName(), QStringLiteral("Path Extension"));
    moveTo({200, 200});
    trace(canvas, {{200, 200}, {220, 200}, {240, 200}});
    ASSERT_EQ(shape->committedPath()->anchorCount(), 3u);
    EXPECT_EQ(shape->committedPath()->lastSegment().type, KLBezierCurveTo);
    EXPECT_EQ(shape->nextSegment().cp1, QPointF(240, 200));
    moveTo({130, 190});
    moveTo({101, 101});
    EXPECT_TRUE(shape->drawClosePathMarker());
    grab(window, QStringLiteral("pen-extending.png"));
    click({101, 101});
    EXPECT_FALSE(shapeLayer()->creatingPath());
    EXPECT_TRUE(shape->isClosed());
    EXPECT_EQ(undoName(), QStringLiteral("Path Extension"));
    EXPECT_EQ(renderPixels(shapeLayer()->CIImage(), QRectF(180, 140, 1, 1)).bytes,
              (std::vector<uint8_t>{0, 128, 255, 255}))
        << "the closed path is filled";
    grab(window, QStringLiteral("pen-closed.png"));
    undo();
    EXPECT_FALSE(shape->isClosed());
    EXPECT_EQ(shape->committedPath()->anchorCount(), 3u);
    redo();
    EXPECT_TRUE(shape->isClosed());
}

TEST_F(PenEndToEnd, EscapeEndsAnOpenPathAndTheAnchorToolDragsAnAnchor) {
    auto shape = clickPath({{100, 100}, {200, 100}, {200, 200}});
    ASSERT_TRUE(shape);
    QTest::keyClick(canvas, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shapeLayer()->creatingPath());
    EXPECT_FALSE(shape->isClosed());
    ASSERT_EQ(shape->committedPath()->anchorCount(), 3u);

    palette->setSelectedToolTag(34);
    QCoreApplication::processEvents();
    ASSERT_EQ(shapeLayer()->selectedGraphics(), std::vector<GVGraphicPtr>{shape});
    trace(canvas, {{200, 100}, {210, 90}, {220, 80}});
    EXPECT_EQ(shape->committedPath()->locationForAnchorAtIndex(1), QPointF(220, 80));
    EXPECT_EQ(undoName(), QStringLiteral("Move Anchor"));
    EXPECT_FALSE(shape->inChangeTransaction());
    EXPECT_EQ(renderPixels(shapeLayer()->CIImage(), QRectF(208, 92, 1, 1)).bytes,
              (std::vector<uint8_t>{0, 128, 255, 255}))
        << "the layer draws the path with its moved anchor";
    undo();
    EXPECT_EQ(renderPixels(shapeLayer()->CIImage(), QRectF(208, 92, 1, 1)).bytes[3], 0);
    EXPECT_EQ(shape->committedPath()->locationForAnchorAtIndex(1), QPointF(200, 100));
}

TEST_F(PenEndToEnd, ReturnClosesTheOpenPathWithItsStitch) {
    auto shape = clickPath({{100, 100}, {200, 100}, {200, 200}});
    ASSERT_TRUE(shape);
    QTest::keyClick(canvas, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shapeLayer()->creatingPath());
    EXPECT_TRUE(shape->isClosed());
    EXPECT_EQ(shape->committedPath()->anchorCount(), 3u);
}

TEST_F(PenEndToEnd, ADoubleClickOnTheLastAnchorEndsAndAShiftClickOnTheFirstResumesFromIt) {
    auto shape = clickPath({{100, 100}, {200, 100}});
    ASSERT_TRUE(shape);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, widgetPoint(canvas, {200, 100}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shapeLayer()->creatingPath());
    EXPECT_FALSE(shape->isClosed());
    ASSERT_EQ(shape->committedPath()->anchorCount(), 2u);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);

    // Shift-click on the first anchor: the path turns round and goes on from there.
    trace(canvas, {{100, 100}}, Qt::ShiftModifier);
    EXPECT_EQ(shapeLayer()->creatingPath(), shape);
    EXPECT_EQ(shape->committedPath()->locationForAnchorAtIndex(1), QPointF(100, 100));
    moveTo({100, 200});
    click({100, 200});
    ASSERT_EQ(shape->committedPath()->anchorCount(), 3u);
    EXPECT_EQ(shape->committedPath()->locationForAnchorAtIndex(0), QPointF(200, 100));
    EXPECT_EQ(shape->committedPath()->locationForAnchorAtIndex(2), QPointF(100, 200));
}

TEST_F(PenEndToEnd, TheAnchorToolTurnsASmoothPairTogetherAndAltBreaksIt) {
    palette->setSelectedToolTag(31);
    click({100, 200});
    moveTo({200, 200});
    trace(canvas, {{200, 200}, {220, 200}, {240, 200}});
    moveTo({300, 200});
    click({300, 200});
    QTest::keyClick(canvas, Qt::Key_Escape);
    auto shape = pathShape();
    ASSERT_TRUE(shape);
    palette->setSelectedToolTag(34);
    QCoreApplication::processEvents();
    // Selecting the smooth anchor shows its handles; its right handle is dragged down.
    click({200, 200});
    ASSERT_TRUE(shape->anchorAtIndexIsSelected(1));
    trace(canvas, {{240, 200}, {240, 220}, {240, 240}});
    auto anchor = shape->committedPath()->anchorAtIndex(1);
    EXPECT_EQ(anchor->rightCP(), QPointF(240, 240));
    EXPECT_NEAR(anchor->leftCP().x(), 200 - 40 / std::sqrt(2.0), 0.05) << "the left handle turned along";
    EXPECT_NEAR(anchor->leftCP().y(), 200 - 40 / std::sqrt(2.0), 0.05);
    // With Alt the left handle stays where it is.
    const QPointF left = anchor->leftCP();
    trace(canvas, {{240, 240}, {250, 230}, {260, 220}}, Qt::AltModifier);
    anchor = shape->committedPath()->anchorAtIndex(1);
    EXPECT_NEAR(anchor->rightCP().x(), 260, 1e-6);
    EXPECT_GT(GVDistance2D(anchor->rightCP(), QPointF(240, 240)), 20) << "the right handle moved";
    EXPECT_NEAR(anchor->leftCP().x(), left.x(), 1e-6);
    EXPECT_NEAR(anchor->leftCP().y(), left.y(), 1e-6);
}
