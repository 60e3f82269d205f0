#pragma once

#include "ns/Menu.h"

#include <QPushButton>

namespace ns {

// A pop-up button: a button showing the title of its selected item, whose menu opens on a click.
// Items carry tags, represented objects, images and separators; choosing one selects it and emits
// activated. The menu's delegate is told which item is highlighted and when the menu closes.
// Main thread.
class PopUpButton : public QPushButton {
    Q_OBJECT
    // Bindable: "selectedTag" (the selected item's tag) and "selectedObject" (its represented object).
    Q_PROPERTY(qint64 selectedTag READ selectedTag WRITE setSelectedTag NOTIFY selectionChanged)
    Q_PROPERTY(QVariant selectedObject READ selectedObject WRITE setSelectedObject NOTIFY selectionChanged)
public:
    explicit PopUpButton(QWidget *parent = nullptr);

    Menu *popUpMenu() const { return menu_; }

    MenuItem *addItemWithTitle(const QString &title);
    void addItemsWithTitles(const QStringList &titles);
    MenuItem *insertItemWithTitle(const QString &title, int index);
    void removeAllItems();
    void removeItemAtIndex(int index);
    int numberOfItems() const { return menu_->numberOfItems(); }
    MenuItem *itemAtIndex(int index) const { return menu_->itemAtIndex(index); }
    MenuItem *itemWithTitle(const QString &title) const { return menu_->itemWithTitle(title); }
    MenuItem *lastItem() const;
    int indexOfItemWithTag(qint64 tag) const { return menu_->indexOfItemWithTag(tag); }
    int indexOfItemWithRepresentedObject(const QVariant &object) const;

    // Selecting shows the item's title (null clears the selection). An item of a submenu may be
    // selected too.
    void selectItem(MenuItem *item);
    void selectItemAtIndex(int index);
    void selectItemWithTitle(const QString &title);
    // False when no item has the tag (the selection is then cleared).
    bool selectItemWithTag(qint64 tag);
    MenuItem *selectedItem() const { return selected_; }
    int indexOfSelectedItem() const;
    // The selected item's tag, or -1 when none is selected.
    qint64 selectedTag() const;
    QString titleOfSelectedItem() const;
    void setSelectedTag(qint64 tag) { selectItemWithTag(tag); }
    // The selected item's represented object (invalid when none); selecting by it clears the
    // selection when no item carries it.
    QVariant selectedObject() const;
    void setSelectedObject(const QVariant &object);

    // The text shown on the button (normally the selected item's title).
    void setTitle(const QString &title);
    QString title() const { return title_; }

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

    MenuDelegate *menuDelegate() const { return menu_->delegate(); }
    void setMenuDelegate(MenuDelegate *delegate) { menu_->setDelegate(delegate); }

signals:
    void activated(ns::MenuItem *item);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Menu *menu_;
    QString title_;
    QPointer<MenuItem> selected_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace ns
