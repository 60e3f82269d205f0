/*
 * Builds menus on Qt's actions and menus, where a chosen item sends its named action through the
 * responder chain. Before a menu opens, its delegate may refill it and its items are validated.
 * Key presses take another path: an application-wide event filter hands them to the main menu,
 * which searches its whole tree for a matching item, validates it and triggers it. The main menu
 * pointer is shared by the filter and the menu bar builder, so it must be set before either has
 * anything to work on.
 */
#include "ns/Menu.h"

#include "ns/TextView.h"

#include "ns/Responder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace ns {

// Choosing the item in an open menu and calling trigger() both end in the triggered signal, so
// this one connection serves mouse, keyboard and programmatic use.
MenuItem::MenuItem(const QString &title, const QString &actionName, const QString &keyEquivalent)
    : actionName_(actionName) {
    setTitle(title);
    setKeyEquivalent(keyEquivalent);
    connect(this, &QAction::triggered, this, [this] { sendAction(); });
}

// A submenu with a QObject parent is left to that parent; only a parentless one is deleted here.
MenuItem::~MenuItem() {
    if (submenu_ && !submenu_->parent()) delete submenu_.data();
}

MenuItem *MenuItem::separatorItem() {
    auto *item = new MenuItem;
    item->setSeparator(true);
    return item;
}

void MenuItem::setTitle(const QString &title) {
    title_ = title;
    // Ampersands are text, not mnemonic marks.
    setText(QString(title).replace('&', QStringLiteral("&&")));
}

void MenuItem::setKeyEquivalent(const QString &key) {
    keyEquivalent_ = key;
    updateShortcut();
}

void MenuItem::setKeyEquivalentModifierMask(quint64 mask) {
    modifierMask_ = mask;
    updateShortcut();
}

void MenuItem::setHidden(bool hidden) {
    hidden_ = hidden;
    updateVisibility();
}

void MenuItem::setAlternate(bool alternate) {
    alternate_ = alternate;
    updateVisibility();
}

// An alternate needs both conditions: not hidden, and its menu currently showing alternates. Other
// items depend on the hidden flag alone.
void MenuItem::updateVisibility() {
    bool visible = !hidden_;
    if (alternate_) visible = visible && showingAlternates_;
    setVisible(visible);
}

// Any state other than OffState shows as checked; the exact value survives only in state_.
void MenuItem::setState(int state) {
    state_ = state;
    setCheckable(state != OffState);
    setChecked(state != OffState);
}

void MenuItem::updateShortcut() {
    // The menu shows the combination; the key press itself is matched by the main menu's watcher
    // (which validates first), so the item's own shortcut only works inside an open menu.
    setShortcutContext(Qt::WidgetShortcut);
    if (keyEquivalent_.isEmpty()) {
        keySequence_ = {};
        setShortcut({});
        return;
    }
    // Upper-casing serves only to parse the key. Case still counts below: with the command mask
    // alone, "s" becomes Ctrl+S while "S" becomes Ctrl+Shift+S.
    QKeyCombination combination =
        QKeyCombination::fromCombined(QKeySequence(keyEquivalent_.toUpper())[0].toCombined());
    Qt::KeyboardModifiers modifiers;
    // The command mask maps to Qt's Control modifier and the control mask to Meta, so the two must
    // not be matched up by name.
    if (modifierMask_ & CommandKeyMask) modifiers |= Qt::ControlModifier;
    if (modifierMask_ & OptionKeyMask) modifiers |= Qt::AltModifier;
    if (modifierMask_ & ControlKeyMask) modifiers |= Qt::MetaModifier;
    if ((modifierMask_ & ShiftKeyMask) || (keyEquivalent_.size() == 1 && keyEquivalent_[0].isUpper()))
        modifiers |= Qt::ShiftModifier;
    keySequence_ = QKeySequence(QKeyCombination(modifiers, combination.key()));
    setShortcut(keySequence_);
}

