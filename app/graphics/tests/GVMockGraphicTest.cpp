#include "GraphicsTestSupport.h"

#include "graphics/GVBoxedShape.h"
#include "graphics/GVMockGraphic.h"

#include <gtest/gtest.h>

TEST(GVMockGraphic, AnswersTheKindAccessorsOfItsShapesInOrder) {
    GVMockGraphic mock;
    EXPECT_TRUE(mock.respondsTo("pointCount"));
    EXPECT_TRUE(mock.respondsTo("setSideCount"));
    EXPECT_TRUE(mock.respondsTo("arrowShapeStyle"));
    EXPECT_FALSE(mock.respondsTo("flyToTheMoon"));
    // The result is the inner shape itself, compared by address, so a caller can read or change
    // the setting there.
    EXPECT_EQ(mock.graphicAnswering("pointCount"), mock.starShape().get());
    EXPECT_EQ(mock.graphicAnswering("sideCount"), mock.polygonShape().get());
    EXPECT_EQ(mock.graphicAnswering("hasStartArrow"), mock.arrowShape().get());
    EXPECT_EQ(mock.graphicAnswering("flyToTheMoon"), nullptr);
    // A graphic without inner shapes that lacks the accessor answers null, so callers have to
    // check the result.
    EXPECT_EQ(GVRectangle().graphicAnswering("pointCount"), nullptr);
    EXPECT_EQ(mock.graphicType(), -1);
}

TEST(GVMockGraphic, SideCountReachesThePolygonOnly) {
    GVMockGraphic mock;
    mock.setSideCount(12);
    EXPECT_EQ(mock.polygonShape()->sideCount(), 12);
    // 5 is what a new star starts with, so the 12 has not leaked into it.
    EXPECT_EQ(mock.starShape()->pointCount(), 5);
}

TEST(GVMockGraphic, NewShapesTakeItsStyleAndKindSettings) {
    GVMockGraphic mock;
    mock.setPointCount(7);
    mock.setSideCount(4);
    mock.setHasStartArrow(true);
    mock.setArrowShapeStyle(1);
    mock.setFillColor(cg::Color::rgb(1, 0, 0));
    GVStarShape star;
    // The star finds its point count through the mock, which isn't a star itself.
    star.takeValuesFromGraphic(&mock, true);
    EXPECT_EQ(star.pointCount(), 7);
    GVPolygonShape polygon;
    polygon.takeValuesFromGraphic(&mock, true);
    EXPECT_EQ(polygon.sideCount(), 4);
    GVArrowShape arrow;
    arrow.takeValuesFromGraphic(&mock, true);
    EXPECT_TRUE(arrow.hasStartArrow());
    EXPECT_EQ(arrow.arrowShapeStyle(), 1);
    GVRectangle rectangle;
    rectangle.takeValuesFromGraphic(&mock, true);
    EXPECT_EQ(rectangle.fillColor(), cg::Color::rgb(1, 0, 0));
    // A graphic of another kind passes no kind settings on.
    GVStarShape other;
    // The rectangle has no point count to offer, so the star keeps its initial 5 and doesn't take
    // a 0 or the mock's 7.
    other.takeValuesFromGraphic(&rectangle, true);
    EXPECT_EQ(other.pointCount(), 5);
}

TEST(GVMockGraphic, AClassicArrowStyleComesBackIntoAStyleGraphicThatStartsBendable) {
    registerGraphicClassesOnce();
    GVMockGraphic mock;
    mock.setArrowShapeStyle(0);
    GVMockGraphic palette;
    // Starts from the other style so that 0 has to be written and read explicitly. If it were
    // dropped as a default, the palette would stay at 1.
    palette.setArrowShapeStyle(1);
    palette.loadPropertyListRepresentation(mock.propertyListRepresentation(), nullptr, nullptr);
    EXPECT_EQ(palette.arrowShapeStyle(), 0);
}

TEST(GVMockGraphic, ItsPropertyListKeepsTheKindSettingsAndItsOwnStyle) {
    // Both tests that load a property list register the classes themselves, so neither relies on
    // the other having run.
    registerGraphicClassesOnce();
    GVMockGraphic mock;
    mock.setPointCount(9);
    mock.setSideCount(3);
    mock.setHasStartArrow(true);
    // A flag that is off must survive as well, and not come back on.
    mock.setHasEndArrow(false);
    mock.setArrowShapeStyle(1);
    mock.setStrokeWidth(6);
    mock.setDrawsStroke(true);
    mock.setFillColor(cg::Color::rgb(0, 0, 1));
    const QVariantMap stored = mock.propertyListRepresentation();
    EXPECT_EQ(stored.value("Class").toString(), "MockGraphic");
    // The cast gives null if the stored class name led to another kind of graphic, and the next
    // check catches that.
    const auto loaded = std::dynamic_pointer_cast<GVMockGraphic>(
        GVGraphic::graphicWithPropertyListRepresentation(stored, nullptr, nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pointCount(), 9);
    EXPECT_EQ(loaded->sideCount(), 3);
    EXPECT_TRUE(loaded->hasStartArrow());
    EXPECT_FALSE(loaded->hasEndArrow());
    EXPECT_EQ(loaded->arrowShapeStyle(), 1);
    EXPECT_EQ(loaded->strokeWidth(), 6);
    EXPECT_EQ(loaded->fillColor(), cg::Color::rgb(0, 0, 1));
    // Writing the loaded graphic out again covers the values that are not compared one by one
    // above.
    EXPECT_EQ(loaded->propertyListRepresentation(), stored);
    const auto copy = std::dynamic_pointer_cast<GVMockGraphic>(mock.copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->propertyListRepresentation(), stored);
    // The copy has its own inner star, so a setting changed on one mock doesn't show in the other.
    EXPECT_NE(copy->starShape(), mock.starShape());
}
