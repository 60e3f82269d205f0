// The knobs of the selection, replayed through the scripted canvas: one graphic resized by its own
// knob (mirroring across the opposite edge, Command rotating instead, a text graphic's text restored
// by undo), every selected graphic scaled by a knob of the selection box, the rotation with its
// 45-degree steps and its bubble, and the cursor regions that start them. Each drag is one named undo
// step that undoes and redoes exactly, and no graphic is left inside a change transaction.

#include "ShapeMouseTestSupport.h"
#include "foundation/NSCursorAdditions.h"
#include "graphics/GVShapeImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr quint64 kShift = ns::Event::ShiftKeyMask;
constexpr quint64 kCommand = ns::Event::CommandKeyMask;

// A text graphic whose text a resize rewrites, as a reflowing text box would.
class ReflowingText : public TestTextGraphic {
public:
    QVariant textContents() const override { return text; }
    void setTextContents(const QVariant &contents) override { text = contents.toString(); }
    // The text is replaced on each call, before the base class moves the knob, so the first drag
    // of a resize already loses the original. Undo can only bring it back from a copy taken
    // earlier.
    int resizeByMovingKnob(int knob, QPointF point, const Modifiers &modifiers) override {
        text = QStringLiteral("reflowed");
        return TestTextGraphic::resizeByMovingKnob(knob, point, modifiers);
    }
};

bool inAnyTransaction(const GVShapeLayer &layer) {
    for (const GVGraphicPtr &graphic : layer.graphics())
        if (graphic->inChangeTransaction()) return true;
    return false;
}

// Angles run from the positive x axis towards positive y. With centre (50, 50) and radius 50, 0
// degrees gives (100, 50) and 90 degrees gives (50, 100), up to rounding.
QPointF pointAtAngle(QPointF centre, double degrees, double radius) {
    const double r = degrees * M_PI / 180;
    return centre + QPointF(std::cos(r), std::sin(r)) * radius;
}

} // namespace

