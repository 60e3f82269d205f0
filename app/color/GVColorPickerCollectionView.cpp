/*
 * Shows one item per controller swatch and turns mouse and drag events into controller calls; the
 * list is changed there and comes back through reloadData. Every position comes from layout_,
 * which also holds the drop gap, so hit tests, item frames and the selection ring agree. A gap
 * change either slides the items or places them at once, and any direct placement first stops a
 * running slide. Drags and menus run nested event loops, so what is used after them is held by
 * guarded pointers.
 */
#include "color/GVColorPickerCollectionView.h"

#include "color/GVColorDrag.h"
#include "color/GVColorPaletteSwatchViewItem.h"
#include "color/GVColorPickerController.h"
#include "color/GVColorSwatchView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

GVColorPickerCollectionView::GVColorPickerCollectionView(GVColorPickerController *controller, QWidget *parent)
    : QWidget(parent), controller_(controller) {
    setAcceptDrops(true);
}

GVColorPickerCollectionView::~GVColorPickerCollectionView() = default;

GVColorPaletteSwatchViewItem *GVColorPickerCollectionView::itemAtIndex(int index) const {
    return index >= 0 && index < int(items_.size()) ? items_[size_t(index)].get() : nullptr;
}

void GVColorPickerCollectionView::reloadData() {
    items_.clear();
    if (controller_)
        for (const GVColorSwatchTransportRef &swatch : controller_->swatches()) {
            // A null swatch still gets an item with an invalid colour, so item indexes stay equal
            // to the controller's swatch indexes.
            auto item = std::make_unique<GVColorPaletteSwatchViewItem>(this);
            item->applyColor(swatch ? swatch->color : cg::Color());
            items_.push_back(std::move(item));
        }
    if (selected_ >= int(items_.size())) selected_ = -1;
    relayout();
}

void GVColorPickerCollectionView::selectItemAtIndex(int index) {
    selected_ = index >= 0 && index < int(items_.size()) ? index : -1;
    update();
}

void GVColorPickerCollectionView::openDropGapAtIndex(long index, bool animate) {
    // Drag moves arrive continuously; without this test each one would restart the slide even
    // though the gap stays at the same index.
    if (layout_.dropTargetIndex == index) return;
    layout_ = layout_.layoutWithDropTargetIndex(index);
    if (animate)
        animateToLayout();
    else
        relayout();
}

void GVColorPickerCollectionView::closeDropGap(bool animate) {
    if (!layout_.hasGap()) return;
    layout_ = layout_.layoutWithDropTargetIndex(GVColorSwatchFlowLayout::NotFound);
    if (animate)
        animateToLayout();
    else
        relayout();
}

void GVColorPickerCollectionView::stopGapAnimation() {
    if (!gapAnimation_) return;
    QAbstractAnimation *running = gapAnimation_;
    // Cleared before the stop, so nothing that runs during it still sees this slide as the current
    // one. The object is deleted later because the stop may be reached from a signal of its own.
    gapAnimation_ = nullptr;
    running->stop();
    running->deleteLater();
}

void GVColorPickerCollectionView::animateToLayout() {
    // Each item slides from where it is now (mid-way through a previous slide too) to its place in
    // the new layout; the grid's height follows at once so the trailing slot is inside it.
    stopGapAnimation();
    // A width of at least 1 keeps the layout from working with zero before the widget has been
    // sized.
    layout_.width = std::max(1, width());
    const long n = long(items_.size());
    auto *group = new QParallelAnimationGroup(this);
    for (long i = 0; i < n; ++i) {
        GVColorSwatchView *view = items_[size_t(i)]->view();
        if (!view) continue;
        const QRect target = layout_.frameForItem(i, n).toRect();
        if (view->geometry() == target) continue;
        auto *slide = new QPropertyAnimation(view, "geometry", group);
        slide->setDuration(GapAnimationMilliseconds);
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        slide->setStartValue(view->geometry());
        slide->setEndValue(target);
        group->addAnimation(slide);
    }
    setMinimumHeight(int(std::ceil(layout_.contentHeight(n))) + 2);
    update();
    // With every item in place already, there is nothing to slide and gapAnimation_ stays null.
    if (group->animationCount() == 0) {
        delete group;
        return;
    }
    gapAnimation_ = group;
    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        // A newer slide may have replaced this one, so the member is cleared only while it still
        // points to this group.
        if (gapAnimation_ == group) gapAnimation_ = nullptr;
        group->deleteLater();
        update();
    });
    group->start();
}

void GVColorPickerCollectionView::relayout() {
    stopGapAnimation();
    layout_.width = std::max(1, width());
    const long n = long(items_.size());
    for (long i = 0; i < n; ++i)
        if (GVColorSwatchView *view = items_[size_t(i)]->view())
            view->setGeometry(layout_.frameForItem(i, n).toRect());
    setMinimumHeight(int(std::ceil(layout_.contentHeight(n))) + 2);
    update();
}

QSize GVColorPickerCollectionView::sizeHint() const {
    return {width(), int(std::ceil(layout_.contentHeight(long(items_.size())))) + 2};
}

