/*
 * Lays out the panes of a QSplitter from a list of items, where an item ties a view controller to
 * its size limits, collapsed state and stretch. The thickness, priority and collapse setters store
 * a value and call apply(), which does nothing until the item has an owner, so an item can be set
 * up first and added later. splitView() creates the splitter on first use, whether the view is
 * being loaded or a pane is being added. An item's position in items_ is handed to the splitter as
 * the pane's index, so the two orders have to agree.
 */
#include "ns/SplitViewController.h"

#include <QWidget>
#include <algorithm>
#include <climits>

namespace ns {

SplitViewItem *SplitViewItem::splitViewItemWithViewController(ViewController *controller) {
    auto *item = new SplitViewItem;
    item->viewController_ = controller;
    return item;
}

void SplitViewItem::setMinimumThickness(double thickness) {
    minimumThickness_ = thickness;
    apply();
}

void SplitViewItem::setMaximumThickness(double thickness) {
    maximumThickness_ = thickness;
    apply();
}

void SplitViewItem::setHoldingPriority(float priority) {
    holdingPriority_ = priority;
    apply();
}

void SplitViewItem::setCollapsed(bool collapsed) {
    if (collapsed_ == collapsed) return;
    collapsed_ = collapsed;
    apply();
}

// Pushes the item's state into the splitter: limits on the pane's widget, hiding for the collapsed
// state (a hidden pane gives its room to the others), the stretch from the holding priority.
void SplitViewItem::apply() {
    if (!owner_ || !viewController_) return;
    QSplitter *splitter = owner_->splitView();
    QWidget *view = viewController_->view();
    const bool vertical = owner_->isVertical();
    const int minimum = int(minimumThickness_);
    // QWIDGETSIZE_MAX is Qt's value for no limit, so setting the maximum back to 0 lifts an
    // earlier one.
    const int maximum = maximumThickness_ > 0 ? int(maximumThickness_) : QWIDGETSIZE_MAX;
    if (vertical) {
        view->setMinimumWidth(minimum);
        view->setMaximumWidth(maximum);
    } else {
        view->setMinimumHeight(minimum);
        view->setMaximumHeight(maximum);
    }
    // The index is -1 while the item is not in the list, and the per-pane splitter settings are
    // then skipped.
    const int index = owner_->indexOf(this);
    if (index >= 0) {
        splitter->setCollapsible(index, canCollapse_);
        // The pane that holds its size least takes the size changes.
        splitter->setStretchFactor(index, holdingPriority_ < 500 ? 1 : 0);
    }
    // isHidden() tells of the pane's own hidden state, not of a parent that is not yet shown, so a
    // pane in an unopened window does not count as collapsed.
    if (view->isHidden() != collapsed_) {
        if (collapsed_) {
            expandedThickness_ = vertical ? view->width() : view->height();
            view->hide();
        } else {
            view->show();
        }
    }
}

SplitViewController::SplitViewController(QObject *parent) : ViewController(parent) {}

// Deletes the items but not their view controllers, which are held through a QPointer. An item
// must therefore not be deleted elsewhere while it is still in the list.
SplitViewController::~SplitViewController() {
    for (SplitViewItem *item : items_)
        delete item;
}

QSplitter *SplitViewController::splitView() {
    if (!splitter_) setSplitView(new QSplitter(Qt::Vertical));
    return splitter_;
}

// Needs a non-null splitter. Panes of an earlier splitter are not carried over, so call it before
// adding items.
void SplitViewController::setSplitView(QSplitter *splitter) {
    splitter_ = splitter;
    splitter_->setChildrenCollapsible(false);
    // The handle width belongs to the splitter, so a style chosen before it existed is applied
    // here.
    setDividerStyle(dividerStyle_);
    setView(splitter_);
}

void SplitViewController::loadView() {
    splitView();
}

bool SplitViewController::isVertical() const {
    // Qt names the direction in which the panes are laid out: horizontal means side by side, hence
    // vertical dividers. Without a splitter the answer matches the one splitView() would create.
    return splitter_ ? splitter_->orientation() == Qt::Horizontal : false;
}

// The items are applied again because the orientation decides whether their limits act on width or
// height.
void SplitViewController::setVertical(bool vertical) {
    splitView()->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
    for (SplitViewItem *item : items_)
        item->apply();
}

void SplitViewController::setDividerStyle(DividerStyle style) {
    dividerStyle_ = style;
    if (splitter_) splitter_->setHandleWidth(style == ThinDivider ? 1 : style == PaneSplitterDivider ? 9 : 5);
}

void SplitViewController::addSplitViewItem(SplitViewItem *item) {
    items_.push_back(item);
    item->owner_ = this;
    if (item->viewController()) splitView()->addWidget(item->viewController()->view());
    // Comes last because apply() needs the owner and the widget's place in the splitter. Appending
    // shifts no other pane, so the others need no update.
    item->apply();
}

void SplitViewController::insertSplitViewItem(SplitViewItem *item, int index) {
    // With three items, an index of -1 becomes 0 and 10 becomes 3, which appends.
    index = std::clamp(index, 0, int(items_.size()));
    items_.insert(items_.begin() + index, item);
    item->owner_ = this;
    if (item->viewController()) splitView()->insertWidget(index, item->viewController()->view());
    for (SplitViewItem *each : items_)
        each->apply();
}

void SplitViewController::removeSplitViewItem(SplitViewItem *item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->owner_ = nullptr;
    // Asking first avoids calling view() for a view that was never loaded.
    if (item->viewController() && item->viewController()->isViewLoaded()) {
        QWidget *view = item->viewController()->view();
        if (splitter_ && view->parentWidget() == splitter_) {
            view->hide();
            view->setParent(nullptr);
        }
    }
    for (SplitViewItem *each : items_)
        each->apply();
}

double SplitViewController::dividerThickness() const {
    return splitter_ ? splitter_->handleWidth() : 0;
}

SplitViewItem *SplitViewController::splitViewItemForViewController(const ViewController *controller) const {
    for (SplitViewItem *item : items_)
        if (item->viewController() == controller) return item;
    return nullptr;
}

int SplitViewController::indexOf(const SplitViewItem *item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

} // namespace ns
