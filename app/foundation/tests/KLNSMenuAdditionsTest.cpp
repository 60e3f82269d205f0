/*
 * Checks helpers for menus, pop-up buttons, table selection and toolbar items built on the ns
 * classes and Qt. Menus are trees, so many of the tests ask whether a helper stays on the top
 * level or also descends into submenus. Folder loading runs against temporary directories, and
 * delegate calls are recorded by small local classes so that their number and content can be
 * compared.
 */
#include "foundation/KLNSMenuAdditions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lists one level in menu order; a submenu shows up only as the title of the item that holds it.
QStringList titles(const ns::Menu *menu) {
    QStringList result;
    for (const ns::MenuItem *item : menu->items())
        result << item->title();
    return result;
}

// Returns void because ASSERT_TRUE needs that. A failure here ends only this helper, not the test
// that called it.
void touch(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Titles without extensions; hidden entries left out.
QString scriptTitle(const QString &name, bool, bool *) {
    // An empty title makes the loader leave the entry out.
    if (name.startsWith('.')) return {};
    return QFileInfo(name).completeBaseName();
}

} // namespace

TEST(KLNSMenuAdditions, SortPutsSubmenusFirstAndComparesNumbersByValue) {
    ns::Menu menu;
    for (const char *title : {"Zeta", "alpha", "beta", "Alpha 10", "Alpha 9"})
        menu.addItemWithTitle(title);
    auto *sub = new ns::Menu("alpha");
    sub->addItemWithTitle("b");
    sub->addItemWithTitle("A");
    menu.itemWithTitle("alpha")->setSubmenu(sub);
    // The item with a submenu comes first, and the rest sort without regard to case and with 9
    // before 10, where plain text order would put "Alpha 10" first. The submenu is sorted as well.
    klSort(&menu);
    EXPECT_EQ(titles(&menu), QStringList({"alpha", "Alpha 9", "Alpha 10", "beta", "Zeta"}));
    EXPECT_EQ(titles(sub), QStringList({"A", "b"}));
    EXPECT_EQ(sub->supermenu(), &menu);
}

TEST(KLNSMenuAdditions, LoadingFoldersNumbersClashesAndMergesFolders) {
    QTemporaryDir first, second;
    // Without its extension this file has the same title as the folder Blur made next. The folder
    // keeps the plain title and the file becomes "Blur (2)".
    touch(first.filePath("Blur.js"));
    QDir(first.path()).mkdir("Blur");
    touch(first.filePath("Blur/Gaussian.js"));
    touch(first.filePath(".hidden.js"));
    touch(first.filePath("Sharpen.js"));
    QDir(first.path()).mkdir("Tools");
    touch(first.filePath("Tools/One.js"));
    QDir(second.path()).mkdir("Tools");
    touch(second.filePath("Tools/Two.js"));

    ns::Menu menu;
    QList<ns::MenuItem *> handled;
    klloadItemsAtFolderURL(&menu, QUrl::fromLocalFile(first.path()), scriptTitle,
                           [&](ns::MenuItem *item) { handled << item; });
    // Loading into a menu that already has a Tools submenu adds to it instead of creating a second
    // one. No handler is passed, so the count of handled items stays that of the first load.
    klloadItemsAtFolderURL(&menu, QUrl::fromLocalFile(second.path()), scriptTitle);
    EXPECT_EQ(titles(&menu), QStringList({"Blur", "Blur (2)", "Sharpen", "Tools"}));
    ASSERT_TRUE(menu.itemWithTitle("Blur")->hasSubmenu());
    EXPECT_EQ(titles(menu.itemWithTitle("Blur")->submenu()), QStringList({"Gaussian"}));
    EXPECT_EQ(menu.itemWithTitle("Blur (2)")->representedObject().toUrl(),
              QUrl::fromLocalFile(first.filePath("Blur.js")));
    EXPECT_EQ(titles(menu.itemWithTitle("Tools")->submenu()), QStringList({"One", "Two"}));
    EXPECT_EQ(handled.size(), 6); // Blur, Gaussian, Blur (2), Sharpen, Tools, One
    EXPECT_TRUE(menu.itemWithTitle("Sharpen")->actionName().isEmpty());

    // A link back to an enclosing folder is not followed again.
    QFile::link(first.path(), first.filePath("Tools/Loop"));
    ns::Menu again;
    klloadItemsAtFolderURL(&again, QUrl::fromLocalFile(first.path()), scriptTitle);
    ASSERT_TRUE(again.itemWithTitle("Tools"));
    const ns::MenuItem *loop = again.itemWithTitle("Tools")->submenu()->itemWithTitle("Loop");
    ASSERT_TRUE(loop);
    // The linked folder still gets an item with a submenu, but the submenu stays empty. Descending
    // into it would lead back to the same folder without end.
    EXPECT_EQ(loop->submenu()->numberOfItems(), 0);
}

