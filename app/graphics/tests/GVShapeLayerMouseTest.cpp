// The mouse on a shape layer, replayed through a canvas that hands the layer's loops a scripted
// sequence of events: the rectangle and oval tools drag out graphics (one named undo step each), a
// click keeps nothing, Escape drops the drag, and the move tool selects and moves graphics.

#include "ShapeMouseTestSupport.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>

#include <deque>

TEST(GVShapeLayerMouse, TheShapeToolsDragOutTheirGraphicAsOneNamedStep) {
    struct Case {
        const char *name;
        int tool;
        QString className;
        QPointF from, to;
        quint64 flags;
        QRectF expected;
    };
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
        EXPECT_EQ(f.layer->firstGraphic()->bounds(), c.expected);
    }
}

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