// The drags and the release are queued before the press, because the press runs the loop that
// takes them off the script. A new fixture for each case keeps undo steps and unread events from
// reaching the next one.
TEST(GVShapeLayerKnobs, AKnobDragResizesOneGraphicAsOneResizeStep) {
    struct Case {
        const char *name;
        int tool;
        QPointF knob;
        std::vector<QPointF> drags;
        QRectF expected;
    };
    // The box spans x 10 to 50 and y 10 to 30. A middle knob follows one axis: the right one at
    // (80, 25) gives the width 80 - 10 = 70 and ignores the 25. In the last case the left edge
    // passes the fixed edge at 50, so 50 becomes the left side and the next drag to 80 has to give
    // 50 to 80.
    const Case cases[] = {
        {"right-middle knob with the rectangle tool", 2, {50, 20}, {{60, 20}, {80, 25}}, {10, 10, 70, 20}},
        {"top-left corner with the move tool", 16, {10, 10}, {{5, 0}}, {5, 0, 45, 30}},
        {"left-middle past the right edge continues as the right-middle",
         16,
         {10, 20},
         {{70, 20}, {80, 20}},
         {50, 10, 30, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        const GVGraphicPtr rectangle = rectangleAt(QRectF(10, 10, 40, 20), cg::Color::rgb(1, 0, 0));
        f.layer->setGraphicsIgnoringUndo({rectangle});
        f.layer->selectGraphic(rectangle);
        // Emptied once the selection is set up, so that the check for a single step further down
        // counts nothing but the drag.
        f.undo().removeAllActions();
        f.canvas->tool = c.tool;
        for (QPointF to : c.drags)
            f.canvas->drag(to);
        f.canvas->release(c.drags.back());
        EXPECT_TRUE(f.press(c.knob));
        EXPECT_EQ(rectangle->bounds(), c.expected);
        EXPECT_FALSE(inAnyTransaction(*f.layer));
        EXPECT_EQ(f.layer->graphicCount(), 1u) << "a knob press never draws a new graphic";
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Resize"));
        f.undo().undo();
        EXPECT_EQ(rectangle->bounds(), QRectF(10, 10, 40, 20));
        EXPECT_FALSE(f.undo().canUndo()) << "one step";
        f.undo().redo();
        EXPECT_EQ(rectangle->bounds(), c.expected);
    }
}

// The left-middle knob goes from x = 10 to 70, past the fixed right edge at 50, and the box
// becomes 50 to 70. Only the horizontal axis was crossed, so only that flip may be set.
TEST(GVShapeLayerKnobs, AnImageDraggedAcrossItsOppositeEdgeIsMirrored) {
    MouseFixture f;
    auto image = std::make_shared<GVShapeImage>();
    image->setBounds(QRectF(10, 10, 40, 20));
    f.layer->setGraphicsIgnoringUndo({image});
    f.layer->selectGraphic(image);
    f.canvas->tool = 2;
    f.canvas->drag(QPointF(70, 20));
    f.canvas->release(QPointF(70, 20));
    f.press(QPointF(10, 20));
    EXPECT_EQ(image->bounds(), QRectF(50, 10, 20, 20));
    EXPECT_TRUE(image->flippedHorizontally());
    EXPECT_FALSE(image->flippedVertically());
    f.undo().undo();
    EXPECT_FALSE(image->flippedHorizontally()) << "undo takes the mirroring back too";
}

// The turn is the angle at the last drag less the angle at the press, 135 - 45 = 90; the drag at
// 90 degrees in between must not add to it. The angle needs a tolerance because its points come
// out of sine and cosine.
TEST(GVShapeLayerKnobs, ACommandDragOnAKnobRotatesInstead) {
    MouseFixture f;
    const GVGraphicPtr square = rectangleAt(QRectF(0, 0, 100, 100), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({square});
    f.layer->selectGraphic(square);
    f.undo().removeAllActions();
    f.canvas->tool = 2;
    // From the corner at 45° about the centre to the point at 135°: a quarter turn.
    f.canvas->drag(pointAtAngle(QPointF(50, 50), 90, 70.7), kCommand);
    f.canvas->drag(pointAtAngle(QPointF(50, 50), 135, 70.7), kCommand);
    f.canvas->release(pointAtAngle(QPointF(50, 50), 135, 70.7));
    EXPECT_TRUE(f.press(QPointF(100, 100), kCommand));
    EXPECT_NEAR(square->angle(), 90, 1e-6);
    EXPECT_EQ(square->bounds(), QRectF(0, 0, 100, 100)) << "turned about its own centre";
    EXPECT_FALSE(square->inChangeTransaction());
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Rotate"));
    f.undo().undo();
    EXPECT_NEAR(square->angle(), 0, 1e-9);
}

// The corner at (70, 40) goes to (40, 40), which narrows the box from 60 to 30. Restoring the
// frame alone would leave the rewritten text behind, so the undo step has to carry both, and redo
// has to bring both forward again.
TEST(GVShapeLayerKnobs, UndoingAResizeOfATextGraphicRestoresItsFrameAndItsText) {
    MouseFixture f;
    auto text = std::make_shared<ReflowingText>();
    text->setBounds(QRectF(10, 10, 60, 30));
    text->text = QStringLiteral("Hello there");
    f.layer->setGraphicsIgnoringUndo({text});
    f.layer->selectGraphic(text);
    f.undo().removeAllActions();
    f.canvas->tool = 2;
    f.canvas->drag(QPointF(40, 40));
    f.canvas->release(QPointF(40, 40));
    EXPECT_TRUE(f.press(QPointF(70, 40)));
    EXPECT_EQ(text->bounds(), QRectF(10, 10, 30, 30));
    EXPECT_EQ(text->text, QStringLiteral("reflowed"));
    f.undo().undo();
    EXPECT_EQ(text->bounds(), QRectF(10, 10, 60, 30));
    EXPECT_EQ(text->text, QStringLiteral("Hello there"));
    f.undo().redo();
    EXPECT_EQ(text->bounds(), QRectF(10, 10, 30, 30));
    EXPECT_EQ(text->text, QStringLiteral("reflowed"));
}

TEST(GVShapeLayerKnobs, APressAndReleaseOnAKnobOrAnEndedCanvasLeavesNoStepAndNoTransaction) {
    MouseFixture f;
    const GVGraphicPtr rectangle = rectangleAt(QRectF(10, 10, 40, 20), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({rectangle});
    f.layer->selectGraphic(rectangle);
    f.undo().removeAllActions();
    f.canvas->tool = 2;
    f.canvas->release(QPointF(50, 20));
    EXPECT_FALSE(f.press(QPointF(50, 20)));
    EXPECT_EQ(rectangle->bounds(), QRectF(10, 10, 40, 20));
    // The canvas goes away in the middle of a drag: what was dragged is kept, nothing stays open.
    f.canvas->drag(QPointF(60, 20));
    // No release is queued, so the script runs out while the knob is held. The press still reports
    // a change, the right edge stays at 60 (width 60 - 10 = 50), and the transaction and the
    // bounds change are closed without a mouse up.
    EXPECT_TRUE(f.press(QPointF(50, 20)));
    EXPECT_EQ(rectangle->bounds(), QRectF(10, 10, 50, 20));
    EXPECT_FALSE(rectangle->inChangeTransaction());
    EXPECT_FALSE(rectangle->changingBounds());
}

// Calls the transform by itself, without a layer or a canvas. Positive y is up here: pulling the
// bottom edge down by 20 is a delta of -20 and gives the factor 120 / 100 = 1.2.
TEST(GVShapeLayerKnobs, TheSelectionBoxKnobsScaleFromTheOppositeEdgeOrTheCentre) {
    struct Case {
        const char *name;
        int knob;
        QRectF box;
        QPointF delta;
        bool shift;
        double sx, sy;
        QRectF expected;
    };
    // Without Shift, the axis a middle knob does not move keeps the factor 1. With Shift both axes
    // share one factor, and a middle knob spreads the other axis about its centre: knob 2 up by 50
    // gives 1.5, so x runs from 50 - 75 = -25 to 125. Knob 8 keeps the corner (0, 100) instead,
    // hence y from 100 - 150 = -50. A box of width 0 leaves nothing to divide by.
    const Case cases[] = {
        {"knob 5 right by 50 keeps the left edge",
         5,
         {0, 0, 100, 100},
         {50, 0},
         false,
         1.5,
         1,
         {0, 0, 150, 100}},
        {"knob 4 right by 50 moves the left edge",
         4,
         {0, 0, 100, 100},
         {50, 0},
         false,
         0.5,
         1,
         {50, 0, 50, 100}},
        {"knob 7 down by 20 keeps the top edge",
         7,
         {0, 0, 100, 100},
         {0, -20},
         false,
         1,
         1.2,
         {0, -20, 100, 120}},
        {"knob 2 with Shift keeps the horizontal centre",
         2,
         {0, 0, 100, 100},
         {0, 50},
         true,
         1.5,
         1.5,
         {-25, 0, 150, 150}},
        {"knob 8 with Shift keeps the top edge",
         8,
         {0, 0, 100, 100},
         {50, 0},
         true,
         1.5,
         1.5,
         {0, -50, 150, 150}},
        {"knob 4 with Shift keeps the vertical centre",
         4,
         {0, 0, 100, 100},
         {50, 0},
         true,
         0.5,
         0.5,
         {50, 25, 50, 50}},
        {"a box without width keeps sx at 1", 5, {10, 0, 0, 100}, {40, 0}, false, 1, 1, {10, 0, 0, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double sx = 0, sy = 0;
        const QTransform t =
            GVShapeLayer::transformForSelectionKnob(c.knob, c.box, c.delta, c.shift, &sx, &sy);
        EXPECT_DOUBLE_EQ(sx, c.sx);
        EXPECT_DOUBLE_EQ(sy, c.sy);
        // The factors do not prove the anchor: a scale by 1.5 about the wrong edge has the same sx
        // and sy. Mapping the box shows which edge stayed in place.
        const QRectF mapped = t.mapRect(c.box);
        EXPECT_NEAR(mapped.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(mapped.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(mapped.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(mapped.height(), c.expected.height(), 1e-9);
    }
}

TEST(GVShapeLayerKnobs, DraggingABoxKnobScalesEverySelectedGraphicAsOneStep) {
    MouseFixture f;
    const GVGraphicPtr a = rectangleAt(QRectF(0, 0, 40, 40), cg::Color::rgb(1, 0, 0));
    const GVGraphicPtr b = rectangleAt(QRectF(60, 60, 40, 40), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({a, b});
    f.layer->selectGraphic(a);
    f.layer->selectGraphic(b);
    f.undo().removeAllActions();
    f.canvas->tool = 16;
    ASSERT_TRUE(f.layer->shouldDrawMutiShapeTransformHandles());
    // Knob 5, the right middle of the box (0, 0, 100, 100), dragged right by 50.
    f.canvas->drag(QPointF(125, 50));
    // The last drag alone counts: 150 / 100 = 1.5 about x = 0, which takes b from 60 to 90 and
    // widens it to 60. If drags scaled the already scaled boxes, the 1.25 of the first would
    // multiply in.
    f.canvas->drag(QPointF(150, 50));
    f.canvas->release(QPointF(150, 50));
    EXPECT_TRUE(f.press(QPointF(100, 50)));
    EXPECT_EQ(a->bounds(), QRectF(0, 0, 60, 40));
    EXPECT_EQ(b->bounds(), QRectF(90, 60, 60, 40));
    EXPECT_FALSE(inAnyTransaction(*f.layer));
    EXPECT_EQ(f.layer->graphicSelectionRect(), QRectF(0, 0, 150, 100));
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Resize"));
    f.undo().undo();
    EXPECT_EQ(a->bounds(), QRectF(0, 0, 40, 40));
    EXPECT_EQ(b->bounds(), QRectF(60, 60, 40, 40));
    EXPECT_FALSE(f.undo().canUndo()) << "one step";
    f.undo().redo();
    EXPECT_EQ(b->bounds(), QRectF(90, 60, 60, 40));

    // Shift pressed during the drag of knob 8 (bottom right) keeps the ratio from the next drag on.
    f.undo().undo();
    // The undo just above makes the box 100 wide again; otherwise knob 8 would not lie at (100,
    // 0). Shift arrives only through the flags event and the next drag is queued without it, so
    // the loop has to remember the key.
    f.canvas->drag(QPointF(120, 0));
    f.canvas->flags(kShift);
    f.canvas->drag(QPointF(150, 0));
    f.canvas->release(QPointF(150, 0));
    f.press(QPointF(100, 0));
    EXPECT_EQ(f.layer->graphicSelectionRect(), QRectF(0, -50, 150, 150));
}

TEST(GVShapeLayerKnobs, ShiftTurnsByWholeEighthsAndTheBubbleShowsTheResultingAngle) {
    struct StepCase {
        double measured;
        double expected;
    };
    for (const StepCase &c :
         {StepCase{67.4, 45}, StepCase{67.5, 90}, StepCase{-22.5, -45}, StepCase{22.4, 0}})
        EXPECT_DOUBLE_EQ(GVShapeLayer::rotationAngleForDrag(c.measured, true), c.expected) << c.measured;
    EXPECT_DOUBLE_EQ(GVShapeLayer::rotationAngleForDrag(67.4, false), 67.4);

    struct Case {
        const char *name;
        double angleA, angleB;
        double turn;
        quint64 flags;
        QString bubble;
        double expectedA;
    };
    // The bubble and the stored angle can differ. A shared angle shows the sum, 30 + 20 = 50;
    // mixed angles have no single sum, so the turn of 20 is shown while a goes from 10 to 30. The
    // bubble reads -10 as 350.0, but the graphic keeps -10.
    const Case cases[] = {
        {"shared angle 30 turned by 20", 30, 30, 20, 0, QStringLiteral("50.0°"), 50},
        {"mixed angles show the turn alone", 10, 30, 20, 0, QStringLiteral("20.0°"), 30},
        {"a turn of -10 over 0 reads positive", 0, 0, -10, 0, QStringLiteral("350.0°"), -10},
        {"67.4 with Shift turns by 45", 0, 0, 67.4, kShift, QStringLiteral("45.0°"), 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        const GVGraphicPtr a = rectangleAt(QRectF(0, 0, 40, 40), cg::Color::rgb(1, 0, 0));
        const GVGraphicPtr b = rectangleAt(QRectF(60, 60, 40, 40), cg::Color::rgb(0, 0, 1));
        a->setAngle(c.angleA);
        b->setAngle(c.angleB);
        f.layer->setGraphicsIgnoringUndo({a, b});
        f.layer->selectGraphic(a);
        f.layer->selectGraphic(b);
        f.undo().removeAllActions();
        f.canvas->tool = 16;
        // Start and target are placed around this centre, so the expected turn comes out only if
        // the layer turns about the same point. The start lies at 10 degrees and not at 0, which
        // shows that the turn is measured from the press and not from the x axis.
        const QPointF centre = GVShapeLayer::boundsForGraphics({a, b}).center();
        const QPointF start = pointAtAngle(centre, 10, 30);
        f.canvas->drag(pointAtAngle(centre, 10 + c.turn, 30), c.flags);
        f.canvas->release(pointAtAngle(centre, 10 + c.turn, 30));
        f.layer->beginRotatingShapes(start, c.flags, *f.canvas);
        ASSERT_FALSE(f.canvas->bubbles.empty());
        EXPECT_EQ(f.canvas->bubbles.back(), c.bubble);
        EXPECT_EQ(f.canvas->bubbleHides, 1);
        EXPECT_NEAR(a->angle(), c.expectedA, 1e-6);
        EXPECT_FALSE(inAnyTransaction(*f.layer));
    }
}

TEST(GVShapeLayerKnobs, TheCursorRegionsFollowTheToolAndTheSelection) {
    MouseFixture f;
    const GVGraphicPtr a = rectangleAt(QRectF(0, 50, 40, 0), cg::Color::rgb(1, 0, 0));
    const GVGraphicPtr b = rectangleAt(QRectF(60, 50, 40, 0), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({a, b});
    f.layer->selectGraphic(a);
    f.layer->selectGraphic(b);

    // The paint tool gets nothing of the layer's own.
    f.canvas->tool = 15;
    f.layer->resetCursorRectsInCanvas(*f.canvas);
    EXPECT_TRUE(f.canvas->regions.empty());

    // A box without height: six knobs (no top or bottom middle), four corner zone pairs and a handle.
    f.canvas->tool = 16;
    const auto regions = f.layer->knobRegions(*f.canvas);
    std::vector<int> knobs;
    int rotations = 0;
    for (const auto &region : regions) {
        if (region.kind == GVShapeLayer::KnobRegion::BoxKnob) knobs.push_back(region.knob);
        if (region.kind == GVShapeLayer::KnobRegion::Rotation) ++rotations;
    }
    EXPECT_EQ(knobs, (std::vector<int>{4, 5, 6, 8, 1, 3}));
    EXPECT_EQ(rotations, 9);
    f.layer->resetCursorRectsInCanvas(*f.canvas);
    EXPECT_EQ(f.canvas->regions.size(), regions.size());

    // Command alone while the regions are built: the rotate cursor over every knob, and the drag rotates.
    f.canvas->heldKeys = Qt::ControlModifier;
    // Qt reports the Command key as ControlModifier on the Mac, so this is the held state that
    // kCommand stands for in an event.
    for (const auto &region : f.layer->knobRegions(*f.canvas))
        EXPECT_EQ(region.cursor, gv_rotateCursor());
    // Released before the regions are rebuilt, so that the rotation below can only come from the
    // kCommand handed to the block.
    f.canvas->heldKeys = Qt::NoModifier;
    f.canvas->regions.clear();
    f.layer->resetCursorRectsInCanvas(*f.canvas);
    const QPointF knob8(100, 50);
    const QPointF centre(50, 50);
    f.canvas->drag(pointAtAngle(centre, 90, 50));
    f.canvas->release(pointAtAngle(centre, 90, 50));
    // On this flat box several knobs share the point (100, 50), and the first region containing it
    // is run. The break matters: that block uses up the scripted drag, and a second one would
    // start on an empty script.
    for (const auto &region : f.canvas->regions)
        if (region.rect.contains(knob8) && region.block) {
            region.block(*f.canvas,
                         {{QStringLiteral("canvasLocation"), knob8},
                          {QStringLiteral("modifierFlags"), QVariant::fromValue<quint64>(kCommand)}});
            break;
        }
    EXPECT_NEAR(a->angle(), 90, 1e-6);
    EXPECT_NEAR(b->angle(), 90, 1e-6);
}

// One graphic of the three qualifies: flat is text but has no height, and rectangle has a box but
// no text. That is why the text tools expect exactly one path region.
TEST(GVShapeLayerKnobs, TheTextToolsShowTheIBeamOverTextGraphicsAndATurnedOneOverItsOutline) {
    MouseFixture f;
    auto text = std::make_shared<TestTextGraphic>();
    text->setBounds(QRectF(100, 100, 80, 20));
    auto flat = std::make_shared<TestTextGraphic>();
    flat->setBounds(QRectF(10, 10, 40, 0));
    const GVGraphicPtr rectangle = rectangleAt(QRectF(10, 60, 40, 20), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({text, flat, rectangle});
    const struct {
        int tool;
        size_t regions;
    } tools[] = {{20, 1}, {39, 1}, {42, 1}, {16, 0}, {15, 0}};
    for (const auto &t : tools) {
        f.canvas->tool = t.tool;
        f.canvas->pathRegions.clear();
        f.layer->resetCursorRectsInCanvas(*f.canvas);
        EXPECT_EQ(f.canvas->pathRegions.size(), t.regions)
            << "tool " << t.tool << ": the text with a box only";
    }
    f.canvas->tool = 20;
    f.canvas->pathRegions.clear();
    f.layer->resetCursorRectsInCanvas(*f.canvas);
    ASSERT_EQ(f.canvas->pathRegions.size(), 1u);
    EXPECT_EQ(f.canvas->pathRegions.front().path.boundingRect(), QRectF(100, 100, 80, 20));
    EXPECT_EQ(f.canvas->pathRegions.front().cursor->qcursor().shape(), Qt::IBeamCursor);

    // Turned by 90° about its centre: the outline stands upright, the old box's ends are outside it.
    text->beginChangeTransaction();
    // The 80 by 20 box is centred on (140, 110). After the quarter turn it covers x 130 to 150 and
    // y 70 to 150, so (140, 140) lies inside and (105, 110), near the old left end, lies outside.
    text->rotateToAngle(90);
    text->commitChangeTransaction();
    f.canvas->pathRegions.clear();
    f.layer->resetCursorRectsInCanvas(*f.canvas);
    ASSERT_EQ(f.canvas->pathRegions.size(), 1u);
    const QPainterPath &outline = f.canvas->pathRegions.front().path;
    EXPECT_TRUE(outline.contains(QPointF(140, 140)));
    EXPECT_FALSE(outline.contains(QPointF(105, 110)));
}
