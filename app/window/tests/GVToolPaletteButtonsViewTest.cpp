/*
 * Sends mouse events and menu actions to a tool palette's button grid and checks which tool ends
 * up selected, which member a group shows, how buttons are dimmed, and which custom image folder
 * is accepted. The mouse tests aim at the centre of a button's frame, and the results are read
 * back from the palette's selected tag and title or from the buttons themselves. Selecting a tool
 * and loading its options are separate steps here, which is why some tests check the tag and the
 * title apart. The palette style test needs no view and works on folders and a preference.
 */
#include "WindowTestSupport.h"

#include "foundation/KLFolders.h"
#include "window/GVToolPaletteButtonsView.h"
#include "window/GVToolTags.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The palette's buttons view shown in a window of its own, so that presses reach it.
struct ButtonsFixture : PaletteFixture {
    QWidget window;
    GVToolPaletteButtonsView *view = nullptr;
    ButtonsFixture() {
        view = palette->toolButtonsView();
        view->setParent(&window);
        // Thirteen rows of 36 make the view 468 high. The row checks and the release point below
        // the view depend on this size.
        view->setGeometry(0, 0, 76, 13 * 36);
        window.resize(80, 13 * 36);
        window.show();
        // None of the tests expects tag 26 at its end, so an expected tag cannot be met by the
        // starting state alone.
        palette->setSelectedToolTag(26);
    }
    // The tag must belong to a button of the view, because the lookup's result is dereferenced
    // unchecked.
    QPoint centreOf(qint64 tag) const { return view->buttonWithTag(tag)->frame.center().toPoint(); }
};

TEST(GVToolButtons, TheGridHasThirteenRowsWithMoveTopLeftAndArrowBottomRight) {
    ButtonsFixture f;
    const auto &buttons = f.view->buttons();
    // Two columns of thirteen rows. This is an ASSERT because front() and back() need a list that
    // is not empty.
    ASSERT_EQ(buttons.size(), 26u);
    EXPECT_EQ(buttons.front()->activeButton()->toolTag, 16);
    EXPECT_EQ(buttons.back()->activeButton()->toolTag, 18);
    const QRectF first = buttons.front()->frame, last = buttons.back()->frame;
    EXPECT_LT(first.x(), last.x());
    EXPECT_LT(first.y(), 36);
    // The thirteenth row begins at 12 × 36 = 432, so a top edge above 431 puts the last button
    // there.
    EXPECT_GT(last.y(), 12 * 36 - 1);
    EXPECT_EQ(f.view->buttonUnderPoint(first.center()), buttons.front());
}

TEST(GVToolButtons, ALongPressOnAGroupSelectsItsShownMemberAndOpensItsMenu) {
    ButtonsFixture f;
    QTest::mousePress(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(23));
    // The press is still held while events run, because the menu has to open during the hold and
    // not on the release.
    EXPECT_TRUE(spinUntil([&] { return f.view->lastShownMenu() != nullptr; }, 2000));
    EXPECT_EQ(f.tag(), 23);
    EXPECT_EQ(f.view->lastShownMenu()->numberOfItems(), 3);
    f.view->lastShownMenu()->close();
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(23));
}

TEST(GVToolButtons, MoveSelectsOnReleaseWithoutLoadingAndLoadsOnADoubleClick) {
    ButtonsFixture f;
    // Tool 10 sets the title "Select". A bare selection of 16 leaves that title alone, while
    // loading its options changes it to "Move".
    f.palette->setSelectedToolTag(10);
    QTest::mousePress(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(16));
    spinFor(600);
    EXPECT_EQ(f.view->lastShownMenu(), nullptr);
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(16));
    EXPECT_EQ(f.tag(), 16);
    EXPECT_EQ(f.palette->selectedToolTitle(), "Select");
    // A double click as it arrives: press, release, double-click press, release.
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(16));
    QTest::mouseDClick(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(16));
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(16));
    EXPECT_EQ(f.palette->selectedToolTitle(), "Move");
}

