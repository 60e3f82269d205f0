/*
 * Shows and edits a two-dimensional offset as a dot around the centre of a small control. A mouse
 * position is flipped to y-up, made relative to the centre, floored, and offered to the delegate
 * before it is stored and drawn. A press starts tracking, moves count only while tracking, and a
 * release ends it. The delegate is a plain pointer that the widget does not own, so its owner must
 * clear it or keep it alive while the widget can still receive events.
 */
#include "filters/GVShadowOffsetWidget.h"

#include "foundation/GVTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
QColor white(double level) {
    return QColor::fromRgbF(float(level), float(level), float(level));
}
} // namespace

GVShadowOffsetWidget::GVShadowOffsetWidget(QWidget *parent) : QWidget(parent) {
    setMinimumSize(24, 24);
}

void GVShadowOffsetWidget::setBlurOffset(QPointF offset) {
    blurOffset_ = offset;
    update();
}

QPointF GVShadowOffsetWidget::blurOffsetFromPoint(QPointF point) const {
    // In a 48 by 48 control the point (30, 40) gives the offset (6, 16).
    return point - QPointF(width() * 0.5, height() * 0.5);
}

bool GVShadowOffsetWidget::askDelegateIfItIsOkToMoveOffsetTo(QPointF offset) {
    // Floor goes down on both sides of zero, so -0.5 becomes -1 and each whole step covers the
    // same distance; truncation would make the step at 0 twice as wide.
    const QPointF floored(std::floor(offset.x()), std::floor(offset.y()));
    // The delegate is asked about the floored value, the same one that is stored. With no delegate
    // the move is accepted.
    if (delegate_ && !delegate_->shadowOffsetWidgetShouldMoveShadowOffsetToPoint(this, floored)) return false;
    setBlurOffset(floored);
    return true;
}

// QWidget::setEnabled() is not virtual, so this version runs only when called on this type.
// Through a QWidget pointer the enabled state changes but the dot is not reloaded from the
// delegate.
void GVShadowOffsetWidget::setEnabled(bool enabled) {
    QWidget::setEnabled(enabled);
    if (enabled && delegate_)
        if (const std::optional<QSizeF> offset = delegate_->selectedGraphicShadowOffset())
            setBlurOffset(QPointF(offset->width(), offset->height()));
    update();
}

QPointF GVShadowOffsetWidget::controlPoint(QPointF qt) const {
    // In a control 48 high, a Qt y of 10 becomes 38.
    return QPointF(qt.x(), height() - qt.y());
}

bool GVShadowOffsetWidget::event(QEvent *event) {
    // QWidget::event() does not pass mouse events on to the handlers of a disabled widget, so the
    // release is delivered here by hand.
    if (event->type() == QEvent::MouseButtonRelease && !isEnabled()) {
        mouseReleaseEvent(static_cast<QMouseEvent *>(event));
        return true;
    }
    return QWidget::event(event);
}

void GVShadowOffsetWidget::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!isEnabled()) return;
    tracking_ = true;
    // Told before the first offset is offered, so that the change made by the press itself already
    // falls between the down and up notices.
    if (delegate_) delegate_->showdowOffsetWidgetWillMouseDown();
    askDelegateIfItIsOkToMoveOffsetTo(blurOffsetFromPoint(controlPoint(event->position())));
}

void GVShadowOffsetWidget::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    // Tracking is set only by a press on the enabled control, so a drag that began while it was
    // disabled moves nothing.
    if (!isEnabled() || !tracking_) return;
    askDelegateIfItIsOkToMoveOffsetTo(blurOffsetFromPoint(controlPoint(event->position())));
}

void GVShadowOffsetWidget::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    tracking_ = false;
    // The release is told also after a press the disabled control ignored.
    if (delegate_) delegate_->showdowOffsetWidgetWillMouseUp();
}

void GVShadowOffsetWidget::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    const bool dark = KLIsDarkMode();
    p.fillRect(event->rect(), white(dark ? 0.15 : 1));
    const QColor ink = isEnabled() ? Qt::darkGray : Qt::lightGray;
    // Drawn in y-up control coordinates, as the offsets are.
    p.translate(0, height());
    p.scale(1, -1);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()));
    const double cx = width() * 0.5, cy = height() * 0.5;
    // The cross is 9 long and 1 thick, running from 4 before the centre to 5 after it. Its middle
    // is thus half a point past the centre, which is why the dot below is also shifted by 0.5.
    p.fillRect(QRectF(cx - 4, cy, 9, 1), ink);
    p.fillRect(QRectF(cx, cy - 4, 1, 9), ink);
    // A disabled control shows the frame and the cross in the lighter ink, but no dot.
    if (!isEnabled()) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(white(dark ? 0.85 : 0.25));
    p.drawEllipse(QPointF(cx + 0.5 + blurOffset_.x(), cy + 0.5 + blurOffset_.y()), 3, 3);
}
