#pragma once

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace ns {

class Menu;

// A menu item over QAction: title, action name (standing for the selector) and target, tag,
// represented object, key equivalent with its modifier mask, image, separator and submenu. Choosing
// the item sends its action to its target (the invokable method named by the action name, taking
// the item, or taking nothing); routing through the responder chain is built on top of this. The
// item belongs to the menu it was last added to (its Qt parent). Main thread.
class MenuItem : public QAction {
    Q_OBJECT
public:
    // Modifier mask bits of key equivalents.
    enum ModifierMask : quint64 {
        ShiftKeyMask = 1 << 17,
        ControlKeyMask = 1 << 18,
        OptionKeyMask = 1 << 19,
        CommandKeyMask = 1 << 20,
    };

    explicit MenuItem(const QString &title = {}, const QString &actionName = {},
                      const QString &keyEquivalent = {});
    ~MenuItem() override;
    static MenuItem *separatorItem();

    QString title() const { return title_; }
    void setTitle(const QString &title);
    QString actionName() const { return actionName_; }
    void setActionName(const QString &name) { actionName_ = name; }
    QObject *target() const { return target_; }
    void setTarget(QObject *target) { target_ = target; }
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }
    QVariant representedObject() const { return representedObject_; }
    void setRepresentedObject(const QVariant &object) { representedObject_ = object; }
    // One character (case decides Shift for letters); empty for none.
    QString keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(const QString &key);
    quint64 keyEquivalentModifierMask() const { return modifierMask_; }
    void setKeyEquivalentModifierMask(quint64 mask);
    QIcon image() const { return icon(); }
    void setImage(const QIcon &image) { setIcon(image); }
    bool isSeparatorItem() const { return isSeparator(); }
    bool isHidden() const { return !isVisible(); }
    void setHidden(bool hidden) { setVisible(!hidden); }

    // The submenu (owned by the item), or null.
    Menu *submenu() const { return submenu_; }
    void setSubmenu(Menu *submenu);
    bool hasSubmenu() const { return submenu_ != nullptr; }
    // The menu holding the item, or null.
    Menu *menu() const;

    // Sends the action to the target; false when there is no target that takes it.
    bool sendAction();

private:
    void updateShortcut();

    QString title_;
    QString actionName_;
    QPointer<QObject> target_;
    qint64 tag_ = 0;
    QVariant representedObject_;
    QString keyEquivalent_;
    quint64 modifierMask_ = CommandKeyMask;
    QPointer<Menu> submenu_;
};

// Told about a menu's highlighting and closing.
class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;
    virtual void menuWillOpen(Menu *) {}
    virtual void menuDidClose(Menu *) {}
    // The highlighted item, or null when none is.
    virtual void menuWillHighlightItem(Menu *, MenuItem *) {}
};

// A menu over QMenu whose items are MenuItems. Main thread.
class Menu : public QMenu {
    Q_OBJECT
public:
    explicit Menu(const QString &title = {}, QWidget *parent = nullptr);

    QString menuTitle() const { return title(); }
    void setMenuTitle(const QString &title) { setTitle(title); }

    QList<MenuItem *> items() const;
    int numberOfItems() const { return int(items().size()); }
    MenuItem *itemAtIndex(int index) const;
    int indexOfItem(const MenuItem *item) const;
    // The first item with the title / tag / represented object, or null.
    MenuItem *itemWithTitle(const QString &title) const;
    MenuItem *itemWithTag(qint64 tag) const;
    int indexOfItemWithTitle(const QString &title) const;
    int indexOfItemWithTag(qint64 tag) const;

    // The menu takes the item (from any menu it was in).
    void addItem(MenuItem *item);
    void insertItem(MenuItem *item, int index);
    MenuItem *addItemWithTitle(const QString &title, const QString &actionName = {},
                               const QString &keyEquivalent = {});
    MenuItem *insertItemWithTitle(const QString &title, const QString &actionName,
                                  const QString &keyEquivalent, int index);
    // Removes the item from the menu; the caller owns it afterwards.
    void removeItem(MenuItem *item);
    void removeItemAtIndex(int index);
    // Removes and deletes every item.
    void removeAllItems();

    // The menu whose item holds this menu as its submenu, or null.
    Menu *supermenu() const;
    // The item holding this menu as its submenu, or null.
    MenuItem *parentItem() const { return parentItem_; }

    // Chooses the item at the index as if the user had chosen it.
    void performActionForItemAtIndex(int index);

    MenuDelegate *delegate() const { return delegate_; }
    void setDelegate(MenuDelegate *delegate) { delegate_ = delegate; }

    // The application's main menu (set by the application), or null.
    static Menu *mainMenu();
    static void setMainMenu(Menu *menu);

private:
    friend class MenuItem;
    MenuDelegate *delegate_ = nullptr;
    QPointer<MenuItem> parentItem_;
};

} // namespace ns
