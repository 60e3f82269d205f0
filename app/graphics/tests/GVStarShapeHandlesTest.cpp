// Stars and polygons on the canvas, replayed through the scripted canvas: the creating drag from the
// centre, the radius, rotation and count handles with their limits, where the handles stand and the
// regions a selected star offers instead of box knobs. Each drag is one named undo step.

#include "ShapeMouseTestSupport.h"
#include "ShapePaletteTestSupport.h"
#include "foundation/GVRotation.h"
#include "graphics/GVStarShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Angles run counter-clockwise from the positive x axis on a canvas whose y grows upwards, so 90
// degrees from (60, 45) at radius 30 gives (60, 75). Subtracting degrees therefore turns a point
// clockwise.
QPointF pointAtAngle(QPointF centre, double degrees, double radius) {
    const double r = degrees * M_PI / 180;
    return centre + QPointF(std::cos(r), std::sin(r)) * radius;
}

// Both shapes get the same centre and outer radius, but only the one picked by the flag goes into
// the layer and is selected; the other stays unattached. With the centre at (60, 45), the star's
// inner handle is pressed at (70, 45) and its outer one at (90, 45).
struct SelectedStar : MouseFixture {
    std::shared_ptr<GVStarShape> star = std::make_shared<GVStarShape>();
    std::shared_ptr<GVPolygonShape> polygon = std::make_shared<GVPolygonShape>();
    explicit SelectedStar(bool usePolygon = false) {
        star->setLocation(QPointF(60, 45));
        star->setRadius(30);
        star->setInnerRadius(10);
        polygon->setLocation(QPointF(60, 45));
        polygon->setRadius(30);
        const GVGraphicPtr shape = usePolygon ? GVGraphicPtr(polygon) : GVGraphicPtr(star);
        layer->setGraphicsIgnoringUndo({shape});
        layer->selectGraphic(shape);
        // Clears what the set-up recorded, so that a later check for an empty undo stack after one
        // undo proves the drag made a single step.
        undo().removeAllActions();
        canvas->tool = 16;
    }
};

} // namespace

TEST(GVStarShapeHandles, AStarDraggedOutFromItsCentreGetsHalfItsRadiusInside) {
    MouseFixture f;
    f.canvas->tool = 33;
    // The events are queued before the press because the press itself runs the drag and takes them
    // from the script. Queued afterwards, they would come too late for it.
    f.canvas->drag(QPointF(50, 40));
    f.canvas->drag(QPointF(50, 100.7));
    f.canvas->release(QPointF(50, 100.7));
    EXPECT_TRUE(f.press(QPointF(50, 0)));
    ASSERT_EQ(f.layer->graphicCount(), 1u);
    auto star = std::dynamic_pointer_cast<GVStarShape>(f.layer->firstGraphic());
    ASSERT_TRUE(star);
    // The pointer ends 100.7 from the centre at (50, 0). That is cut to 100, and the inner radius
    // follows as half of the cut value, 50, not 50.35.
    EXPECT_DOUBLE_EQ(star->radius(), 100) << "the distance rounded down";
    EXPECT_DOUBLE_EQ(star->innerRadius(), 50);
    EXPECT_EQ(star->location(), QPointF(50, 0));
    // The drag must close its own change transaction, otherwise later edits to the star would
    // still be gathered into it.
    EXPECT_FALSE(star->inChangeTransaction());
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Create %1").arg(star->displayNameForContextMenu()));
    f.undo().undo();
    EXPECT_EQ(f.layer->graphicCount(), 0u);

    // A press released where it began keeps no shape; a polygon is drawn the same way.
    MouseFixture g;
    g.canvas->tool = 46;
    g.canvas->release(QPointF(20, 20));
    EXPECT_FALSE(g.press(QPointF(20, 20)));
    EXPECT_EQ(g.layer->graphicCount(), 0u);
    // The tag is set again so that the second press does not depend on what the first one left
    // selected. This drag ends 30 to the right of the centre, which gives the radius 30.
    g.canvas->tool = 46;
    g.canvas->drag(QPointF(50, 20));
    g.canvas->release(QPointF(50, 20));
    EXPECT_TRUE(g.press(QPointF(20, 20)));
    ASSERT_EQ(g.layer->graphicCount(), 1u);
    EXPECT_DOUBLE_EQ(g.layer->firstGraphic()->radius(), 30);
    EXPECT_EQ(g.layer->firstGraphic()->className(), QStringLiteral("PolygonShape"));
}

