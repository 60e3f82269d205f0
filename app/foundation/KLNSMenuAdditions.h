#pragma once

#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/Toolbar.h"

#include <QMap>
#include <QUrl>
#include <functional>

class QTableView;

// Helpers for menus, pop-up buttons, tables and toolbars built at run time: the scripts and
// actions menus filled from folders, the filter and preset menus, the pop-ups of palettes and
// dialogs and the toolbars of the windows. Main thread.

// --- Menu items ---

// The titles compared case-insensitively with numbers by value (a localised collator): negative,
// zero or positive.
int klcaseInsensitiveCompare(const ns::MenuItem *a, const ns::MenuItem *b);
void klRemoveFromMenu(ns::MenuItem *item);
// Chooses the item as the user would, when it is in a menu.
void klPerformAction(ns::MenuItem *item);
bool kl_shouldShowImage(const QAction *item);
void setKL_shouldShowImage(QAction *item, bool show);
// True when the item belongs to no menu (a toolbar item's menu form).
bool kl_isToolbarItemRepresentation(const QAction *item);
// The icon rule while menu icons are hidden: an item shows its image when its flag is set, when it
// belongs to no menu or when its title is empty; otherwise only items whose action name begins with
// "_zoom" (but not "_zoomFill:" or "_zoomCenter:") show theirs.
bool kl_swizzledImage(const QAction *item);
// Hides menu icons by the rule above from now on (every menu applies it as it opens). The shell
// calls it at launch when the preference "hideMenuIcons" is set.
void kl_disableIcons();
// No menu item shows an image from now on.
void klSwapMenuImageImplementations();
// Applies the current icon rule to the menu's items now (menus do it themselves as they open).
void KLApplyMenuIconRule(QMenu *menu);

// --- Menus ---

// Removes and deletes the items, last first.
void klRemoveAllItems(ns::Menu *menu);
// Items with submenus first, then the others, each group sorted by klcaseInsensitiveCompare; each
// submenu sorted the same way.
void klSort(ns::Menu *menu);
// Every item with the action, at any depth, is disabled and removed (and deleted).
void klRemoveMenuItemsWithSelector(ns::Menu *menu, const QString &action);
void removeSelectorFromMenu(const QString &action, ns::Menu *menu);
// The first item with the title / tag, in this menu only, removed and deleted.
void klRemoveItemWithTitle(ns::Menu *menu, const QString &title);
void klRemoveItemWithTag(ns::Menu *menu, qint64 tag);
// Removes the first item of this menu with the represented object, then does the same in every
// remaining item's submenu.
void klRecursivelyRemoveItemWithRepresentedObject(ns::Menu *menu, const QVariant &object);
// Depth-first: an item whose mask equals `mask` and whose key equals `key` ignoring case.
ns::MenuItem *menuItemWithKeyEquivalentModifierMask(quint64 mask, const QString &key, ns::Menu *menu);
// Depth-first: an item with the action whose trimmed title equals the trimmed title (any title when
// null); only items with another action have their submenus searched. The forms without a menu
// search the main menu.
ns::MenuItem *menuItemWithActionTitleInMenu(const QString &action, const QString &title, ns::Menu *menu);
ns::MenuItem *menuItemWithActionInMenu(const QString &action, ns::Menu *menu);
ns::MenuItem *menuItemWithAction(const QString &action);
ns::MenuItem *menuItemWithActionTitle(const QString &action, const QString &title);
ns::MenuItem *klFirstMenuItemWithAction(ns::Menu *menu, const QString &action);
// In this menu only.
ns::MenuItem *klFirstMenuItemWithTag(ns::Menu *menu, qint64 tag);
// Depth-first: every item gets the target and action, every submenu the delegate.
void klAssignAllItemsToTarget(ns::Menu *menu, QObject *target, const QString &action,
                              ns::MenuDelegate *delegate = nullptr);