// The replaced submenu is deleted later rather than at once, so it may still be on the call stack,
// and only if it has no parent.
void MenuItem::setSubmenu(Menu *submenu) {
    if (submenu_ == submenu) return;
    if (submenu_ && !submenu_->parent()) submenu_->deleteLater();
    submenu_ = submenu;
    if (submenu) submenu->parentItem_ = this;
    setMenu(static_cast<QMenu *>(submenu));
}

// Derived from the widgets the action has been added to, so it is null until the item is inserted
// into a Menu.
Menu *MenuItem::menu() const {
    for (QObject *object : associatedObjects())
        if (auto *menu = qobject_cast<Menu *>(object)) return menu;
    return nullptr;
}

bool MenuItem::sendAction() {
    if (actionName_.isEmpty()) return false;
    return sendActionThroughChain(actionName_, target_, this);
}

namespace {
// The guarded pointer turns null when the menu is destroyed, so key presses after that find no
// main menu.
QPointer<Menu> &mainMenuPointer() {
    static QPointer<Menu> menu;
    return menu;
}

// Watches key presses application-wide and hands them to the main menu's key equivalents.
class KeyEquivalentWatcher : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key press; false lets it travel on to the widget. Presses are
    // left alone while a popup is open, so an open menu handles its own keys, and auto-repeat is
    // skipped so that holding a key does not repeat the action.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        Menu *menu = mainMenuPointer();
        if (!menu || QApplication::activePopupWidget()) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat() || key->key() == Qt::Key_unknown) return false;
        // A text editor with the keyboard takes its own editing keys (Ctrl+A, C, X, V …) first, as
        // Qt's shortcuts let it: it claims them by accepting the shortcut override.
        if (dynamic_cast<TextView *>(watched)) {
            QKeyEvent claim(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->text());
            // A new key event starts out accepted, so without this every key would look claimed by
            // the text view.
            claim.ignore();
            QCoreApplication::sendEvent(watched, &claim);
            if (claim.isAccepted()) return false;
        }
        // Dropping the keypad flag lets a digit from the keypad match the same key equivalent as
        // one from the main row.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        return menu->performKeyEquivalent(QKeyCombination(modifiers, Qt::Key(key->key())));
    }
};
} // namespace

