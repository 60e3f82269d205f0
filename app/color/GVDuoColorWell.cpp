#include "color/GVDuoColorWell.h"

#include "foundation/GVTheme.h"
#include "ns/UserDefaults.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

const QString GVColorWellFocusStateKey = QStringLiteral("colorWellFocusState");

namespace {

// A swatch: the colour over a checkerboard (so transparency shows), a thin frame, and a ring around
// the active one.
void drawSwatch(QPainter &p, const QRectF &r, const cg::Color &color, bool active) {
    p.save();
    const double cell = 4;
    for (double y = r.top(); y < r.bottom(); y += cell)
        for (double x = r.left(); x < r.right(); x += cell) {
            const bool dark = (int((x - r.left()) / cell) + int((y - r.top()) / cell)) % 2;
            p.fillRect(QRectF(x, y, qMin(cell, r.right() - x), qMin(cell, r.bottom() - y)),
                       dark ? QColor(204, 204, 204) : Qt::white);
        }
    if (color.isValid()) p.fillRect(r, color.toQColor());
    p.setPen(QPen(QColor(0, 0, 0, 140), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    if (active) {
        p.setPen(QPen(GVControlAccentColor(), 2));
        p.drawRect(r.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
    p.restore();
}

} // namespace

GVDuoColorWell::GVDuoColorWell(QWidget *parent)
    : QWidget(parent), strokeColor_(cg::Color::rgb(1, 1, 1)), fillColor_(cg::Color::rgb(0, 0, 0)) {
    const QVariant stored = ns::UserDefaults::standardUserDefaults().objectForKey(GVColorWellFocusStateKey);
    if (stored.isValid()) wellFocusState_ = stored.toInt() ? StrokeWell : FillWell;
    setMinimumSize(40, 32);
}

void GVDuoColorWell::setStrokeColor(const cg::Color &color) {
    strokeColor_ = color;
    update();
    if (miniSwap_) miniSwap_->update();
}

void GVDuoColorWell::setFillColor(const cg::Color &color) {
    fillColor_ = color;
    update();
    if (miniSwap_) miniSwap_->update();
}

void GVDuoColorWell::setActiveColorWell(int well) {
    setWellFocusState(well);
    ns::UserDefaults::standardUserDefaults().setInteger(wellFocusState_, GVColorWellFocusStateKey);
    update();
}

void GVDuoColorWell::swapActiveColorWell() {
    setActiveColorWell(wellFocusState_ == StrokeWell ? FillWell : StrokeWell);
}

void GVDuoColorWell::setActiveColor(const cg::Color &color) {
    if (wellFocusState_ == StrokeWell)
        setStrokeColor(color);
    else
        setFillColor(color);
}

void GVDuoColorWell::setShowsStroke(bool flag) {
    if (showsStroke_ == flag) return;
    showsStroke_ = flag;
    update();
}

QRectF GVDuoColorWell::strokeSwatchRect() const {
    const double side = qMin(width() * 0.62, height() * 0.72);
    return QRectF(2, 2, side, side);
}

QRectF GVDuoColorWell::fillSwatchRect() const {
    const double side = qMin(width() * 0.62, height() * 0.72);
    return QRectF(width() - side - 2, height() - side - 2, side, side);
}

int GVDuoColorWell::wellAtPoint(QPointF point) const {
    if (strokeSwatchRect().contains(point)) return StrokeWell;
    if (fillSwatchRect().contains(point)) return FillWell;
    return -1;
}

void GVDuoColorWell::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Fill behind, stroke in front.
    drawSwatch(p, fillSwatchRect(), fillColor_, wellFocusState_ == FillWell);
    if (showsStroke_ || wellFocusState_ == StrokeWell)
        drawSwatch(p, strokeSwatchRect(), strokeColor_, wellFocusState_ == StrokeWell);
}

void GVDuoColorWell::mousePressEvent(QMouseEvent *event) {
    const int well = wellAtPoint(event->position());
    if (well < 0) {
        event->ignore();
        return;
    }
    setActiveColorWell(well);
    if (delegate_) delegate_->colorWellWantsPicker(this, well, activeColor());
}

GVMiniDuoColorSwap::GVMiniDuoColorSwap(QWidget *parent) : QWidget(parent) {
    setFixedSize(16, 16);
}

void GVMiniDuoColorSwap::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const double side = width() * 0.6;
    const cg::Color stroke = well_ ? well_->strokeColor() : cg::Color::rgb(1, 1, 1);
    const cg::Color fill = well_ ? well_->fillColor() : cg::Color::rgb(0, 0, 0);
    drawSwatch(p, QRectF(width() - side, height() - side, side, side), fill, false);
    drawSwatch(p, QRectF(0, 0, side, side), stroke, false);
}

void GVMiniDuoColorSwap::mousePressEvent(QMouseEvent *event) {
    event->accept();
}

void GVMiniDuoColorSwap::mouseReleaseEvent(QMouseEvent *event) {
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = event->position() - centre;
    if (std::hypot(d.x(), d.y()) <= strokeRadius() && delegate_) delegate_->colorWellWantsSwap();
}
