/*
 * Shows one chosen menu item as the label of a push button. User picks and the selection calls end
 * in selectItem, which moves the check mark, copies the item's title to the button and reports a
 * change. Items are looked up in the menu by index, title, tag or represented object, and a lookup
 * that yields null clears the selection. Painting leaves the bevel to the style and places the
 * icon and title itself.
 */
#include "ns/PopUpButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace ns {

PopUpButton::PopUpButton(QWidget *parent) : QPushButton(parent), menu_(new Menu({}, this)) {
    setMenu(menu_);
    connect(menu_, &QMenu::triggered, this, [this](QAction *action) {
        // QAction flips a checkable action before triggered is emitted, so picking the current
        // item unchecks it; selectItem checks it again. That pick emits activated without
        // selectionChanged.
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
    // With nothing selected, a new item takes the selection, also after a failed lookup has
    // cleared it.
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

// Searches from the top, so the lowest index wins when several items hold equal objects.
int PopUpButton::indexOfItemWithRepresentedObject(const QVariant &object) const {
    const auto items = menu_->items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->representedObject() == object) return i;
    return -1;
}

void PopUpButton::selectItem(MenuItem *item) {
    // Compared before selected_ is overwritten. Selecting the same item again still refreshes
    // check mark and title, but emits nothing.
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
    // Emitted last, so that slots already see the new selection and title.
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
    // An item whose own tag is -1 gives the same answer as no selection.
    return selected_ ? selected_->tag() : -1;
}

QString PopUpButton::titleOfSelectedItem() const {
    return selected_ ? selected_->title() : QString();
}

void PopUpButton::setTitle(const QString &title) {
    title_ = title;
    // A single ampersand would mark a shortcut letter: "Cut & Paste" stays so in title_, but goes
    // to the button as "Cut && Paste" and is drawn with one.
    setText(QString(title).replace('&', QStringLiteral("&&")));
}

void PopUpButton::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void PopUpButton::paintEvent(QPaintEvent *) {
    // The push button's own drawing, with the label placed by the alignment: drawn here rather than
    // by a style sheet, whose style keeps the colours the button was first shown with when the
    // application's palette changes to the other appearance.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (option.features & QStyleOptionButton::HasMenu) {
        // Keeps the label clear of the menu arrow: a 100 wide area with a 12 wide indicator leaves
        // 88.
        const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        area.adjust(0, 0, -indicator, 0);
    }
    // Right is tested before centre; anything else, justified included, falls back to left.
    const int horizontal = alignment_ & Qt::AlignRight     ? Qt::AlignRight
                           : alignment_ & Qt::AlignHCenter ? Qt::AlignHCenter
                                                           : Qt::AlignLeft;
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    if (!option.icon.isNull()) {
        // The image and the title as one group, placed by the alignment.
        const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : hasFocus() ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = option.icon.pixmap(option.iconSize, devicePixelRatio(), mode,
                                                  isChecked() ? QIcon::On : QIcon::Off);
        // The pixmap may be smaller than iconSize, so its real size is measured, in logical units:
        // 32 pixels at ratio 2 count as 16.
        const QSize image = pixmap.deviceIndependentSize().toSize();
        constexpr int spacing = 4; // as the push button's size hint counts it
        int group = image.width();
        if (!option.text.isEmpty())
            group += option.fontMetrics.boundingRect(area, flags, option.text).width() + spacing;
        // With x 10, width 120 and a group of 16 + 4 + 60 = 80, centred starts at 30 and
        // right-aligned at 50. QRect::right() is the last column inside, hence the + 1.
        const int x = horizontal == Qt::AlignLeft      ? area.x()
                      : horizontal == Qt::AlignHCenter ? area.x() + (area.width() - group) / 2
                                                       : area.right() + 1 - group;
        const QRect imageRect(x, area.y() + (area.height() - image.height()) / 2, image.width(),
                              image.height());
        painter.drawPixmap(imageRect, pixmap);
        area.setLeft(imageRect.right() + 1 + spacing);
        // The group's x already holds the alignment; applying it again would pull the title away
        // from the image.
        flags |= Qt::AlignLeft;
    } else {
        flags |= horizontal;
    }
    style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), option.text,
                          QPalette::ButtonText);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // The qualified call copies just the base fields, such as state and palette, from a
        // different option type; the rectangle is then replaced.
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace ns
