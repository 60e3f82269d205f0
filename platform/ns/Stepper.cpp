/*
 * Draws two stacked arrow buttons and turns presses on them into steps of a bounded value. A press
 * stores its direction in pressed_, steps once and may start a timer, whose ticks step again until
 * the release clears both. step() ends by sending the action, while setDoubleValue() does not send
 * it.
 */
#include "ns/Stepper.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

namespace ns {

Stepper::Stepper(QWidget *parent) : QWidget(parent) {}

void Stepper::setDoubleValue(double value) {
    // The inner max keeps the bounds in order for clamp; with a maximum below the minimum the
    // result is the minimum.
    value_ = std::clamp(value, min_, std::max(min_, max_));
    update();
}

void Stepper::step(int direction) {
    double value = value_ + direction * increment_;
    // From 59 in the range 0 to 59, a step of 1 gives 60, which becomes 0 when wrapping and 59
    // otherwise.
    if (value > max_) value = wraps_ ? min_ : max_;
    if (value < min_) value = wraps_ ? max_ : min_;
    value_ = value;
    update();
    sendAction();
}

void Stepper::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    pressed_ = event->position().y() < height() / 2.0 ? 1 : -1;
    step(pressed_);
    if (autorepeat_) repeatTimer_ = startTimer(400);
}

void Stepper::mouseReleaseEvent(QMouseEvent *) {
    pressed_ = 0;
    if (repeatTimer_) killTimer(repeatTimer_);
    repeatTimer_ = 0;
    update();
}

void Stepper::timerEvent(QTimerEvent *event) {
    if (event->timerId() != repeatTimer_ || pressed_ == 0) return;
    step(pressed_);
}

void Stepper::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect up(0, 0, width(), height() / 2);
    const QRect down(0, height() / 2, width(), height() - height() / 2);
    for (const auto &[rect, element, direction] : {std::tuple{up, QStyle::PE_IndicatorArrowUp, 1},
                                                   std::tuple{down, QStyle::PE_IndicatorArrowDown, -1}}) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = rect;
        if (pressed_ == direction) option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
        option.rect = rect.adjusted(2, 2, -2, -2);
        style()->drawPrimitive(element, &option, &painter, this);
    }
}

} // namespace ns
