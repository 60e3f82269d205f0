#pragma once

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace ns {

class Menu;

// A menu item over QAction: title, action name (standing for the selector) and target, tag,
// represented object, key equivalent with its modifier mask, image, separator, submenu, state (a
// check mark), hidden and alternate items. Choosing the item sends its action to its target (the
// invokable method named by the action name, taking the item, or taking nothing); without a target
// the action goes through the responder chain from the key window's first responder. The item
// belongs to the menu it was last added to (its Qt parent). Main thread.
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

    enum StateValue { MixedState = -1, OffState = 0, OnState = 1 };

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
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    // On shows a check mark, mixed a dash-like partial mark (shown as a check mark here).
    int state() const { return state_; }
    void setState(int state);
    // An alternate item replaces the item before it (same key equivalent, more modifiers) while
    // Option is held with the menu open; otherwise it is hidden.
    bool isAlternate() const { return alternate_; }
    void setAlternate(bool alternate);
    // The key combination of the key equivalent; empty for none.
    QKeySequence keySequence() const { return keySequence_; }

    // The submenu (owned by the item), or null.
    Menu *submenu() const { return submenu_; }
    void setSubmenu(Menu *submenu);
    bool hasSubmenu() const { return submenu_ != nullptr; }
    // The menu holding the item, or null.
    Menu *menu() const;

    // Sends the action to the target, or through the responder chain when there is none; false when
    // nobody takes it.
    bool sendAction();

private:
    friend class Menu;
    void updateShortcut();
    void updateVisibility();

    QString title_;
    QString actionName_;
    QPointer<QObject> target_;
    qint64 tag_ = 0;
    QVariant representedObject_;
    QString keyEquivalent_;
    quint64 modifierMask_ = CommandKeyMask;
    QPointer<Menu> submenu_;
    QKeySequence keySequence_;
    int state_ = OffState;
    bool hidden_ = false;
    bool alternate_ = false;
    bool showingAlternates_ = false;
};

// Told about a menu's highlighting and closing.
class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;
    virtual void menuWillOpen(Menu *) {}
    virtual void menuDidClose(Menu *) {}
    // The highlighted item, or null when none is.
    virtual void menuWillHighlightItem(Menu *, MenuItem *) {}
    // Called before the menu opens, before the items are counted.
    virtual void menuNeedsUpdate(Menu *) {}
    // The number of items the menu should hold when it opens; negative leaves the items alone.
    virtual int numberOfItemsInMenu(Menu *) { return -1; }
    // Fills the item at the index; answering false stops the filling.
    virtual bool updateItem(Menu *, MenuItem *, int /*index*/, bool /*shouldCancel*/) { return true; }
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

    // The first item (searching submenus too) whose action name is `actionName`, and, when `target`
    // is given, whose target is it; or null.
    MenuItem *itemWithAction(const QString &actionName, QObject *target = nullptr) const;
    int indexOfItemWithAction(const QString &actionName, QObject *target = nullptr) const;
    // Every item of the menu and its submenus, depth first.
    QList<MenuItem *> allItems() const;

    // Chooses the item at the index as if the user had chosen it (when it validates).
    void performActionForItemAtIndex(int index);

    // What happens before the menu opens: the delegate fills the items, each item is validated
    // through the responder chain (an item nobody answers is disabled), alternates follow the
    // Option key. Off by `setAutoenablesItems(false)`: then items keep the state they were given.
    void updateItems();
    bool autoenablesItems() const { return autoenables_; }
    void setAutoenablesItems(bool flag) { autoenables_ = flag; }
    // Shows the alternate items in place of their originals (Option held) or not.
    void setShowsAlternates(bool show);

    // The item of this menu or its submenus whose key equivalent is the combination; validated and
    // performed when enabled. True when an item took the key (even a disabled one). A symbol typed
    // with Shift matches the item of that symbol, and "=" the item of "+" (its key on the keyboard).
    bool performKeyEquivalent(const QKeyCombination &combination);

    MenuDelegate *delegate() const { return delegate_; }
    void setDelegate(MenuDelegate *delegate) { delegate_ = delegate; }

    // The application's main menu (set by the application), or null. Its key equivalents work in
    // every window of the application (the menu watches key presses application-wide).
    static Menu *mainMenu();
    static void setMainMenu(Menu *menu);
    // A menu bar for the window showing the main menu's submenus as they are now.
    static QMenuBar *makeMenuBar(QWidget *window);

protected:
    bool event(QEvent *event) override;

private:
    friend class MenuItem;
    bool performKeyEquivalentExactly(const QKeyCombination &combination);
    MenuDelegate *delegate_ = nullptr;
    bool autoenables_ = true;
    QPointer<MenuItem> parentItem_;
};

} // namespace ns
