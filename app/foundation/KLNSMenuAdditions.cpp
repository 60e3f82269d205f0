/*
 * Extends menus, pop-up buttons, tables and toolbars with searching, sorting, filling, bulk
 * editing and translation. Most menu functions walk depth first, taking an item before its
 * submenu. Icon display depends on one process-wide mode: setting it installs an application event
 * filter, which applies the rule to each menu as it is shown. Folder loading and translation carry
 * a set of what they have visited through the recursion, so links and shared objects cannot send
 * them round in circles.
 */
#include "foundation/KLNSMenuAdditions.h"

#include "foundation/GVNamedResources.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSStringAdditions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAudioDevice>
#include <QCollator>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QSoundEffect>
#include <QTableView>

// --- Menu items ---------------------------------------------------------------------------------

namespace {

// A menu item's title is kept apart from its shown text, and the two can differ, as
// kladdDisabledItemWithTitle shows; a plain action has only its text.
QString titleOf(const QAction *action) {
    if (const auto *item = qobject_cast<const ns::MenuItem *>(action)) return item->title();
    return action->text();
}

// Plain actions have no action name, so the icon rule sees an empty string for them.
QString actionNameOf(const QAction *action) {
    if (const auto *item = qobject_cast<const ns::MenuItem *>(action)) return item->actionName();
    return {};
}

bool belongsToMenu(const QAction *action) {
    for (const QObject *object : action->associatedObjects())
        if (qobject_cast<const QMenu *>(object)) return true;
    return false;
}

// Shown leaves the actions' own settings alone, Rule asks kl_swizzledImage for each action, and
// None hides every icon.
enum class IconMode { Shown, Rule, None };
IconMode &iconMode() {
    static IconMode mode = IconMode::Shown;
    return mode;
}

// Applies the icon rule to every menu as it opens.
class MenuIconFilter : public QObject {
public:
    // Runs before the menu itself handles the event, so the icons are settled by the time it
    // appears. Answering false lets the event carry on to its receiver.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            if (auto *menu = qobject_cast<QMenu *>(watched)) KLApplyMenuIconRule(menu);
        return false;
    }
};

void installMenuIconFilter() {
    // The application owns the filter and deletes it; the QPointer then reads null, so a later
    // application object can get a filter of its own. While one lives, further calls do nothing.
    static QPointer<MenuIconFilter> filter;
    if (filter || !QCoreApplication::instance()) return;
    filter = new MenuIconFilter;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

constexpr const char *kShouldShowImageProperty = "kl_shouldShowImage";

} // namespace

namespace {

// Runs of digits compare by value (a shorter run without leading zeros is smaller), other runs with
// the locale's case-insensitive collation: "Alpha 9" comes before "Alpha 10". Not every collation
// back end orders numbers by value itself, so the runs are split here.
int naturalCompare(const QString &a, const QString &b) {
    // Built once, on the first call, and reused for every comparison after that.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    auto isDigit = [](QChar c) { return c >= '0' && c <= '9'; };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = isDigit(a[i]), digitB = isDigit(b[j]);
        qsizetype ei = i, ej = j;
        // A run reaches as far as characters are of the same kind as its first one, so it holds at
        // least one character and the outer loop always advances.
        while (ei < a.size() && isDigit(a[ei]) == digitA)
            ++ei;
        while (ej < b.size() && isDigit(b[ej]) == digitB)
            ++ej;
        const QStringView runA = QStringView(a).mid(i, ei - i), runB = QStringView(b).mid(j, ej - j);
        int result = 0;
        if (digitA && digitB) {
            qsizetype za = 0, zb = 0;
            while (za + 1 < runA.size() && runA[za] == '0')
                ++za;
            while (zb + 1 < runB.size() && runB[zb] == '0')
                ++zb;
            const QStringView numA = runA.mid(za), numB = runB.mid(zb);
            // With leading zeros gone, the run with more digits is the larger number. "09" against
            // "10" becomes "9" against "10", which gives -1 without any conversion to an integer.
            result = numA.size() != numB.size() ? (numA.size() < numB.size() ? -1 : 1) : numA.compare(numB);
        } else {
            result = collator.compare(runA, runB);
        }
        if (result != 0) return result < 0 ? -1 : 1;
        i = ei;
        j = ej;
    }
    // At most one text has anything left here, and that one sorts last: "Track" against "Track10"
    // gives -1, and two used-up texts give 0.
    return (i < a.size()) - (j < b.size());
}

} // namespace

