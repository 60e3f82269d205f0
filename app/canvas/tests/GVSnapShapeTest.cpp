/*
 * Checks how a requested point or rectangle is drawn to canvas edges and middles, guides, grid
 * lines and layer frames. A GVSnapShape is told which of these to use, receives a request for a
 * canvas, and then holds the result, the delta and the guide lines on show until the test reads
 * them. SnapCanvas fixes the scale and the tolerance, so distances in the tests compare directly
 * with the tolerance.
 */
#include "CanvasTestSupport.h"

#include "canvas/GVSnapShape.h"
#include "document/GVCanvasGuide.h"
#include "foundation/KLAnimationContext.h"

#include <gtest/gtest.h>

namespace {

// A canvas at zoom 1 on a standard screen: the snap tolerance is the preference's 10.
struct SnapCanvas : CanvasWindow {
    // The base is built first, so the canvas exists before the preference is set, and the requests
    // come later still. The preference is a member so that it lasts as long as the canvas is in
    // use.
    explicit SnapCanvas(QSizeF size = QSizeF(200, 100), double tolerance = 10)
        : CanvasWindow(size), tolerance_(QStringLiteral("guideSnapTolerance"), tolerance) {
        canvas->setRetinaScale(1);
        canvas->setScale(1);
    }
    // The three sources are set explicitly, so a test sees just the targets it asked for and does
    // not depend on the defaults of the shape.
    std::shared_ptr<GVSnapShape> snapper(bool bounds, bool guides = false, bool grid = false) {
        auto shape = GVSnapShape::shape();
        shape->setSnapToCanvasBounds(bounds);
        shape->setSnapToGuides(guides);
        shape->setSnapToGrid(grid);
        return shape;
    }
    void addGuide(qint64 location, bool vertical) {
        document->addGuide(GVCanvasGuide::guideAtLocation(location, vertical));
    }
    ScopedPreference tolerance_;
};

} // namespace

TEST(GVSnapShape, PointRequestsAgainstTargetsByToleranceAndPriority) {
    struct Case {
        const char *name;
        QSizeF canvas;
        double tolerance;
        qint64 guide; // vertical guide, or -1
        QPointF point;
        bool snaps;
        QPointF expected;
    };
    // The distance has to be less than the tolerance: 10 away stays put, 9.5 snaps. At x = 2 the
    // guide at 3 is nearer than the edge at 0, yet the edge wins. The middle of a width of 101 is
    // 50.5 and becomes 50. The y of 30 is too far from 0, 50 and 100 to snap.
    const Case cases[] = {
        {"exactly T away", {200, 100}, 10, -1, {10, 30}, false, {10, 30}},
        {"half a unit closer", {200, 100}, 10, -1, {9.5, 30}, true, {0, 30}},
        {"tolerance 0", {200, 100}, 0, -1, {0.5, 30}, false, {0.5, 30}},
        {"priority beats distance", {200, 100}, 10, 3, {2, 30}, true, {0, 30}},
        {"the middle is floored", {101, 100}, 10, -1, {49, 30}, true, {50, 30}},
    };
    for (const Case &c : cases) {
        SnapCanvas w(c.canvas, c.tolerance);
        if (c.guide >= 0) w.addGuide(c.guide, true);
        auto shape = w.snapper(true, c.guide >= 0);
        EXPECT_EQ(shape->snapPoint(c.point, w.canvas), c.snaps) << c.name;
        if (c.snaps) {
            EXPECT_EQ(shape->snappedCanvasLocation(), c.expected) << c.name;
        }
        shape->cleanupInCanvas(w.canvas);
    }
}

TEST(GVSnapShape, RectangleRequestsSnapEdgesAndMiddles) {
    {
        // Tolerance 0 still lets rectangles snap to lines less than 1 away.
        SnapCanvas w(QSizeF(200, 100), 0);
        auto shape = w.snapper(true);
        // The left edge moves from 0.5 to 0, so the delta is -0.5. Vertically nothing is within
        // reach, and y keeps its value.
        ASSERT_TRUE(shape->snapRect(QRectF(0.5, 30, 10, 10), w.canvas));
        EXPECT_EQ(shape->snappedBounds().x(), 0);
        EXPECT_EQ(shape->snapDelta(), QPointF(-0.5, 0));
    }
    // A 41-wide rectangle at 78 and a vertical guide at 100: the middle is 1.5 away, so minX is 80.
    SnapCanvas w(QSizeF(300, 100));
    w.addGuide(100, true);
    auto shape = w.snapper(false, true);
    shape->setIgnoreHorizontal(true);
    // The middle is 78 + 20.5 = 98.5. The half width is floored to 20, so the new left edge is 100
    // - 20 = 80. The outer edges are 22 and 19 away, beyond the tolerance of 10.
    ASSERT_TRUE(shape->snapRect(QRectF(78, 30, 41, 10), w.canvas));
    EXPECT_EQ(shape->snappedBounds(), QRectF(80, 30, 41, 10));
    ASSERT_TRUE(shape->vOrnament());
    EXPECT_EQ(shape->vOrnament()->locationInCanvas(), 100);
    EXPECT_FALSE(shape->hOrnament()) << "the ignored axis shows no line";
}

