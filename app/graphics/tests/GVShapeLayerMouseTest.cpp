// The mouse on a shape layer, replayed through a canvas that hands the layer's loops a scripted
// sequence of events: the rectangle and oval tools drag out graphics (one named undo step each), a
// click keeps nothing, Escape drops the drag, and the move tool selects and moves graphics.

#include "ShapeMouseTestSupport.h"
#include "ShapePaletteTestSupport.h"
#include "ci/CIVector.h"
#include "graphics/GVShapeGeometryProcessors.h"
#include "layers/GVBitmapLayer.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>

#include <deque>

// The events are queued first and the press then plays them. The first drag goes half way and the
// second to the end, so the box has to be worked out again from the press point and not from the
// previous drag.
TEST(GVShapeLayerMouse, TheShapeToolsDragOutTheirGraphicAsOneNamedStep) {
    struct Case {
        const char *name;
        int tool;
        QString className;
        QPointF from, to;
        quint64 flags;
        QRectF expected;
    };
    // With Alt the press point stays the centre: from (50, 50) to (60, 70) the half sizes are 10
    // and 20, which gives (40, 30, 20, 40). With Shift the smaller distance sets both sides: 30
    // across and 10 along y make a square of 10. A drag towards smaller y moves the origin, so the
    // size stays positive.
    const Case cases[] = {
        {"rectangle down-right", 2, "Rectangle", {10, 10}, {40, 30}, 0, {10, 10, 30, 20}},
        {"rectangle flipped upward", 2, "Rectangle", {10, 10}, {30, 5}, 0, {10, 5, 20, 5}},
        {"oval from its centre with Alt",
         1,
         "Circle",
         {50, 50},
         {60, 70},
         ns::Event::OptionKeyMask,
         {40, 30, 20, 40}},
        {"rectangle square with Shift",
         2,
         "Rectangle",
         {10, 10},
         {40, 20},
         ns::Event::ShiftKeyMask,
         {10, 10, 10, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        f.canvas->tool = c.tool;
        f.canvas->drag((c.from + c.to) / 2, c.flags);
        f.canvas->drag(c.to, c.flags);
        f.canvas->release(c.to);
        EXPECT_TRUE(f.press(c.from, c.flags));
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        const GVGraphicPtr made = f.layer->firstGraphic();
        EXPECT_EQ(made->className(), c.className);
        EXPECT_EQ(made->bounds(), c.expected);
        EXPECT_FALSE(made->inChangeTransaction());
        EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{made});
        EXPECT_EQ(f.undo().undoActionName(),
                  QStringLiteral("Create %1").arg(made->displayNameForContextMenu()));
        f.undo().undo();
        EXPECT_EQ(f.layer->graphicCount(), 0u);
        f.undo().redo();
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        // The graphic is fetched from the layer again, so the check holds whether redo puts back
        // the same object or an equal one.
        EXPECT_EQ(f.layer->firstGraphic()->bounds(), c.expected);
    }
}

// The three blocks differ only in what is scripted after the press, and each has its own fixture.
// A press that leaves no graphic behind reports false, and the creating state must be over by
// then.
TEST(GVShapeLayerMouse, AClickOrEscapeKeepsNothingAndADoubleClickMakesTheDefaultBox) {
    {
        MouseFixture f;
        f.canvas->tool = 2;
        f.canvas->release(QPointF(20, 20));
        EXPECT_FALSE(f.press(QPointF(20, 20)));
        EXPECT_EQ(f.layer->graphicCount(), 0u);
        EXPECT_FALSE(f.layer->creatingGraphic());
    }
    {
        MouseFixture f;
        f.canvas->tool = 2;
        f.canvas->drag(QPointF(30, 30));
        f.canvas->drag(QPointF(50, 40));
        f.canvas->script.push_back(ScriptCanvas::key(ns::Event::KeyDown, 53));
        f.canvas->release(QPointF(50, 40));
        EXPECT_FALSE(f.press(QPointF(20, 20)));
        EXPECT_EQ(f.layer->graphicCount(), 0u);
    }
    {
        MouseFixture f;
        f.canvas->tool = 2;
        // The click count of 2 is on the release, while the press is an ordinary one. The default
        // box is 40 by 40 around the point: 60 - 20 = 40 and 50 - 20 = 30.
        f.canvas->release(QPointF(60, 50), 2);
        EXPECT_TRUE(f.press(QPointF(60, 50)));
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        EXPECT_EQ(f.layer->firstGraphic()->bounds(), QRectF(40, 30, 40, 40));
    }
}

TEST(GVShapeLayerMouse, TheSpaceBarMovesTheGrowingBoxAndReleasingItResumesSizing) {
    MouseFixture f;
    f.canvas->tool = 2;
    f.canvas->drag(QPointF(20, 20));
    f.canvas->drag(QPointF(30, 30)); // box (10, 10, 20, 20)
    // While the key is down, drags shift the box and keep its size: from (30, 30) to (35, 40) the
    // origin goes from (10, 10) to (15, 20). After the key up that shifted origin is the fixed
    // corner, so the drag to (45, 50) gives 45 - 15 = 30 by 50 - 20 = 30.
    f.canvas->script.push_back(ScriptCanvas::key(ns::Event::KeyDown, 49));
    f.canvas->drag(QPointF(35, 40)); // moved by (5, 10)
    f.canvas->script.push_back(ScriptCanvas::key(ns::Event::KeyUp, 49));
    f.canvas->drag(QPointF(45, 50)); // sized again: the far corner follows
    f.canvas->release(QPointF(45, 50));
    EXPECT_TRUE(f.press(QPointF(10, 10)));
    ASSERT_EQ(f.layer->graphicCount(), 1u);
    EXPECT_EQ(f.layer->firstGraphic()->bounds(), QRectF(15, 20, 30, 30));
}

TEST(GVShapeLayerMouse, WithoutKeepingSelectedAfterDrawTheNewShapeEndsUnselected) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // The standard defaults are shared by the whole process. The key is set before the drawing and
    // removed before the checks, so that other tests, which expect a new shape to be selected, do
    // not see it.
    defaults.setBool(false, QStringLiteral("keepObjectsSelectedAfterDraw"));
    MouseFixture f;
    f.canvas->tool = 1;
    f.canvas->drag(QPointF(20, 20));
    f.canvas->drag(QPointF(40, 40));
    f.canvas->release(QPointF(40, 40));
    f.press(QPointF(10, 10));
    defaults.removeObjectForKey(QStringLiteral("keepObjectsSelectedAfterDraw"));
    EXPECT_EQ(f.layer->graphicCount(), 1u);
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
}