TEST(KLNSMenuAdditions, IconRuleWithIconsHidden) {
    ns::Menu menu;
    auto add = [&](const char *title, const char *action, bool flag) {
        ns::MenuItem *item = menu.addItemWithTitle(title, action);
        setKL_shouldShowImage(item, flag);
        return item;
    };
    // Each row pairs an item with the expected result once icons are off. An item keeps its image
    // if its title is empty, if its flag is set or for the _zoomLeft: action; _zoomFill: and
    // _zoomCenter: do not get that exception.
    struct Case {
        ns::MenuItem *item;
        bool shows;
    } cases[] = {
        {add("Open", "openDocument:", false), false},  {add("", "openDocument:", false), true},
        {add("Flagged", "openDocument:", true), true}, {add("Arrange", "_zoomLeft:", false), true},
        {add("Fill", "_zoomFill:", false), false},     {add("Centre", "_zoomCenter:", false), false},
    };
    ns::MenuItem loose("Toolbar form");
    EXPECT_TRUE(kl_isToolbarItemRepresentation(&loose));
    EXPECT_TRUE(kl_swizzledImage(&loose));
    kl_disableIcons();
    KLApplyMenuIconRule(&menu);
    // The computed answer and the visibility flag stored on the item must agree, since the rule
    // has to reach the flag.
    for (const Case &c : cases) {
        EXPECT_EQ(kl_swizzledImage(c.item), c.shows) << c.item->title().toStdString();
        EXPECT_EQ(c.item->isIconVisibleInMenu(), c.shows) << c.item->title().toStdString();
    }
}

TEST(KLNSMenuAdditions, SearchesAndRemovals) {
    ns::Menu menu;
    ns::MenuItem *copy = menu.addItemWithTitle("Copy", "copy:", "c");
    auto *sub = new ns::Menu("Filters");
    ns::MenuItem *blur = sub->addItemWithTitle(" Blur\n", "runFilter:");
    blur->setRepresentedObject("blur");
    blur->setKeyEquivalent("B");
    blur->setKeyEquivalentModifierMask(ns::MenuItem::CommandKeyMask | ns::MenuItem::ShiftKeyMask);
    menu.addItemWithTitle("Filters", "openFilters:")->setSubmenu(sub);
    // Key equivalents match without regard to case, here "C" against a stored "c" and next "b"
    // against a stored "B". Shift therefore counts only when it is in the mask.
    EXPECT_EQ(menuItemWithKeyEquivalentModifierMask(ns::MenuItem::CommandKeyMask, "C", &menu), copy);
    EXPECT_EQ(menuItemWithKeyEquivalentModifierMask(ns::MenuItem::CommandKeyMask | ns::MenuItem::ShiftKeyMask,
                                                    "b", &menu),
              blur);
    // The stored title is " Blur\n", so surrounding whitespace must be ignored for this to match.
    // The search also descends into the submenu.
    EXPECT_EQ(menuItemWithActionTitleInMenu("runFilter:", "Blur", &menu), blur);
    EXPECT_EQ(menuItemWithActionTitleInMenu("runFilter:", "Sharpen", &menu), nullptr);
    EXPECT_EQ(klFirstItemWithRepresentedObject(&menu, "blur"), blur);
    // The new action reaches items in submenus too, and it sets up the removal by selector at the
    // end.
    klAssignAllItemsToTarget(&menu, &menu, "doIt:");
    EXPECT_EQ(blur->actionName(), "doIt:");
    EXPECT_EQ(blur->target(), &menu);
    int visited = 0;
    // The menu tree holds three items, and stopping on the second must end the whole walk, not
    // just the current level.
    klenumerateItemsRecursivelyUsingBlock(
        &menu, [&](ns::Menu *, ns::MenuItem *, bool *stop) { *stop = ++visited == 2; });
    EXPECT_EQ(visited, 2);
    klRecursivelyRemoveItemWithRepresentedObject(&menu, "blur");
    EXPECT_EQ(sub->numberOfItems(), 0);
    // Copy and Filters both carry doIt: since the reassignment above, so this empties the menu.
    klRemoveMenuItemsWithSelector(&menu, "doIt:");
    EXPECT_EQ(menu.numberOfItems(), 0);
}

