#include "ns/Menu.h"

#include <QKeySequence>

namespace ns {

MenuItem::MenuItem(const QString &title, const QString &actionName, const QString &keyEquivalent)
    : actionName_(actionName) {
    setTitle(title);
    setKeyEquivalent(keyEquivalent);
    connect(this, &QAction::triggered, this, [this] { sendAction(); });
}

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

void MenuItem::updateShortcut() {
    if (keyEquivalent_.isEmpty()) {
        setShortcut({});
        return;
    }
    QKeyCombination combination =
        QKeyCombination::fromCombined(QKeySequence(keyEquivalent_.toUpper())[0].toCombined());
    Qt::KeyboardModifiers modifiers;
    if (modifierMask_ & CommandKeyMask) modifiers |= Qt::ControlModifier;
    if (modifierMask_ & OptionKeyMask) modifiers |= Qt::AltModifier;
    if (modifierMask_ & ControlKeyMask) modifiers |= Qt::MetaModifier;
    if ((modifierMask_ & ShiftKeyMask) || (keyEquivalent_.size() == 1 && keyEquivalent_[0].isUpper()))
        modifiers |= Qt::ShiftModifier;
    setShortcut(QKeySequence(QKeyCombination(modifiers, combination.key())));
}

void MenuItem::setSubmenu(Menu *submenu) {
    if (submenu_ == submenu) return;
    if (submenu_ && !submenu_->parent()) submenu_->deleteLater();
    submenu_ = submenu;
    if (submenu) submenu->parentItem_ = this;
    setMenu(static_cast<QMenu *>(submenu));
}

Menu *MenuItem::menu() const {
    for (QObject *object : associatedObjects())
        if (auto *menu = qobject_cast<Menu *>(object)) return menu;
    return nullptr;
}

bool MenuItem::sendAction() {
    if (!target_ || actionName_.isEmpty()) return false;
    QByteArray name = actionName_.toLatin1();
    if (name.endsWith(':')) name.chop(1);
    if (QMetaObject::invokeMethod(target_, name.constData(), Qt::DirectConnection, Q_ARG(QObject *, this)))
        return true;
    return QMetaObject::invokeMethod(target_, name.constData(), Qt::DirectConnection);
}

namespace {
QPointer<Menu> &mainMenuPointer() {
    static QPointer<Menu> menu;
    return menu;
}
} // namespace

Menu::Menu(const QString &title, QWidget *parent) : QMenu(title, parent) {
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (delegate_) delegate_->menuWillOpen(this);
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        if (delegate_) delegate_->menuDidClose(this);
    });
    connect(this, &QMenu::hovered, this, [this](QAction *action) {
        if (delegate_) delegate_->menuWillHighlightItem(this, qobject_cast<MenuItem *>(action));
    });
}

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

int Menu::indexOfItemWithTitle(const QString &title) const {
    return indexOfItem(itemWithTitle(title));
}

int Menu::indexOfItemWithTag(qint64 tag) const {
    return indexOfItem(itemWithTag(tag));
}

void Menu::addItem(MenuItem *item) {
    insertItem(item, numberOfItems());
}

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

void Menu::removeItem(MenuItem *item) {
    if (!item || !actions().contains(item)) return;
    removeAction(item);
    if (item->parent() == this) item->setParent(nullptr);
}

void Menu::removeItemAtIndex(int index) {
    removeItem(itemAtIndex(index));
}

void Menu::removeAllItems() {
    const auto list = actions();
    for (QAction *action : list) {
        removeAction(action);
        if (action->parent() == this) delete action;
    }
}

Menu *Menu::supermenu() const {
    return parentItem_ && parentItem_->submenu() == this ? parentItem_->menu() : nullptr;
}

void Menu::performActionForItemAtIndex(int index) {
    if (MenuItem *item = itemAtIndex(index); item && item->isEnabled()) item->trigger();
}

Menu *Menu::mainMenu() {
    return mainMenuPointer();
}

void Menu::setMainMenu(Menu *menu) {
    mainMenuPointer() = menu;
}

} // namespace ns
