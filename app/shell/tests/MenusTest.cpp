/*
 * Drives the menu commands through a real menu bar, delegate and clipboard, while commandHooks()
 * replaces effects such as opening a URL, running a script or switching tools. The fixture sets up
 * defaults, delegate and menu bar for each test, which then finds an item by its action string and
 * validates or runs it. Hooks often capture a test's locals by reference, so the destructor clears
 * them before another test could call into dead variables. The Docking tests need none of this:
 * they fill a GVDockInput with rectangles and compare the frames that GVComputeDockedPalettes()
 * returns.
 */
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVMainMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct MenusFixture : ::testing::Test {
    QTemporaryDir folder;
    ns::UserDefaults defaults{folder.filePath("prefs.ini")};
    GVAppDelegate *delegate = nullptr;
    MenusFixture() {
        GVAppDelegate::setupDefaults(defaults);
        delegate = new GVAppDelegate(defaults);
        GVMainMenu::build();
    }
    ~MenusFixture() override {
        GVAppDelegate::commandHooks() = {};
        // The static pointer is cleared before the menu is deleted, so nothing can fetch a menu
        // that is half destroyed. The delegate goes last and so outlives the menu.
        ns::Menu *main = ns::Menu::mainMenu();
        ns::Menu::setMainMenu(nullptr);
        delete main;
        delete delegate;
    }
    // Finds an item wherever it sits in the menu bar, whatever its title; the result is null when
    // no item has the action.
    ns::MenuItem *item(const QString &action) { return ns::Menu::mainMenu()->itemWithAction(action); }
};

TEST_F(MenusFixture, MainMenuHoldsTheStandardAndShellCommands) {
    // EXPECT_NE lets the loop go on after a miss, so one run names every action that is absent.
    for (const char *action : {"newDocument:",
                               "openDocument:",
                               "performClose:",
                               "saveDocument:",
                               "saveDocumentAs:",
                               "revertDocumentToSaved:",
                               "undo:",
                               "redo:",
                               "cut:",
                               "copy:",
                               "paste:",
                               "delete:",
                               "selectAll:",
                               "showPreferences:",
                               "terminate:",
                               "newDocumentFromClipboard:",
                               "openWelcomeWindow:",
                               "selectToolWithShortcut:",
                               "showColorPaletteForActiveWell:",
                               "autoDockPalettes:",
                               "toggleRenderFarm:",
                               "openOnlineHelp:",
                               "openOrviaTutorials:",
                               "reportABug:",
                               "hideDebugMenu:"})
        EXPECT_NE(item(action), nullptr) << action;
    ASSERT_NE(GVMainMenu::submenuWithTitle("File")->itemWithTitle("Open Recent"), nullptr);
    EXPECT_EQ(item("saveDocument:")->keySequence(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(item("terminate:")->keySequence(), QKeySequence("Ctrl+Q"));
}

TEST_F(MenusFixture, ACommandNobodyAnswersIsDisabledWhenItsMenuOpens) {
    ns::Menu *file = GVMainMenu::submenuWithTitle("File");
    // Brings the enabled and hidden states up to date as opening the menu would, without showing
    // it. Until this call the items keep their earlier states.
    file->updateItems();
    EXPECT_FALSE(item("saveDocument:")->isEnabled());     // no document window
    EXPECT_TRUE(item("openWelcomeWindow:")->isEnabled()); // the delegate answers it
    ns::Menu *window = GVMainMenu::submenuWithTitle("Window");
    window->updateItems();
    EXPECT_FALSE(item("showToolsPalette:")->isEnabled()); // no palette controller yet
    defaults.setBool(false, "floatInspectors");
    // A changed preference reaches the item only at the next update. With "floatInspectors" off,
    // the docking command is hidden.
    window->updateItems();
    EXPECT_TRUE(item("autoDockPalettes:")->isHidden());
}

TEST_F(MenusFixture, NewImageFromClipboardFollowsTheClipboard) {
    ns::MenuItem *fromClipboard = item("newDocumentFromClipboard:");
    // Each case sets the clipboard itself, so none depends on the one before. Text counts when it
    // is an https address or contains SVG markup, even after other characters such as "xx "; an
    // http address does not.
    struct Case {
        const char *name;
        std::function<void()> fill;
        bool enabled;
    } cases[] = {
        {"image", [] { QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_ARGB32)); }, true},
        {"https text", [] { QGuiApplication::clipboard()->setText("https://example.org/a.png"); }, true},
        {"svg text", [] { QGuiApplication::clipboard()->setText("xx <svg width='1'/>"); }, true},
        {"http text", [] { QGuiApplication::clipboard()->setText("http://example.org"); }, false},
        {"plain text", [] { QGuiApplication::clipboard()->setText("hello"); }, false},
        {"empty", [] { QGuiApplication::clipboard()->clear(); }, false},
    };
    for (const Case &c : cases) {
        c.fill();
        // Asks for the validation result directly, without updating a menu first.
        EXPECT_EQ(ns::validateItem(fromClipboard), c.enabled) << c.name;
    }
    // The clipboard is shared by all tests in the process, so it is left empty.
    QGuiApplication::clipboard()->clear();
}

