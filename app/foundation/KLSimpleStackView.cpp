/*
 * Places child widgets below one another in child-list order and then sets the container's own
 * height from the final position. The other views only mark themselves flipped, mirror their
 * children, or paint a plain fill or outline for debugging. The margins, the spacing and the
 * minimum height are plain fields, so after changing one the caller must run arrangeViews()
 * itself; appending a view does so.
 */
#include "foundation/KLSimpleStackView.h"

#include "foundation/GVGeometry.h"
#include "ns/View.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

KLSimpleStackView::KLSimpleStackView(QWidget *parent) : QWidget(parent) {
    ns::setFlipped(this, true);
    leftMargin = 0;
}

void KLSimpleStackView::appendViewToStack(QWidget *view) {
    view->setParent(this);
    view->show();
    arrangeViews();
}

void KLSimpleStackView::arrangeViews() {
    unsigned long y = static_cast<unsigned long>(std::max(0.0, std::trunc(topMargin)));
    for (QObject *child : children()) {
        auto *view = qobject_cast<QWidget *>(child);
        // Windows parented to the stack, such as dialogs, are also in children() but take no slot.
        // A hidden view keeps its slot.
        if (!view || view->isWindow()) continue;
        const double h = view->height();
        ns::setFrame(view, QRectF(leftMargin, double(y), width() - leftMargin, h));
        // With topMargin 10.5, spacing 4.5 and heights 20 and 30, y goes 10, 34, 68. Negative sums
        // become 0 because converting them to unsigned is undefined.
        y = static_cast<unsigned long>(std::max(0.0, std::trunc(verticalSpacing + h + double(y))));
    }
    QRectF frame = ns::frame(this);
    const double height = std::max(double(y), minimumHeight);
    // The origin (as the parent sees it) and the width stay.
    frame.setHeight(height);
    ns::setFrame(this, frame);
}

KLFlippedView::KLFlippedView(QWidget *parent) : QWidget(parent) {
    ns::setFlipped(this, true);
}

KLFlippedAndFlipSubViewsView::KLFlippedAndFlipSubViewsView(QWidget *parent) : QWidget(parent) {
    ns::setFlipped(this, true);
}

void KLFlippedAndFlipSubViewsView::awakeFromNib() {
    const QRectF bounds = rect();
    for (QObject *child : children()) {
        auto *view = qobject_cast<QWidget *>(child);
        if (!view || view->isWindow()) continue;
        view->setGeometry(KLFlipRectInRect(QRectF(view->geometry()), bounds).toRect());
    }
}

namespace {
void fill(QWidget *view, const QColor &color) {
    QPainter painter(view);
    painter.fillRect(view->rect(), color);
}
void frame(QWidget *view, const QColor &color) {
    QPainter painter(view);
    painter.setPen(QPen(color, 1));
    // The half-point inset keeps the one-point pen inside the widget, where it is not clipped.
    painter.drawRect(QRectF(view->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
} // namespace

void KLRedView::paintEvent(QPaintEvent *) {
    fill(this, Qt::red);
}
void KLBlueView::paintEvent(QPaintEvent *) {
    fill(this, Qt::blue);
}
void KLRedOutlineView::paintEvent(QPaintEvent *) {
    frame(this, Qt::red);
}
void KLBlueOutlineView::paintEvent(QPaintEvent *) {
    frame(this, Qt::blue);
}
