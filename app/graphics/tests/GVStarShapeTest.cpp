/*
 * Exercises star and polygon shapes directly, without mouse events: the outline they build, their
 * bounds, storage, transforms, undo and hit testing. Geometry is checked on free-standing shapes
 * by reading vertices back from the path. Storage tests go through the registered class names, so
 * a property list must lead back to the right type. Undo tests need a shape attached to a
 * document, whose undo manager receives the steps. Y grows upwards throughout, so a negative y
 * lies below the centre.
 */
#include "GraphicsTestSupport.h"

#include "graphics/GVStarShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Keeps the end points of moves and lines, then drops the last, since the outline ends with a line
// to its start: a five-point star yields 11 points and 10 vertices. Curves are skipped, so this
// suits sharp outlines only.
std::vector<QPointF> vertices(const cg::Path &path) {
    std::vector<QPointF> out;
    for (const cg::PathElement &e : path.elements())
        if (e.type == cg::PathElementType::MoveTo || e.type == cg::PathElementType::LineTo)
            out.push_back(e.points[0]);
    if (!out.empty()) out.pop_back(); // the line back to the first vertex
    return out;
}

// The tolerance applies to x and y separately, not to the distance between the points.
bool near(QPointF a, QPointF b, double tolerance = 1e-4) {
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

// Registration has to come first, because the class is looked up by the name in the map. A graphic
// of another type comes back as null through the cast, which is why callers check for null before
// reading values.
template <class T> std::shared_ptr<T> load(const QVariantMap &d) {
    registerGraphicClassesOnce();
    return std::dynamic_pointer_cast<T>(
        GVGraphic::graphicWithPropertyListRepresentation(d, nullptr, nullptr));
}

std::shared_ptr<GVStarShape> star(double radius, double inner, int64_t points) {
    auto s = std::make_shared<GVStarShape>();
    s->setRadius(radius);
    s->setInnerRadius(inner);
    s->setPointCount(points);
    return s;
}

} // namespace

TEST(GVStarShape, TheFivePointStarHasTenVerticesStartingBelowTheCentre) {
    GVStarShape s;
    s.setRadius(100);
    s.setInnerRadius(50);
    const auto v = vertices(*s.bezierPath());
    ASSERT_EQ(v.size(), 10u);
    // Inner and outer vertices alternate, 36 degrees apart, starting with an inner one straight
    // below the centre. The next is an outer tip at about (58.8, -80.9), and the sixth, 5 * 36 =
    // 180 degrees on, is the tip at the top.
    EXPECT_TRUE(near(v[0], QPointF(0, -50)));
    EXPECT_TRUE(near(v[1], QPointF(100 * std::sin(M_PI / 5), -100 * std::cos(M_PI / 5))));
    EXPECT_TRUE(near(v[5], QPointF(0, 100)));
    // The bounds enclose the full outer circle, not just the drawn tips: the lowest tips only
    // reach about -80.9, yet the box goes down to -100.
    EXPECT_EQ(s.bounds(), QRectF(-100, -100, 200, 200));
}

TEST(GVStarShape, CountsBelowTheLimitsDrawTheSmallestFigures) {
    for (int64_t count : {0, 1, -4}) {
        SCOPED_TRACE(count);
        GVStarShape s;
        s.setRadius(10);
        s.setInnerRadius(5);
        s.setPointCount(count);
        EXPECT_EQ(s.pointCount(), count); // stored as given
        // The limit is applied when the outline is built, not when the count is stored. Counts
        // under 2 draw as 2 points, which makes two outer and two inner vertices.
        EXPECT_EQ(vertices(*s.bezierPath()).size(), 4u);
    }
    GVPolygonShape p;
    p.setRadius(10);
    // Two sides cannot enclose an area, so the outline falls back to a triangle. The hexagon below
    // shows that counts above the limit are drawn as given.
    p.setSideCount(2);
    EXPECT_EQ(vertices(*p.bezierPath()).size(), 3u);
    p.setSideCount(6);
    const auto hexagon = vertices(*p.bezierPath());
    ASSERT_EQ(hexagon.size(), 6u);
    EXPECT_TRUE(near(hexagon[0], QPointF(0, -10)));
    EXPECT_EQ(p.displayNameForContextMenu(), "Polygon (6 sided)");
}

