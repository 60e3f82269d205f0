/*
 * Adds press and release notices, a double-click action and a gradient track to the ns sliders,
 * and a modifier-dependent step to the stepper. The slider classes tell their delegate of a press
 * before the base class handles it, and of a release afterwards. The gradient slider holds the
 * stops and the track height, which its cell reads at each draw, so their setters request a
 * repaint.
 */
#include "foundation/KLDoubleActionSlider.h"

#include "foundation/KLControlPaths.h"
#include "foundation/KLEventAdditions.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

void KLDoubleActionSlider::mousePressEvent(QMouseEvent *event) {
    tracking_ = true;
    if (mouseDownDelegate_) mouseDownDelegate_->doubleActionSliderDidStartMouseDown(this);
    ns::Slider::mousePressEvent(event);
}

void KLDoubleActionSlider::mouseDoubleClickEvent(QMouseEvent *event) {
    if (target() && !doubleClickAction_.isEmpty()) {
        // The release that follows a double click then skips the delegate, which was not told of
        // this press either.
        tracking_ = false;
        ns::sendAction(doubleClickAction_, target(), this);
        event->accept();
        return;
    }
    // Without a double action the second press is a press like the first.
    mousePressEvent(event);
}

void KLDoubleActionSlider::mouseReleaseEvent(QMouseEvent *event) {
    ns::Slider::mouseReleaseEvent(event);
    if (!tracking_) return;
    tracking_ = false;
    if (mouseDownDelegate_) mouseDownDelegate_->doubleActionSliderWillEndMouseDown(this);
}

KLNSSlider::~KLNSSlider() = default;

void KLNSSlider::mousePressEvent(QMouseEvent *event) {
    // Qt's event is only valid during this call, so a copy is kept to hand over at the release.
    press_.reset(event->clone());
    if (kldelegate_) kldelegate_->sliderDidMouseDown(this, press_.get());
    ns::Slider::mousePressEvent(event);
}

void KLNSSlider::mouseReleaseEvent(QMouseEvent *event) {
    ns::Slider::mouseReleaseEvent(event);
    // A release without a recorded press is not reported.
    if (kldelegate_ && press_) kldelegate_->sliderDidMouseUp(this, press_.get());
    press_.reset();
}

void KLGradientBackgroundSliderCell::drawBarInside(QPainter &painter, const QRectF &rect, bool flipped) {
    // The cast gives null for any other kind of control, which then gets the base drawing.
    auto *slider = qobject_cast<KLGradientBackgroundSlider *>(controlView());
    if (!slider || isVertical() || !slider->backgroundGradient()) {
        ns::SliderCell::drawBarInside(painter, rect, flipped);
        return;
    }
    // The bar's height is applied last and wins over the minimum of 1. A track of 8 in a bar 20
    // high starts 6 below its top; in a bar 6 high it shrinks to 6.
    const double h = std::min(std::max(slider->backgroundTrackHeight(), 1.0), rect.height());
    const QRectF track(rect.x(), rect.y() + rect.height() * 0.5 - h * 0.5, rect.width(), h);
    // Keeps the clip and the opacity from affecting whatever is painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(KLBezierPathWithRoundRectInRect(track, h / 2).toQPainterPath());
    if (!slider->isEnabled()) painter.setOpacity(0.45);
    QLinearGradient gradient(track.topLeft(), track.topRight());
    gradient.setStops(*slider->backgroundGradient());
    painter.fillRect(track, gradient);
    painter.restore();
}

KLGradientBackgroundSlider::KLGradientBackgroundSlider(QWidget *parent) : ns::Slider(parent) {
    kl_installGradientCell();
}

void KLGradientBackgroundSlider::kl_installGradientCell() {
    // The range, value, ticks, target and flags live in the slider, so a new cell takes them over as
    // they are.
    if (!dynamic_cast<KLGradientBackgroundSliderCell *>(cell()))
        setCell(std::make_unique<KLGradientBackgroundSliderCell>());
    // Runs even when the gradient cell is already there, so calling this again discards a track
    // height set earlier.
    setBackgroundTrackHeight(8);
}

void KLGradientBackgroundSlider::setBackgroundGradient(std::optional<QGradientStops> gradient) {
    backgroundGradient_ = std::move(gradient);
    update();
}

void KLGradientBackgroundSlider::setBackgroundColors(const QList<QColor> &colors) {
    backgroundColors_ = colors;
    if (colors.isEmpty()) {
        setBackgroundGradient(std::nullopt);
        return;
    }
    QGradientStops stops;
    if (colors.size() == 1) {
        // A single colour is handled apart because the spacing below would divide by zero.
        stops = {{0.0, colors[0]}, {1.0, colors[0]}};
    } else {
        // Three colours land at 0, 0.5 and 1.
        for (qsizetype i = 0; i < colors.size(); ++i)
            stops.append({double(i) / double(colors.size() - 1), colors[i]});
    }
    setBackgroundGradient(stops);
}

void KLGradientBackgroundSlider::setBackgroundColor(const QColor &start, const QColor &endColor) {
    setBackgroundColors({start, endColor});
}

void KLGradientBackgroundSlider::setBackgroundTrackHeight(double height) {
    backgroundTrackHeight_ = height;
    update();
}

void GVOptionStepper::mousePressEvent(QMouseEvent *event) {
    // Set at every press, before the base class handles it, so a plain press returns to 1 after an
    // Alt press. The float constant widens to about 0.1000000015, not the double 0.1.
    setIncrement(KLEventAdditions::optionKeyDown() ? double(0.1f) : 1.0);
    ns::Stepper::mousePressEvent(event);
}
