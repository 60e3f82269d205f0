/*
 * Fills a toolbar with widgets for the items a delegate supplies by identifier, and keeps their
 * enabled and checked state. Setting the delegate leads to reloadItems, which drops the old items,
 * asks for new ones in order and lets each make its own widget: its custom view, or else a tool
 * button. A click runs from the button to the item's sendAction and, for a selectable item, also
 * to setSelectedItemIdentifier.
 */
#include "ns/Toolbar.h"

#include "ns/Responder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ns {

ToolbarItem::ToolbarItem(const QString &itemIdentifier) : identifier_(itemIdentifier) {}

void ToolbarItem::setView(QWidget *view) {
    // Only a replaced view without a parent is deleted here; one already placed under a parent is
    // left to that parent.
    if (view_ && view_ != view && view_->parent() == nullptr) view_->deleteLater();
    view_ = view;
}

void ToolbarItem::setMenuFormRepresentation(MenuItem *item) {
    if (menuForm_ && menuForm_ != item && menuForm_->parent() == this) menuForm_->deleteLater();
    menuForm_ = item;
    // A menu item that already has a parent keeps it, and the test above then leaves it alone when
    // it is replaced.
    if (item && !item->parent()) item->setParent(this);
}

void ToolbarItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Before the toolbar has made the widget there is only the flag, which reloadItems applies
    // later.
    if (representation_) representation_->setEnabled(enabled);
}

bool ToolbarItem::sendAction() {
    if (actionName_.isEmpty()) return false;
    // Without a target the action travels the responder chain.
    return sendActionThroughChain(actionName_, target_, this);
}

QWidget *ToolbarItem::makeRepresentation(QWidget *parent) {
    if (view_) {
        view_->setParent(parent);
        view_->setToolTip(toolTip_);
        return view_;
    }
    auto *button = new QToolButton(parent);
    button->setIcon(image_);
    button->setText(label_);
    button->setToolTip(toolTip_);
    button->setAutoRaise(!bordered_);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The item is the context of the connection, so deleting the item also ends it.
    connect(button, &QToolButton::clicked, this, [this] { sendAction(); });
    return button;
}

void MenuToolbarItem::setMenu(Menu *menu) {
    if (menu_ && menu_ != menu && !menu_->parent()) menu_->deleteLater();
    menu_ = menu;
}

QWidget *MenuToolbarItem::makeRepresentation(QWidget *parent) {
    QWidget *widget = ToolbarItem::makeRepresentation(parent);
    // A custom view that is itself a QToolButton gets the menu too; other views are returned
    // unchanged.
    if (auto *button = qobject_cast<QToolButton *>(widget); button && menu_) {
        button->setMenu(menu_);
        button->setPopupMode(showsIndicator_ ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    }
    return widget;
}

Toolbar::Toolbar(const QString &identifier, QWidget *parent) : QToolBar(parent), identifier_(identifier) {
    setMovable(false);
    setFloatable(false);
}

void Toolbar::setDelegate(ToolbarDelegate *delegate) {
    delegate_ = delegate;
    reloadItems();
}

void Toolbar::reloadItems() {
    clear();
    for (ToolbarItem *item : std::as_const(items_))
        delete item;
    items_.clear();
    if (!delegate_) return;
    for (const QString &identifier : delegate_->defaultItemIdentifiers(this)) {
        if (identifier == FlexibleSpaceItemIdentifier || identifier == SpaceItemIdentifier) {
            // Spaces are bare widgets without an item, so itemWithIdentifier does not find them.
            auto *space = new QWidget(this);
            if (identifier == FlexibleSpaceItemIdentifier)
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                space->setFixedWidth(8);
            addWidget(space);
            continue;
        }
        ToolbarItem *item = delegate_->itemForItemIdentifier(this, identifier, true);
        if (!item) continue;
        item->setParent(this);
        items_.append(item);
        QWidget *widget = item->makeRepresentation(this);
        widget->setEnabled(item->isEnabled());
        if (auto *button = qobject_cast<QToolButton *>(widget);
            button && delegate_->selectableItemIdentifiers(this).contains(identifier)) {
            button->setCheckable(true);
            // A click toggles a checkable button by itself; setting the selection afterwards
            // checks it again when it was already the selected one, and unchecks the others.
            connect(button, &QToolButton::clicked, this,
                    [this, identifier] { setSelectedItemIdentifier(identifier); });
        }
        item->representation_ = widget;
        addWidget(widget);
    }
}

void Toolbar::setSelectedItemIdentifier(const QString &identifier) {
    selected_ = identifier;
    for (ToolbarItem *item : std::as_const(items_))
        if (auto *button = qobject_cast<QToolButton *>(item->representation());
            button && button->isCheckable())
            button->setChecked(item->itemIdentifier() == identifier);
}

ToolbarItem *Toolbar::itemWithIdentifier(const QString &identifier) const {
    for (ToolbarItem *item : items_)
        if (item->itemIdentifier() == identifier) return item;
    return nullptr;
}

} // namespace ns