int klcaseInsensitiveCompare(const ns::MenuItem *a, const ns::MenuItem *b) {
    return naturalCompare(a->title(), b->title());
}

// A null item, or one that is in no menu, is left alone. The item is only taken out, not deleted.
void klRemoveFromMenu(ns::MenuItem *item) {
    if (ns::Menu *menu = item ? item->menu() : nullptr) menu->removeItem(item);
}

void klPerformAction(ns::MenuItem *item) {
    if (ns::Menu *menu = item ? item->menu() : nullptr)
        menu->performActionForItemAtIndex(menu->indexOfItem(item));
}

bool kl_shouldShowImage(const QAction *item) {
    // An action on which the property was never set gives an invalid variant, which reads as
    // false.
    return item->property(kShouldShowImageProperty).toBool();
}

void setKL_shouldShowImage(QAction *item, bool show) {
    item->setProperty(kShouldShowImageProperty, show);
}

bool kl_isToolbarItemRepresentation(const QAction *item) {
    return !belongsToMenu(item);
}

// Decides whether an action may show its icon. Marked actions, actions outside menus and untitled
// ones always may. A titled menu item may only if its action name starts with "_zoom" and is not
// one of the two exceptions: "_zoomIn:" gives true, "_zoomFill:" and "copy:" give false.
bool kl_swizzledImage(const QAction *item) {
    if (kl_shouldShowImage(item) || !belongsToMenu(item) || titleOf(item).isEmpty()) return true;
    const QString action = actionNameOf(item);
    if (action == QLatin1String("_zoomFill:") || action == QLatin1String("_zoomCenter:")) return false;
    return action.startsWith(QLatin1String("_zoom"));
}

void kl_disableIcons() {
    // The mode is set even when no application exists yet, but the filter is then not installed,
    // so the call has to be repeated once there is one.
    iconMode() = IconMode::Rule;
    installMenuIconFilter();
}

void klSwapMenuImageImplementations() {
    iconMode() = IconMode::None;
    installMenuIconFilter();
}

void KLApplyMenuIconRule(QMenu *menu) {
    if (!menu || iconMode() == IconMode::Shown) return;
    // Only this menu's own actions are treated; a submenu gets its turn when it is shown itself.
    for (QAction *action : menu->actions())
        action->setIconVisibleInMenu(iconMode() == IconMode::Rule && kl_swizzledImage(action));
}

// --- Menus --------------------------------------------------------------------------------------

void klRemoveAllItems(ns::Menu *menu) {
    // A copy of the list, because each removal changes the menu's own. Items are taken from the
    // end and deleted, so pointers to them held elsewhere become invalid.
    const auto items = menu->items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        menu->removeItem(*it);
        delete *it;
    }
}

// Puts items with submenus first and the others after them, each group sorted by title, and sorts
// every submenu the same way.
void klSort(ns::Menu *menu) {
    QList<ns::MenuItem *> withSubmenus, others;
    for (ns::MenuItem *item : menu->items())
        (item->hasSubmenu() ? withSubmenus : others).append(item);
    const auto less = [](const ns::MenuItem *a, const ns::MenuItem *b) {
        return klcaseInsensitiveCompare(a, b) < 0;
    };
    // Stable sorting keeps items with equal titles in their present order.
    std::stable_sort(withSubmenus.begin(), withSubmenus.end(), less);
    std::stable_sort(others.begin(), others.end(), less);
    // The items are detached, not deleted; the two lists hold them until they are added again in
    // the new order.
    for (ns::MenuItem *item : menu->items())
        menu->removeItem(item);
    for (ns::MenuItem *item : withSubmenus) {
        menu->addItem(item);
        klSort(item->submenu());
    }
    for (ns::MenuItem *item : others)
        menu->addItem(item);
}

void klRemoveMenuItemsWithSelector(ns::Menu *menu, const QString &action) {
    if (!menu) return;
    for (ns::MenuItem *item : menu->items()) {
        // A matching item goes together with whatever hangs below it, so its submenu is not
        // searched; only items that do not match are descended into.
        if (item->actionName() == action) {
            item->setEnabled(false);
            menu->removeItem(item);
            delete item;
        } else if (item->hasSubmenu()) {
            klRemoveMenuItemsWithSelector(item->submenu(), action);
        }
    }
}

