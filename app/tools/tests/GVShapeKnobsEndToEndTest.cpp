// The knobs of shapes on the real document window: a rectangle drawn with the rectangle tool is resized
// by its corner knob, two rectangles selected with the move tool are scaled by a knob of their box and
// turned by the box's rotation handle with Shift. Presses, moves and releases go to the canvas widget,
// so the canvas's cursor regions hand them to the shape layer as a user's would; each gesture is one
// undo step. When ORVIA_TOOLS_GRAB_DIR names a folder, the window is grabbed there during the drags.

#include "ShapeWindowTestSupport.h"

namespace {

class ShapeKnobsEndToEnd : public ShapeWindowFixture {};

} // namespace

TEST_F(ShapeKnobsEndToEnd, ARectangleIsResizedByItsCornerKnobAsOneStep) {
    palette->setSelectedToolTag(2);
    trace(canvas, {{100, 100}, {150, 130}, {200, 160}});
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->graphicCount(), 1u);
    const GVGraphicPtr rectangle = layer->firstGraphic();
    ASSERT_EQ(rectangle->bounds(), QRectF(100, 100, 100, 60));
    ASSERT_EQ(layer->selectedGraphics(), std::vector<GVGraphicPtr>{rectangle});

    // The corner at the larger x and y, dragged out by (40, 40).
    trace(canvas, {{200, 160}, {220, 180}, {240, 200}}, {}, QStringLiteral("knob-resize-dragging.png"));
    EXPECT_EQ(layer->graphicCount(), 1u) << "the press on the knob drew nothing new";
    EXPECT_EQ(rectangle->bounds(), QRectF(100, 100, 140, 100));
    EXPECT_FALSE(rectangle->inChangeTransaction());
    EXPECT_EQ(undoName(), QStringLiteral("Resize"));
    EXPECT_EQ(renderPixels(layer->CIImage(), QRectF(230, 190, 1, 1)).bytes,
              (std::vector<uint8_t>{0, 128, 255, 255}))
        << "the grown part is drawn in the fill";
    grab(window, QStringLiteral("knob-resized.png"));
    undo();
    EXPECT_EQ(rectangle->bounds(), QRectF(100, 100, 100, 60));
    EXPECT_EQ(renderPixels(layer->CIImage(), QRectF(230, 190, 1, 1)).bytes[3], 0);
    redo();
    EXPECT_EQ(rectangle->bounds(), QRectF(100, 100, 140, 100));
}

TEST_F(ShapeKnobsEndToEnd, TwoRectanglesAreScaledByTheirBoxAndTurnedByItsHandle) {
    palette->setSelectedToolTag(2);
    trace(canvas, {{100, 100}, {130, 130}, {140, 140}});
    trace(canvas, {{160, 160}, {190, 190}, {200, 200}});
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->graphicCount(), 2u);
    const GVGraphicPtr second = layer->graphics()[0], first = layer->graphics()[1];
    palette->setSelectedToolTag(16);
    trace(canvas, {{120, 120}}, Qt::ShiftModifier);
    ASSERT_EQ(layer->selectedGraphics().size(), 2u);
    ASSERT_EQ(layer->graphicSelectionRect(), QRectF(100, 100, 100, 100));

    // The knob in the middle of the box's edge at the larger x, dragged out by 50.
    trace(canvas, {{200, 150}, {225, 150}, {250, 150}}, {}, QStringLiteral("box-scale-dragging.png"));
    EXPECT_EQ(first->bounds(), QRectF(100, 100, 60, 40));
    EXPECT_EQ(second->bounds(), QRectF(190, 160, 60, 40));
    EXPECT_EQ(undoName(), QStringLiteral("Resize"));
    undo();
    EXPECT_EQ(first->bounds(), QRectF(100, 100, 40, 40));
    EXPECT_EQ(second->bounds(), QRectF(160, 160, 40, 40));
    QCoreApplication::processEvents();
    ASSERT_EQ(layer->graphicSelectionRect(), QRectF(100, 100, 100, 100));

    // The rotation handle past the box's edge at the larger y, dragged a little beyond a quarter turn
    // with Shift: both turn by 90 about the box's centre.
    const QPointF centre(150, 150);
    const QPointF handle = layer->rotationHandleLocationForCanvasBounds(layer->graphicSelectionRect(), 0);
    const double radius = handle.y() - centre.y();
    trace(canvas, {handle, pointAtAngle(centre, 135, radius), pointAtAngle(centre, 190, radius)},
          Qt::ShiftModifier, QStringLiteral("box-rotate-dragging.png"));
    EXPECT_NEAR(first->angle(), 90, 1e-6);
    EXPECT_NEAR(second->angle(), 90, 1e-6);
    EXPECT_NEAR(first->bounds().center().x(), 180, 1e-6) << "turned about the box's centre";
    EXPECT_NEAR(first->bounds().center().y(), 120, 1e-6);
    EXPECT_FALSE(first->inChangeTransaction());
    grab(window, QStringLiteral("box-rotated.png"));
    undo();
    EXPECT_NEAR(first->angle(), 0, 1e-9);
    EXPECT_EQ(first->bounds(), QRectF(100, 100, 40, 40));
}
