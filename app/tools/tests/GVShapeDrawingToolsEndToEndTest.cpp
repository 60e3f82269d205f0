// The line, freehand and arrow tools on the real document window: presses, moves and releases go to the
// canvas widget, so the canvas hands them to the shape layer's loops as a user's would. A line with
// Shift ends on the horizontal, a freehand stroke of 300 recorded points becomes one fitted bezier
// shape, an arrow is dragged out and bent by its bend point; each gesture is one named undo step and
// draws on the layer. When ORVIA_TOOLS_GRAB_DIR names a folder, the window is grabbed there.

#include "FillTestSupport.h"

#include "GVStartup.h"
#include "ShapeWindowTestSupport.h"
#include "canvas/GVCanvas.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeLayer.h"
#include "ns/Pasteboard.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QDir>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <QLineF>
#include <QMimeData>
#include <QPolygonF>
#include <cmath>

namespace {

// The shape window with a red stroke colour in the palette, so that strokes show on the white page.
class ShapeDrawingToolsEndToEnd : public ShapeWindowFixture {
protected:
    // The base set-up has to come first, because it provides the palette that the colour is set
    // on.
    void SetUp() override {
        ShapeWindowFixture::SetUp();
        // A failed ASSERT in the base leaves just the base's own SetUp, so without this check the
        // code below would go on with a palette that may not be there.
        if (HasFatalFailure()) return;
        palette->setStrokeColor(cg::Color::rgb(0.8, 0.1, 0.1), false);
    }
};

// The distance from a point to the outline of a path (flattened finely).
double distanceToPath(QPointF point, const cg::Path &path) {
    // Starts above any distance on the canvas, so the first segment replaces it. A path without
    // segments returns this value, and a caller's upper limit then fails instead of passing on
    // nothing.
    double best = 1e300;
    // Subpaths stay separate polygons, so no false segment joins the end of one to the start of
    // the next.
    for (const QPolygonF &polygon : path.toQPainterPath().toSubpathPolygons())
        for (int i = 1; i < polygon.size(); ++i) {
            const QPointF a = polygon[i - 1], b = polygon[i];
            const QPointF ab = b - a;
            const double len2 = QPointF::dotProduct(ab, ab);
            // The foot of the perpendicular as a fraction of the segment, kept on the segment.
            // From (0,0) to (10,0), the point (4,3) gives 40 / 100 = 0.4 and distance 3; the point
            // (13,4) gives 1.3, clamped to 1, and distance 5. A segment of length zero would
            // divide by zero, so its start point is used.
            const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(point - a, ab) / len2, 0.0, 1.0) : 0;
            best = std::min(best, QLineF(point, a + t * ab).length());
        }
    return best;
}

// Renders the one canvas pixel whose corner is `point` and reads its alpha, the fourth byte.
// Partial coverage counts as drawn, so an antialiased edge passes too.
bool drawnAt(const std::shared_ptr<GVShapeLayer> &layer, QPointF point) {
    return renderPixels(layer->CIImage(), QRectF(point, QSizeF(1, 1))).bytes[3] > 0;
}

} // namespace

TEST_F(ShapeDrawingToolsEndToEnd, ALineWithShiftEndsOnTheHorizontalAsOneStep) {
    palette->setSelectedToolTag(4);
    trace(canvas, {{100, 100}, {150, 104}, {200, 108}}, Qt::ShiftModifier,
          QStringLiteral("line-dragging.png"));
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->graphicCount(), 1u);
    const auto shape = std::dynamic_pointer_cast<GVBezierShape>(layer->firstGraphic());
    ASSERT_TRUE(shape);
    // Element 0 is the start and element 1 the end; the count is asserted before either is read by
    // index.
    ASSERT_EQ(shape->committedPath()->elementCount(), 2u);
    EXPECT_EQ(shape->committedPath()->pointOfElementAtIndex(0), QPointF(100, 100));
    // The pointer was released at (200, 108): Shift keeps its x and takes y from the start, 100.
    EXPECT_EQ(shape->committedPath()->pointOfElementAtIndex(1), QPointF(200, 100));
    EXPECT_TRUE(shape->drawsStroke());
    EXPECT_EQ(undoName(), QStringLiteral("Create Line"));
    EXPECT_TRUE(drawnAt(layer, QPointF(150, 100))) << "the line is drawn";
    grab(window, QStringLiteral("line-drawn.png"));
    // The same layer object is held through undo and redo, so the counts show the graphic leaving
    // it and coming back.
    undo();
    EXPECT_EQ(layer->graphicCount(), 0u);
    redo();
    EXPECT_EQ(layer->graphicCount(), 1u);
}