TEST(GVShapeLayerMouse, TheMoveToolSelectsByClickMovesByDragAndAClickNamesNoStep) {
    MouseFixture f;
    const GVGraphicPtr a = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    const GVGraphicPtr b = rectangleAt(QRectF(60, 10, 20, 20), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({a, b});
    f.canvas->tool = 16;

    // A click on b selects it and moves nothing.
    f.canvas->release(QPointF(70, 20));
    f.press(QPointF(70, 20));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{b});
    EXPECT_EQ(b->bounds(), QRectF(60, 10, 20, 20));
    EXPECT_FALSE(b->inChangeTransaction());

    // A drag on a moves a alone, as one "Move" step that undoes and redoes exactly.
    f.canvas->drag(QPointF(22, 25));
    // The press at (20, 20) hits a, which replaces b as the selection. The offset is the last
    // point less the press, (5, 10), so a goes from (10, 10) to (15, 20).
    f.canvas->drag(QPointF(25, 30));
    f.canvas->release(QPointF(25, 30));
    EXPECT_TRUE(f.press(QPointF(20, 20)));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{a});
    EXPECT_EQ(a->bounds(), QRectF(15, 20, 20, 20));
    EXPECT_EQ(b->bounds(), QRectF(60, 10, 20, 20));
    EXPECT_FALSE(a->inChangeTransaction());
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Move"));
    f.undo().undo();
    EXPECT_EQ(a->bounds(), QRectF(10, 10, 20, 20));
    f.undo().redo();
    EXPECT_EQ(a->bounds(), QRectF(15, 20, 20, 20));

    // Shift-click on the selected graphic deselects it and does not move it.
    f.canvas->drag(QPointF(40, 40), ns::Event::ShiftKeyMask);
    f.canvas->release(QPointF(40, 40));
    // The point lies in a's moved box, x 15 to 35 and y 20 to 40. The queued drag is there to show
    // that a press which deselects does not go on to move the graphic.
    f.press(QPointF(25, 30), ns::Event::ShiftKeyMask);
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
    EXPECT_EQ(a->bounds(), QRectF(15, 20, 20, 20));
}

