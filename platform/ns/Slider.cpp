/*
 * Puts a floating-point range on top of an integer QSlider that runs from 0 to kSteps, with an
 * optional circular form. value_ holds the exact value and syncPosition derives the integer
 * position from it; movement by the user comes back through valueChanged to userMoved, which
 * converts the other way. The syncing_ flag tells the two directions apart. Actions go out at once
 * when continuous, otherwise once at the end of a drag, remembered in changedDuringTrack_. Linear
 * sliders are painted by a replaceable cell, circular ones by the slider itself.
 */
#include "ns/Slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

namespace ns {

bool SliderCell::isVertical() const {
    return slider_ && slider_->isVertical();
}

namespace {
QStyleOptionSlider styleOption(const Slider *slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    // No part is selected here; each drawing method adds its own, so bar and knob can be painted
    // separately.
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.maximum = slider->maximum();
    option.minimum = slider->minimum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    // Styles put the minimum of a vertical slider at the top unless upsideDown is set, hence the
    // negation for that orientation.
    option.upsideDown = slider->orientation() == Qt::Horizontal ? slider->invertedAppearance()
                                                                : !slider->invertedAppearance();
    option.direction = Qt::LeftToRight;
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    if (slider->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    return option;
}
} // namespace

QRectF SliderCell::barRect() const {
    if (!slider_) return {};
    const QStyleOptionSlider option = styleOption(slider_);
    return slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider_);
}

QRectF SliderCell::knobRect() const {
    if (!slider_) return {};
    const QStyleOptionSlider option = styleOption(slider_);
    return slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_);
}

// The rectangle is ignored, as the style works out the groove's place from the option. Tick marks
// go with the bar so that the knob is painted over them. slider_ must be set, which setCell does.
void SliderCell::drawBarInside(QPainter &painter, const QRectF &, bool) {
    QStyleOptionSlider option = styleOption(slider_);
    option.subControls = QStyle::SC_SliderGroove;
    if (slider_->numberOfTickMarks() > 0) option.subControls |= QStyle::SC_SliderTickmarks;
    slider_->style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, slider_);
}

void SliderCell::drawKnob(QPainter &painter, const QRectF &) {
    QStyleOptionSlider option = styleOption(slider_);
    option.subControls = QStyle::SC_SliderHandle;
    if (slider_->isSliderDown()) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    }
    slider_->style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, slider_);
}

Slider::Slider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    QSlider::setRange(0, kSteps);
    setCell(std::make_unique<SliderCell>());
    connect(this, &QSlider::valueChanged, this, &Slider::userMoved);
    connect(this, &QSlider::sliderPressed, this, [this] { changedDuringTrack_ = false; });
}

Slider::~Slider() = default;

void Slider::setCell(std::unique_ptr<SliderCell> cell) {
    cell_ = std::move(cell);
    // The cell reads all its state through this back pointer. A null cell is allowed, and
    // paintEvent then leaves the drawing to QSlider.
    if (cell_) cell_->slider_ = this;
    update();
}

void Slider::setMinValue(double value) {
    min_ = value;
    // Setting the value again clamps it to the new range and moves the knob, even if the value
    // itself stays the same.
    setDoubleValue(value_);
}

void Slider::setMaxValue(double value) {
    max_ = value;
    setDoubleValue(value_);
}

void Slider::setDoubleValue(double value) {
    // NaN would pass through the clamp and has no integer position, so it becomes the minimum.
    if (std::isnan(value)) value = min_;
    // std::clamp needs its bounds in order, while min_ may be larger than max_ for a reversed
    // range.
    value_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    syncPosition();
    update();
}

void Slider::syncPosition() {
    const double span = max_ - min_;
    // The fraction of the range times kSteps: in a range from 0 to 10, 2.5 lands at a quarter of
    // kSteps. A reversed range works too, as both differences are then negative. An empty range
    // would divide by zero and gets position 0.
    const int position = span == 0 ? 0 : int(std::lround((value_ - min_) / span * kSteps));
    // setValue emits valueChanged, which would make userMoved overwrite value_ with the rounded
    // position and report a user change.
    syncing_ = true;
    QSlider::setValue(position);
    syncing_ = false;
}

void Slider::userMoved(int position) {
    if (syncing_) return;
    double value = min_ + (max_ - min_) * double(position) / kSteps;
    if (tickValuesOnly_) value = closestTickMarkValueToValue(value);
    value_ = value;
    // The knob stands where the user dragged it, so it is moved to the tick that was chosen.
    if (tickValuesOnly_) syncPosition();
    emit userChangedValue(value_);
    // Keys and the wheel change the value without the slider being held down, so no release will
    // follow and the action is sent now.
    if (continuous_ || !isSliderDown()) {
        sendAction();
    } else {
        changedDuringTrack_ = true;
    }
}

void Slider::setSliderType(SliderType type) {
    sliderType_ = type;
    updateGeometry();
    update();
}

double Slider::circularValueAtPoint(QPointF point) const {
    const QPointF centre = QRectF(rect()).center();
    // Clockwise from the top, in degrees within [0, 360).
    double degrees = std::atan2(point.x() - centre.x(), centre.y() - point.y()) * 180 / M_PI;
    if (degrees < 0) degrees += 360;
    return min_ + (max_ - min_) * degrees / 360;
}

