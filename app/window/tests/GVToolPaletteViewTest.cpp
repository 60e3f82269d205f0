/*
 * Exercises the palette's swipe container, its group of buttons and its mouse handling on bare
 * widgets, with no document or palette controller behind them. Tests drive the views by direct
 * calls or by QTest clicks, which are delivered at once, and then read back the current view, the
 * selection or the presses that reached the parent.
 */
#include "window/GVToolPaletteView.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(GVToolPaletteSwipeView, SwitchingReplacesTheShownViewAndFadingInTheShownViewDoesNothing) {
    GVToolPaletteSwipeView swipe;
    swipe.resize(120, 200);
    auto *first = new QWidget, *second = new QWidget;
    swipe.setView(first);
    EXPECT_EQ(swipe.currentFocusedView(), first);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 120, 200));
    swipe.fadeInView(first);
    EXPECT_EQ(swipe.currentFocusedView(), first);
    swipe.fadeInView(second);
    EXPECT_EQ(swipe.currentFocusedView(), second);
    EXPECT_EQ(first->parentWidget(), nullptr);
    // The replaced view has lost its parent, so no Qt parent deletes it and the test has to.
    delete first;
}

TEST(GVToolPaletteSwipeView, ASlideStartsTheNewViewOneHeightAwayAndKeepsTheOldOne) {
    GVToolPaletteSwipeView swipe;
    swipe.resize(120, 200);
    auto *first = new QWidget, *second = new QWidget;
    swipe.setView(first);
    swipe.slideView(second, 1);
    // One container height above the visible area (Qt's y grows downwards).
    EXPECT_EQ(second->y(), -200);
    // currentFocusedView names the incoming view from the start of the slide, while the outgoing
    // one is still a child.
    EXPECT_EQ(swipe.currentFocusedView(), second);
    EXPECT_EQ(first->parentWidget(), &swipe);
}

TEST(GVToolPaletteSwipeViewButton, OneClickedSiblingStaysSelected) {
    QWidget parent;
    GVToolPaletteSwipeViewButton a(&parent), b(&parent), c(&parent);
    for (auto *button : {&a, &b, &c})
        button->resize(40, 20);
    parent.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.isSelected());
    EXPECT_FALSE(a.isSelected() || c.isSelected());
    // A second click on the selected button does not toggle it off.
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.isSelected());
    QTest::mouseClick(&c, Qt::LeftButton);
    EXPECT_TRUE(c.isSelected());
    EXPECT_FALSE(b.isSelected());
}

// A parent that counts the presses its child passes on.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

TEST(GVToolPaletteView, APaletteThatSwallowsPressesKeepsThemFromItsParent) {
    PressCounter parent;
    auto *root = new GVToolPaletteView(&parent);
    root->resize(100, 100);
    parent.resize(100, 100);
    parent.show();
    QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(parent.presses, 1);
    root->setShouldSwallowMouseDown(true);
    // Qt offers an ignored press to the parent widget, so a count still at 1 means the palette
    // accepted this one.
    QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(parent.presses, 1);
}

} // namespace