void removeSelectorFromMenu(const QString &action, ns::Menu *menu) {
    klRemoveMenuItemsWithSelector(menu, action);
}

void klRemoveItemWithTitle(ns::Menu *menu, const QString &title) {
    // One call removes at most one item, and deletes it, so the caller must not keep a pointer to
    // it.
    if (ns::MenuItem *item = menu->itemWithTitle(title)) {
        menu->removeItem(item);
        delete item;
    }
}

void klRemoveItemWithTag(ns::Menu *menu, qint64 tag) {
    if (ns::MenuItem *item = menu->itemWithTag(tag)) {
        menu->removeItem(item);
        delete item;
    }
}

void klRecursivelyRemoveItemWithRepresentedObject(ns::Menu *menu, const QVariant &object) {
    if (!menu) return;
    for (ns::MenuItem *item : menu->items()) {
        if (item->representedObject() == object) {
            menu->removeItem(item);
            delete item;
            // Each menu loses at most one item per call. The second loop asks for the items again,
            // so it cannot meet the deleted one.
            break;
        }
    }
    for (ns::MenuItem *item : menu->items())
        if (item->hasSubmenu()) klRecursivelyRemoveItemWithRepresentedObject(item->submenu(), object);
}

ns::MenuItem *menuItemWithKeyEquivalentModifierMask(quint64 mask, const QString &key, ns::Menu *menu) {
    if (!menu) return nullptr;
    for (ns::MenuItem *item : menu->items()) {
        // The modifiers must match exactly, while the key is compared without regard to case.
        if (item->keyEquivalentModifierMask() == mask &&
            item->keyEquivalent().compare(key, Qt::CaseInsensitive) == 0)
            return item;
        // An item without a submenu passes null here, which the first check of the nested call
        // answers.
        if (ns::MenuItem *found = menuItemWithKeyEquivalentModifierMask(mask, key, item->submenu()))
            return found;
    }
    return nullptr;
}

ns::MenuItem *menuItemWithActionTitleInMenu(const QString &action, const QString &title, ns::Menu *menu) {
    if (!menu) return nullptr;
    for (ns::MenuItem *item : menu->items()) {
        if (item->actionName() == action) {
            // A null title accepts any title; an empty but non-null one is compared like any
            // other. When the action matches but the title does not, the search moves on without
            // entering that item's submenu.
            if (title.isNull() || trim(item->title()) == trim(title)) return item;
        } else if (ns::MenuItem *found = menuItemWithActionTitleInMenu(action, title, item->submenu())) {
            return found;
        }
    }
    return nullptr;
}

ns::MenuItem *menuItemWithActionInMenu(const QString &action, ns::Menu *menu) {
    // QString() is null, not merely empty, and so stands for any title.
    return menuItemWithActionTitleInMenu(action, QString(), menu);
}

ns::MenuItem *menuItemWithAction(const QString &action) {
    return menuItemWithActionInMenu(action, ns::Menu::mainMenu());
}

ns::MenuItem *menuItemWithActionTitle(const QString &action, const QString &title) {
    return menuItemWithActionTitleInMenu(action, title, ns::Menu::mainMenu());
}

ns::MenuItem *klFirstMenuItemWithAction(ns::Menu *menu, const QString &action) {
    return menuItemWithActionInMenu(action, menu);
}

ns::MenuItem *klFirstMenuItemWithTag(ns::Menu *menu, qint64 tag) {
    return menu ? menu->itemWithTag(tag) : nullptr;
}

void klAssignAllItemsToTarget(ns::Menu *menu, QObject *target, const QString &action,
                              ns::MenuDelegate *delegate) {
    if (!menu) return;
    for (ns::MenuItem *item : menu->items()) {
        item->setTarget(target);
        item->setActionName(action);
        if (ns::Menu *submenu = item->submenu()) {
            // The delegate is given to submenus only; the menu passed in by the caller keeps the
            // one it has.
            submenu->setDelegate(delegate);
            klAssignAllItemsToTarget(submenu, target, action, delegate);
        }
    }
}

ns::MenuItem *klFirstItemWithRepresentedObject(ns::Menu *menu, const QVariant &object) {
    if (!menu) return nullptr;
    for (ns::MenuItem *item : menu->items()) {
        if (item->representedObject() == object) return item;
        if (ns::MenuItem *found = klFirstItemWithRepresentedObject(item->submenu(), object)) return found;
    }
    return nullptr;
}

