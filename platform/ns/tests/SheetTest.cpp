/*
 * Runs the sheet functions on real widgets. A sheet is begun over a shown parent with a handler
 * that stores the code it gets, then ended by `endSheet`, by closing or by deletion, and the tests
 * check which codes arrived and which widgets still count as attached. The last test covers the
 * separate switch that makes a window float.
 */
#include "ns/Sheet.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct SheetFixture {
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    SheetFixture() {
        parent->setGeometry(100, 100, 600, 400);
        parent->show();
    }
};

} // namespace

TEST(Sheet, ShowsWindowModalBelowTheParentsTopEdgeAndEndsOnceWithTheCode) {
    SheetFixture f;
    // Made without a parent. `beginSheet` is what gives it one, as the `parentWidget` check shows.
    auto *sheet = new QWidget;
    sheet->resize(200, 100);
    std::vector<int> codes;
    ns::beginSheet(f.parent.get(), sheet, [&codes](int code) { codes.push_back(code); });
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), f.parent.get());
    EXPECT_EQ(ns::attachedSheet(f.parent.get()), sheet);
    EXPECT_EQ(ns::sheetParent(sheet), f.parent.get());
    const QRect frame = f.parent->frameGeometry();
    EXPECT_NEAR(sheet->frameGeometry().center().x(), frame.center().x(), 2);
    // `geometry()` leaves out the title bar that `frameGeometry()` includes, so the sheet hangs
    // from the top of the parent's content.
    EXPECT_EQ(sheet->y(), f.parent->geometry().y());

    ns::endSheet(sheet, ns::ModalResponseOK);
    // The sheet has already ended, so this second call must not reach the handler: `codes` keeps
    // the single OK.
    ns::endSheet(sheet, ns::ModalResponseCancel);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(codes, std::vector<int>{ns::ModalResponseOK});
    EXPECT_EQ(ns::attachedSheet(f.parent.get()), nullptr);
    EXPECT_EQ(ns::sheetParent(sheet), nullptr);
}

TEST(Sheet, ASecondSheetWaitsForTheFirst) {
    SheetFixture f;
    auto *first = new QWidget;
    auto *second = new QWidget;
    std::vector<int> order;
    ns::beginSheet(f.parent.get(), first, [&order](int) { order.push_back(1); });
    ns::beginSheet(f.parent.get(), second, [&order](int) { order.push_back(2); });
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    // A waiting sheet already knows its parent, though it is not shown and is not the attached
    // one.
    EXPECT_EQ(ns::sheetParent(second), f.parent.get());
    // Ending the first sheet shows the second within the same call; the test runs no event loop in
    // between.
    ns::endSheet(first, 1);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(ns::attachedSheet(f.parent.get()), second);
    ns::endSheet(second, 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Sheet, ClosingOrDeletingTheSheetEndsItWithAbort) {
    SheetFixture f;
    auto *sheet = new QWidget;
    std::vector<int> codes;
    // The handler refers to the local `codes`, which is destroyed before `f`, so the sheet has to
    // end before the test returns.
    ns::beginSheet(f.parent.get(), sheet, [&codes](int code) { codes.push_back(code); });
    sheet->close();
    EXPECT_EQ(codes, std::vector<int>{ns::ModalResponseAbort});

    auto *other = new QWidget;
    ns::beginSheet(f.parent.get(), other, [&codes](int code) { codes.push_back(code); });
    delete other;
    // `codes` carries over from the closed sheet, so the deletion adds the second Abort.
    EXPECT_EQ(codes, (std::vector<int>{ns::ModalResponseAbort, ns::ModalResponseAbort}));
    EXPECT_EQ(ns::attachedSheet(f.parent.get()), nullptr);
}

TEST(Sheet, FloatingLevelFollowsTheSwitch) {
    auto window = std::make_unique<QWidget>();
    ns::setFloatsWhileApplicationActive(window.get(), true);
    EXPECT_TRUE(ns::floatsWhileApplicationActive(window.get()));
    // A test run may or may not be the active application, so the level is compared with the
    // actual state instead of with true.
    EXPECT_EQ(ns::isAtFloatingLevel(window.get()),
              QGuiApplication::applicationState() == Qt::ApplicationActive);
    ns::setFloatsWhileApplicationActive(window.get(), false);
    EXPECT_FALSE(ns::isAtFloatingLevel(window.get()));
}