TEST_F(MenusFixture, RetouchShortcutCyclesSmudgeDodgeBurnClone) {
    int current = 9; // the brush
    QList<int> visited;
    auto &hooks = GVAppDelegate::commandHooks();
    // The hooks stand in for the tool switcher: `current` is what the delegate reads, and a
    // selection writes it back, so each call starts from the tool chosen by the last.
    hooks.currentToolTag = [&] { return current; };
    hooks.shouldChangeToTool = [](int) { return true; };
    hooks.selectToolWithTag = [&](int tag) {
        visited << tag;
        current = tag;
    };
    ns::MenuItem retouch("Retouch", "selectToolWithShortcut:");
    // The starting tool 9 lies outside the group 27 to 30, so the first call picks the item's own
    // tag 27. The next three step to 28, 29 and 30, and the fifth wraps around to 27.
    retouch.setTag(27);
    for (int i = 0; i < 4; ++i)
        delegate->selectToolWithShortcut(&retouch);
    EXPECT_EQ(visited, (QList<int>{27, 28, 29, 30}));
    delegate->selectToolWithShortcut(&retouch);
    EXPECT_EQ(visited.last(), 27);
    // A tool switcher that refuses, a zero tag and a sender that is no menu item change nothing.
    hooks.shouldChangeToTool = [](int) { return false; };
    delegate->selectToolWithShortcut(&retouch);
    retouch.setTag(0);
    // Switching is allowed again, so that the zero tag alone accounts for the next call having no
    // effect.
    hooks.shouldChangeToTool = [](int) { return true; };
    delegate->selectToolWithShortcut(&retouch);
    delegate->selectToolWithShortcut(delegate);
    // Still the five selections made above: none of the last three calls added one.
    EXPECT_EQ(visited.size(), 5);
}

TEST_F(MenusFixture, HelpTopicsAndTheirPages) {
    // A topic with an anchor or an .html ending stays as it is; anything else gets ".html" added,
    // and that includes an empty topic.
    EXPECT_EQ(GVAppDelegate::helpPathForTopic("x#y"), "x#y");
    EXPECT_EQ(GVAppDelegate::helpPathForTopic("tutorials"), "tutorials.html");
    EXPECT_EQ(GVAppDelegate::helpPathForTopic("a.html"), "a.html");
    EXPECT_EQ(GVAppDelegate::helpPathForTopic(""), ".html");
    QList<QUrl> opened;
    // The URLs are collected here, so no browser starts.
    GVAppDelegate::commandHooks().openURL = [&](const QUrl &url) { opened << url; };
    delegate->openOrviaTutorials(nullptr);
    delegate->openOnlineHelp(nullptr);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("/help/tutorials.html"));
    // The page must also exist on disk, so a topic without a shipped file fails the test.
    EXPECT_TRUE(QFileInfo::exists(opened[0].toLocalFile()));
    EXPECT_TRUE(opened[1].toLocalFile().endsWith("/help/index.html"));
    EXPECT_TRUE(QFileInfo::exists(opened[1].toLocalFile()));
    for (const char *topic : {"keyboard_shortcuts", "smart_layer_export", "actions"})
        EXPECT_TRUE(QFileInfo::exists(GVAppDelegate::helpURLForTopic(topic).toLocalFile())) << topic;
    const QUrl anchored = GVAppDelegate::helpURLForTopic("actions.html#folder");
    // The anchor must end up as the URL's fragment. Left in the path, it would become part of the
    // file name.
    EXPECT_EQ(anchored.fragment(), "folder");
}