namespace {

// `ancestors` holds the canonical paths of the folders being loaded: a link back to one of them is
// not followed again.
void loadFolder(ns::Menu *menu, const QString &path, const KLMenuTitleHandler &titleHandler,
                const KLMenuItemHandler &itemHandler, QSet<QString> &ancestors) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty when the folder does not exist. Comparing canonical paths
    // recognises a folder even when it is reached through a symbolic link.
    if (canonical.isEmpty() || ancestors.contains(canonical)) return;
    ancestors.insert(canonical);
    QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : names) {
        const QString entry = QDir(path).filePath(name);
        const bool isFolder = QFileInfo(entry).isDir();
        // Folders are entered unless the title handler clears this flag; for a file the flag has
        // no effect, since intoFolder also requires a folder.
        bool descend = isFolder;
        const QString title = titleHandler ? titleHandler(name, isFolder, &descend) : name;
        // A null title leaves the entry out, along with everything below it if it is a folder.
        if (title.isNull()) continue;
        const bool intoFolder = isFolder && descend;
        ns::MenuItem *existing = menu->itemWithTitle(title);
        // Folders with the same title are merged: loading a second folder tree into the menu adds
        // to the submenu already there. The item handler is not called again for that item.
        if (existing && intoFolder && existing->hasSubmenu()) {
            loadFolder(existing->submenu(), entry, titleHandler, itemHandler, ancestors);
            continue;
        }
        auto *item = new ns::MenuItem(title);
        if (existing) {
            // Looks for the first free number, starting at 2. With "Warm" and "Warm (2)" present,
            // the new item becomes "Warm (3)" and is placed directly after "Warm".
            for (qint64 n = 2;; ++n) {
                const QString numbered = QStringLiteral("%1 (%2)").arg(title).arg(n);
                if (!menu->itemWithTitle(numbered)) {
                    item->setTitle(numbered);
                    break;
                }
            }
            menu->insertItem(item, menu->indexOfItem(existing) + 1);
        } else {
            menu->addItem(item);
        }
        // Files and folders that are not entered carry their URL; an item that opens a submenu
        // carries none.
        if (!intoFolder) item->setRepresentedObject(QUrl::fromLocalFile(entry));
        item->setHidden(false);
        // The handler sees the item already placed in the menu but before its submenu is attached.
        // The submenu below takes its title from the item afterwards, so a title changed by the
        // handler carries over.
        if (itemHandler) itemHandler(item);
        if (intoFolder) {
            auto *submenu = new ns::Menu(item->title());
            item->setSubmenu(submenu);
            loadFolder(submenu, entry, titleHandler, itemHandler, ancestors);
        }
    }
    // Only folders on the current branch block a visit, so the same folder may still appear in two
    // separate branches.
    ancestors.remove(canonical);
}

bool enumerate(ns::Menu *menu, const std::function<void(ns::Menu *, ns::MenuItem *, bool *)> &block) {
    for (ns::MenuItem *item : menu->items()) {
        bool stop = false;
        block(menu, item, &stop);
        // True travels up through every level of the recursion, so one stop request ends the whole
        // walk. The submenu of the item that asked for it is not entered.
        if (stop) return true;
        if (item->submenu() && enumerate(item->submenu(), block)) return true;
    }
    return false;
}

} // namespace

void klloadItemsAtFolderURL(ns::Menu *menu, const QUrl &folder, const KLMenuTitleHandler &titleHandler,
                            const KLMenuItemHandler &itemHandler) {
    if (!menu || !folder.isLocalFile()) return;
    QSet<QString> ancestors;
    loadFolder(menu, folder.toLocalFile(), titleHandler, itemHandler, ancestors);
}

void klenumerateItemsRecursivelyUsingBlock(
    ns::Menu *menu, const std::function<void(ns::Menu *, ns::MenuItem *, bool *stop)> &block) {
    if (menu && block) enumerate(menu, block);
}

// --- Pop-up buttons -----------------------------------------------------------------------------

bool klselectItemWithTag(ns::PopUpButton *popUp, qint64 tag) {
    // An unknown tag is refused here, before the selection is touched.
    if (!popUp->popUpMenu()->itemWithTag(tag)) return false;
    return popUp->selectItemWithTag(tag);
}

