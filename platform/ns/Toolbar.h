#pragma once

#include "ns/Menu.h"

#include <QIcon>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

class QToolButton;

namespace ns {

class Toolbar;

// One item of a toolbar: identifier, label, palette label, tool tip, target and action, a view or
// an image, a menu form (the item standing for it in a menu), border and navigational placement.
// Main thread; owned by its toolbar once inserted.
class ToolbarItem : public QObject {
    Q_OBJECT
public:
    explicit ToolbarItem(const QString &itemIdentifier);

    QString itemIdentifier() const { return identifier_; }
    QString label() const { return label_; }
    void setLabel(const QString &label) { label_ = label; }
    QString paletteLabel() const { return paletteLabel_; }
    void setPaletteLabel(const QString &label) { paletteLabel_ = label; }
    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString &toolTip) { toolTip_ = toolTip; }
    QObject *target() const { return target_; }
    void setTarget(QObject *target) { target_ = target; }
    QString actionName() const { return actionName_; }
    void setActionName(const QString &name) { actionName_ = name; }
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }
    QIcon image() const { return image_; }
    void setImage(const QIcon &image) { image_ = image; }
    // A view shown in place of the image button; the item takes it.
    QWidget *view() const { return view_; }
    void setView(QWidget *view);
    // The menu item standing for the toolbar item in a menu (owned by the toolbar item), or null.
    MenuItem *menuFormRepresentation() const { return menuForm_; }
    void setMenuFormRepresentation(MenuItem *item);
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered) { bordered_ = bordered; }
    bool isNavigational() const { return navigational_; }
    void setNavigational(bool navigational) { navigational_ = navigational; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Sends the action to the target (as MenuItem does); false when nothing takes it.
    bool sendAction();

    // The widget representing the item in its toolbar (made by the toolbar), or null.
    QWidget *representation() const { return representation_; }

protected:
    friend class Toolbar;
    // Makes the widget that shows the item in the toolbar.
    virtual QWidget *makeRepresentation(QWidget *parent);
    QPointer<QWidget> representation_;

private:
    QString identifier_, label_, paletteLabel_, toolTip_, actionName_;
    QPointer<QObject> target_;
    qint64 tag_ = 0;
    QIcon image_;
    QPointer<QWidget> view_;
    QPointer<MenuItem> menuForm_;
    bool bordered_ = false;
    bool navigational_ = false;
    bool enabled_ = true;
};

// A toolbar item whose button opens a menu.
class MenuToolbarItem : public ToolbarItem {
    Q_OBJECT
public:
    using ToolbarItem::ToolbarItem;
    Menu *menu() const { return menu_; }
    // The item takes the menu.
    void setMenu(Menu *menu);
    bool showsIndicator() const { return showsIndicator_; }
    void setShowsIndicator(bool shows) { showsIndicator_ = shows; }

protected:
    QWidget *makeRepresentation(QWidget *parent) override;

private:
    QPointer<Menu> menu_;
    bool showsIndicator_ = true;
};

// Supplies a toolbar's items by identifier.
class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    // A new item for the identifier (the toolbar takes it), or null to leave it out.
    virtual ToolbarItem *itemForItemIdentifier(Toolbar *toolbar, const QString &identifier,
                                               bool willBeInserted) = 0;
    virtual QStringList defaultItemIdentifiers(Toolbar *toolbar) = 0;
    virtual QStringList allowedItemIdentifiers(Toolbar *toolbar) { return defaultItemIdentifiers(toolbar); }
    // The items that show as selected once chosen (a preferences window's panes); none by default.
    virtual QStringList selectableItemIdentifiers(Toolbar *) { return {}; }
};

// A toolbar over QToolBar built from its delegate's default identifiers. The flexible space pushes
// the items after it to the far end. Users cannot customise it. Main thread.
class Toolbar : public QToolBar {
    Q_OBJECT
public:
    static inline const QString FlexibleSpaceItemIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
    static inline const QString SpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");

    explicit Toolbar(const QString &identifier, QWidget *parent = nullptr);

    QString identifier() const { return identifier_; }
    ToolbarDelegate *delegate() const { return delegate_; }
    // Sets the delegate and builds the items from its default identifiers.
    void setDelegate(ToolbarDelegate *delegate);
    // Builds the items anew from the delegate.
    void reloadItems();

    QList<ToolbarItem *> items() const { return items_; }
    ToolbarItem *itemWithIdentifier(const QString &identifier) const;
    bool allowsUserCustomization() const { return false; }
    // The selected item among the selectable ones (empty for none); choosing a selectable item
    // selects it.
    QString selectedItemIdentifier() const { return selected_; }
    void setSelectedItemIdentifier(const QString &identifier);

private:
    QString selected_;
    QString identifier_;
    ToolbarDelegate *delegate_ = nullptr;
    QList<ToolbarItem *> items_;
};

} // namespace ns