TEST(GVShapeLayerMouse, ARubberBandSelectsWhatItMeetsAndShiftAdds) {
    MouseFixture f;
    const GVGraphicPtr a = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    const GVGraphicPtr b = rectangleAt(QRectF(60, 10, 20, 20), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({a, b});
    f.canvas->tool = 16;
    // The press at (5, 5) hits no graphic, which starts a band. It reaches x = 20 while a extends
    // to 30, so touching a graphic is enough and it need not be enclosed. The band has to be null
    // again after the mouse up.
    f.canvas->drag(QPointF(20, 60));
    f.canvas->release(QPointF(20, 60));
    f.press(QPointF(5, 5));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{a});
    EXPECT_TRUE(f.layer->rubberbandRect().isNull());

    f.canvas->drag(QPointF(70, 60), ns::Event::ShiftKeyMask);
    f.canvas->release(QPointF(70, 60));
    f.press(QPointF(55, 5), ns::Event::ShiftKeyMask);
    EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
}

TEST(GVShapeLayerMouse, TheShapeLayerTakesItsToolsAndRefusesTheBrushes) {
    GVShapeLayer layer;
    for (int tag : {1, 2, 4, 12, 14, 16, 18, 20, 31, 33, 34, 41, 42, 46})
        EXPECT_TRUE(layer.canUseTool(tag)) << tag;
    for (int tag : {0, 15, 17, 26, 27, 28, 29, 32, 36, 45, 47})
        EXPECT_FALSE(layer.canUseTool(tag)) << tag;
}

namespace {

// Two rectangles on the layer, the move tool chosen.
struct MoveFixture : MouseFixture {
    GVGraphicPtr a = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    GVGraphicPtr b = rectangleAt(QRectF(60, 10, 20, 20), cg::Color::rgb(0, 0, 1));
    // The graphics are built by the member initialisers, which run after the base fixture and
    // before this body, so both the layer and the graphics exist here.
    MoveFixture() {
        layer->setGraphicsIgnoringUndo({a, b});
        canvas->tool = 16;
    }
    // Presses at the point and drags through the others, releasing at the last.
    bool dragFrom(QPointF at, const std::vector<QPointF> &through, quint64 flags = 0) {
        // Everything is queued before the press, which consumes it. With no points to pass through
        // this is a plain click, released where it was pressed. The modifiers go on the press and
        // the drags but not on the release.
        for (QPointF p : through)
            canvas->drag(p, flags);
        canvas->release(through.empty() ? at : through.back());
        return press(at, flags);
    }
};

} // namespace

TEST(GVShapeLayerMouse, CommandClickWithACreationToolSelectsInsteadOfDrawing) {
    MoveFixture f;
    f.canvas->tool = 2;
    // The press lands on a, and the Command flag must override the rectangle tool: the count stays
    // at the two graphics of the fixture.
    f.dragFrom(QPointF(20, 20), {}, ns::Event::CommandKeyMask);
    EXPECT_EQ(f.layer->graphicCount(), 2u) << "no rectangle drawn";
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{f.a});
    // Command-click adds to the selection.
    f.dragFrom(QPointF(70, 20), {}, ns::Event::CommandKeyMask);
    EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
}

