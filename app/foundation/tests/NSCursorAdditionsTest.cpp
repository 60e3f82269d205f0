/*
 * Checks the custom cursors, the debug count kept while cursors are pushed and popped, and the
 * cursor rectangles of GVAwesomeView. The view test uses a subclass that adds overlapping
 * rectangles in resetCursorRects and records which block answers a click. It also counts the
 * resets, which shows when the rectangles are built again.
 */
#include "foundation/NSCursorAdditions.h"
#include "foundation/GVAwesomeView.h"
#include "ns/View.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

TEST(NSCursorAdditions, ImagesAndHotSpots) {
    struct Case {
        const char *name;
        ns::CursorPtr (*make)();
        QPoint hotSpot;
    } cases[] = {
        {"move", gv_moveCursor, {3, 2}},
        {"directSelection", gv_directSelectionCursor, {4, 4}},
        {"moveKnob", gv_moveKnobCursor, {4, 4}},
        {"rotate", gv_rotateCursor, {10, 9}},
        {"convertAnchor", gv_convertAnchorPointCursor, {11, 8}},
        {"closePath", gv_closePathCursor, {6, 1}},
        {"addPoint", gv_addPointToPathCursor, {6, 0}},
        {"tinyBrush", gv_tinyBrushCursor, {8, 8}},
        {"zoomIn", gv_zoomInCursor, {11, 11}},
        {"zoomOut", gv_zoomOutCursor, {11, 11}},
    };
    for (const Case &c : cases) {
        const ns::CursorPtr cursor = c.make();
        ASSERT_TRUE(cursor) << c.name;
        EXPECT_FALSE(cursor->image().isNull()) << c.name;
        EXPECT_EQ(cursor->hotSpot(), c.hotSpot) << c.name;
        // The hot spot lies on the image.
        EXPECT_TRUE(QRect(QPoint(), cursor->image().size()).contains(c.hotSpot)) << c.name;
    }
    // The rotate cursor is one shared object, while the move cursor is made anew on each call;
    // both lines compare pointers.
    EXPECT_EQ(gv_rotateCursor(), gv_rotateCursor());
    EXPECT_NE(gv_moveCursor(), gv_moveCursor());
}

TEST(NSCursorAdditions, ResizeCursorsForCornerKnobsOnly) {
    // Opposite corners share a diagonal: 1 with 8, and 3 with 6.
    const std::pair<int, Qt::CursorShape> corners[] = {{1, Qt::SizeFDiagCursor},
                                                       {3, Qt::SizeBDiagCursor},
                                                       {6, Qt::SizeBDiagCursor},
                                                       {8, Qt::SizeFDiagCursor}};
    for (const auto &[knob, shape] : corners) {
        const auto cursor = gv_resizeCursorForKnob(knob);
        ASSERT_TRUE(cursor) << knob;
        EXPECT_EQ(cursor->qcursor().shape(), shape) << knob;
    }
    // Other numbers, including those out of range, give a null cursor.
    for (int knob : {0, 2, 4, 5, 7, 9, -1})
        EXPECT_FALSE(gv_resizeCursorForKnob(knob)) << knob;
}

TEST(NSCursorAdditions, PushAndPopKeepTheDebugCount) {
    // Counts are taken relative to the start, since the cursor stack belongs to the whole process.
    const int before = pushDebugCount();
    const int depth = ns::Cursor::stackDepth();
    pushDebug(gv_zoomInCursor());
    pushDebug(gv_zoomOutCursor());
    EXPECT_EQ(pushDebugCount(), before + 2);
    EXPECT_EQ(ns::Cursor::stackDepth(), depth + 2);
    // Popped in the reverse order of the pushes.
    popDebug(gv_zoomOutCursor());
    popDebug(gv_zoomInCursor());
    EXPECT_EQ(pushDebugCount(), before);
    EXPECT_EQ(ns::Cursor::stackDepth(), depth);
    assertDebugCountZero();
}

namespace {

class HandleView : public GVAwesomeView {
public:
    std::vector<QString> clicks;
    int resets = 0;
    void resetCursorRects() override {
        GVAwesomeView::resetCursorRects();
        ++resets;
        addCursorRect({0, 0, 50, 50}, gv_moveCursor(),
                      [this](QWidget *, QMouseEvent *) { clicks.push_back("first"); });
        // Overlaps the first rectangle between 25 and 50 on both axes, so the order of adding
        // decides there.
        addCursorRect({25, 25, 50, 50}, gv_rotateCursor(),
                      [this](QWidget *, QMouseEvent *) { clicks.push_back("second"); });
        // Has a cursor but no block, so it can change the pointer but not answer a click.
        addCursorRect({100, 0, 50, 50}, gv_tinyBrushCursor());
    }
};

// A press at a point in the view's own coordinates (y up).
bool clickAt(HandleView &view, QPointF point) {
    // Qt counts y downwards, so the point is converted before the event is built.
    const QPointF qt = ns::convertPointToQt(&view, point);
    QMouseEvent press(QEvent::MouseButtonPress, qt, view.mapToGlobal(qt), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    return view.executeCursorRectForEvent(&press);
}

} // namespace

TEST(GVAwesomeView, FirstAddedRectangleWithABlockAnswersTheClick) {
    HandleView view;
    view.resize(200, 100);
    // (30, 30) lies in both rectangles and goes to the first; (60, 60) lies only in the second,
    // which spans 25 to 75.
    EXPECT_TRUE(clickAt(view, {30, 30}));
    EXPECT_TRUE(clickAt(view, {60, 60}));
    ASSERT_EQ(view.clicks.size(), 2u);
    EXPECT_EQ(view.clicks[0], "first");
    EXPECT_EQ(view.clicks[1], "second");
    // A rectangle without a block never answers; the right and top edges are outside.
    EXPECT_FALSE(clickAt(view, {120, 20}));
    // x = 75 is exactly the second rectangle's right edge, and y = 75 below is its top edge. The
    // left and bottom edges do belong, as (0, 0) shows.
    EXPECT_FALSE(clickAt(view, {75, 40}));
    EXPECT_FALSE(clickAt(view, {40, 75}));
    EXPECT_TRUE(clickAt(view, {0, 0}));
    // Six clicks needed only one build of the rectangles.
    EXPECT_EQ(view.resets, 1);
    // Entries keep the order of adding, so index 2 is the rectangle without a block.
    EXPECT_EQ(ns::CursorRects::of(&view)->cursorAt({120, 20}), view.cursorRectEntries()[2]->cursor);

    view.invalidateCursorRects();
    // Three entries and not six: the old ones are dropped before the view adds its own again.
    EXPECT_EQ(view.cursorRectEntries().size(), 3u);
    EXPECT_EQ(view.resets, 2);
}