TEST_F(MenusFixture, HelpMenuSearchFieldListsTopicsThatOpenTheirPage) {
    // The field is found as a child object of the menu, by object name, and not among the menu's
    // items.
    auto *field = GVMainMenu::submenuWithTitle("Help")->findChild<QLineEdit *>("helpSearchField");
    ASSERT_NE(field, nullptr);
    // Changing the text starts the search, and the next line reads the results without waiting, so
    // they must be in the menu by the time setText() returns.
    field->setText("shortcuts");
    ns::MenuItem *first = GVMainMenu::submenuWithTitle("Help")->itemAtIndex(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->objectName(), "helpSearchResult");
    QList<QUrl> opened;
    GVAppDelegate::commandHooks().openURL = [&](const QUrl &url) { opened << url; };
    // Menu items are QObjects used by the interface, so results have to belong to this thread even
    // if a search were to run on another.
    EXPECT_EQ(first->thread(), QThread::currentThread());
    GVMainMenu::submenuWithTitle("Help")->performActionForItemAtIndex(0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(".html"));
    field->clear();
    // With the field empty the results are gone, and an ordinary item is first again.
    EXPECT_NE(GVMainMenu::submenuWithTitle("Help")->itemAtIndex(0)->objectName(), "helpSearchResult");
}

// Opening the Help menu puts the keyboard in its search field: what is typed next searches.
TEST_F(MenusFixture, OpeningTheHelpMenuPutsTheKeyboardInItsSearchField) {
    ns::Menu *help = GVMainMenu::submenuWithTitle("Help");
    auto *field = help->findChild<QLineEdit *>("helpSearchField");
    ASSERT_NE(field, nullptr);
    help->popup(QPoint(40, 40));
    // Focus arrives through the event loop after popup(), so it is waited for and not checked at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    // The keys go to whichever widget has the focus, not to `field` by name. The text therefore
    // lands there only if the focus really moved.
    QTest::keyClicks(QApplication::focusWidget(), "shortcuts");
    EXPECT_EQ(field->text(), "shortcuts");
    ASSERT_NE(help->itemAtIndex(0), nullptr);
    EXPECT_EQ(help->itemAtIndex(0)->objectName(), "helpSearchResult");
    field->clear();
    help->hide();
}

