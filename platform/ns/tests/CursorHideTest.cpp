/*
 * Checks that hiding the cursor is counted: two hides need two unhides, and one unhide too many
 * leaves the cursor visible and no override behind.
 */
#include "ns/Cursor.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(Cursor, HideAndUnhideNest) {
    EXPECT_FALSE(ns::Cursor::isHidden());
    ns::Cursor::hide();
    ns::Cursor::hide();
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    ns::Cursor::unhide();
    EXPECT_TRUE(ns::Cursor::isHidden());
    ns::Cursor::unhide();
    ns::Cursor::unhide();
    EXPECT_FALSE(ns::Cursor::isHidden());
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}
