/*
 * Checks how a graphic's box answers to knob drags, moves, scaling, pixel alignment, rotation and
 * hit tests, by comparing coordinates without drawing anything. Drags, moves and scaling from the
 * centre are measured from the state saved by beginChangeTransaction, not from the previous step,
 * so those tests open a transaction first, often through probe(). The tests on turned graphics
 * follow the centre of rotation, which a rectangle holds fixed during a resize and releases on
 * commit.
 */
#include "GraphicsTestSupport.h"

#include "foundation/GVRotation.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeImage.h"

#include <gtest/gtest.h>

namespace {

// A graphic that counts its flips and offers only the knobs it is told.
class ProbeGraphic : public GVGraphic {
public:
    // Only counts, so a test can see that a drag crossed the opposite edge without the graphic
    // changing any further.
    void flipHorizontally() override { ++horizontalFlips; }
    void flipVertically() override { ++verticalFlips; }
    // Makes the shift cases in the table below keep the proportions of the box.
    bool shouldKeepAspectRatioWhenShiftIsHeld() const override { return true; }
    int knobMask() const override { return mask; }
    int horizontalFlips = 0, verticalFlips = 0;
    // Bit k stands for knob k, so this value offers all of knobs 1 to 8.
    int mask = 0xffff;
};

// The box is set before the transaction opens, which makes it the committed state that later drags
// and moves start from.
std::shared_ptr<ProbeGraphic> probe(const QRectF &box) {
    auto g = std::make_shared<ProbeGraphic>();
    g->setBounds(box);
    g->beginChangeTransaction();
    return g;
}

} // namespace

