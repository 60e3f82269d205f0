/*
 * Shows one colour as a disc over a transparency checkerboard and starts a colour drag on a left
 * press; an invalid colour leaves the bare checkerboard and starts no drag.
 */
#include "color/GVColorPickerDragableBigSwatch.h"

#include "color/GVColorDrag.h"
#include "color/GVDuoColorWell.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

GVColorPickerDragableBigSwatch::GVColorPickerDragableBigSwatch(QWidget *parent) : QWidget(parent) {}

void GVColorPickerDragableBigSwatch::setColor(const cg::Color &color) {
    color_ = color;
    update();
}

void GVColorPickerDragableBigSwatch::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the shorter side, rounded down to whole units: a 40 by 33 widget gets a radius of 16.
    const double r = std::floor(std::min(width(), height()) * 0.5);
    GVDuoColorWell::drawAlphaClipInRect(p, event->rect(), r, rect(), true);
    if (!color_.isValid()) return;
    p.setPen(Qt::NoPen);
    p.setBrush(color_.toQColor());
    p.drawEllipse(QRectF(rect()).center(), r, r);
}

void GVColorPickerDragableBigSwatch::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !color_.isValid()) return;
    GVStartColorDrag(color_, this);
}