// A click that drags nothing out keeps no shape with any of the shape tools: no step of its own, no
// name on the step it is part of (the canvas may have added a shape layer for it in that step), and
// the inspector does not go on showing the graphic that was never made. A double click keeps a shape
// of the default size around the click.
TEST(GVStarShapeHandles, AClickKeepsNothingAndADoubleClickADefaultSizedShape) {
    // Pairs a tool tag with the class name its shape must report, so the same click rules are run
    // for the round shapes and the boxed ones.
    const struct {
        int tool;
        QString className;
    } tools[] = {{33, "StarShape"}, {46, "PolygonShape"}, {2, "Rectangle"}, {1, "Circle"}};
    for (const auto &each : tools) {
        SCOPED_TRACE(each.className.toStdString());
        ToolFixture f;
        f.canvas->tool = each.tool;
        f.canvas->release(QPointF(60, 45));
        const bool recorded = recordsStep(f.undo(), [&] {
            // An empty action stands in for the added layer. It makes sure that the step exists
            // although the click creates nothing, so its name can be checked: a cancelled creation
            // must leave "Add Layer" in place.
            f.undo().registerUndoWithTarget(static_cast<const void *>(f.layer.get()), [] {});
            f.undo().setActionName(QStringLiteral("Add Layer"));
            f.layer->mouseDown(ScriptCanvas::mouse(ns::Event::LeftMouseDown, QPointF(60, 45)), *f.canvas);
        });
        ASSERT_TRUE(recorded);
        EXPECT_EQ(f.layer->graphicCount(), 0u);
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Add Layer"));
        EXPECT_EQ(f.palette.selected, nullptr);

        // The click count of 2 goes into both the queued release and the press. It is what
        // separates this from the plain click above, as the pointer does not move here either.
        f.canvas->release(QPointF(60, 45), 2);
        EXPECT_TRUE(recordsStep(f.undo(), [&] {
            f.layer->mouseDown(ScriptCanvas::mouse(ns::Event::LeftMouseDown, QPointF(60, 45), 0, 2),
                               *f.canvas);
        }));
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        const GVGraphicPtr made = f.layer->firstGraphic();
        EXPECT_EQ(made->className(), each.className);
        // The default shape is 40 by 40 and centred on the click: 60 - 20 = 40 and 45 - 20 = 25.
        // For the star this means an outer radius of 20 and an inner one of 10.
        EXPECT_EQ(made->bounds(), QRectF(40, 25, 40, 40));
        // The cast gives null for the other three classes, so the inner radius is checked for the
        // star alone.
        if (auto star = std::dynamic_pointer_cast<GVStarShape>(made))
            EXPECT_DOUBLE_EQ(star->innerRadius(), 10);
        EXPECT_EQ(f.undo().undoActionName(),
                  QStringLiteral("Create %1").arg(made->displayNameForContextMenu()));
    }
}

TEST(GVStarShapeHandles, TheRadiusHandlesKeepTheirLimitsAndTheRatio) {
    {
        SCOPED_TRACE("the inner radius stops at the outer");
        SelectedStar f;
        // The pointer ends 90 from the centre, far beyond the outer radius of 30, so the inner
        // radius is held at 30 instead of pushing the outer one along.
        f.canvas->drag(QPointF(150, 45));
        f.canvas->release(QPointF(150, 45));
        EXPECT_TRUE(f.press(QPointF(70, 45)));
        EXPECT_DOUBLE_EQ(f.star->innerRadius(), 30);
        EXPECT_DOUBLE_EQ(f.star->radius(), 30) << "the outer radius is left alone";
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Star Radius Change"));
        // The state kept during a radius drag must be back at 0, or the star would still count as
        // being resized.
        EXPECT_EQ(f.star->radiusChangeState(), 0);
    }
    {
        SCOPED_TRACE("the outer radius keeps the ratio");
        SelectedStar f;
        // The outer radius goes from 30 to 120 - 60 = 60. The inner one is scaled by the same
        // factor of 2, from 10 to 20.
        f.canvas->drag(QPointF(120, 45));
        f.canvas->release(QPointF(120, 45));
        EXPECT_TRUE(f.press(QPointF(90, 45)));
        EXPECT_DOUBLE_EQ(f.star->radius(), 60);
        EXPECT_DOUBLE_EQ(f.star->innerRadius(), 20);
        f.undo().undo();
        EXPECT_DOUBLE_EQ(f.star->radius(), 30);
        EXPECT_DOUBLE_EQ(f.star->innerRadius(), 10);
        EXPECT_FALSE(f.undo().canUndo()) << "one step";
    }
    {
        SCOPED_TRACE("a key ends the drag keeping what was reached");
        SelectedStar f;
        f.canvas->drag(QPointF(100, 45));
        // The key stands between two drags. The first reaches radius 100 - 60 = 40; the second
        // would give 80 but must not be applied once the key has ended the loop.
        f.canvas->script.push_back(ScriptCanvas::key(ns::Event::KeyDown, 0));
        f.canvas->drag(QPointF(140, 45));
        // Called directly to see its result: false when a key ends the drag. The radius stays at
        // 40 and does not go back to 30, and the transaction is closed all the same.
        EXPECT_FALSE(f.star->beginChangingRadius(false, *f.canvas));
        EXPECT_DOUBLE_EQ(f.star->radius(), 40);
        EXPECT_FALSE(f.star->inChangeTransaction());
    }
}