TEST(GVShapeLayerMouse, OptionDragMovesCopiesEachInFrontOfItsSource) {
    MoveFixture f;
    f.layer->selectGraphic(f.a);
    f.layer->selectGraphic(f.b);
    f.undo().removeAllActions();
    // The offset is (30, 50) less (20, 20), that is (10, 30), and it applies to the copies alone:
    // a's copy lands on (20, 40) and b's on (70, 40). The selection passes to the copies, and one
    // undo removes both of them.
    EXPECT_TRUE(f.dragFrom(QPointF(20, 20), {QPointF(25, 40), QPointF(30, 50)}, ns::Event::OptionKeyMask));
    ASSERT_EQ(f.layer->graphicCount(), 4u);
    EXPECT_EQ(f.a->bounds(), QRectF(10, 10, 20, 20)) << "the sources stay";
    EXPECT_EQ(f.b->bounds(), QRectF(60, 10, 20, 20));
    const std::vector<GVGraphicPtr> &all = f.layer->graphics();
    // Index 0 is the front: each copy stands directly before its source.
    const auto at = [&](const GVGraphicPtr &g) { return std::find(all.begin(), all.end(), g) - all.begin(); };
    // Stops the test if a source is at the front, because the index minus one would then turn into
    // a huge size_t below.
    ASSERT_GE(at(f.a), 1);
    ASSERT_GE(at(f.b), 1);
    const GVGraphicPtr copyOfA = all[size_t(at(f.a) - 1)], copyOfB = all[size_t(at(f.b) - 1)];
    EXPECT_EQ(copyOfA->bounds(), QRectF(20, 40, 20, 20));
    EXPECT_EQ(copyOfB->bounds(), QRectF(70, 40, 20, 20));
    EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
    EXPECT_TRUE(f.layer->isGraphicSelected(*copyOfA) && f.layer->isGraphicSelected(*copyOfB));
    f.undo().undo();
    EXPECT_EQ(f.layer->graphicCount(), 2u);
}

TEST(GVShapeLayerMouse, AHalfPointBandSelectsTheGraphicUnderItsStart) {
    // The band is passed to the layer directly, without mouse events. The second call also shows
    // that a band replaces the selection: on empty canvas it clears what the first one selected.
    MoveFixture f;
    // A band that hardly moved selects what lies under its start, once; on empty canvas nothing.
    f.layer->selectObjectsInRect(QRectF(15, 15, 0.5, 0.5));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{f.a});
    f.layer->selectObjectsInRect(QRectF(40, 40, 0.5, 0.5));
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
}

TEST(GVShapeLayerMouse, PixelSnappingMovesAndMetaTurnsSnappingOffWhileHeld) {
    {
        // Two snapping graphics: the offset is floored.
        MoveFixture f;
        f.a->setSnapToPixels(true);
        f.b->setSnapToPixels(true);
        f.layer->selectGraphic(f.a);
        f.layer->selectGraphic(f.b);
        // The raw offset is (3.7, -2.2). Floored it is (3, -3), which puts a at (13, 7); cutting
        // off the decimals would give -2 and a y of 8. Both graphics take the same whole offset,
        // so their distance stays 50.
        EXPECT_TRUE(f.dragFrom(QPointF(20, 20), {QPointF(22, 19), QPointF(23.7, 17.8)}));
        EXPECT_EQ(f.a->bounds(), QRectF(13, 7, 20, 20));
        EXPECT_EQ(f.b->bounds(), QRectF(63, 7, 20, 20));
    }
    {
        // One snapping graphic: Meta (the platform's Control) held stops its snapping until released.
        MoveFixture f;
        f.a->setSnapToPixels(true);
        f.canvas->flags(ns::Event::ControlKeyMask);
        f.canvas->drag(QPointF(23.7, 17.8), ns::Event::ControlKeyMask);
        f.canvas->flags(0);
        // The second drag goes to the same point as the first. Only the key has changed, so the
        // whole-number position must come from snapping being taken up again, worked out from the
        // full offset.
        f.canvas->drag(QPointF(23.7, 17.8));
        f.canvas->release(QPointF(23.7, 17.8));
        EXPECT_TRUE(f.press(QPointF(20, 20)));
        EXPECT_EQ(f.a->bounds(), QRectF(13, 7, 20, 20)) << "snapped again after the release";
    }
    {
        MoveFixture f;
        f.a->setSnapToPixels(true);
        f.canvas->flags(ns::Event::ControlKeyMask);
        f.canvas->drag(QPointF(23.7, 17.8), ns::Event::ControlKeyMask);
        f.canvas->release(QPointF(23.7, 17.8));
        EXPECT_TRUE(f.press(QPointF(20, 20)));
        EXPECT_NEAR(f.a->bounds().x(), 13.7, 1e-9) << "not snapped while Meta is held";
        EXPECT_NEAR(f.a->bounds().y(), 7.8, 1e-9);
    }
}

