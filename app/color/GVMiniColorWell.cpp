/*
 * Paints a small round colour well and turns mouse and drop events into delegate calls. A left
 * press starts tracking; a later move far enough from the centre ends it and starts a colour drag,
 * otherwise the release may report a click. Drops pass through performDragOperation and
 * changeColor, so the delegate hears of them, while setColor only stores the colour and repaints.
 */
#include "color/GVMiniColorWell.h"

#include "color/GVColorDrag.h"
#include "color/GVDuoColorWell.h"
#include "foundation/GVTheme.h"

#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

GVMiniColorWell::GVMiniColorWell(QWidget *parent) : QWidget(parent) {
    setAcceptDrops(true);
    setFixedSize(16, 16);
}

void GVMiniColorWell::setColor(const cg::Color &color) {
    color_ = color;
    update();
}

void GVMiniColorWell::changeColor(const cg::Color &color) {
    setColor(color);
    if (delegate_) delegate_->miniColorWellDidChangeColor(this);
}

void GVMiniColorWell::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const bool dark = KLIsDarkMode();
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? Qt::black : Qt::white);
    p.drawEllipse(c + QPointF(0, 1), 6, 6);
    const float rim = dark ? 0.85f : 0.5f;
    p.setBrush(QColor::fromRgbF(rim, rim, rim));
    p.drawEllipse(c, 6, 6);
    GVDuoColorWell::drawAlphaClipInRect(p, event->rect(), 6, rect(), false);
    // An invalid colour, as in a new well, leaves the rim and the checkerboard showing.
    if (color_.isValid()) {
        p.setBrush(color_.toQColor());
        p.drawEllipse(c, wellRadius, wellRadius);
    }
}

void GVMiniColorWell::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    tracking_ = true;
    pressPoint_ = event->position();
}

void GVMiniColorWell::mouseMoveEvent(QMouseEvent *event) {
    if (!tracking_) return;
    const QPointF d = event->position() - QRectF(rect()).center();
    // At the fixed width of 16 the limit is 10.72, so small movements during a click start no
    // drag.
    if (std::hypot(d.x(), d.y()) > 0.67 * width()) {
        // Cleared before the drag starts, so that a release after it is not taken for a click.
        tracking_ = false;
        GVStartColorDrag(color_, this);
    }
}

void GVMiniColorWell::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !tracking_) return;
    tracking_ = false;
    // The press position counts, not the release: a press 6 from the centre still clicks when
    // released at 9.
    const QPointF d = pressPoint_ - QRectF(rect()).center();
    if (std::hypot(d.x(), d.y()) <= wellRadius + 2 && delegate_)
        delegate_->miniColorWellDidClick(this, event);
}

void GVMiniColorWell::dragEnterEvent(QDragEnterEvent *event) {
    if (GVMimeDataHasColor(event->mimeData())) event->acceptProposedAction();
}

void GVMiniColorWell::dragMoveEvent(QDragMoveEvent *event) {
    if (GVMimeDataHasColor(event->mimeData())) event->acceptProposedAction();
}

bool GVMiniColorWell::performDragOperation(const QMimeData *data) {
    const cg::Color color = GVColorFromMimeData(data);
    if (!color.isValid()) return false;
    changeColor(color);
    return true;
}

void GVMiniColorWell::dropEvent(QDropEvent *event) {
    if (performDragOperation(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}