// Depth-first (each item before its submenu).
ns::MenuItem *klFirstItemWithRepresentedObject(ns::Menu *menu, const QVariant &object);

// Returns the title for a folder entry (null skips it); may clear *descend to make a folder a plain
// item.
using KLMenuTitleHandler = std::function<QString(const QString &name, bool isFolder, bool *descend)>;
using KLMenuItemHandler = std::function<void(ns::MenuItem *item)>;
// Adds an item per folder entry (sorted case-insensitively): files get their URL as represented
// object, folders become submenus loaded the same way; a folder whose title exists merges into that
// item's submenu; another clash gets "Title (2)", "Title (3)"… inserted after the plain title.
void klloadItemsAtFolderURL(ns::Menu *menu, const QUrl &folder, const KLMenuTitleHandler &titleHandler,
                            const KLMenuItemHandler &itemHandler = {});
// Depth-first until the block sets *stop.
void klenumerateItemsRecursivelyUsingBlock(
    ns::Menu *menu, const std::function<void(ns::Menu *, ns::MenuItem *, bool *stop)> &block);

// --- Pop-up buttons ---

bool klselectItemWithTag(ns::PopUpButton *popUp, qint64 tag);
ns::MenuItem *kladdItemWithTitle(ns::PopUpButton *popUp, const QString &title, qint64 tag);
ns::MenuItem *kladdItemWithTitle(ns::PopUpButton *popUp, const QString &title,
                                 const QVariant &representedObject);
// An item with an empty title shown as `title` in the disabled text colour, 14 points; the item
// itself stays enabled.
ns::MenuItem *kladdDisabledItemWithTitle(ns::PopUpButton *popUp, const QString &title);
bool klselectFirstItemWithRepresentedObject(ns::PopUpButton *popUp, const QVariant &object);
// Depth-first over the menu and its submenus; the pop-up shows the found item's title.
bool klselectFirstItemWithRepresentedObjectRecursive(ns::PopUpButton *popUp, const QVariant &object);

// --- Tables ---

// Selects exactly the row without any selection or current-change signal reaching listeners.
void selectRowAndDontTellDelegate(QTableView *table, int row);

// --- Toolbar items ---

// Makes an item with the factory, sets label, palette label, tool tip and target, applies the
// setting (an image, a view…), sets the action and, with a menu, a menu form titled like the menu
// whose submenu is the menu. Stores it in `items` under the identifier and returns it.
using KLToolbarItemSetting = std::function<void(ns::ToolbarItem *item)>;
using KLToolbarItemFactory = std::function<ns::ToolbarItem *(const QString &identifier)>;
ns::ToolbarItem *KLAddToolbarItemOfClass(QMap<QString, ns::ToolbarItem *> &items, const QString &identifier,
                                         const QString &label, const QString &paletteLabel,
                                         const QString &toolTip, QObject *target,
                                         const KLToolbarItemSetting &setting, const QString &action,
                                         ns::Menu *menu, const KLToolbarItemFactory &itemClass);
ns::ToolbarItem *KLAddToolbarItem(QMap<QString, ns::ToolbarItem *> &items, const QString &identifier,
                                  const QString &label, const QString &paletteLabel, const QString &toolTip,
                                  QObject *target, const KLToolbarItemSetting &setting, const QString &action,
                                  ns::Menu *menu);
ns::MenuToolbarItem *KLAddMenuToolbarItem(QMap<QString, ns::ToolbarItem *> &items, const QString &identifier,
                                          const QString &label, const QString &paletteLabel,
                                          const QString &toolTip, QObject *target,
                                          const KLToolbarItemSetting &setting, const QString &action,
                                          ns::Menu *menu);

// --- Others ---

// Translates every title, label and tool tip of the object and the objects it holds (widgets,
// menus, actions, toolbar items) through the string table. Nothing for null.
void KLLocalizeObject(QObject *object);
// Plays the short "tick" sound from its start (stopping it first when playing); silent without an
// audio device.
void GVPlayTick();