TEST(GVSnapShape, GridPlacesFreeAxesWithoutTolerance) {
    SnapCanvas w(QSizeF(200, 95));
    w.document->setGridSpacing(10);
    auto shape = w.snapper(false, false, true);
    // The nearest multiples of 10 to 13 and 27 are 10 and 30.
    ASSERT_TRUE(shape->snapPoint(QPointF(13, 27), w.canvas));
    EXPECT_EQ(shape->snappedCanvasLocation(), QPointF(10, 30));
    {
        // With the axis flipped the grid is counted from the bottom of the 95 high canvas, so
        // lines lie at 5, 15 and 25, and 27 goes to 25. The block ends the preference before the
        // next requests.
        ScopedPreference flipped(QStringLiteral("flippedYAxisPenPosition"), true);
        ASSERT_TRUE(shape->snapPoint(QPointF(13, 27), w.canvas));
        EXPECT_EQ(shape->snappedCanvasLocation(), QPointF(10, 25));
    }
    // Ties put the top and the left edge on the grid.
    ASSERT_TRUE(shape->snapRect(QRectF(5, 5, 10, 10), w.canvas));
    EXPECT_EQ(shape->snappedBounds(), QRectF(10, 10, 10, 10));
    // Not a tie: the nearer bottom edge goes to its line.
    ASSERT_TRUE(shape->snapRect(QRectF(5, 11, 10, 7), w.canvas));
    EXPECT_EQ(shape->snappedBounds().y(), 10);
}

TEST(GVSnapShape, AnIgnoredAxisKeepsItsValueAndCountsAsFound) {
    SnapCanvas w;
    auto shape = w.snapper(true);
    shape->setIgnoreVertical(true);
    // The right edge at 200 is 1 away and would normally take the point. The call still answers
    // true, although neither coordinate moves.
    EXPECT_TRUE(shape->snapPoint(QPointF(199, 30), w.canvas));
    EXPECT_EQ(shape->snappedCanvasLocation(), QPointF(199, 30));
    EXPECT_FALSE(shape->vOrnament());
    shape->cleanupInCanvas(w.canvas);
    // Cleaning up also resets the ignore flag, so a caller has to set it again before the next
    // drag.
    EXPECT_FALSE(shape->ignoreVertical());
}

TEST(GVSnapShape, LayersGiveTargetsOnlyWhenVisibleAndNotIgnored) {
    SnapCanvas w(QSizeF(20, 20));
    w.document->setSnapsToLayerBounds(true);
    // Opaque only in a 5 by 5 corner, so the target must come from the opaque part and not from
    // the whole layer.
    auto shown =
        w.addLayer([](int x, int y) { return x < 5 && y < 5 ? QColor(255, 0, 0) : QColor(0, 0, 0, 0); });
    auto hidden = w.addLayer([](int, int) { return QColor(0, 255, 0); });
    hidden->setVisibleNoUndo(false);
    auto ignored = w.addLayer([](int, int) { return QColor(0, 0, 255); });
    auto shape = w.snapper(false);
    shape->ignoreLayerRectsForSnapping(ignored);
    // Loads the targets without a request. Canvas bounds are off, so just the layer frames can
    // appear in the list.
    shape->loadShapeInfoInCanvas(w.canvas);
    ASSERT_EQ(shape->snapRects().size(), 1u);
    EXPECT_EQ(shape->snapRects()[0], shown->opaqueFrame());
}

TEST(GVSnapShape, FeedbackOncePerChangeAndLinesFadeOnce) {
    SnapCanvas w;
    auto shape = w.snapper(true);
    ASSERT_TRUE(shape->snapRect(QRectF(1, 30, 10, 10), w.canvas));
    // Another rectangle that lands on the same line: the hash stays the same, so no second
    // feedback is given.
    ASSERT_TRUE(shape->snapRect(QRectF(2, 30, 10, 10), w.canvas));
    EXPECT_EQ(shape->feedbackCount(), 1);
    EXPECT_EQ(shape->lastSnapHash(), "0v");
    EXPECT_FALSE(shape->snapPoint(QPointF(50, 30), w.canvas));
    EXPECT_EQ(shape->feedbackCount(), 1) << "point requests give none";

    ASSERT_TRUE(shape->snapRect(QRectF(1, 30, 10, 10), w.canvas));
    // The shared pointer keeps the line alive after the canvas lets go of it, so its state can
    // still be read.
    auto line = shape->vOrnament();
    ASSERT_TRUE(line);
    line->fadeOut();
    EXPECT_TRUE(line->inAnimation());
    // A second call during the fade has to leave the running animation alone.
    line->fadeOut();
    EXPECT_TRUE(line->inAnimation());
    KLAnimationContext::run(1);
    EXPECT_TRUE(spinUntil([&] { return !line->inAnimation(); }));
    EXPECT_FALSE(line->canvas());
    const auto &ornaments = w.canvas->ornaments();
    EXPECT_TRUE(std::find(ornaments.begin(), ornaments.end(), line) == ornaments.end());
}