ns::MenuItem *kladdItemWithTitle(ns::PopUpButton *popUp, const QString &title, qint64 tag) {
    ns::MenuItem *item = popUp->addItemWithTitle(title);
    item->setTag(tag);
    return item;
}

ns::MenuItem *kladdItemWithTitle(ns::PopUpButton *popUp, const QString &title,
                                 const QVariant &representedObject) {
    ns::MenuItem *item = popUp->addItemWithTitle(title);
    item->setRepresentedObject(representedObject);
    return item;
}

ns::MenuItem *kladdDisabledItemWithTitle(ns::PopUpButton *popUp, const QString &title) {
    // Ampersands are doubled in the shown text because Qt reads a single one as the mark of a
    // shortcut letter.
    ns::MenuItem *item = popUp->popUpMenu()->addItemWithTitle(QString());
    // The title stays empty; only the shown text carries the words, in the disabled look.
    item->setText(QString(title).replace('&', QStringLiteral("&&")));
    QFont font = QApplication::font();
    font.setPointSizeF(14);
    item->setFont(font);
    // A QAction has no text colour of its own, so the colour travels as a dynamic property. It is
    // read from the palette once, when the item is made.
    item->setProperty("klDisabledTextColor",
                      QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    return item;
}

bool klselectFirstItemWithRepresentedObject(ns::PopUpButton *popUp, const QVariant &object) {
    // Looks at the top level only; klselectFirstItemWithRepresentedObjectRecursive also searches
    // submenus.
    for (ns::MenuItem *item : popUp->popUpMenu()->items()) {
        if (item->representedObject() == object) {
            popUp->selectItem(item);
            return true;
        }
    }
    return false;
}

bool klselectFirstItemWithRepresentedObjectRecursive(ns::PopUpButton *popUp, const QVariant &object) {
    ns::MenuItem *item = klFirstItemWithRepresentedObject(popUp->popUpMenu(), object);
    if (!item) return false;
    popUp->selectItem(item);
    // The item found may lie in a submenu, so the button's title is set from it directly.
    popUp->setTitle(item->title());
    return true;
}

// --- Tables -------------------------------------------------------------------------------------

void selectRowAndDontTellDelegate(QTableView *table, int row) {
    QItemSelectionModel *selection = table->selectionModel();
    if (!selection || !table->model()) return;
    {
        // Silences the selection model for this block only. The view does not hear of the change
        // either, which is why it is told to repaint afterwards.
        const QSignalBlocker blocker(selection);
        const QModelIndex index = table->model()->index(row, 0);
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without altering the selection just made.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    table->viewport()->update();
}

// --- Toolbar items ------------------------------------------------------------------------------

ns::ToolbarItem *KLAddToolbarItemOfClass(QMap<QString, ns::ToolbarItem *> &items, const QString &identifier,
                                         const QString &label, const QString &paletteLabel,
                                         const QString &toolTip, QObject *target,
                                         const KLToolbarItemSetting &setting, const QString &action,
                                         ns::Menu *menu, const KLToolbarItemFactory &itemClass) {
    ns::ToolbarItem *item = itemClass ? itemClass(identifier) : new ns::ToolbarItem(identifier);
    item->setLabel(label);
    item->setPaletteLabel(paletteLabel);
    item->setToolTip(toolTip);
    item->setTarget(target);
    // Runs once the labels and target are in place but before the action name and menu are set, so
    // those two override whatever the callback does to them.
    if (setting) setting(item);
    item->setActionName(action);
    if (menu) {
        // The menu is wrapped in an item carrying its title, and that item serves as the toolbar
        // item's menu form.
        auto *form = new ns::MenuItem(menu->title());
        form->setSubmenu(menu);
        item->setMenuFormRepresentation(form);
    }
    // The map holds plain pointers: inserting under an identifier already present replaces the
    // entry and does not delete the earlier item.
    items.insert(identifier, item);
    return item;
}

ns::ToolbarItem *KLAddToolbarItem(QMap<QString, ns::ToolbarItem *> &items, const QString &identifier,
                                  const QString &label, const QString &paletteLabel, const QString &toolTip,
                                  QObject *target, const KLToolbarItemSetting &setting, const QString &action,
                                  ns::Menu *menu) {
    return KLAddToolbarItemOfClass(items, identifier, label, paletteLabel, toolTip, target, setting, action,
                                   menu, {});
}

ns::MenuToolbarItem *KLAddMenuToolbarItem(QMap<QString, ns::ToolbarItem *> &items, const QString &identifier,
                                          const QString &label, const QString &paletteLabel,
                                          const QString &toolTip, QObject *target,
                                          const KLToolbarItemSetting &setting, const QString &action,
                                          ns::Menu *menu) {
    // The cast holds because the factory passed along makes exactly this type.
    return static_cast<ns::MenuToolbarItem *>(
        KLAddToolbarItemOfClass(items, identifier, label, paletteLabel, toolTip, target, setting, action,
                                menu, [](const QString &id) { return new ns::MenuToolbarItem(id); }));
}

// --- Others -------------------------------------------------------------------------------------

namespace {

QString localized(const QString &text) {
    // Empty texts skip the lookup and stay empty.
    return text.isEmpty() ? text : KLLocalizedString(text);
}

void localizeAction(QAction *action, QSet<QObject *> &seen);

void localizeObject(QObject *object, QSet<QObject *> &seen) {
    if (!object || seen.contains(object)) return;
    // Marked before descending, because one object can be reached as a child, as a widget's action
    // or as a submenu. A second visit would look up text that is already translated.
    seen.insert(object);
    if (auto *action = qobject_cast<QAction *>(object)) {
        localizeAction(action, seen);
        return;
    }
    if (auto *item = qobject_cast<ns::ToolbarItem *>(object)) {
        item->setLabel(localized(item->label()));
        item->setPaletteLabel(localized(item->paletteLabel()));
        item->setToolTip(localized(item->toolTip()));
        localizeObject(item->menuFormRepresentation(), seen);
    }
    if (auto *widget = qobject_cast<QWidget *>(object)) {
        if (widget->isWindow()) widget->setWindowTitle(localized(widget->windowTitle()));
        widget->setToolTip(localized(widget->toolTip()));
        if (auto *label = qobject_cast<QLabel *>(widget)) label->setText(localized(label->text()));
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // Tested ahead of the plain button, because a pop-up button's caption is set through
            // its title.
            if (auto *popUp = qobject_cast<ns::PopUpButton *>(widget))
                popUp->setTitle(localized(popUp->title()));
            else
                button->setText(localized(button->text()));
        }
        if (auto *box = qobject_cast<QGroupBox *>(widget)) box->setTitle(localized(box->title()));
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            field->setPlaceholderText(localized(field->placeholderText()));
        if (auto *menu = qobject_cast<QMenu *>(widget)) menu->setTitle(localized(menu->title()));
        // A widget's actions need not be its children, so they are visited separately; the seen
        // set catches those that are both.
        for (QAction *action : widget->actions())
            localizeObject(action, seen);
    }
    for (QObject *child : object->children())
        localizeObject(child, seen);
}

void localizeAction(QAction *action, QSet<QObject *> &seen) {
    if (auto *item = qobject_cast<ns::MenuItem *>(action))
        item->setTitle(localized(item->title()));
    else
        action->setText(localized(action->text()));
    // Without a tip of its own, a QAction answers one derived from its text, which has just been
    // translated. A tip equal to the text is therefore kept and not looked up a second time.
    action->setToolTip(action->toolTip() == action->text() ? action->toolTip()
                                                           : localized(action->toolTip()));
    if (auto *item = qobject_cast<ns::MenuItem *>(action)) localizeObject(item->submenu(), seen);
    for (QObject *child : action->children())
        localizeObject(child, seen);
}

} // namespace

void KLLocalizeObject(QObject *object) {
    QSet<QObject *> seen;
    localizeObject(object, seen);
}

void GVPlayTick() {
    // Only a GUI application qualifies; under a plain core application, or with none at all, the
    // call does nothing.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
    // Without an audio device there is nothing to play: silently nothing.
    if (QMediaDevices::audioOutputs().isEmpty()) return;
    // One effect is reused for all ticks. The application owns it, and the QPointer turns null
    // when it is deleted, so a later call builds a new one.
    static QPointer<QSoundEffect> effect;
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(GVSoundURLNamed(QStringLiteral("tick")));
    }
    // Stopping first makes ticks in quick succession each start from the beginning.
    if (effect->isPlaying()) effect->stop();
    effect->play();
}