TEST(GVShapeLayerMouse, ShiftKeepsAMoveOnTheAxesOrTheDiagonal) {
    // The angle of the offset picks the constraint. For (40, 23.094), at 30 degrees, both
    // distances become the smaller one, 23.094. For (40, 7.053), at 10 degrees, y is dropped and x
    // moves the full 40, from 10 to 50.
    const struct {
        const char *name;
        QPointF to; // from (20, 20)
        QPointF origin;
    } cases[] = {
        {"30 degrees: diagonal by the smaller distance", {20 + 40, 20 + 23.094}, {10 + 23.094, 10 + 23.094}},
        {"10 degrees: horizontal only", {20 + 40, 20 + 7.053}, {50, 10}},
        {"80 degrees: vertical only", {20 + 7.053, 20 + 40}, {10, 50}},
    };
    for (const auto &c : cases) {
        MoveFixture f;
        f.dragFrom(QPointF(20, 20), {c.to}, ns::Event::ShiftKeyMask);
        // A Shift press on an unselected graphic selects it and moves it.
        EXPECT_NEAR(f.a->bounds().x(), c.origin.x(), 0.01) << c.name;
        EXPECT_NEAR(f.a->bounds().y(), c.origin.y(), 0.01) << c.name;
    }
}

TEST(GVShapeLayerMouse, AMoveOfEveryGraphicCarriesTheLinkedMaskAndOfSomeLeavesIt) {
    for (const bool all : {true, false}) {
        MoveFixture f;
        f.layer->addMask();
        auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(f.layer->mask());
        ASSERT_TRUE(mask);
        f.layer->setMaskIsLinked(true);
        // Kept as the reference, because the mask need not start at zero. The move is (32, 27)
        // less (20, 20), that is (12, 7). With both graphics selected the mask takes the same
        // offset; with a alone it must stay, although it is linked.
        const QPointF before = mask->drawDelta();
        f.layer->selectGraphic(f.a);
        if (all) f.layer->selectGraphic(f.b);
        f.undo().removeAllActions();
        EXPECT_TRUE(f.dragFrom(QPointF(20, 20), {QPointF(25, 24), QPointF(32, 27)}));
        EXPECT_EQ(mask->drawDelta(), all ? before + QPointF(12, 7) : before) << all;
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Move"));
        f.undo().undo();
        EXPECT_EQ(mask->drawDelta(), before) << "one step takes the mask back with the graphics";
        EXPECT_EQ(f.a->bounds(), QRectF(10, 10, 20, 20));
        f.undo().redo();
        EXPECT_EQ(mask->drawDelta(), all ? before + QPointF(12, 7) : before);
    }
}

