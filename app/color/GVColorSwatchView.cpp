/*
 * Paints one colour as a small rounded tile and leaves mouse input to the widget beneath. A new
 * colour only schedules a repaint; paintEvent then fills the clipped tile and strokes the border
 * on top.
 */
#include "color/GVColorSwatchView.h"

#include <QPainter>
#include <QPainterPath>

GVColorSwatchView::GVColorSwatchView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GVColorSwatchView::setColor(const cg::Color &color) {
    color_ = color;
    update();
}

QColor GVColorSwatchView::borderColor() const {
    if (!color_.isValid()) return QColor(211, 211, 211);
    const QColor c = color_.toQColor();
    // Halving the channels and lifting alpha mixes in half black: opaque red becomes a half-bright
    // opaque red, and a fully transparent colour still gets a border of alpha 0.5.
    return QColor::fromRgbF(c.redF() * 0.5f, c.greenF() * 0.5f, c.blueF() * 0.5f, 0.5f + c.alphaF() * 0.5f);
}

void GVColorSwatchView::drawSwatch(QPainter &p, const QRectF &r, const cg::Color &color) {
    if (!color.isValid()) return;
    p.fillRect(r, Qt::white);
    QPainterPath triangle;
    // Qt's y runs down: the corners (0, 0), (0, h), (w, h) of y-up bounds.
    triangle.moveTo(r.bottomLeft());
    triangle.lineTo(r.topLeft());
    triangle.lineTo(r.topRight());
    triangle.closeSubpath();
    p.fillPath(triangle, Qt::black);
    // Must come last: a translucent colour blends with the white and black already painted.
    p.fillRect(r, color.toQColor());
}

void GVColorSwatchView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 3, 3);
    p.setClipPath(clip);
    drawSwatch(p, QRectF(rect()), color_);
    p.setClipping(false);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-wide stroke inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}