TEST(KLNSMenuAdditions, PopUpSelectionByTagAndRepresentedObject) {
    struct Delegate : ns::MenuDelegate {
        QStringList highlighted;
        int closed = 0;
        void menuWillHighlightItem(ns::Menu *, ns::MenuItem *item) override {
            // A null item is recorded as a dash, which keeps the end of highlighting visible in
            // the list.
            highlighted << (item ? item->title() : "-");
        }
        void menuDidClose(ns::Menu *) override { ++closed; }
    } delegate;
    // Declared after the delegate so that the button, which was given a pointer to it, is
    // destroyed first.
    ns::PopUpButton popUp;
    popUp.setMenuDelegate(&delegate);
    // An integer argument becomes the tag of the item, while a QVariant, as for Custom, becomes
    // its represented object.
    kladdItemWithTitle(&popUp, "Pixels", qint64(0));
    kladdItemWithTitle(&popUp, "Inches", qint64(1));
    popUp.popUpMenu()->addItem(ns::MenuItem::separatorItem());
    kladdItemWithTitle(&popUp, "Custom", QVariant("custom"));
    EXPECT_TRUE(klselectItemWithTag(&popUp, 1));
    EXPECT_EQ(popUp.selectedTag(), 1);
    EXPECT_EQ(popUp.title(), "Inches");
    // No item has tag 7, so the call returns false and the earlier selection stays.
    EXPECT_FALSE(klselectItemWithTag(&popUp, 7));
    EXPECT_EQ(popUp.selectedTag(), 1);
    EXPECT_TRUE(klselectFirstItemWithRepresentedObject(&popUp, "custom"));
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Custom");

    auto *sub = new ns::Menu("More");
    sub->addItemWithTitle("Deep")->setRepresentedObject(42);
    popUp.popUpMenu()->addItemWithTitle("More")->setSubmenu(sub);
    // The plain search looks at the top level only, so it misses 42 inside More. The recursive one
    // finds it, and the button then shows the title of the nested item.
    EXPECT_FALSE(klselectFirstItemWithRepresentedObject(&popUp, 42));
    EXPECT_TRUE(klselectFirstItemWithRepresentedObjectRecursive(&popUp, 42));
    EXPECT_EQ(popUp.title(), "Deep");

    ns::MenuItem *disabled = kladdDisabledItemWithTitle(&popUp, "Presets");
    EXPECT_TRUE(disabled->title().isEmpty());
    EXPECT_TRUE(disabled->isEnabled());

    // The signals are emitted by hand, so no menu has to be opened on screen. Each must arrive at
    // the delegate exactly once.
    emit popUp.popUpMenu()->hovered(popUp.itemAtIndex(0));
    emit popUp.popUpMenu()->aboutToHide();
    EXPECT_EQ(delegate.highlighted, QStringList({"Pixels"}));
    EXPECT_EQ(delegate.closed, 1);
}