TEST(GVShapeLayerMouse, AMoveShowsItsPlaceInTheBubbleUntilTheMouseUp) {
    MoveFixture f;
    f.layer->selectGraphic(f.a);
    EXPECT_TRUE(f.dragFrom(QPointF(20, 20), {QPointF(25, 24), QPointF(32, 27)}));
    ASSERT_GE(f.canvas->bubbles.size(), 2u);
    EXPECT_EQ(f.canvas->bubbles.front(), QStringLiteral("10, 10")) << "where the move starts";
    // The bubble gives the place of the graphic and not the offset: 10 + 12 = 22 and 10 + 7 = 17.
    EXPECT_EQ(f.canvas->bubbles.back(), QStringLiteral("22, 17"));
    EXPECT_GE(f.canvas->bubbleHides, 1);
    // Escape (the canvas ends the loop) hides it too.
    const int hides = f.canvas->bubbleHides;
    // No release follows, so the loop ends when the script is empty. The press at (32, 27) is
    // inside a, which now starts at (22, 17). The count is compared with the one taken before, so
    // exactly one further hide is allowed.
    f.canvas->drag(QPointF(40, 40));
    f.press(QPointF(32, 27));
    EXPECT_EQ(f.canvas->bubbleHides, hides + 1);
    EXPECT_FALSE(f.a->inChangeTransaction());
}

TEST(GVShapeLayerMouse, TheFloodFillToolFillsTheGraphicClickedOrSaysWhatItNeeds) {
    MoveFixture f;
    f.canvas->tool = 12;
    // The test canvas's palette fill colour is black.
    EXPECT_TRUE(f.dragFrom(QPointF(70, 20), {}));
    // The click landed at (70, 20), inside b. The fill is one undo step, and the tool must not
    // select the graphic as the move tool would.
    EXPECT_EQ(f.b->fillColor().toQColor(), QColor(0, 0, 0));
    EXPECT_EQ(f.a->fillColor().toQColor(), QColor(255, 0, 0)) << "only the graphic clicked";
    EXPECT_TRUE(f.layer->selectedGraphics().empty()) << "nothing is selected";
    f.undo().undo();
    EXPECT_EQ(f.b->fillColor().toQColor(), QColor(0, 0, 255));
    // On empty canvas: the message, nothing changed.
    EXPECT_FALSE(f.dragFrom(QPointF(150, 150), {}));
    ASSERT_FALSE(f.canvas->notices.empty());
    EXPECT_EQ(f.canvas->notices.back(),
              (std::pair<QString, int>{QStringLiteral("Click on a shape for flood fill."), 2}));
}

TEST(GVShapeLayerMouse, ACommandOptionDragCopiesTheLookOfEachGraphicCrossedToTheSelection) {
    MoveFixture f;
    const GVGraphicPtr c = rectangleAt(QRectF(10, 60, 20, 20), cg::Color::rgb(0, 1, 0));
    // c is put in front and is the only selected graphic, so it receives the looks. The drag
    // starts on a (red), crosses the gap between x 30 and 60 and ends on b (blue), so blue has to
    // win. One undo must bring back green, not a's red picked up on the way.
    f.layer->insertGraphic(c, 0);
    c->setStrokeWidth(5);
    f.layer->selectGraphic(c);
    f.undo().removeAllActions();
    // From a across to b: b, crossed last, gives its look; nothing moves, the selection stays.
    f.dragFrom(QPointF(20, 20), {QPointF(40, 20), QPointF(70, 20)},
               ns::Event::CommandKeyMask | ns::Event::OptionKeyMask);
    EXPECT_EQ(c->fillColor().toQColor(), QColor(0, 0, 255));
    EXPECT_DOUBLE_EQ(c->strokeWidth(), f.b->strokeWidth());
    EXPECT_EQ(c->bounds(), QRectF(10, 60, 20, 20));
    EXPECT_EQ(f.a->bounds(), QRectF(10, 10, 20, 20));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{c});
    EXPECT_TRUE(f.undo().canUndo());
    f.undo().undo();
    EXPECT_EQ(c->fillColor().toQColor(), QColor(0, 255, 0));
}

