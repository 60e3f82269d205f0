#include "ns/PopUpButton.h"

namespace ns {

PopUpButton::PopUpButton(QWidget *parent) : QPushButton(parent), menu_(new Menu({}, this)) {
    setMenu(menu_);
    connect(menu_, &QMenu::triggered, this, [this](QAction *action) {
        if (auto *item = qobject_cast<MenuItem *>(action)) {
            selectItem(item);
            emit activated(item);
        }
    });
    setAlignment(Qt::AlignLeft);
}

MenuItem *PopUpButton::addItemWithTitle(const QString &title) {
    return insertItemWithTitle(title, numberOfItems());
}

void PopUpButton::addItemsWithTitles(const QStringList &titles) {
    for (const QString &title : titles)
        addItemWithTitle(title);
}

MenuItem *PopUpButton::insertItemWithTitle(const QString &title, int index) {
    // A title already present moves to the new place, as the platform keeps titles unique.
    if (MenuItem *existing = menu_->itemWithTitle(title)) menu_->removeItem(existing), delete existing;
    MenuItem *item = menu_->insertItemWithTitle(title, {}, {}, index);
    if (!selected_) selectItem(item);
    return item;
}

void PopUpButton::removeAllItems() {
    menu_->removeAllItems();
    selectItem(nullptr);
}

void PopUpButton::removeItemAtIndex(int index) {
    MenuItem *item = itemAtIndex(index);
    if (!item) return;
    const bool wasSelected = item == selected_;
    menu_->removeItem(item);
    delete item;
    if (wasSelected) selectItem(itemAtIndex(0));
}

MenuItem *PopUpButton::lastItem() const {
    return itemAtIndex(numberOfItems() - 1);
}

int PopUpButton::indexOfItemWithRepresentedObject(const QVariant &object) const {
    const auto items = menu_->items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->representedObject() == object) return i;
    return -1;
}

void PopUpButton::selectItem(MenuItem *item) {
    const bool changed = selected_ != item;
    if (selected_) {
        selected_->setCheckable(false);
        selected_->setChecked(false);
    }
    selected_ = item;
    if (item) {
        item->setCheckable(true);
        item->setChecked(true);
    }
    setTitle(item ? item->title() : QString());
    if (changed) emit selectionChanged();
}

QVariant PopUpButton::selectedObject() const {
    return selected_ ? selected_->representedObject() : QVariant();
}

void PopUpButton::setSelectedObject(const QVariant &object) {
    const int index = indexOfItemWithRepresentedObject(object);
    selectItem(index >= 0 ? itemAtIndex(index) : nullptr);
}

void PopUpButton::selectItemAtIndex(int index) {
    selectItem(itemAtIndex(index));
}

void PopUpButton::selectItemWithTitle(const QString &title) {
    selectItem(itemWithTitle(title));
}

bool PopUpButton::selectItemWithTag(qint64 tag) {
    MenuItem *item = menu_->itemWithTag(tag);
    selectItem(item);
    return item != nullptr;
}

int PopUpButton::indexOfSelectedItem() const {
    return selected_ ? menu_->indexOfItem(selected_) : -1;
}

qint64 PopUpButton::selectedTag() const {
    return selected_ ? selected_->tag() : -1;
}

QString PopUpButton::titleOfSelectedItem() const {
    return selected_ ? selected_->title() : QString();
}

void PopUpButton::setTitle(const QString &title) {
    title_ = title;
    setText(QString(title).replace('&', QStringLiteral("&&")));
}

void PopUpButton::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    const char *align = alignment & Qt::AlignRight     ? "right"
                        : alignment & Qt::AlignHCenter ? "center"
                                                       : "left";
    setStyleSheet(QStringLiteral("text-align: %1;").arg(QLatin1String(align)));
}

} // namespace ns