void Slider::trackCircular(QPointF point) {
    const double value = circularValueAtPoint(point);
    // Moving the pointer along the same radius leaves the angle unchanged and must not report a
    // change.
    if (std::abs(value - value_) < 1e-12) return;
    value_ = value;
    // userMoved stays silent during this call, so the signal and the action are issued below.
    syncPosition();
    update();
    emit userChangedValue(value_);
    if (continuous_)
        sendAction();
    else
        changedDuringTrack_ = true;
}

void Slider::mousePressEvent(QMouseEvent *event) {
    if (sliderType_ != SliderType::Circular) {
        QSlider::mousePressEvent(event);
        return;
    }
    event->accept();
    if (!isEnabled() || event->button() != Qt::LeftButton) return;
    // Moves and releases count only after a left press that was taken here.
    circularTracking_ = true;
    changedDuringTrack_ = false;
    setSliderDown(true);
    trackCircular(event->position());
}

void Slider::mouseMoveEvent(QMouseEvent *event) {
    if (sliderType_ != SliderType::Circular) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if (circularTracking_) trackCircular(event->position());
}

void Slider::mouseReleaseEvent(QMouseEvent *event) {
    if (sliderType_ == SliderType::Circular) {
        event->accept();
        if (circularTracking_) {
            circularTracking_ = false;
            // The slider is let go before the action is sent, so a target that asks isSliderDown
            // gets false.
            setSliderDown(false);
            if (changedDuringTrack_ && !continuous_) sendAction();
        }
        changedDuringTrack_ = false;
        return;
    }
    // The base class ends its drag first; the single deferred action follows with the final value.
    QSlider::mouseReleaseEvent(event);
    if (changedDuringTrack_ && !continuous_) sendAction();
    changedDuringTrack_ = false;
}

void Slider::keyPressEvent(QKeyEvent *event) {
    if ((event->modifiers() & Qt::AltModifier) && altIncrement_ > 0) {
        int sign = 0;
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) sign = 1;
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) sign = -1;
        if (sign != 0) {
            // setDoubleValue clamps and reports nothing, so the signal and action follow by hand.
            // With a maximum of 10, a value of 9.5 and an increment of 1 the result is 10.
            setDoubleValue(value_ + sign * altIncrement_);
            emit userChangedValue(value_);
            sendAction();
            return;
        }
    }
    QSlider::keyPressEvent(event);
}

void Slider::setNumberOfTickMarks(int count) {
    tickMarks_ = std::max(0, count);
    // The marks include both ends, so 5 marks make 4 gaps of kSteps / 4 each. With fewer than two
    // there is no gap to measure.
    setTickInterval(tickMarks_ > 1 ? kSteps / (tickMarks_ - 1) : 0);
    setTickMarkPosition(tickPosition_);
}

void Slider::setTickMarkPosition(TickMarkPosition position) {
    // Kept even while there are no marks, so that it applies once setNumberOfTickMarks adds some.
    tickPosition_ = position;
    if (tickMarks_ == 0) {
        setTickPosition(QSlider::NoTicks);
    } else {
        setTickPosition(position == TickMarkPosition::Below ? QSlider::TicksBelow : QSlider::TicksAbove);
    }
}

double Slider::closestTickMarkValueToValue(double value) const {
    if (tickMarks_ < 1) return value;
    // A single mark stands for the middle of the range.
    if (tickMarks_ == 1) return (min_ + max_) / 2;
    const double step = (max_ - min_) / (tickMarks_ - 1);
    // Rounds to a whole number of gaps from the minimum. From 0 to 10 with 5 marks the step is
    // 2.5, so 6 is 2.4 steps, rounds to 2 and gives 5.
    return min_ + std::round((value - min_) / step) * step;
}

void Slider::setControlSize(ControlSize size) {
    controlSize_ = size;
    updateGeometry();
}

QSize Slider::sizeHint() const {
    if (sliderType_ == SliderType::Circular)
        return controlSize_ == ControlSize::Regular ? QSize(28, 28) : QSize(20, 20);
    QSize size = QSlider::sizeHint();
    // Smaller sizes only cap the height the style asks for; they never raise it.
    if (controlSize_ == ControlSize::Mini) size.setHeight(std::min(size.height(), 15));
    if (controlSize_ == ControlSize::Small) size.setHeight(std::min(size.height(), 18));
    return size;
}

void Slider::paintCircular(QPainter &painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height()) - 2.0;
    const QRectF dial(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    const QPalette pal = palette();
    painter.setPen(QPen(pal.color(QPalette::Mid), 1));
    painter.setBrush(pal.color(isEnabled() ? QPalette::Button : QPalette::Window));
    painter.drawEllipse(dial);
    const double span = max_ - min_;
    const double radians = span == 0 ? 0 : (value_ - min_) / span * 2 * M_PI;
    // Keeps the knob inside the rim: a widget of 28 by 28 has a dial radius of 13, the knob's
    // centre runs at 8.5, and with its own radius of 2.5 it reaches 11.
    const double r = side / 2 - 4.5;
    // Sine for x and negated cosine for y match the angles of circularValueAtPoint, so the knob
    // appears in the direction of the pointer.
    const QPointF knob = dial.center() + QPointF(std::sin(radians) * r, -std::cos(radians) * r);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
    painter.drawEllipse(knob, 2.5, 2.5);
}

void Slider::paintEvent(QPaintEvent *event) {
    if (sliderType_ == SliderType::Circular) {
        QPainter painter(this);
        paintCircular(painter);
        return;
    }
    if (!cell_) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The bar goes first, as the knob lies on top of it.
    cell_->drawBarInside(painter, cell_->barRect(), true);
    cell_->drawKnob(painter, cell_->knobRect());
}

} // namespace ns