TEST_F(ShapeDrawingToolsEndToEnd, AFreehandStrokeBecomesOneFittedBezierShape) {
    palette->setSelectedToolTag(41);
    std::vector<QPointF> points;
    // Both ends are included, so t runs from 0 to 1 over one full sine wave: x goes from 60 to 340
    // and y between 90 and 210. At i = 75, t is 0.25 and the point is (130, 210).
    for (int i = 0; i <= 300; ++i) {
        const double t = i / 300.0;
        points.push_back(QPointF(60 + 280 * t, 150 + 60 * std::sin(t * 2 * M_PI)));
    }
    trace(canvas, points, {}, QStringLiteral("freehand-dragging.png"));
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->graphicCount(), 1u);
    const auto shape = std::dynamic_pointer_cast<GVBezierShape>(layer->firstGraphic());
    ASSERT_TRUE(shape);
    EXPECT_LT(shape->countOfAnchors(), 40u) << "far fewer anchors than the recorded points";
    const cg::Path outline = shape->committedPath()->nspath();
    // The largest distance is kept rather than an average, so a single place where the fit strays
    // from the stroke is enough to fail.
    double worst = 0;
    for (QPointF point : points) {
        // The canvas saw the pointer at whole widget points (scale 1).
        worst =
            std::max(worst, distanceToPath(QPointF(std::round(point.x()), std::round(point.y())), outline));
    }
    EXPECT_LE(worst, 2.5 + 1.0) << "every recorded point lies close to the shape";
    EXPECT_EQ(undoName(), QStringLiteral("Create Freehand Bezier"));
    grab(window, QStringLiteral("freehand-drawn.png"));
    undo();
    EXPECT_EQ(layer->graphicCount(), 0u);
    redo();
    EXPECT_EQ(layer->graphicCount(), 1u);
}

TEST_F(ShapeDrawingToolsEndToEnd, AnArrowIsDraggedOutAndBentByItsBendPoint) {
    palette->setSelectedToolTag(18);
    trace(canvas, {{100, 200}, {200, 200}, {300, 200}}, {}, QStringLiteral("arrow-dragging.png"));
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->graphicCount(), 1u);
    const auto arrow = std::dynamic_pointer_cast<GVArrowShape>(layer->firstGraphic());
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->start(), QPointF(100, 200));
    EXPECT_EQ(arrow->end(), QPointF(300, 200));
    EXPECT_EQ(undoName(), QStringLiteral("Create Arrow"));
    // Asserted, not expected, because the second half of the test drags the bend point and has no
    // meaning for an arrow of another style.
    ASSERT_EQ(arrow->arrowShapeStyle(), 1) << "the palette's arrows bend";
    // The bend point starts halfway between the ends, (100 + 300) / 2 = 200, which is why the next
    // gesture presses at (200, 200).
    EXPECT_EQ(arrow->bendPoint(), QPointF(200, 200));
    EXPECT_TRUE(drawnAt(layer, QPointF(200, 200)));
    grab(window, QStringLiteral("arrow-drawn.png"));

    // The bend point pulled 60 up: one step, the arrow curves through it.
    trace(canvas, {{200, 200}, {200, 230}, {200, 260}}, {}, QStringLiteral("arrow-bending.png"));
    EXPECT_EQ(layer->graphicCount(), 1u) << "the press on the handle drew nothing new";
    EXPECT_EQ(arrow->bendPoint(), QPointF(200, 260));
    // The release has closed the change, so the undo below meets one finished step and not a
    // half-open one.
    EXPECT_FALSE(arrow->inChangeTransaction());
    EXPECT_EQ(undoName(), QStringLiteral("Arrow Bend"));
    // One of the two pixels just under the bend point is enough, so the check does not depend on
    // exactly where the edge of the curved body falls.
    EXPECT_TRUE(drawnAt(layer, QPointF(200, 259)) || drawnAt(layer, QPointF(200, 245)));
    EXPECT_FALSE(drawnAt(layer, QPointF(200, 200))) << "the straight middle is gone";
    grab(window, QStringLiteral("arrow-bent.png"));
    // Takes back the bend but not the creation before it: the arrow is still there and is drawn
    // straight again.
    undo();
    EXPECT_EQ(arrow->bendPoint(), QPointF(200, 200));
    EXPECT_TRUE(drawnAt(layer, QPointF(200, 200)));
    redo();
    EXPECT_EQ(arrow->bendPoint(), QPointF(200, 260));
}