TEST(GVToolButtons, ADragSelectsTheButtonUnderTheReleaseAndNothingOutside) {
    ButtonsFixture f;
    QTest::mousePress(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(10));
    QTest::mouseMove(f.view, f.centreOf(19));
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(19));
    EXPECT_EQ(f.tag(), 19);
    QTest::mousePress(f.view, Qt::LeftButton, Qt::NoModifier, f.centreOf(10));
    // The point lies 20 below the view's bottom edge at 468. The release there must keep 19 from
    // the first drag, not take 10 from the press.
    QTest::mouseMove(f.view, QPoint(38, 13 * 36 + 20));
    QTest::mouseRelease(f.view, Qt::LeftButton, Qt::NoModifier, QPoint(38, 13 * 36 + 20));
    EXPECT_EQ(f.tag(), 19);
}

TEST(GVToolButtons, ChoosingAGroupMemberMakesItTheShownMemberWithItsToolTip) {
    ButtonsFixture f;
    ns::Menu *menu = f.view->menuForPoint(f.centreOf(30));
    ASSERT_NE(menu, nullptr);
    ns::MenuItem *repair = menu->itemWithTag(49);
    ASSERT_NE(repair, nullptr);
    // The item belongs to the menu, so the action runs before the menu, which the caller owns, is
    // deleted.
    f.view->selectButtonAction(repair);
    delete menu;
    EXPECT_EQ(f.tag(), 49);
    GVToolPaletteButtonsViewButton *shown = f.view->buttonUnderPoint(f.centreOf(49));
    EXPECT_EQ(shown->toolTag, 49);
    EXPECT_EQ(shown->toolTip(), "Repair (Shift-J)");
}

// The largest alpha of the drawn button's image.
int maxAlphaOfButton(GVToolPaletteButtonsView *view, qint64 tag) {
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Fractional frames are widened to whole pixels, then clipped to the image so that no pixel
    // outside it is read.
    const QRect frame = view->buttonWithTag(tag)->frame.toAlignedRect().intersected(image.rect());
    // Stays 0 if the clipped frame is empty, since neither loop then runs.
    int alpha = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x)
            alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
    return alpha;
}

TEST(GVToolButtons, AnAccessoryThatEnablesOnlyItsToolDimsTheOtherButtons) {
    ButtonsFixture f;
    FakeAccessory accessory;
    accessory.tag = 23;
    f.canvas.accessoryObject = &accessory;
    f.view->updateEnabledButtonsFromCanvas(&f.canvas);
    EXPECT_FALSE(f.view->buttonWithTag(12)->enabled);
    EXPECT_TRUE(f.view->buttonWithTag(23)->enabled);
    // The opacities as drawn: a fully opaque template image drawn with them.
    f.view->setAttribute(Qt::WA_TranslucentBackground);
    f.window.setProperty("orviaPaletteWindow", true); // draws as key
    // In a window that draws as key, a disabled button is drawn at 0.6, an alpha of 153, and an
    // enabled one at full opacity.
    EXPECT_NEAR(maxAlphaOfButton(f.view, 12), 0.6 * 255, 3);
    EXPECT_NEAR(maxAlphaOfButton(f.view, 23), 255, 3);
    f.window.setProperty("orviaPaletteWindow", false);
    QWidget other;
    other.show();
    other.activateWindow();
    // With another window active, enabled and disabled buttons both drop to 0.5.
    QApplication::setActiveWindow(&other);
    EXPECT_NEAR(f.view->buttonWithTag(12)->imageOpacity(), 0.5, 1e-9);
    EXPECT_NEAR(f.view->buttonWithTag(23)->imageOpacity(), 0.5, 1e-9);
}

TEST(GVToolButtons, APaletteStyleThatLeavesItsFolderIsIgnored) {
    resetWindowTestState();
    const QString styles = QDir(KLApplicationSupportFolder()).filePath("Palette Styles");
    QDir().mkpath(styles + "/good");
    // The folder that "../x" leads to really exists, so the empty answer comes from the path
    // leaving the styles folder, not from a missing folder.
    QDir().mkpath(KLApplicationSupportFolder() + "/x");
    {
        ScopedPreference style("paletteStyle", "../x");
        EXPECT_TRUE(GVToolPaletteButtonsView::customImageFolder().isEmpty());
    }
    {
        ScopedPreference style("paletteStyle", "good");
        EXPECT_EQ(GVToolPaletteButtonsView::customImageFolder(), styles + "/good");
    }
    ScopedPreference style("paletteStyle", "a/b");
    EXPECT_TRUE(GVToolPaletteButtonsView::customImageFolder().isEmpty());
}

} // namespace
