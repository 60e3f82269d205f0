/*
 * Builds the main menu over temporary preferences and emptied folders, then compares the titles,
 * actions and represented objects of the filled submenus with fixed lists. The fixture runs first
 * for each test: defaults, delegate, menu bar, then the folders. A test creates its files, calls
 * one loader of the delegate and looks up the submenu by name. The menu bar and the export preset
 * source are process-wide, so the fixture's destructor resets both before the next test.
 */
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVMainMenu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Parent folders are made first because opening a file for writing does not create them.
// ASSERT_TRUE returns from this helper only: a failed open marks the test as failed, but the
// caller carries on.
void touch(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Separators are left out, so a position in this list can differ from the position in items().
QStringList titles(const ns::Menu *menu) {
    QStringList result;
    for (const ns::MenuItem *item : menu->items())
        if (!item->isSeparatorItem()) result << item->title();
    return result;
}

struct FolderMenusFixture : ::testing::Test {
    QTemporaryDir folder;
    // Declared after `folder`, since members are initialised in order and the path needs the
    // folder to exist.
    ns::UserDefaults defaults{folder.filePath("prefs.ini")};
    GVAppDelegate *delegate = nullptr;
    FolderMenusFixture() {
        GVAppDelegate::setupDefaults(defaults);
        delegate = new GVAppDelegate(defaults);
        GVMainMenu::build();
        for (const QString &path : {GVApplication::actionsFolder(), GVApplication::textStylesFolder(),
                                    GVApplication::workflowScriptsFolder()}) {
            // These paths come from GVApplication, not from `folder`, so files of an earlier test
            // could still be there. Removing and recreating gives every test an empty folder that
            // exists.
            QDir(path).removeRecursively();
            QDir().mkpath(path);
        }
    }
    ~FolderMenusFixture() override {
        GVAppDelegate::exportPresetSource() = {};
        ns::Menu *main = ns::Menu::mainMenu();
        // The static pointer is cleared before the delete, so mainMenu() never returns a menu that
        // is being destroyed.
        ns::Menu::setMainMenu(nullptr);
        delete main;
        delete delegate;
    }
};

TEST_F(FolderMenusFixture, TextStylesSortIgnoringCaseAndSkipOtherFiles) {
    const QDir styles(GVApplication::textStylesFolder());
    for (const char *name : {"beta.rtf", "Alpha.rtf", "alpine.rtf", "notes.txt"})
        touch(styles.filePath(name));
    delegate->installTextStyles();
    ns::Menu *menu = GVMainMenu::submenuNamed("textStylesMenu");
    // Without regard to case, "Alpha" precedes "alpine" because h comes before i. Titles drop the
    // extension, while the represented object keeps the full path.
    EXPECT_EQ(titles(menu), (QStringList{"Alpha", "alpine", "beta"}));
    EXPECT_EQ(menu->itemAtIndex(0)->representedObject().toString(), styles.filePath("Alpha.rtf"));
    EXPECT_EQ(menu->itemAtIndex(0)->actionName(), "textStyleAction:");
}

TEST_F(FolderMenusFixture, ActionsFolderItemsAndTheirTitles) {
    const QDir actions(GVApplication::actionsFolder());
    // This makes X.app a folder with contents. It must still become one runnable item, unlike the
    // plain folder Group, which becomes a submenu.
    touch(actions.filePath("X.app/Contents/run"));
    touch(actions.filePath("a.js"));
    touch(actions.filePath("a.sh"));
    touch(actions.filePath("batch.sprocketry"));
    touch(actions.filePath(".hidden"));
    touch(actions.filePath("Group/inner.py"));
    delegate->loadActionItems();
    ns::Menu *menu = GVMainMenu::submenuNamed("actionsMenu");
    // a.js and a.sh both shorten to "a", so the second one is numbered. The unknown extension and
    // the dot file give no item, and the help item stands last.
    EXPECT_EQ(titles(menu), (QStringList{"a", "a (2)", "Group", "X", "Actions Help…"}));
    ns::MenuItem *app = menu->itemWithTitle("X");
    EXPECT_FALSE(app->hasSubmenu());
    EXPECT_EQ(app->actionName(), "runAction:");
    EXPECT_EQ(app->representedObject().toUrl(), QUrl::fromLocalFile(actions.filePath("X.app")));
    EXPECT_EQ(titles(menu->itemWithTitle("Group")->submenu()), QStringList{"inner"});
    EXPECT_EQ(menu->parentItem()->actionName(), "openActionsFolder:");
}

TEST_F(FolderMenusFixture, AFileAddedWhileRunningAppearsWithoutARelaunch) {
    delegate->loadActionItems();
    ns::Menu *menu = GVMainMenu::submenuNamed("actionsMenu");
    EXPECT_EQ(titles(menu), QStringList{"Actions Help…"});
    touch(QDir(GVApplication::actionsFolder()).filePath("fresh.js"));
    // The loader is not called again: the new file must show up through the event loop, which
    // qWaitFor keeps running for up to four seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return titles(menu).contains("fresh"); }, 4000));
}

TEST_F(FolderMenusFixture, WebPresetsFromTheMenuKeepTheImageSize) {
    GVAppDelegate::exportPresetSource().orderedWebExportPresetNames = [] {
        return QStringList{"PNG Web Optimized", "Large JPEG"};
    };
    GVAppDelegate::exportPresetSource().presetSettingsWithName = [](const QString &) {
        // Both presets get the same settings, so the difference checked below arises in
        // loadExportPresets(): the web preset loses its two scaled sizes and the other keeps 100.
        return QVariantMap{{"scaledWidth", 100}, {"scaledHeight", 80}, {"quality", 0.8}};
    };
    delegate->loadExportPresets();
    ns::Menu *menu = GVMainMenu::submenuNamed("exportPresetsMenu");
    ASSERT_EQ(titles(menu), (QStringList{"PNG Web Optimized…", "Large JPEG…"}));
    const QVariantMap web = menu->itemAtIndex(0)->representedObject().toMap();
    EXPECT_FALSE(web.contains("scaledWidth"));
    EXPECT_FALSE(web.contains("scaledHeight"));
    EXPECT_EQ(web.value("presetTitle"), "PNG Web Optimized");
    EXPECT_EQ(menu->itemAtIndex(1)->representedObject().toMap().value("scaledWidth"), 100);
}

TEST_F(FolderMenusFixture, FileActionsMenuFollowsItsPreference) {
    touch(QDir(GVApplication::workflowScriptsFolder()).filePath("Resize.sh"));
    touch(QDir(GVApplication::workflowScriptsFolder()).filePath("Send to Mail.py"));
    ns::Menu *menu = GVMainMenu::submenuNamed("legacyActionsMenu");
    // Two items are in the menu beforehand. With the preference off both stay; with it on, the
    // "callFilter:" item stays and the "other:" item is replaced by the scripts.
    menu->addItemWithTitle("Plug-in", "callFilter:");
    menu->addItemWithTitle("Leftover", "other:");
    defaults.setBool(false, "showFileActions");
    delegate->installLegacyActionScripts();
    EXPECT_TRUE(menu->parentItem()->isHidden());
    EXPECT_EQ(titles(menu), (QStringList{"Plug-in", "Leftover"}));
    defaults.setBool(true, "showFileActions");
    delegate->installLegacyActionScripts();
    EXPECT_FALSE(menu->parentItem()->isHidden());
    EXPECT_EQ(titles(menu), (QStringList{"Plug-in", "Resize"}));
}

} // namespace
