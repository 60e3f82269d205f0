/*
 * Implements a draggable frameless window, a text cell that centres its text, a pop-up button that
 * hides the selected image, an HTML view that passes the wheel on, and a hover-sensitive close
 * button. The widgets keep small flags that their event handlers set and their painting or moving
 * code reads. Geometry is computed in separate methods, so that drawing and editing start from the
 * same rectangles.
 */
#include "foundation/KLSmallControls.h"

#include "foundation/KLEventAdditions.h"
#include "ns/Menu.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QWheelEvent>

KLTransparentWindow::KLTransparentWindow(const QRect &contentRect, quint64, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(1);
    setMouseTracking(true);
    setGeometry(contentRect);
}

void KLTransparentWindow::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragStart_ = event->globalPosition();
}

void KLTransparentWindow::mouseMoveEvent(QMouseEvent *event) {
    if (!dragging_) return;
    const QPointF delta = event->globalPosition() - dragStart_;
    move(pos() + delta.toPoint());
    // Taking the current point as the new start makes each delta cover just the latest step. With
    // the press point kept, the distance already moved would be added again on every event.
    dragStart_ = event->globalPosition();
}

void KLTransparentWindow::mouseReleaseEvent(QMouseEvent *) {
    dragging_ = false;
}

QRectF KLVerticallyCenteredTextFieldCell::drawingRectForBounds(const QRectF &bounds) const {
    QRectF r = ns::TextFieldCell::drawingRectForBounds(bounds);
    // While editing starts, the frame passed in is already centred, so centring is skipped.
    if (topAlign || isEditingOrSelecting_) return r;
    // A 30 point high rectangle with a 20 point cell gives d = 10: the height becomes 20 and the
    // top moves down by 5. When the cell is as tall as the rectangle or taller, nothing changes.
    const float d = float(r.height() - cellSizeForBounds(bounds).height());
    if (d > 0) {
        r.setHeight(r.height() - d);
        r.translate(0, d * 0.5);
    }
    return r;
}

QRectF KLVerticallyCenteredTextFieldCell::startEditing(const QRectF &frame) {
    // This must come before the flag is set, since drawingRectForBounds() returns the uncentred
    // rectangle once it is.
    const QRectF centred = drawingRectForBounds(frame);
    isEditingOrSelecting_ = true;
    const QRectF editor = ns::TextFieldCell::editWithFrame(centred);
    isEditingOrSelecting_ = false;
    return editor;
}

QRectF KLVerticallyCenteredTextFieldCell::editWithFrame(const QRectF &frame) {
    if (topAlign) return ns::TextFieldCell::editWithFrame(frame);
    return startEditing(frame);
}

QRectF KLVerticallyCenteredTextFieldCell::selectWithFrame(const QRectF &frame) {
    if (topAlign) return ns::TextFieldCell::selectWithFrame(frame);
    return startEditing(frame);
}

namespace {
QStyleOptionButton popUpOption(const ns::PopUpButton *button) {
    QStyleOptionButton option;
    option.initFrom(button);
    // Tells the style that the button has a menu, so that it allows for the arrow when measuring
    // and drawing.
    option.features |= QStyleOptionButton::HasMenu;
    option.text = button->text();
    return option;
}
} // namespace

namespace {
// The width of the selected item's image, 0 without one.
double selectedImageWidth(const ns::PopUpButton *button) {
    ns::MenuItem *item = button->selectedItem();
    if (!item || item->image().isNull()) return 0;
    const QIcon icon = item->image();
    const QList<QSize> sizes = icon.availableSizes();
    // Scalable icons may list no sizes; their width is then the one they would have within 16 by
    // 16.
    return sizes.isEmpty() ? icon.actualSize(QSize(16, 16)).width() : sizes.first().width();
}
} // namespace

QRectF KLNoImageAtRestPopUpButton::titleRectForBounds(const QRectF &bounds) const {
    QStyleOptionButton option = popUpOption(this);
    option.rect = bounds.toRect();
    QRectF r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Room for the pop-up arrow on the right, and for the selected item's image (with 4 points of
    // space) on the left, where the platform draws it.
    const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    r.setWidth(r.width() - indicator);
    if (const double image = selectedImageWidth(this); image > 0) r.setLeft(r.left() + image + 4);
    return r;
}

QRectF KLNoImageAtRestPopUpButton::drawnTitleRect() const {
    QRectF r = titleRectForBounds(rect());
    // setX() moves the left edge and leaves the right one in place. With a 16 point image, a left
    // edge that titleRectForBounds() moved from 6 to 26 returns to 6, and the title gains 20
    // points.
    if (const double image = selectedImageWidth(this); image > 0) r.setX(r.x() - (image + 4));
    return r;
}

void KLNoImageAtRestPopUpButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QStyleOptionButton option = popUpOption(this);
    if (isDown()) option.state |= QStyle::State_Sunken;
    // Draws the bevel without its label; the complete push-button control would also paint
    // option.text, and the title would appear twice.
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(drawnTitleRect(), int(Qt::AlignVCenter | alignment()), title());
}

void GVNonScrollingWebView::wheelEvent(QWheelEvent *event) {
    if (KLEventAdditions::optionKeyDown()) {
        // Dropped: neither the page nor its container scrolls.
        event->accept();
        return;
    }
    // The next responder is the parent widget.
    if (QWidget *next = parentWidget()) {
        // The copy carries the position in the parent's coordinates, while the global position and
        // the scroll data stay the same.
        QWheelEvent copy(next->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                         event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                         event->phase(), event->inverted(), event->source());
        QApplication::sendEvent(next, &copy);
    }
    // An ignored wheel event would be propagated to the parent by Qt, which would then receive it
    // a second time.
    event->accept();
}

GVCloseButton::GVCloseButton(QWidget *parent) : ns::Button(parent) {
    setBordered(false);
    setAttribute(Qt::WA_Hover);
}

void GVCloseButton::mouseEntered() {
    mouseInside_ = true;
    update();
}

void GVCloseButton::mouseExited() {
    mouseInside_ = false;
    update();
}

void GVCloseButton::enterEvent(QEnterEvent *event) {
    ns::Button::enterEvent(event);
    mouseEntered();
}

void GVCloseButton::leaveEvent(QEvent *event) {
    ns::Button::leaveEvent(event);
    mouseExited();
}

void GVCloseButton::mousePressEvent(QMouseEvent *event) {
    mouseDown_ = true;
    update();
    ns::Button::mousePressEvent(event);
}

void GVCloseButton::mouseReleaseEvent(QMouseEvent *event) {
    // The base class runs first, so code it calls on release still sees mouseDown() as true.
    ns::Button::mouseReleaseEvent(event);
    mouseDown_ = false;
    update();
}

void GVCloseButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mouseInside_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(mouseDown_ ? QColor::fromRgbF(0.2f, 0.2f, 0.2f)
                                    : QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    // Drawn after the disc so that it lies on top. In a 20 point button the disc spans 1 to 19 and
    // the cross 5 to 15.
    const QRectF cross = QRectF(rect()).adjusted(5, 5, -5, -5);
    painter.setPen(QPen(mouseInside_ ? QColor(Qt::white) : QColor::fromRgbF(0.3f, 0.3f, 0.3f), 1));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.bottomLeft(), cross.topRight());
}