TEST(GVShapeLayerMouse, WhileProcessorsWorkAPressWarnsExceptTheOneThatMadeTheLayerCurrentUnlessItDrags) {
    MoveFixture f;
    FakePalette palette;
    // The lambda refers to the local palette, which is why the last line of the test takes the
    // provider away again.
    GVShapePaletteInterface::installProvider([&](const GVDocumentInterface *) { return &palette; });
    // The processed shapes stand 100 to the right of the graphics (a at 110–130, b at 160–180).
    auto translate = std::make_shared<GVShapeTranslateProcessor>();
    translate->setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(100, 0)),
                              QStringLiteral("inputOffset"));
    f.layer->addProcessor(translate);
    // Called for its effect and not its result: the processed shapes counted on the next line have
    // to be there before a press can hit them.
    f.layer->shownGraphics();
    ASSERT_EQ(f.layer->processedShapes().size(), 2u);
    f.undo().removeAllActions();
    const QString warning = QStringLiteral("Apply (or hide) your processors to interact with shapes");
    struct Case {
        const char *what;
        QPointF at;
        bool drags;
        bool activating;
        int clicks;
        bool warns;
    };
    // Row two and row three differ only in the drag: the press that made the layer current is
    // excused as long as it stays a click. Beside the processed shapes a click gives no warning
    // either, though (20, 20) lies on the unprocessed a, while a drag from there warns.
    const Case cases[] = {
        {"a press on a processed shape", QPointF(120, 20), false, false, 1, true},
        {"the press that made the layer current", QPointF(120, 20), false, true, 1, false},
        {"the press that made the layer current, dragged", QPointF(120, 20), true, true, 1, true},
        {"a press beside the processed shapes", QPointF(20, 20), false, false, 1, false},
        {"a drag beside the processed shapes", QPointF(20, 20), true, false, 1, true},
        {"a double click on a processed shape", QPointF(170, 20), false, false, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f.canvas->notices.clear();
        palette.processorPaletteToggles = 0;
        if (c.drags) f.canvas->drag(c.at + QPointF(30, 10));
        f.canvas->release(c.at + (c.drags ? QPointF(30, 10) : QPointF()));
        // Built here and not through the fixture's press, because the event number must be known
        // before the layer sees the event. Setting the same number marks this press as the
        // activating one; one less cannot match it.
        const ns::Event press = ScriptCanvas::mouse(ns::Event::LeftMouseDown, c.at, 0, c.clicks);
        ASSERT_NE(press.eventNumber(), 0);
        f.layer->setActivateEventNumber(c.activating ? press.eventNumber() : press.eventNumber() - 1);
        f.layer->mouseDown(press, *f.canvas);
        // A press that is turned away may leave its drag or release unread, and the next case
        // would then start with them.
        f.canvas->script.clear();
        EXPECT_EQ(f.canvas->notices.size(), c.warns ? 1u : 0u);
        if (c.warns && !f.canvas->notices.empty())
            EXPECT_EQ(f.canvas->notices.back(), (std::pair<QString, int>{warning, 2}));
        // Only the double click opens the way to the processors: it toggles the palette once, in
        // addition to the warning.
        EXPECT_EQ(palette.processorPaletteToggles, c.clicks == 2 ? 1 : 0);
        // The graphics stay as they are: nothing is selected, moved or recorded.
        EXPECT_TRUE(f.layer->selectedGraphics().empty());
        EXPECT_EQ(f.a->bounds(), QRectF(10, 10, 20, 20));
        EXPECT_FALSE(f.undo().canUndo());
    }
    // With the processor switched off the press selects again.
    translate->setEnabled(false);
    // The processor is switched off, not removed. The click goes to a's own place at (20, 20),
    // where the same click selected nothing while the processor worked.
    f.canvas->release(QPointF(20, 20));
    f.press(QPointF(20, 20));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{f.a});
    GVShapePaletteInterface::installProvider(nullptr);
}
