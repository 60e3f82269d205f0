/*
 * Checks a stack of palette sections, each with a heading that can close it: where the sections
 * lie, how closing moves the others, and what survives a rebuild. The tests fill the stack inside
 * a change transaction, close or toggle sections through their controllers, and advance a manual
 * animation clock before they read positions. Controllers are kept by name after their views are
 * removed, which is how a section gets its closed state back.
 */
#include "window/GVPaletteStackView.h"
#include "window/GVPaletteStackViewItemController.h"
#include "window/tests/WindowTestSupport.h"

#include "ns/Animation.h"
#include "ns/View.h"

#include <gtest/gtest.h>

namespace {

// Stops the shared animation clock for the length of a test, so that time passes just when a test
// advances it. As the first member of the test class it is in force before the stack is built and
// until after it is destroyed.
struct ManualAnimations {
    ManualAnimations() { ns::AnimationClock::setManual(true); }
    ~ManualAnimations() { ns::AnimationClock::setManual(false); }
};

class PaletteStackTest : public ::testing::Test {
protected:
    ManualAnimations clock;
    GVPaletteStackView stack;
    // Made without a parent. A section that takes one becomes responsible for it, and TearDown()
    // deletes those that were never taken.
    QWidget *first = new QWidget;
    QWidget *second = new QWidget;

    void SetUp() override {
        stack.resize(200, 10);
        first->resize(200, 100);
        second->resize(200, 100);
    }
    void TearDown() override {
        // Views never placed in a section are still ours.
        for (QWidget *view : {first, second})
            if (!view->parent()) delete view;
    }
    // Fills the stack unless the joined names equal its present identifier, in which case it does
    // nothing at all. Names and views are paired by index, so there must be a name for every view.
    void rebuild(const QStringList &names, const std::vector<QWidget *> &views) {
        if (names.join(QLatin1Char('.')) == stack.identifierString()) return;
        stack.setSpacing(6);
        stack.beginChangeTransaction();
        stack.removeViews();
        for (size_t i = 0; i < views.size(); ++i)
            stack.addView(views[i], names[int(i)]);
        stack.commitChangeTransaction();
    }
    GVPaletteStackViewItemController *item(int i) const { return stack.itemControllers().at(size_t(i)); }
    double y(int i) const { return ns::frame(item(i)->view()).y(); }
};

TEST_F(PaletteStackTest, IdentifierStringJoinsTheNamesUntilTheViewsAreRemoved) {
    stack.addView(first, QStringLiteral("Fill & Stroke"));
    stack.addView(second, QStringLiteral("Geometry"));
    EXPECT_EQ(stack.identifierString(), QStringLiteral("Fill & Stroke.Geometry"));
    stack.removeViews();
    EXPECT_TRUE(stack.identifierString().isNull() || stack.identifierString().isEmpty());
    // The stack is empty, but both controllers stay on record by name and can be used again.
    EXPECT_EQ(stack.itemControllersByName().size(), 2u);
    EXPECT_TRUE(stack.itemControllers().empty());
}

TEST_F(PaletteStackTest, SectionsStackFromTheTopWithTheirSpacing) {
    rebuild({"A", "B"}, {first, second});
    // A section is 100 of content plus 30 of heading. The second starts at 130 + 6 = 136, and the
    // total is 136 + 130 = 266.
    EXPECT_EQ(item(0)->effectiveHeight(), 130);
    EXPECT_EQ(stack.height(), 266);
    EXPECT_EQ(y(0), 0);
    EXPECT_EQ(y(1), 136);
    EXPECT_EQ(stack.itemControllerForView(second), item(1));
    EXPECT_EQ(stack.itemControllerForView(&stack), nullptr);
    GVPaletteStackView empty;
    empty.reloadViews();
    EXPECT_EQ(empty.height(), 10);
}

TEST_F(PaletteStackTest, ClosingASectionAnimatesTheOthersUpAndTurnsItsChevron) {
    rebuild({"A", "B"}, {first, second});
    Modifiers keys;
    keys.set(0x0200); // Shift
    item(0)->setClosed(true);
    // The height changes to the bare heading at once, while the positions follow with the
    // animation.
    EXPECT_EQ(item(0)->effectiveHeight(), 30);
    ns::AnimationClock::advance(1.0);
    EXPECT_GT(y(1), 36) << "with Shift held the animation takes two seconds";
    EXPECT_LT(y(1), 136);
    // One second plus 1.2 passes the end of the two seconds. The second section now rests at 30 +
    // 6 = 36, and the stack is 36 + 130 = 166 high.
    ns::AnimationClock::advance(1.2);
    EXPECT_EQ(y(1), 36);
    EXPECT_EQ(stack.height(), 166);
    EXPECT_DOUBLE_EQ(item(0)->toggleControl()->t(), 0);
    EXPECT_DOUBLE_EQ(ns::animator::alphaValue(first), 0);
    // The closed chevron is the open one turned a quarter turn about the control's centre.
    const QPolygonF closedChevron = item(0)->toggleControl()->chevron();
    const QPolygonF openChevron = item(1)->toggleControl()->chevron();
    const QPointF c(8, 8);
    for (int i = 0; i < 3; ++i) {
        // Measured from the centre, a quarter turn takes (x, y) to (-y, x), so (3, 0) becomes (0,
        // 3).
        const QPointF o = openChevron[i] - c, s = closedChevron[i] - c;
        EXPECT_NEAR(s.x(), -o.y(), 1e-9);
        EXPECT_NEAR(s.y(), o.x(), 1e-9);
    }
}

TEST_F(PaletteStackTest, OptionClickClosesAndOpensEverySection) {
    rebuild({"A", "B"}, {first, second});
    Modifiers keys;
    keys.set(0x0800); // Option
    // With Option held, a click gives the other sections the new state of the clicked one; without
    // it, just the clicked section changes.
    item(0)->toggleDiscolsedAction();
    EXPECT_TRUE(item(0)->closed());
    EXPECT_TRUE(item(1)->closed());
    item(1)->toggleDiscolsedAction();
    EXPECT_FALSE(item(0)->closed());
    EXPECT_FALSE(item(1)->closed());
    keys.set(0);
    item(1)->toggleDiscolsedAction();
    EXPECT_FALSE(item(0)->closed());
    EXPECT_TRUE(item(1)->closed());
}

TEST_F(PaletteStackTest, ASectionKeepsItsStateAcrossRebuildsAndEqualNamesLeaveTheStackAlone) {
    rebuild({"A", "B"}, {first, second});
    GVPaletteStackViewItemController *a = item(0);
    a->setClosed(true);
    ns::AnimationClock::advance(1);
    rebuild({"B"}, {second});
    EXPECT_EQ(stack.itemControllers().size(), 1u);
    // A local widget can be passed here because the section kept under the name A does not take it
    // over.
    QWidget other;
    rebuild({"A", "B"}, {&other, second});
    EXPECT_EQ(item(0), a);
    EXPECT_TRUE(item(0)->closed());
    EXPECT_EQ(item(0)->containedView(), first) << "the section keeps the view it was made with";
    EXPECT_EQ(y(1), 36);
    // The same names again: nothing is rebuilt, nothing moves.
    ns::setFrame(item(1)->view(), QRectF(0, 50, 200, 130));
    rebuild({"A", "B"}, {first, second});
    // A new layout would have put the section back at 36, so 50 shows that the rebuild was
    // skipped.
    EXPECT_EQ(y(1), 50);
}

} // namespace
