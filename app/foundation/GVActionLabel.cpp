/*
 * Turns presses on a caption into actions, value drags or window moves. mouseDown() decides what a
 * press means and notes it in tracking_, which the move and release handlers follow until the
 * release sets it back to None. With a drag handler set, a press never gets as far as the click
 * code, so it sends no action.
 */
#include "foundation/GVActionLabel.h"

#include <QApplication>
#include <QMouseEvent>
#include <cmath>

GVActionLabel::GVActionLabel(QWidget *parent) : ns::TextField(parent) {
    setEditable(false);
    setSelectable(false);
    setBezeled(false);
    setDrawsBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void GVActionLabel::setValueDragHandler(ValueDragHandler handler) {
    valueDragHandler_ = std::move(handler);
    resetCursorRects();
}

void GVActionLabel::setValueDragCursor(std::optional<QCursor> cursor) {
    valueDragCursor_ = std::move(cursor);
    resetCursorRects();
}

// Has to run after each change to the handler, the cursor or the enabled state, so that the drag
// cursor shows only while a drag can start.
void GVActionLabel::resetCursorRects() {
    if (valueDragHandler_ && isEnabled()) {
        setCursor(valueDragCursor_.value_or(QCursor(Qt::SizeHorCursor)));
    } else {
        unsetCursor();
    }
}

void GVActionLabel::changeEvent(QEvent *event) {
    ns::TextField::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    resetCursorRects();
    setTextColor(isEnabled() ? QApplication::palette(this).color(QPalette::Active, QPalette::WindowText)
                             : QColor(Qt::white));
    update();
}

// With a press at (100, 200) and the pointer now at (130, 180), the result is (30, 20): right and
// up are positive.
QPointF GVActionLabel::offsetFromPress(const QMouseEvent *event) const {
    const QPointF d = event->globalPosition() - pressGlobal_;
    // Window coordinates grow upwards.
    return QPointF(d.x(), -d.y());
}

void GVActionLabel::mousePressEvent(QMouseEvent *event) {
    mouseDown(event, 1);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(), so the
// counts arrive as 1, then 2.
void GVActionLabel::mouseDoubleClickEvent(QMouseEvent *event) {
    mouseDown(event, 2);
}

void GVActionLabel::mouseDown(QMouseEvent *event, int clickCount) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (valueDragHandler_) {
        // Qt delivers no presses to a disabled widget; the check keeps the rule explicit.
        if (!isEnabled()) return;
        pressGlobal_ = event->globalPosition();
        lastOffset_ = QPointF();
        tracking_ = Tracking::Scrub;
        valueDragHandler_(this, QPointF(), 0);
        return;
    }

    // A negative trigger count can't equal 1 or 2, so the test below never sends the action a
    // second time.
    if (clickCountToTrigger < 0 && target() && !action().isEmpty()) sendAction();
    if (clickCount == clickCountToTrigger) {
        if (target() && !doubleAction.isEmpty() && clickCount == 2) {
            ns::sendAction(doubleAction, target(), this);
        } else if (target() && !action().isEmpty()) {
            sendAction();
        } else if (!action().isEmpty()) {
            ns::sendAction(action(), qApp, this);
        }
    } else if (passesSingleClicks) {
        // An ignored press goes on to the parent widget.
        event->ignore();
    }
    // This accepts the event again, so even a press ignored just above stays with the label, which
    // then gets the moves.
    if (mouseDownMovesWindow) beginMovingWindowWithEvent(event);
}

void GVActionLabel::beginMovingWindowWithEvent(QMouseEvent *event) {
    windowPrevious_ = event->globalPosition();
    tracking_ = Tracking::MoveWindow;
    event->accept();
}

void GVActionLabel::mouseMoveEvent(QMouseEvent *event) {
    switch (tracking_) {
    case Tracking::Scrub:
        lastOffset_ = offsetFromPress(event);
        valueDragHandler_(this, lastOffset_, 1);
        break;
    case Tracking::MoveWindow: {
        // Whole positions keep rounding from adding up. After a press at x = 100.6, a move to
        // 103.2 gives 103 and a step of 2.4, moved as 2; later steps are whole numbers.
        const QPointF location(std::floor(event->globalPosition().x()),
                               std::floor(event->globalPosition().y()));
        const QPointF delta = location - windowPrevious_;
        QWidget *w = window();
        w->move(w->pos() + delta.toPoint());
        windowPrevious_ = location;
        break;
    }
    case Tracking::None:
        ns::TextField::mouseMoveEvent(event);
        return;
    }
    event->accept();
}

void GVActionLabel::mouseReleaseEvent(QMouseEvent *event) {
    const Tracking tracking = tracking_;
    // Reset before the handler runs, so that a handler which runs events finds the drag already
    // over.
    tracking_ = Tracking::None;
    if (tracking == Tracking::Scrub) {
        lastOffset_ = offsetFromPress(event);
        if (valueDragHandler_) valueDragHandler_(this, lastOffset_, 2);
    }
    if (tracking == Tracking::None) {
        ns::TextField::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}
