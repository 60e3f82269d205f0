/*
 * Turns a left-button drag into popover sizes: the press records the pointer and the content size,
 * moves compute from that record rather than from the previous step, and the release ends
 * tracking.
 */
#include "color/GVColorPickerResizeWidget.h"

#include "color/GVColorPickerController.h"
#include "ns/Popover.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

GVColorPickerResizeWidget::GVColorPickerResizeWidget(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::SizeFDiagCursor);
    setFixedSize(10, 10);
}

QSize GVColorPickerResizeWidget::sizeForDrag(QSize startSize, QPoint start, QPoint current) {
    // The height follows twice the vertical motion (y down here: dragging down grows it).
    const QSize minimum = GVColorPickerController::minimumContentSize();
    // From 320 by 560, a motion of 30 right and 20 down gives 350 by 600; 200 left gives 240, the
    // minimum width.
    return {std::max(minimum.width(), startSize.width() + (current.x() - start.x())),
            std::max(minimum.height(), startSize.height() + 2 * (current.y() - start.y()))};
}

void GVColorPickerResizeWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().mid().color(), 1));
    for (int i = 0; i < 3; ++i) {
        // Offsets 3, 6 and 9 nest three diagonals into the lower right corner.
        const double o = 3 + i * 3;
        p.drawLine(QPointF(width() - 1, height() - 1 - o), QPointF(width() - 1 - o, height() - 1));
    }
}

void GVColorPickerResizeWidget::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    tracking_ = true;
    // Global coordinates, because the handle itself moves as the popover grows, which would shift
    // positions local to it.
    start_ = event->globalPosition().toPoint();
    startSize_ = popover_ ? popover_->contentSize().toSize() : QSize();
}

void GVColorPickerResizeWidget::mouseMoveEvent(QMouseEvent *event) {
    if (!tracking_ || !popover_) return;
    popover_->setContentSize(sizeForDrag(startSize_, start_, event->globalPosition().toPoint()));
    if (resizeDelegate_) resizeDelegate_->sizeDidChange();
}

void GVColorPickerResizeWidget::mouseReleaseEvent(QMouseEvent *) {
    tracking_ = false;
}