TEST_F(MenusFixture, ScriptArgumentsRunAfterLaunchAndMayQuit) {
    QStringList ran;
    GVAppDelegate::commandHooks().scriptRun = [&](const QString &text) {
        ran << text;
        return true;
    };
    // The return value says whether "-jsquit" was found as an argument of its own. The hook
    // receives only the script text.
    EXPECT_TRUE(delegate->runSkriventArguments({"orvia", "-skrivent", "TEXT", "-jsquit"}));
    EXPECT_EQ(ran, QStringList{"TEXT"});
    ran.clear();
    // The option is last and has no text after it, so nothing is run.
    EXPECT_FALSE(delegate->runSkriventArguments({"orvia", "-skrivent"}));
    EXPECT_TRUE(ran.isEmpty());
    // The script text is consumed: "-jsquit" given as the script does not quit.
    EXPECT_FALSE(delegate->runSkriventArguments({"orvia", "-javacript", "-jsquit", "other"}));
    EXPECT_EQ(ran, QStringList{"-jsquit"});
    // The hook prints nothing, so the captured output consists of the delegate's message alone.
    testing::internal::CaptureStdout();
    delegate->runSkriventArguments({"orvia", "-skriventa", "x"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Bringing Orvia to front (that's the 'a' in '-skriventa').\n");
}

TEST_F(MenusFixture, DockMenuActionsRunOnlyTheirOwnValidatedItems) {
    // The main menu does hold this action, but the dock menu does not, and only the dock menu
    // counts here.
    EXPECT_FALSE(delegate->performDockMenuAction("terminate:"));
    QGuiApplication::clipboard()->setText("plain");
    // This item is in the dock menu but fails validation, because plain text is nothing to make an
    // image from.
    EXPECT_FALSE(delegate->performDockMenuAction("newDocumentFromClipboard:"));
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QGuiApplication::clipboard()->setImage(image);
    // The count is compared with its earlier value, since the controller is shared and may already
    // hold documents.
    const size_t before = GVDocumentController::gvshared().documents().size();
    EXPECT_TRUE(delegate->performDockMenuAction("newDocumentFromClipboard:"));
    ASSERT_EQ(GVDocumentController::gvshared().documents().size(), before + 1);
    const auto made = GVDocumentController::gvshared().documents().back();
    // The new document takes its canvas size from the clipboard image.
    EXPECT_EQ(made->canvasSize(), QSizeF(6, 4));
    made->close();
    QGuiApplication::clipboard()->clear();
    ns::Menu *dock = delegate->applicationDockMenu();
    EXPECT_EQ(dock->numberOfItems(), 3);
}

TEST(Docking, PalettesMoveToTheOtherScreenWhenDockedAlready) {
    GVDockInput input;
    input.screenVisibleFrames = {QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)};
    input.targetScreen = 0;
    // Heights count upwards, so y = 900 - 600 = 300 puts the top edge at 900. The palette already
    // sits in the upper right corner of the target screen, which is what sends it to the other
    // one.
    input.paletteFrame = QRectF(1440 - 250, 900 - 600, 250, 600);
    input.paletteMinHeight = 300;
    input.toolsFrame = QRectF(500, 100, 60, 400);
    GVDockResult result = GVComputeDockedPalettes(input);
    // On the second screen the right edge is 1440 + 1920 = 3360, so x = 3110 and y = 480. The
    // tools go to that screen's upper left corner, at x = 1440 and y = 680.
    EXPECT_EQ(result.paletteFrame, QRectF(1440 + 1920 - 250, 1080 - 600, 250, 600));
    EXPECT_EQ(result.toolsFrame, QRectF(1440, 1080 - 400, 60, 400));
    // On one screen they stay.
    input.screenVisibleFrames = {QRectF(0, 0, 1440, 900)};
    result = GVComputeDockedPalettes(input);
    EXPECT_EQ(result.paletteFrame, input.paletteFrame);
    // The tools were not docked yet, so they move to the upper left corner: y = 900 - 400 = 500.
    EXPECT_EQ(result.toolsFrame, QRectF(0, 500, 60, 400));
}

TEST(Docking, GatherWidthAndShrinkingToMinimumHeights) {
    GVDockInput input;
    input.screenVisibleFrames = {QRectF(100, 0, 2560, 1000)};
    input.targetScreen = 0;
    input.paletteFrame = QRectF(0, 0, 250, 900);
    input.paletteMinHeight = 400;
    input.colorPanelFrame = QRectF(0, 0, 300, 500);
    // The odd value makes the sum of the minimums 701 and leaves 299 to share, so the halving has
    // to round down.
    input.colorPanelMinHeight = 301;
    input.toolsFrame = QRectF(0, 0, 60, 300);
    input.gatherWindowWidth = 1200;
    GVDockResult result = GVComputeDockedPalettes(input);
    // The gather width counts from the screen's left edge at 100, so the palette ends at 1300 and
    // not at the screen's right edge of 2660.
    EXPECT_EQ(result.paletteFrame.right(), 100 + 1200);
    // 900 + 500 > 1000: each gets its minimum plus floor((1000 - 701) / 2) = 149.
    EXPECT_EQ(result.paletteFrame.height(), 400 + 149);
    // The colour panel's frame is optional, so it is checked before it is dereferenced.
    ASSERT_TRUE(result.colorPanelFrame);
    // The panel takes the palette's x and its width of 250 in place of its own 300, and hangs
    // directly below it. Its height is 301 + 149 = 450, and together with 549 that makes 999,
    // which fits into 1000.
    EXPECT_EQ(*result.colorPanelFrame,
              QRectF(result.paletteFrame.x(), result.paletteFrame.y() - 450, 250, 450));
    EXPECT_EQ(result.toolsFrame.x(), 100);
    // Minimums above the area: the share is never negative.
    input.paletteMinHeight = 900;
    input.colorPanelMinHeight = 400;
    // The minimums add up to 1300, so the remainder is 1000 - 1300 = -300. Half of that would cut
    // 150 from each height; the share stops at zero and both keep their full minimum.
    result = GVComputeDockedPalettes(input);
    EXPECT_EQ(result.paletteFrame.height(), 900);
    EXPECT_EQ(result.colorPanelFrame->height(), 400);
}

} // namespace