TEST_F(ShapeDrawingToolsEndToEnd, AColourDroppedOnAGraphicFillsItOpaquelyAndOnEmptyCanvasDoesNothing) {
    palette->setSelectedToolTag(2);
    trace(canvas, {{100, 100}, {150, 130}, {200, 160}});
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->graphicCount(), 1u);
    const GVGraphicPtr rectangle = layer->firstGraphic();
    const cg::Color fill = rectangle->fillColor();
    auto *data = new QMimeData;
    // Half transparent on purpose: the fill expected after the drop has full alpha, which shows
    // that the drop discards the colour's own alpha.
    data->setColorData(QColor(0, 200, 0, 128));
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->setMimeData(data);
    delete data;
    EXPECT_FALSE(canvas->dragOperationForPasteboard(*pasteboard, {300, 250})) << "empty canvas";
    // Concluded even though the canvas has just refused the drag, so the drop itself is shown to
    // change nothing, not just the answer given while hovering. The point (300, 250) lies outside
    // the rectangle, which spans 100 to 200 by 100 to 160.
    canvas->concludeDrop(*pasteboard, {300, 250}, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(rectangle->fillColor(), fill);
    EXPECT_EQ(undoName(), QStringLiteral("Create Rectangle")) << "the drop on empty canvas left no step";

    EXPECT_TRUE(canvas->dragOperationForPasteboard(*pasteboard, {150, 130}));
    // A drop position between whole pixels still has to find the graphic under it.
    canvas->concludeDrop(*pasteboard, {150.6, 130.4}, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(rectangle->fillColor().toQColor(), QColor(0, 200, 0)) << "opaque";
    EXPECT_EQ(undoName(), QStringLiteral("Set Fill Color"));
    EXPECT_EQ(renderPixels(layer->CIImage(), QRectF(150, 130, 1, 1)).bytes,
              (std::vector<uint8_t>{0, 200, 0, 255}));
    undo();
    EXPECT_EQ(rectangle->fillColor(), fill);
}

TEST_F(ShapeDrawingToolsEndToEnd, ADoubleClickOnARectangleConvertsItAndSwitchesToTheAnchorTool) {
    palette->setSelectedToolTag(2);
    trace(canvas, {{100, 100}, {150, 130}, {200, 160}});
    auto layer = shapeLayer();
    ASSERT_TRUE(layer);
    // The rectangle is drawn first with its own tool; the double click has to arrive with this
    // tool chosen to convert it.
    palette->setSelectedToolTag(16);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, widgetPoint(canvas, QPointF(150, 130)));
    QCoreApplication::processEvents();
    // Still one graphic: the bezier shape takes the rectangle's place instead of being added
    // beside it. The cast below then shows that its type has changed.
    ASSERT_EQ(layer->graphicCount(), 1u);
    const auto shape = std::dynamic_pointer_cast<GVBezierShape>(layer->firstGraphic());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->bounds(), QRectF(100, 100, 100, 60));
    // The selection holds the new shape, not the rectangle it replaced.
    EXPECT_EQ(layer->selectedGraphics(), std::vector<GVGraphicPtr>{shape});
    EXPECT_EQ(palette->selectedToolTag(), 34);
    EXPECT_EQ(renderPixels(layer->CIImage(), QRectF(150, 130, 1, 1)).bytes,
              (std::vector<uint8_t>{0, 128, 255, 255}))
        << "drawn as the rectangle was";
}