TEST(GVStarShapeHandles, TheCountHandleAddsAPointADegreeAndASideFourDegrees) {
    struct Case {
        const char *name;
        bool polygon;
        double degreesClockwise;
        int64_t expected;
    };
    // The star starts with 5 points, so 10.5 degrees, counted as 10, give 15. Turning back by 40.5
    // would take it far below zero, and the lower limit holds it at 2. The half degrees keep the
    // pointer clear of a whole-degree edge, where rounding in the sines could tip the count.
    const Case cases[] = {
        {"star, 10 degrees clockwise", false, 10.5, 15},
        {"polygon, 10 degrees clockwise", true, 10.5, 10},
        {"star, never below 2", false, -40.5, 2},
        {"polygon, never below 3", true, -60.5, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelectedStar f(c.polygon);
        // Casting one branch lets the other convert to the same base. Both stay lvalues, so the
        // reference is bound to the fixture's own shape and not to a copy.
        GVRadiusAndLocationShape &shape =
            c.polygon ? static_cast<GVRadiusAndLocationShape &>(*f.polygon) : *f.star;
        const QPointF handle = shape.countHandleLocation();
        // The drag is measured from the handle's own angle, so the case gives the turn made and
        // does not depend on where the handle stands.
        const double at = GVAngleBetweenPoints(QPointF(60, 45), handle);
        f.canvas->drag(pointAtAngle(QPointF(60, 45), at - c.degreesClockwise, 30));
        f.canvas->release(pointAtAngle(QPointF(60, 45), at - c.degreesClockwise, 30));
        EXPECT_TRUE(f.press(handle));
        EXPECT_EQ(c.polygon ? f.polygon->sideCount() : f.star->pointCount(), c.expected);
        EXPECT_FALSE(shape.inChangeTransaction());
    }
    SelectedStar f;
    EXPECT_EQ(f.star->countForDrag(200, 0), 180) << "never above 180";
}

TEST(GVStarShapeHandles, ShiftTurnsTheRotationHandleByEighths) {
    struct Case {
        double to;
        bool shift;
        double expected;
    };
    // The pointer angle is 90 more than the rotation, because 0 stands straight up. With Shift the
    // result goes to the nearest multiple of 45 and a half step goes up: 22.5 gives 45 but 22.4
    // gives 0. Negative angles wrap, so -10 becomes 350.
    for (const Case &c : {Case{50, true, 45}, Case{22.5, true, 45}, Case{22.4, true, 0}, Case{30, false, 30},
                          Case{-10, false, 350}})
        EXPECT_DOUBLE_EQ(GVRadiusAndLocationShape::rotationForPointerAngle(90 + c.to, c.shift), c.expected)
            << c.to;
    for (const Case &c : {Case{50, true, 45}, Case{30, false, 30}}) {
        SCOPED_TRACE(c.to);
        SelectedStar f;
        const quint64 flags = c.shift ? quint64(ns::Event::ShiftKeyMask) : 0;
        f.canvas->drag(pointAtAngle(QPointF(60, 45), 90 + c.to, 30), flags);
        f.canvas->release(pointAtAngle(QPointF(60, 45), 90 + c.to, 30));
        EXPECT_TRUE(f.press(f.star->rotationHandleLocation(), flags));
        // The target went through sine and cosine and is turned back into an angle, so an exact
        // comparison would be too strict.
        EXPECT_NEAR(f.star->angle(), c.expected, 1e-6);
        EXPECT_FALSE(f.star->inChangeTransaction());
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Rotate"));
    }
}

TEST(GVStarShapeHandles, TheHandlesStandWhereTheyAreDrawnAndReplaceTheBoxKnobs) {
    SelectedStar f;
    // The angle is set before the handle is read, to show that turning the star leaves its count
    // handle where it was.
    f.star->setAngle(30);
    const QPointF count = f.star->countHandleLocation();
    const double r10 = 10 * M_PI / 180;
    // Sine goes with x and cosine with y because this angle is measured clockwise from the
    // vertical, unlike the one in pointAtAngle.
    EXPECT_NEAR(count.x(), 60 + 30 * std::sin(r10), 1e-9) << "10 degrees clockwise from straight up";
    EXPECT_NEAR(count.y(), 45 + 30 * std::cos(r10), 1e-9) << "whatever the shape's angle";
    SelectedStar p(true);
    const QPointF sides = p.polygon->countHandleLocation();
    const double r37 = 37 * M_PI / 180;
    EXPECT_NEAR(sides.x(), 60 + 30 * std::sin(r37), 1e-9);
    EXPECT_NEAR(sides.y(), 45 + 30 * std::cos(r37), 1e-9);

    const auto regions = f.layer->knobRegions(*f.canvas);
    ASSERT_EQ(regions.size(), 4u) << "inner, outer, rotation and count";
    for (const auto &region : regions)
        EXPECT_EQ(region.kind, GVShapeLayer::KnobRegion::Handle);
    // Only the tool changes here; the star is still selected, so the empty result comes from the
    // tool.
    f.canvas->tool = 11;
    EXPECT_TRUE(f.layer->knobRegions(*f.canvas).empty()) << "the zoom tool";
}
