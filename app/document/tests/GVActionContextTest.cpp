/*
 * Checks a per-thread stack of action contexts: push returns a new top that starts with the values
 * of the one below it, pop removes the top, and an empty stack reads as null. A test that pushes
 * also pops as often, because the stack belongs to the thread and would otherwise carry a leftover
 * context into the next test run on it.
 */
#include "document/GVActionContext.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(GVActionContextTest, NothingPushedReadsAsNoContext) {
    EXPECT_EQ(GVActionContext::currentContext(), nullptr);
    GVActionContext::pop(); // an empty stack stays empty
    EXPECT_TRUE(GVActionContext::currentThreadStack().empty());
    GVActionContext fresh;
    EXPECT_FALSE(fresh.isInMouseDown());
    EXPECT_EQ(fresh.currentAction(), nullptr);
    EXPECT_TRUE(fresh.userInfo().isEmpty());
}

TEST(GVActionContextTest, InnerContextsInheritAndPopRestoresTheOuterOne) {
    auto outer = GVActionContext::push();
    outer->setIsInMouseDown(true);
    auto resizer = std::make_shared<int>(5);
    outer->setCurrentSuperResolutionResizer(resizer);
    outer->setUserInfoValue("outer", 1);
    auto inner = GVActionContext::push();
    EXPECT_TRUE(inner->isInMouseDown());
    EXPECT_EQ(inner->currentSuperResolutionResizer(), resizer);
    inner->setShouldApplyColorChangeToText(true);
    inner->setUserInfoValue("inner", 2);
    EXPECT_FALSE(outer->userInfo().contains("inner"));
    EXPECT_TRUE(inner->userInfo().contains("outer"));
    // pop is static, so calling it through inner removes whatever is on top, which here is inner.
    inner->pop();
    EXPECT_EQ(GVActionContext::currentContext(), outer);
    EXPECT_FALSE(outer->shouldApplyColorChangeToText());
    GVActionContext::pop();
    EXPECT_EQ(GVActionContext::currentContext(), nullptr);
}

TEST(GVActionContextTest, OtherThreadsSeeNoneOfThisThreadsContexts) {
    auto mine = GVActionContext::push();
    mine->setIsInKeyDown(true);
    // Starts out non-null, so a null after the join proves that the other thread really assigned
    // it.
    std::shared_ptr<GVActionContext> seen = mine;
    std::thread other([&] { seen = GVActionContext::currentContext(); });
    other.join();
    EXPECT_EQ(seen, nullptr);
    GVActionContext::pop();
}

} // namespace