TEST(GVGraphicGeometry, KnobDragsFollowTheTable) {
    // In the first case knob 8 starts at (30, 30) and goes to (5, 40), past the left edge at 10.
    // The box becomes x 5 to 10 and y 10 to 40, is flipped once, and the drag goes on with knob 6.
    // With shift the larger scale wins: 200 / 100 = 2 beats 60 / 50 = 1.2, giving 200 by 100. With
    // option the 10 units gained on the right are mirrored on the left.
    const struct {
        const char *name;
        QRectF box;
        int knob;
        QPointF to;
        GVGraphic::Modifiers modifiers;
        QRectF expected;
        int expectedKnob;
        int horizontalFlips;
    } cases[] = {
        {"knob 8 across the left edge", {10, 10, 20, 20}, 8, {5, 40}, {}, {5, 10, 5, 30}, 6, 1},
        {"option grows from the centre",
         {0, 0, 100, 50},
         3,
         {110, 0},
         {false, true, true},
         {-10, 0, 120, 50},
         3,
         0},
        {"shift corner keeps the aspect",
         {0, 0, 100, 50},
         8,
         {200, 60},
         {true, false, false},
         {0, 0, 200, 100},
         8,
         0},
        {"shift knob 1 keeps the far corner",
         {0, 0, 100, 50},
         1,
         {-100, -10},
         {true, false, false},
         {-100, -50, 200, 100},
         1,
         0},
        {"shift edge knob 5 keeps the centre",
         {0, 0, 100, 50},
         5,
         {150, 25},
         {true, false, false},
         {0, -12, 150, 75},
         5,
         0},
        {"plain edge knob 2", {0, 0, 100, 50}, 2, {40, -10}, {}, {0, -10, 100, 60}, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto g = probe(c.box);
        // The return value is the knob now under the pointer. It differs from the one passed in
        // once the box has flipped, so a drag has to continue with it.
        EXPECT_EQ(g->resizeByMovingKnob(c.knob, c.to, c.modifiers), c.expectedKnob);
        EXPECT_TRUE(sameRect(g->bounds(), c.expected)) << g->bounds().x() << " " << g->bounds().y() << " "
                                                       << g->bounds().width() << " " << g->bounds().height();
        EXPECT_EQ(g->horizontalFlips, c.horizontalFlips);
    }
}

TEST(GVGraphicGeometry, MovesStartFromTheCommittedOrigin) {
    auto g = probe(QRectF(10, 10, 4, 4));
    g->moveBy(QPointF(5, 0));
    g->moveBy(QPointF(5, 0));
    // Two moves by 5 end at 15, not 20, because both offsets count from the committed x of 10.
    EXPECT_EQ(g->bounds().topLeft(), QPointF(15, 10));
    g->setSnapToPixels(true);
    g->moveBy(QPointF(0.7, 0.2));
    // Snapping rounds down: 10.7 and 10.2 both become 10, where rounding to the nearest would give
    // 11 for x.
    EXPECT_EQ(g->bounds().topLeft(), QPointF(10, 10));
}

TEST(GVGraphicGeometry, PixelAndHalfPixelAlignment) {
    auto g = std::make_shared<GVGraphic>();
    g->setBounds(QRectF(10.5, 2.5, 3.7, 4.2));
    g->pixelAlignAllAnchors();
    // Position and size are both cut down to whole numbers.
    EXPECT_EQ(g->bounds(), QRectF(10, 2, 3, 4));
    g->setBounds(QRectF(10.2, 3.9, 3.2, 1.1));
    g->halfPixelAlignAllAnchors();
    // The origin goes to the middle of its pixel, 10.2 to 10.5 and 3.9 to 3.5, while the size
    // rounds up, 3.2 to 4 and 1.1 to 2.
    EXPECT_EQ(g->bounds(), QRectF(10.5, 3.5, 4, 2));
    // Aligning must not leave a transaction open behind it.
    EXPECT_FALSE(g->inChangeTransaction());
}

TEST(GVGraphicGeometry, RotationConvertsPointsAndGrowsTheRotatedBounds) {
    auto g = std::make_shared<GVGraphic>();
    // Centred on the origin, so the rotation involves no shift and the expected values are easy to
    // work out.
    g->setBounds(QRectF(-5, -5, 10, 10));
    g->setAngle(90);
    // Going from canvas to shape undoes the rotation: turning (0, 10) back by 90 degrees gives
    // (10, 0).
    const QPointF p = g->convertCanvasPointToShapePoint(QPointF(0, 10));
    EXPECT_NEAR(p.x(), 10, 1e-9);
    EXPECT_NEAR(p.y(), 0, 1e-9);
    g->setAngle(45);
    const QRectF r = g->rotatedBounds();
    // A square of side 10 turned by 45 degrees is as wide as its diagonal, 10 * √2.
    EXPECT_NEAR(r.width(), 14.1421356, 1e-4);
    EXPECT_NEAR(r.center().x(), 0, 1e-9);
    EXPECT_NEAR(r.center().y(), 0, 1e-9);
}

TEST(GVGraphicGeometry, AKnobMaskOfferingTwoAndSevenNeverAnswersACorner) {
    auto g = std::make_shared<ProbeGraphic>();
    g->mask = (1 << 2) | (1 << 7);
    g->setBounds(QRectF(0, 0, 100, 100));
    // Probes the exact position of all eight knobs. The answer 0 means no knob, which is required
    // even right on top of one the mask leaves out.
    for (int knob = 1; knob <= 8; ++knob) {
        const int found = g->knobUnderPoint(GVGraphic::knobPoint(g->bounds(), knob));
        if (knob == 2 || knob == 7)
            EXPECT_EQ(found, knob);
        else
            EXPECT_EQ(found, 0) << knob;
    }
}

TEST(GVGraphicGeometry, ScaleFromCentreAndScaleXY) {
    auto g = std::make_shared<GVGraphic>();
    g->setBounds(QRectF(10, 10, 20, 10));
    g->beginChangeTransaction();
    g->scaleFromCenter(0);
    EXPECT_GE(g->bounds().width(), 0);
    g->scaleFromCenter(2);
    // Doubles the committed 20 by 10 box about its centre (20, 15), although the call before
    // scaled by 0. Had the scales built on each other, the box would have stayed collapsed.
    EXPECT_EQ(g->bounds(), QRectF(0, 5, 40, 20));
    g->rollbackTransaction();
    g->setStrokeWidth(2);
    g->scaleXBy(2, 3);
    // After the rollback the box is (10, 10, 20, 10) again. scaleXBy multiplies the origin along
    // with the size: x and width by 2, y and height by 3.
    EXPECT_EQ(g->bounds(), QRectF(20, 30, 40, 30));
    // The width grows by 2, the x factor, and not by 3.
    EXPECT_EQ(g->strokeWidth(), 4);
}

TEST(GVGraphicGeometry, BoxedShapeHitTestsFollowTheRotatedOutline) {
    auto r = std::make_shared<GVRectangle>();
    r->setBounds(QRectF(0, 0, 100, 100));
    // The turned square reaches about 70.7 from its centre (50, 50), so its rotated bounds run
    // from about -20.7 to 120.7 on both axes.
    r->setAngle(45);
    // A corner of the rotated bounds lies outside the turned square.
    const QRectF rb = r->rotatedBounds();
    EXPECT_FALSE(r->pointInGraphic(rb.topLeft() + QPointF(2, 2)));
    EXPECT_TRUE(r->pointInGraphic(QPointF(50, 50)));
    // Unrotated: any overlap hits; rotated: only a rectangle holding the whole box and a corner.
    auto u = std::make_shared<GVRectangle>();
    u->setBounds(QRectF(0, 0, 10, 10));
    EXPECT_TRUE(u->intersectsWithRect(QRectF(9, 9, 5, 5)));
    EXPECT_FALSE(r->intersectsWithRect(QRectF(40, 40, 5, 5)));
    EXPECT_TRUE(r->intersectsWithRect(QRectF(-50, -50, 200, 200)));
}

TEST(GVGraphicGeometry, AResizeDragOfARotatedRectangleTurnsAboutTheCapturedCentre) {
    auto r = std::make_shared<GVRectangle>();
    r->setBounds(QRectF(0, 0, 100, 50));
    r->setAngle(30);
    r->setChangingBounds(true);
    r->beginChangeTransaction();
    const QPointF captured = r->changingAngleRotationCenter();
    // The centre of the box as it was before the drag.
    EXPECT_EQ(captured, QPointF(50, 25));
    r->resizeByMovingKnob(5, QPointF(200, 25), {});
    // The drag has changed the box and so its own centre, yet the graphic must go on turning about
    // the captured point, or it would jump while being dragged.
    EXPECT_EQ(r->rotationCenter(), captured);
    // Committing also clears the changing flag, and from then on the centre of rotation follows
    // the box again.
    r->commitChangeTransaction();
    EXPECT_FALSE(r->changingBounds());
    EXPECT_EQ(r->rotationCenter(), r->bounds().center());
}

// A resize drag of a turned graphic ends with the graphic where the drag showed it: a rectangle turns
// about the centre it had when the drag began, so its box moves to keep the turned outline in place;
// an image turns about its live box's centre, so its box stays as dragged.
TEST(GVGraphicGeometry, AResizeOfATurnedGraphicLeavesItWhereTheDragShowedIt) {
    const struct {
        const char *kind;
        GVGraphicPtr graphic;
    } cases[] = {{"rectangle", std::make_shared<GVRectangle>()}, {"image", std::make_shared<GVShapeImage>()}};
    for (const auto &c : cases) {
        const GVGraphicPtr &g = c.graphic;
        g->setBounds(QRectF(0, 0, 100, 50));
        g->setAngle(30);
        // The transaction opens before the flag is set here, the reverse of the test above, so
        // both orders are exercised.
        g->beginChangeTransaction();
        g->setChangingBounds(true);
        g->resizeByMovingKnob(5, QPointF(200, 25), {});
        const QRectF dragged = g->bounds();
        // Without a real change of the box the comparison of corners below would hold trivially.
        ASSERT_NE(dragged, QRectF(0, 0, 100, 50)) << c.kind;
        // The corners as drawn: the box turned by the angle about the graphic's centre of turning.
        const auto corners = [&g] {
            std::vector<QPointF> points;
            const QRectF b = g->bounds();
            for (const QPointF p : {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()})
                points.push_back(GVRotatePointAroundCenterPointWithAngle(p, g->rotationCenter(), g->angle()));
            return points;
        };
        const std::vector<QPointF> shown = corners();
        g->commitChangeTransaction();
        g->setChangingBounds(false);
        const std::vector<QPointF> after = corners();
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NEAR(after[i].x(), shown[i].x(), 1e-9) << c.kind << " corner " << i;
            EXPECT_NEAR(after[i].y(), shown[i].y(), 1e-9) << c.kind << " corner " << i;
        }
        // The commit may move the box but must keep its width and angle.
        EXPECT_DOUBLE_EQ(g->bounds().width(), dragged.width()) << c.kind;
        EXPECT_DOUBLE_EQ(g->angle(), 30) << c.kind;
    }
}

TEST(GVGraphicGeometry, MakeNaturalSizeSquaresWithTheShorterSide) {
    auto r = std::make_shared<GVRectangle>();
    r->setBounds(QRectF(3, 4, 30, 10));
    r->makeNaturalSize();
    // The origin stays at (3, 4) and both sides become 10, the smaller of 30 and 10.
    EXPECT_EQ(r->bounds(), QRectF(3, 4, 10, 10));
}