TEST(GVStarShape, MiterJoinsGrowTheDrawingBoundsByThePointsLength) {
    const auto made = star(100, 25, 5);
    GVStarShape &s = *made;
    s.setDrawsStroke(true);
    s.setStrokeWidth(4);
    // The qualified call skips the star's own override and gives the plain stroke bounds, the
    // baseline that the extra room for the mitred tips is measured against.
    const QRectF plain = s.GVGraphic::drawingBounds();
    // The box grows by 80 on each side, since a mitred join runs on well past a sharp tip. With
    // join style 1 the extra is gone and both results agree.
    EXPECT_EQ(s.drawingBounds(), plain.adjusted(-80, -80, 80, 80));
    s.setLineJoinStyle(1);
    EXPECT_EQ(s.drawingBounds(), plain);
}

TEST(GVStarShape, RoundedCornersRoundTheOutline) {
    const auto made = star(100, 50, 5);
    GVStarShape &s = *made;
    // Counted before the corner radius is set, since the outline is built anew from the current
    // values and the sharp one could not be counted afterwards.
    const int sharp = s.bezierPath()->elementCount();
    s.setCornerRadius(5);
    // The outline is held while its elements are read (a temporary path would end before the loop).
    const auto rounded = s.bezierPath();
    bool curves = false;
    for (const cg::PathElement &e : rounded->elements())
        curves = curves || e.type == cg::PathElementType::CurveTo;
    EXPECT_TRUE(curves);
    EXPECT_GT(rounded->elementCount(), sharp);
}

TEST(GVStarShape, ArchiveFallsBackToTheBoxForMissingOrUnreadableValues) {
    // Only the inner radius is missing. It becomes half of the stored radius, 30 / 2 = 15, and not
    // a value taken from the box, while the readable entries are kept as they are.
    const auto withoutInner = load<GVStarShape>({{"Class", "StarShape"},
                                                 {"Bounds", "{{0, 0}, {40, 60}}"},
                                                 {"StarPointCount", 7},
                                                 {"Radius", 30.0},
                                                 {"Location", "{5, 6}"}});
    ASSERT_NE(withoutInner, nullptr);
    EXPECT_EQ(withoutInner->innerRadius(), 15);
    EXPECT_EQ(withoutInner->pointCount(), 7);
    EXPECT_EQ(withoutInner->location(), QPointF(5, 6));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Here the entries are present but of the wrong kind, and loading must still succeed. The
    // count falls back to 5, the radius to half the box's width, 40 / 2 = 20, the inner radius to
    // half of that, 10, and the location to the middle of the box, (20, 30).
    const auto damaged = load<GVStarShape>({{"Class", "StarShape"},
                                            {"Bounds", "{{0, 0}, {40, 60}}"},
                                            {"StarPointCount", "many"},
                                            {"Radius", QVariantList{1}},
                                            {"InnerRadius", nan},
                                            {"Location", 12}});
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->pointCount(), 5);
    EXPECT_EQ(damaged->radius(), 20);
    EXPECT_EQ(damaged->innerRadius(), 10);
    EXPECT_EQ(damaged->location(), QPointF(20, 30));

    // A count stored as a floating-point number is accepted. Radius and location are absent and
    // come from the box: 20 / 2 = 10, and its middle at (20, 20).
    const auto polygon = load<GVPolygonShape>(
        {{"Class", "PolygonShape"}, {"Bounds", "{{10, 10}, {20, 20}}"}, {"PolygonSideCount", 5.0}});
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->sideCount(), 5);
    EXPECT_EQ(polygon->radius(), 10);
    EXPECT_EQ(polygon->location(), QPointF(20, 20));
}

TEST(GVStarShape, RoundTripsItsPropertyListAndThroughACopy) {
    // The values differ from the fallbacks on purpose: 12.5 is not half of 33.25 and 6 is not the
    // default count, so a lost entry cannot pass unnoticed.
    const auto made = star(33.25, 12.5, 6);
    GVStarShape &s = *made;
    s.setLocation(QPointF(10.5, -4.25));
    s.setAngle(15);
    const QVariantMap stored = s.propertyListRepresentation();
    const auto loaded = load<GVStarShape>(stored);
    ASSERT_NE(loaded, nullptr);
    // Comparing the complete maps also catches entries that have no check of their own below.
    EXPECT_EQ(loaded->propertyListRepresentation(), stored);
    EXPECT_EQ(loaded->pointCount(), 6);
    EXPECT_EQ(loaded->innerRadius(), 12.5);
    EXPECT_EQ(loaded->location(), QPointF(10.5, -4.25));
    EXPECT_EQ(s.copy()->propertyListRepresentation(), stored);

    GVPolygonShape p;
    p.setRadius(8);
    p.setSideCount(11);
    p.setLocation(QPointF(3, 4));
    const QVariantMap polygon = p.propertyListRepresentation();
    EXPECT_EQ(load<GVPolygonShape>(polygon)->propertyListRepresentation(), polygon);
    EXPECT_EQ(p.copy()->propertyListRepresentation(), polygon);
}