void GVColorPickerCollectionView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void GVColorPickerCollectionView::paintEvent(QPaintEvent *) {
    if (selected_ < 0 || selected_ >= int(items_.size())) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().highlight().color(), 2));
    p.setBrush(Qt::NoBrush);
    // The ring follows the layout, not the sliding view. Grown by 0.5 and drawn with a pen of 2,
    // it reaches 1.5 outside the frame and 0.5 inside, where the child view paints over it.
    p.drawRoundedRect(layout_.frameForItem(selected_, long(items_.size())).adjusted(-0.5, -0.5, 0.5, 0.5), 3,
                      3);
}

void GVColorPickerCollectionView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    pressPoint_ = event->position().toPoint();
    // Remembering the index arms a drag for mouseMoveEvent; the release or the start of a drag
    // sets it back to -1.
    pressedIndex_ = int(layout_.itemAtPoint(event->position(), long(items_.size())));
    if (pressedIndex_ < 0) {
        // Between the swatches the press belongs to the popover (a drag there detaches it).
        event->ignore();
        return;
    }
    selectItemAtIndex(pressedIndex_);
    if (controller_) controller_->didSelectSwatchAtIndex(pressedIndex_);
}

void GVColorPickerCollectionView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = int(layout_.itemAtPoint(event->position(), long(items_.size())));
    if (index < 0) return;
    selectItemAtIndex(index);
    if (controller_) {
        controller_->didSelectSwatchAtIndex(index);
        // Closing comes after the selection, because a closed picker drops its colour action and
        // the swatch's colour would no longer be applied.
        controller_->colorSwatchViewDidDoubleClick();
    }
}

void GVColorPickerCollectionView::mouseMoveEvent(QMouseEvent *event) {
    if (pressedIndex_ < 0 || !(event->buttons() & Qt::LeftButton) || !controller_) {
        event->ignore();
        return;
    }
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    // The index is taken and disarmed before the drag's nested event loop, so further moves cannot
    // start a second drag from the same press.
    const int index = pressedIndex_;
    pressedIndex_ = -1;
    GVColorSwatchTransportRef transport = controller_->beginDraggingSwatchAtIndex(index);
    if (!transport) return;
    QPointer<GVColorPickerCollectionView> self(this);
    QPointer<GVColorPickerController> controller(controller_);
    if (GVColorPaletteSwatchViewItem *item = itemAtIndex(index)) item->setMoving(true);
    auto *drag = new QDrag(this);
    drag->setMimeData(GVMimeDataWithColor(transport->color));
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // However the drag ended (in the grid, on a well, nowhere), no move is pending.
    if (controller) controller->swatchDragDidEnd();
    if (self) {
        // A drop in the grid has already rebuilt the items. Rebuilding again also covers a refused
        // or outside drop, where the moved swatch still shows clear.
        self->closeDropGap();
        self->reloadData();
    }
}

void GVColorPickerCollectionView::mouseReleaseEvent(QMouseEvent *) {
    pressedIndex_ = -1;
}

void GVColorPickerCollectionView::contextMenuEvent(QContextMenuEvent *event) {
    const int index = int(layout_.itemAtPoint(event->pos(), long(items_.size())));
    if (index < 0 || !controller_) return;
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("Delete swatch"));
    // The menu runs its own event loop, during which the picker can go away. Dismissing the menu
    // returns null, which never equals the delete action.
    QPointer<GVColorPickerController> controller(controller_);
    if (menu.exec(event->globalPos()) == remove && controller) controller->deleteSwatchAtIndex(index);
}

void GVColorPickerCollectionView::dragEnterEvent(QDragEnterEvent *event) {
    if (!GVMimeDataHasColor(event->mimeData())) return;
    openDropGapAtIndex(layout_.dropIndexAtPoint(event->position(), long(items_.size())));
    event->setDropAction(controller_ && controller_->movingTransport() ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void GVColorPickerCollectionView::dragMoveEvent(QDragMoveEvent *event) {
    if (!GVMimeDataHasColor(event->mimeData())) return;
    // The position is tested against the layout without a gap. Otherwise opening the gap would
    // shift the swatches under a still pointer and the index could jump back and forth.
    const GVColorSwatchFlowLayout plain =
        layout_.layoutWithDropTargetIndex(GVColorSwatchFlowLayout::NotFound);
    openDropGapAtIndex(plain.dropIndexAtPoint(event->position(), long(items_.size())));
    event->setDropAction(controller_ && controller_->movingTransport() ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void GVColorPickerCollectionView::dragLeaveEvent(QDragLeaveEvent *) {
    closeDropGap();
}

void GVColorPickerCollectionView::dropEvent(QDropEvent *event) {
    // The index must be read before the gap closes, since closing it resets dropTargetIndex.
    // Without an open gap it is worked out from the drop position.
    const long index = layout_.hasGap() ? layout_.dropTargetIndex
                                        : layout_.dropIndexAtPoint(event->position(), long(items_.size()));
    // The drop fills the gap where it is: the items take their places without sliding back first.
    closeDropGap(false);
    const cg::Color color = GVColorFromMimeData(event->mimeData());
    std::vector<cg::Color> colors;
    if (color.isValid()) colors.push_back(color);
    if (controller_ && controller_->acceptDrop(colors, int(index))) {
        event->setDropAction(controller_->movingTransport() ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
