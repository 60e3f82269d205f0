/*
 * Checks which cursor the canvas picks from the tool, the modifier keys, the selection and the
 * current layer. toolCursorForModifiers() returns a description with kind, image, hot spot and
 * sizes, and cursor() turns that into a real cursor. The tests compare mostly the description,
 * which needs no pixels to be inspected.
 */
#include "InteractionTestSupport.h"

#include "canvas/GVCanvasToolCursors.h"

#include <gtest/gtest.h>

TEST(GVCanvasToolCursors, PencilOutlineAtTheZoomAndBackingScaleCrossedOutOnAGroup) {
    RoadCanvas w;
    w.addRecordingLayer();
    ScopedPreference size(QStringLiteral("pixelBrushSize"), 7.0);
    w.canvas->setScale(2);
    w.canvas->setRetinaScale(2);
    w.road.toolTag = 17;
    GVToolCursor c = w.canvas->toolCursorForModifiers(0);
    EXPECT_EQ(c.kind, GVToolCursor::BrushOutline);
    // The brush size stays 7 in the description, with zoom and backing scale beside it; it is not
    // multiplied to 7 × 2 × 2 = 28 beforehand.
    EXPECT_DOUBLE_EQ(c.brushSize, 7);
    EXPECT_DOUBLE_EQ(c.scale, 2);
    EXPECT_DOUBLE_EQ(c.retinaScale, 2);
    EXPECT_TRUE(c.square);
    EXPECT_FALSE(c.crossOut);
    EXPECT_TRUE(c.cursor());
    auto group = GVGroupLayer::layerWithSize(w.document->canvasSize(), w.document);
    w.document->baseGroup()->addLayer(group);
    w.document->selectLayer(group);
    // The same tool and keys give a crossed-out outline once a group is the current layer.
    EXPECT_TRUE(w.canvas->toolCursorForModifiers(0).crossOut);
    // Command without Option: the move cursor.
    EXPECT_EQ(w.canvas->toolCursorForModifiers(ns::Event::CommandKeyMask).kind, GVToolCursor::Named);
}

TEST(GVCanvasToolCursors, SelectionCursorsFollowTheMode) {
    RoadCanvas w;
    w.addRecordingLayer();
    const quint64 shift = ns::Event::ShiftKeyMask, option = ns::Event::OptionKeyMask;
    struct Case {
        int tool;
        bool selection;
        quint64 flags;
        const char *image;
        QPoint hot;
    };
    // The first two rows differ in the selection alone: Shift with Option means intersect when
    // there is something to intersect with, and otherwise the plain wand stays. Hot spots belong
    // to the image, as the add and plain variants of one tool show with y = 11 and 12.
    const Case cases[] = {
        {21, false, shift | option, "cursor-wand", {7, 7}},
        {21, true, shift | option, "cursor-wand-intersect", {7, 7}},
        {10, true, shift, "mselectcursor-add", {6, 11}},
        {10, true, 0, "mselectcursor", {6, 12}},
        {13, true, option, "cursor-lasso-subtract", {6, 12}},
        {12, false, 0, "tol-paintbucket", {3, 16}},
    };
    for (const Case &c : cases) {
        // Each case starts without a selection, so one left by an earlier row cannot change the
        // cursor.
        w.canvas->clearSelection();
        if (c.selection)
            w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(0, 0, 10, 10)), 0, false);
        w.road.toolTag = c.tool;
        const GVToolCursor cursor = w.canvas->toolCursorForModifiers(c.flags);
        EXPECT_EQ(cursor.image, c.image) << c.image;
        EXPECT_EQ(cursor.hotSpot, c.hot) << c.image;
        ASSERT_TRUE(cursor.cursor());
        EXPECT_EQ(cursor.cursor()->hotSpot(), c.hot);
    }
}