// The refresh runs before alternates are applied, so that items the delegate has just added get
// the right visibility too.
Menu::Menu(const QString &title, QWidget *parent) : QMenu(title, parent) {
    connect(this, &QMenu::aboutToShow, this, [this] {
        updateItems();
        setShowsAlternates(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
        if (delegate_) delegate_->menuWillOpen(this);
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        if (delegate_) delegate_->menuDidClose(this);
    });
    connect(this, &QMenu::hovered, this, [this](QAction *action) {
        if (delegate_) delegate_->menuWillHighlightItem(this, qobject_cast<MenuItem *>(action));
    });
}

// Actions that are not MenuItems are skipped, so indices in this class count MenuItems only,
// separators included.
QList<MenuItem *> Menu::items() const {
    QList<MenuItem *> result;
    for (QAction *action : actions())
        if (auto *item = qobject_cast<MenuItem *>(action)) result.append(item);
    return result;
}

MenuItem *Menu::itemAtIndex(int index) const {
    const auto list = items();
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

int Menu::indexOfItem(const MenuItem *item) const {
    return int(items().indexOf(const_cast<MenuItem *>(item)));
}

MenuItem *Menu::itemWithTitle(const QString &title) const {
    for (MenuItem *item : items())
        if (item->title() == title) return item;
    return nullptr;
}

MenuItem *Menu::itemWithTag(qint64 tag) const {
    for (MenuItem *item : items())
        if (item->tag() == tag) return item;
    return nullptr;
}

// With no such title the lookup yields null, which is in no list, so the result is -1.
int Menu::indexOfItemWithTitle(const QString &title) const {
    return indexOfItem(itemWithTitle(title));
}

int Menu::indexOfItemWithTag(qint64 tag) const {
    return indexOfItem(itemWithTag(tag));
}

void Menu::addItem(MenuItem *item) {
    insertItem(item, numberOfItems());
}

// The item leaves its old menu before the index is resolved. Moving A to index 2 in A, B, C
// therefore looks in B, C, finds nothing there and appends: B, C, A. An index out of range also
// appends.
void Menu::insertItem(MenuItem *item, int index) {
    if (!item) return;
    if (Menu *old = item->menu()) old->removeAction(item);
    item->setParent(this);
    const auto list = items();
    QAction *before = index >= 0 && index < list.size() ? list[index] : nullptr;
    QMenu::insertAction(before, item);
}

MenuItem *Menu::addItemWithTitle(const QString &title, const QString &actionName,
                                 const QString &keyEquivalent) {
    auto *item = new MenuItem(title, actionName, keyEquivalent);
    addItem(item);
    return item;
}

MenuItem *Menu::insertItemWithTitle(const QString &title, const QString &actionName,
                                    const QString &keyEquivalent, int index) {
    auto *item = new MenuItem(title, actionName, keyEquivalent);
    insertItem(item, index);
    return item;
}

// Does not delete the item: its parent is cleared, so the caller owns it afterwards.
void Menu::removeItem(MenuItem *item) {
    if (!item || !actions().contains(item)) return;
    removeAction(item);
    if (item->parent() == this) item->setParent(nullptr);
}

void Menu::removeItemAtIndex(int index) {
    removeItem(itemAtIndex(index));
}

// Unlike removeItem, this deletes the actions the menu owns, including ones that are not
// MenuItems. Those with another parent are only taken out.
void Menu::removeAllItems() {
    const auto list = actions();
    for (QAction *action : list) {
        removeAction(action);
        if (action->parent() == this) delete action;
    }
}

// The back pointer is not cleared when an item gets a different submenu, so it counts only if the
// item still points here.
Menu *Menu::supermenu() const {
    return parentItem_ && parentItem_->submenu() == this ? parentItem_->menu() : nullptr;
}

// Searches submenus as well, whereas indexOfItemWithAction looks at this menu's own items. A null
// target matches any target.
MenuItem *Menu::itemWithAction(const QString &actionName, QObject *target) const {
    for (MenuItem *item : allItems())
        if (item->actionName() == actionName && (!target || item->target() == target)) return item;
    return nullptr;
}

int Menu::indexOfItemWithAction(const QString &actionName, QObject *target) const {
    const auto list = items();
    for (int i = 0; i < list.size(); ++i)
        if (list[i]->actionName() == actionName && (!target || list[i]->target() == target)) return i;
    return -1;
}

// Depth first, each item directly before the contents of its submenu; this order decides which of
// several matches wins.
QList<MenuItem *> Menu::allItems() const {
    QList<MenuItem *> result;
    for (MenuItem *item : items()) {
        result.append(item);
        if (Menu *sub = item->submenu()) result.append(sub->allItems());
    }
    return result;
}

void Menu::performActionForItemAtIndex(int index) {
    MenuItem *item = itemAtIndex(index);
    if (!item) return;
    if (autoenables_ && !item->actionName().isEmpty()) item->setEnabled(validateItem(item));
    if (item->isEnabled()) item->trigger();
}

void Menu::updateItems() {
    if (delegate_) {
        delegate_->menuNeedsUpdate(this);
        const int count = delegate_->numberOfItemsInMenu(this);
        // A negative count leaves the items as they are. Otherwise the list is fitted from its
        // end: five items and a count of 3 delete the last two, and a count of 6 adds one blank
        // item. The delegate then fills them in order until it returns false.
        if (count >= 0) {
            while (numberOfItems() > count) {
                MenuItem *last = itemAtIndex(numberOfItems() - 1);
                removeItem(last);
                delete last;
            }
            while (numberOfItems() < count)
                addItem(new MenuItem);
            for (int i = 0; i < count; ++i)
                if (!delegate_->updateItem(this, itemAtIndex(i), i, false)) break;
        }
    }
    if (!autoenables_) return;
    // Separators and items without an action name keep the enabled state they were given.
    for (MenuItem *item : items())
        if (!item->isSeparatorItem() && !item->actionName().isEmpty()) item->setEnabled(validateItem(item));
}

// An alternate pairs with the item directly before it, so order in the menu matters. Visibility is
// recomputed for each item first, which brings the originals back when alternates are turned off.
void Menu::setShowsAlternates(bool show) {
    const auto list = items();
    for (int i = 0; i < list.size(); ++i) {
        MenuItem *item = list[i];
        item->showingAlternates_ = show;
        item->updateVisibility();
        // The original gives way to its alternate while the alternates show.
        if (show && !item->isAlternate() && i + 1 < list.size() && list[i + 1]->isAlternate() &&
            !list[i + 1]->isHidden())
            item->setVisible(false);
    }
}

bool Menu::performKeyEquivalent(const QKeyCombination &combination) {
    if (performKeyEquivalentExactly(combination)) return true;
    const Qt::Key key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // A symbol that the keyboard types with Shift (the "+" over "=" of a US keyboard) arrives with Shift
    // among the modifiers: an item whose key equivalent is that symbol takes it as typed.
    const bool symbol = key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde &&
                        !(key >= Qt::Key_A && key <= Qt::Key_Z) && !(key >= Qt::Key_0 && key <= Qt::Key_9);
    // Letters and digits are excluded, so Ctrl+Shift+S never falls back to the item of Ctrl+S,
    // while Ctrl+Shift and "+" does reach the item of Ctrl and "+".
    if (symbol && (modifiers & Qt::ShiftModifier) &&
        performKeyEquivalentExactly(QKeyCombination(modifiers & ~Qt::ShiftModifier, key)))
        return true;
    // "+" is also typed without Shift, on the key that carries it: the item of "+" takes "=" when no
    // item has "=" of its own.
    if (key == Qt::Key_Equal && !(modifiers & Qt::ShiftModifier))
        return performKeyEquivalentExactly(QKeyCombination(modifiers, Qt::Key_Plus));
    return false;
}

bool Menu::performKeyEquivalentExactly(const QKeyCombination &combination) {
    const QKeySequence pressed(combination);
    for (MenuItem *item : allItems()) {
        if (item->keySequence().isEmpty() || item->keySequence() != pressed || item->isHidden()) continue;
        // An alternate answers only to combinations that include Alt.
        if (item->isAlternate() && !(combination.keyboardModifiers() & Qt::AltModifier)) continue;
        Menu *owner = item->menu();
        if (!owner || owner->autoenablesItems()) item->setEnabled(validateItem(item));
        if (item->isEnabled()) item->trigger();
        // A match that is disabled still counts as handled: the key is consumed and no later item
        // is tried.
        return true;
    }
    return false;
}

// Pressing or releasing Alt while the menu has the keyboard swaps alternates live; the event still
// goes on to QMenu.
bool Menu::event(QEvent *event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Alt) setShowsAlternates(event->type() == QEvent::KeyPress);
    }
    return QMenu::event(event);
}

Menu *Menu::mainMenu() {
    return mainMenuPointer();
}

void Menu::setMainMenu(Menu *menu) {
    mainMenuPointer() = menu;
    static QPointer<KeyEquivalentWatcher> watcher;
    // The filter is installed once, on the first call made while an application object exists;
    // later calls only exchange the menu. Called before that, key equivalents stay inactive until
    // the next call.
    if (!watcher && qApp) {
        watcher = new KeyEquivalentWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
}

// Only visible items with a submenu reach the bar, under the item's title. The submenus themselves
// are added, not copies, and the bar does not own them. Without a main menu the bar is empty.
QMenuBar *Menu::makeMenuBar(QWidget *window) {
    auto *bar = new QMenuBar(window);
    if (Menu *menu = mainMenu())
        for (MenuItem *item : menu->items())
            if (Menu *sub = item->submenu(); sub && !item->isHidden()) {
                sub->setTitle(item->title());
                bar->addMenu(sub);
            }
    return bar;
}

} // namespace ns
