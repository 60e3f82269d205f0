/*
 * Fills the widget with a single colour; a mutex guards the colour, so the getter returns a copy
 * and painting goes through the getter.
 */
#include "script/KJSColoredView.h"

#include <QPaintEvent>
#include <QPainter>

KJSColoredView::KJSColoredView(QWidget *parent) : QWidget(parent) {}

QColor KJSColoredView::backgroundColor() const {
    std::lock_guard lock(mutex_);
    return backgroundColor_;
}

void KJSColoredView::setBackgroundColor(const QColor &color) {
    std::lock_guard lock(mutex_);
    backgroundColor_ = color;
}

void KJSColoredView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), backgroundColor());
}