TEST(KLNSMenuAdditions, SelectRowWithoutTellingTheDelegate) {
    QStandardItemModel model(5, 2);
    QTableView table;
    table.setModel(&model);
    table.selectRow(1);
    int calls = 0;
    // The listeners are connected after row 1 has been selected, so that only notifications from
    // the helper are counted. Both selection and current index changes must stay silent.
    QObject::connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, [&] { ++calls; });
    QObject::connect(table.selectionModel(), &QItemSelectionModel::currentChanged, [&] { ++calls; });
    selectRowAndDontTellDelegate(&table, 3);
    EXPECT_EQ(calls, 0);
    const auto rows = table.selectionModel()->selectedRows();
    // Row 3 must replace row 1 rather than join it. selectedRows lists a row only if all its
    // columns are selected, so both cells are covered.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 3);
}

TEST(KLNSMenuAdditions, ToolbarItemsStoredUnderTheirIdentifiers) {
    QMap<QString, ns::ToolbarItem *> items;
    auto *menu = new ns::Menu("Zoom");
    menu->addItemWithTitle("100%");
    // The helper returns the new item and also stores it in the map under its identifier. The
    // callback may cast to MenuToolbarItem because this variant creates that type, which is
    // checked below.
    ns::ToolbarItem *zoom = KLAddMenuToolbarItem(
        items, "zoom", "Zoom", "Zoom Level", "Zoom in or out", nullptr,
        [](ns::ToolbarItem *item) { static_cast<ns::MenuToolbarItem *>(item)->setShowsIndicator(false); },
        "zoomTo:", menu);
    ns::ToolbarItem *share = KLAddToolbarItem(
        items, "share", "Share", "Share", "Share the image", nullptr,
        [](ns::ToolbarItem *item) { item->setBordered(true); }, "share:", nullptr);
    EXPECT_EQ(items.value("zoom"), zoom);
    EXPECT_EQ(items.value("share"), share);
    EXPECT_TRUE(qobject_cast<ns::MenuToolbarItem *>(zoom));
    // With a menu the item gets a menu form that carries its label and the same menu. The share
    // item is given a null menu and has no such form.
    ASSERT_TRUE(zoom->menuFormRepresentation());
    EXPECT_EQ(zoom->menuFormRepresentation()->title(), "Zoom");
    EXPECT_EQ(zoom->menuFormRepresentation()->submenu(), menu);
    EXPECT_EQ(zoom->paletteLabel(), "Zoom Level");
    EXPECT_EQ(zoom->actionName(), "zoomTo:");
    EXPECT_TRUE(share->isBordered());
    EXPECT_FALSE(share->menuFormRepresentation());

    struct Delegate : ns::ToolbarDelegate {
        // Holds a reference, so the items taken by the toolbar leave the map of the test.
        QMap<QString, ns::ToolbarItem *> &items;
        explicit Delegate(QMap<QString, ns::ToolbarItem *> &i) : items(i) {}
        ns::ToolbarItem *itemForItemIdentifier(ns::Toolbar *, const QString &identifier, bool) override {
            // Taking hands out each item once. An identifier that is not in the map yields a null
            // pointer.
            return items.take(identifier);
        }
        QStringList defaultItemIdentifiers(ns::Toolbar *) override {
            return {"zoom", ns::Toolbar::FlexibleSpaceItemIdentifier, "share", "missing"};
        }
    } delegate(items);
    ns::Toolbar toolbar("document");
    toolbar.setDelegate(&delegate);
    // Four identifiers give two items: missing yields null and is skipped, and the flexible space
    // is not counted.
    EXPECT_EQ(toolbar.items().size(), 2);
    EXPECT_EQ(toolbar.itemWithIdentifier("share"), share);
    EXPECT_TRUE(share->representation());
    EXPECT_FALSE(toolbar.allowsUserCustomization());
}

TEST(KLNSMenuAdditions, LocalizeAndTickAreSafe) {
    ns::Menu menu("File");
    menu.addItemWithTitle("Open & Close");
    KLLocalizeObject(&menu);
    KLLocalizeObject(nullptr);
    // Qt menus read a single ampersand as a shortcut marker, so the title must come back with it
    // intact.
    EXPECT_EQ(menu.itemAtIndex(0)->title(), "Open & Close");
    QElapsedTimer timer;
    timer.start();
    GVPlayTick();
    GVPlayTick();
    // No time limit is checked. The elapsed time only goes into the success message, and the test
    // passes once both calls have returned.
    SUCCEED() << timer.elapsed();
}
