/*
 * Checks two container views that place their subviews with integer coordinates. The stack puts
 * views one below the other when arrangeViews is called and then sets its own height; the flipped
 * view mirrors its children's positions in awakeFromNib. Both need their views added and sized
 * first.
 */
#include "foundation/KLSimpleStackView.h"

#include <gtest/gtest.h>

namespace {
QWidget *viewOfHeight(int height, int width = 50) {
    auto *view = new QWidget;
    view->resize(width, height);
    return view;
}
} // namespace

TEST(KLSimpleStackView, StacksWithTruncatedPositions) {
    struct Case {
        const char *name;
        double topMargin, spacing, minimumHeight;
        std::vector<int> heights;
        std::vector<int> ys;
        int stackHeight;
    };
    // Two views of 30 with margin 10 and spacing 8 start at 10 and 10 + 30 + 8 = 48, and the stack
    // ends at 48 + 30 + 8 = 86. Truncation happens along the way: 0.6 + 20 + 0.5 cut once at the
    // end would give 21, not 20.
    const Case cases[] = {
        {"empty: the truncated top margin", 12.7, 0, 0, {}, {}, 12},
        {"empty: the minimum height", 3, 0, 40, {}, {}, 40},
        {"fractions are truncated", 0.6, 0.5, 0, {20}, {0}, 20},
        {"the spacing follows the last view too", 10, 8, 0, {30, 30}, {10, 48}, 86},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        auto *stack = new KLSimpleStackView(&parent);
        // The height of 5 differs from every expected result, so arrangeViews has to set it.
        stack->setGeometry(0, 0, 100, 5);
        stack->topMargin = c.topMargin;
        stack->verticalSpacing = c.spacing;
        stack->minimumHeight = c.minimumHeight;
        std::vector<QWidget *> views;
        for (int h : c.heights) {
            views.push_back(viewOfHeight(h, 300));
            stack->appendViewToStack(views.back());
        }
        stack->arrangeViews();
        for (size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i]->y(), c.ys[i]) << i;
            EXPECT_EQ(views[i]->width(), 100) << "a wider view is given the stack's width";
        }
        EXPECT_EQ(stack->height(), c.stackHeight);
    }
}

TEST(KLFlippedAndFlipSubViewsView, FlipsTheFramesOfItsSubviews) {
    KLFlippedAndFlipSubViewsView view;
    view.resize(100, 100);
    auto *child = new QWidget(&view);
    child->setGeometry(5, 10, 30, 20);
    view.awakeFromNib();
    // Mirrored in a height of 100: 100 - 10 - 20 = 70.
    EXPECT_EQ(child->geometry(), QRect(5, 70, 30, 20));
}