TEST(GVStarShape, TransformsScaleBothRadii) {
    const auto made = star(10, 4, 5);
    GVStarShape &s = *made;
    s.setLocation(QPointF(50, 50));
    s.beginChangeTransaction();
    // A single radius cannot follow two different factors. Here it takes the 3 and not the 2, so
    // 10 becomes 30 and 4 becomes 12, while the centre goes through the transform itself to (100,
    // 150).
    s.applyTransform(QTransform::fromScale(2, 3), {{"xScale", 2}, {"yScale", 3}});
    s.commitChangeTransaction();
    EXPECT_DOUBLE_EQ(s.radius(), 30);
    EXPECT_DOUBLE_EQ(s.innerRadius(), 12);
    EXPECT_EQ(s.location(), QPointF(100, 150));

    // Without the factors the centre's move decides; an axis at 0 counts as unscaled.
    GVPolygonShape p;
    p.setRadius(10);
    p.setLocation(QPointF(0, 20));
    p.beginChangeTransaction();
    // The centre moves from (0, 20) to (0, 40), so y gives a factor of 2. For x the ratio would be
    // 0 / 0, so it counts as 1 and the matrix's own 4 has no effect: the radius becomes 20. The
    // finite angle shows that no invalid number slipped through.
    p.applyTransform(QTransform::fromScale(4, 2), {});
    p.commitChangeTransaction();
    EXPECT_DOUBLE_EQ(p.radius(), 20);
    EXPECT_TRUE(std::isfinite(p.angle()));
}

TEST(GVStarShape, TransactionsCommitAsOneUndoStep) {
    AttachedGraphic<GVStarShape> a;
    a.graphic->setRadius(10);
    a.graphic->setInnerRadius(5);
    a.graphic->setLocation(QPointF(20, 20));
    // The setters above run outside this call, so the step holds only the move and the scaling.
    // One undo must then bring back location and both radii together.
    ASSERT_TRUE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        a.graphic->moveBy(QPointF(5, -5), false);
        a.graphic->scaleFromCenter(2);
        a.graphic->commitChangeTransaction();
    }));
    EXPECT_EQ(a.graphic->location(), QPointF(25, 15));
    EXPECT_EQ(a.graphic->radius(), 20);
    EXPECT_EQ(a.graphic->innerRadius(), 10);
    a.undo().undo();
    EXPECT_EQ(a.graphic->location(), QPointF(20, 20));
    EXPECT_EQ(a.graphic->radius(), 10);
    EXPECT_EQ(a.graphic->innerRadius(), 5);

    // A width of 60 means a radius of 30, and the inner radius keeps its ratio of one half, giving
    // 15.
    ASSERT_TRUE(recordsStep(a.undo(), [&] { a.graphic->setWidth(60); }));
    EXPECT_EQ(a.graphic->radius(), 30);
    EXPECT_EQ(a.graphic->innerRadius(), 15);
    ASSERT_TRUE(recordsStep(a.undo(), [&] { a.graphic->setPointCount(9); }));
    a.undo().undo();
    EXPECT_EQ(a.graphic->pointCount(), 5);
    // The inner radius is already 15, and a difference of 0.0000001 is too small to count as a
    // change, so no step is recorded.
    EXPECT_FALSE(recordsStep(a.undo(), [&] { a.graphic->setInnerRadius(15.0000001); }));
}

TEST(GVStarShape, ATransactionThatChangesNothingRegistersNothing) {
    AttachedGraphic<GVPolygonShape> a;
    a.graphic->setRadius(10);
    // Opening and closing a transaction must not leave an empty step behind, which the user would
    // have to undo without seeing any effect.
    EXPECT_FALSE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        a.graphic->commitChangeTransaction();
    }));
}

TEST(GVStarShape, HitsInsideTheOutlineOnly) {
    const auto made = star(100, 20, 5);
    GVStarShape &s = *made;
    s.setLocation(QPointF(200, 200));
    EXPECT_TRUE(s.pointInGraphic(QPointF(200, 200)));
    EXPECT_TRUE(s.pointInGraphic(QPointF(200, 290)));  // inside the upper point
    // This point is about 92 from the centre, inside the outer circle of 100 and inside the
    // bounds, but in the gap between two arms. It misses only because the outline itself is
    // tested.
    EXPECT_FALSE(s.pointInGraphic(QPointF(260, 270))); // between two points
    EXPECT_FALSE(s.pointInGraphic(QPointF(500, 500)));
}
