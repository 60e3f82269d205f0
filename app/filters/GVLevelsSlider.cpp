// The levels slider and its handles. Positions are frames in the slider's own coordinates (y up, as
// ns::View.h keeps them); a handle's value and its frame x follow one rule, (width − 11) × value, so a
// resize moves the handles and keeps the values.

#include "filters/GVLevelsSlider.h"

#include "bezier/KLNSBezierPathAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVTheme.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/EventTracker.h"
#include "ns/UndoManager.h"
#include "ns/View.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
// The drag loop asks only for these two event types: drags move the handle and the release ends
// it.
constexpr quint64 kDragMask =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);
} // namespace

// ---- Handle ----

GVLevelsSliderWidget::GVLevelsSliderWidget(GVLevelsSlider *slider) : QWidget(slider), slider_(slider) {
    resize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The value is stored before it is reported, so a delegate reading the slider sees the new one.
// The tolerance also ends feedback: a delegate that sets the same value again causes no second
// report.
void GVLevelsSliderWidget::setFloatValue(double value) {
    if (std::fabs(value - floatValue_) <= 1e-6) return;
    floatValue_ = value;
    if (slider_) slider_->sliderWidgetDidChangeValue(this);
}

// With the white handle's frame at x = 100, black stops at 98; on a slider 211 wide that gap of 2
// points is 0.01 in value. Only dragging uses this limit, the value setters do not.
double GVLevelsSliderWidget::clampToOpposite(double x) const {
    if (!slider_) return x;
    if (sliderId_ == 0 && slider_->white()) return std::min(x, slider_->whiteFrame().x() - 2);
    if (sliderId_ == 2 && slider_->black()) return std::max(x, slider_->blackFrame().x() + 2);
    return x;
}

void GVLevelsSliderWidget::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    event->accept();
    mouseDown(ns::Event::fromQt(event, this));
}

void GVLevelsSliderWidget::mouseDown(const ns::Event &down) {
    if (!slider_) return;
    mouseDown_ = true;
    update();
    // Everything the drag changes is one undo step: the event's group stays open until it ends.
    ns::UndoManager::EventTrackingScope tracking;
    // Events handled while the loop waits may delete this handle. The guarded pointer shows that,
    // and the loop then returns without touching any member.
    QPointer<GVLevelsSliderWidget> self(this);
    const QRectF bounds = ns::bounds(slider_);
    // The pointer and the frame are both remembered at the press, so the handle follows the
    // movement and does not jump to the pointer. Pressed at 54 with the frame at 50, a drag to 64
    // puts the frame at 60.
    const double startX = klConvertPointFromWindow(slider_, down.locationInWindow()).x();
    const double startFrameX = ns::frame(this).x();
    for (;;) {
        std::optional<ns::Event> event =
            ns::EventTracker::shared().nextEventMatchingMask(window(), kDragMask, QDeadlineTimer(10000));
        if (!self || !slider_) return;
        if (!event || event->type() == ns::Event::LeftMouseUp) break;
        const double mouseX = klConvertPointFromWindow(slider_, event->locationInWindow()).x();
        const double offset = float(mouseX - startX);
        QRectF f = ns::frame(this);
        f.moveLeft(clampToOpposite(startFrameX + offset));
        f = GVKeepInRect(f, bounds);
        ns::setFrame(this, f);
        slider_->update();
        const double x = f.x();
        const double track = bounds.width() - kSize;
        // The inverse of `place`: on a slider 211 wide the track is 200, so x = 50 gives 0.25. A
        // slider no wider than a handle has no track and gives 0, which avoids dividing by zero.
        const double value = std::fabs(x) <= 1e-6 || track <= 0 ? 0.0 : double(float(x / track));
        // The frame has already moved here, so a delegate called from this line finds position and
        // value in step.
        setFloatValue(value);
        update();
    }
    mouseDown_ = false;
    update();
}

void GVLevelsSliderWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An upward triangle, apex at the top centre, base 3 points above the bottom edge (Qt's y down).
    cg::Path triangle;
    triangle.moveTo(QPointF(kSize / 2.0, 0.5));
    triangle.lineTo(QPointF(kSize - 0.5, kSize - 3));
    triangle.lineTo(QPointF(0.5, kSize - 3));
    triangle.closePath();
    const QPainterPath path = bezierPathByRoundingCornersToRadius(triangle, 2).toQPainterPath();
    QColor fill = sliderId_ == 0   ? QColor::fromRgbF(0.25f, 0.25f, 0.25f)
                  : sliderId_ == 1 ? QColor::fromRgbF(0.6f, 0.6f, 0.6f)
                                   : Qt::white;
    // The accent colour replaces the handle's own grey or white for as long as the drag loop runs.
    if (mouseDown_) fill = GVControlAccentColor();
    p.fillPath(path, fill);
    p.setPen(QPen(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1.0f), 0.5));
    p.drawPath(path);
}

// ---- Slider ----

GVLevelsSlider::GVLevelsSlider(QWidget *parent) : QWidget(parent) {
    setMinimumHeight(GVLevelsSliderWidget::kSize);
    black_ = new GVLevelsSliderWidget(this);
    white_ = new GVLevelsSliderWidget(this);
    // Created last, gamma lies above the other two and takes the press where handles overlap.
    gamma_ = new GVLevelsSliderWidget(this);
    black_->setSliderId(0);
    gamma_->setSliderId(1);
    white_->setSliderId(2);
    // No delegate yet: the starting values report to nobody.
    black_->setFloatValue(0);
    white_->setFloatValue(1);
    gamma_->setFloatValue(0.5);
    // These places use the width at construction; `resizeEvent` puts the handles right once the
    // slider gets its real size.
    place(black_, 0);
    place(white_, 1);
    place(gamma_, 0.5);
}

GVLevelsSlider::~GVLevelsSlider() {
    delegate_ = nullptr;
}

// Moves the handle without storing or reporting a value. On a slider 211 wide, 0.25 gives x = (211
// − 11) × 0.25 = 50. The value is not clamped, so one outside 0 to 1 puts the handle beyond the
// track.
void GVLevelsSlider::place(GVLevelsSliderWidget *handle, double value) {
    if (!handle) return;
    QRectF f = ns::frame(handle);
    f.moveLeft((ns::bounds(this).width() - GVLevelsSliderWidget::kSize) * value);
    // With y up, 0 is the bottom edge of the slider.
    f.moveTop(0);
    f.setSize(QSizeF(GVLevelsSliderWidget::kSize, GVLevelsSliderWidget::kSize));
    ns::setFrame(handle, f);
}

double GVLevelsSlider::blackValue() const {
    return black_ ? black_->floatValue() : 0;
}
// Gives 0 once `setupForOutValues` has removed the handle, so 0 does not prove that a gamma handle
// stands at the left end.
double GVLevelsSlider::gammaValue() const {
    return gamma_ ? gamma_->floatValue() : 0;
}
double GVLevelsSlider::whiteValue() const {
    return white_ ? white_->floatValue() : 0;
}

// The handle is placed first, so the delegate told by `setFloatValue` sees the new frame. Placing
// happens even when the value is too close to the old one to be reported. The other two setters
// work the same way.
void GVLevelsSlider::setBlackValue(double value) {
    place(black_, value);
    if (black_) black_->setFloatValue(value);
}
void GVLevelsSlider::setGammaValue(double value) {
    place(gamma_, value);
    if (gamma_) gamma_->setFloatValue(value);
}
void GVLevelsSlider::setWhiteValue(double value) {
    place(white_, value);
    if (white_) white_->setFloatValue(value);
}

QRectF GVLevelsSlider::blackFrame() const {
    return black_ ? ns::frame(black_) : QRectF();
}
QRectF GVLevelsSlider::gammaFrame() const {
    return gamma_ ? ns::frame(gamma_) : QRectF();
}
QRectF GVLevelsSlider::whiteFrame() const {
    return white_ ? ns::frame(white_) : QRectF();
}

// The handle leaves the slider at once, but its deletion waits for the event loop, so code of the
// handle still running can finish. Clearing the pointer makes the accessors treat it as missing,
// and a second call skips this part.
void GVLevelsSlider::setupForOutValues() {
    if (gamma_) {
        gamma_->hide();
        gamma_->setParent(nullptr);
        gamma_->deleteLater();
        gamma_ = nullptr;
    }
    isForOut_ = true;
    update();
}

void GVLevelsSlider::sliderWidgetDidChangeValue(GVLevelsSliderWidget *handle) {
    if (delegate_ && handle) delegate_->levelsSliderDidChange(this, handle->sliderId());
}

// Only the frames change here; the values stay, so the delegate hears nothing. A removed gamma
// handle is skipped by `place`.
void GVLevelsSlider::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place(black_, blackValue());
    place(gamma_, gammaValue());
    place(white_, whiteValue());
}

void GVLevelsSlider::paintEvent(QPaintEvent *) {
    if (!isForOut_) return;
    QPainter p(this);
    // The bar: 5 points high, its ends 5.5 points inside, its top 1 point below the top edge.
    const QRectF bar(5.5, 1, width() - 11, 5);
    // The ends of the gradient lie under the centres of handles at 0 and 1: with a width of 200
    // the bar runs from 5.5 to 194.5, and a handle at 1 has its frame at 189 and its centre at
    // 194.5.
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, Qt::white);
    p.fillRect(bar, gradient);
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.2f));
    // An open outline of the left, top and right edges, with no line along the bottom. The
    // half-point inset keeps the one-point stroke inside the bar on those sides.
    QPainterPath shadow;
    shadow.moveTo(bar.left() + 0.5, bar.bottom());
    shadow.lineTo(bar.left() + 0.5, bar.top() + 0.5);
    shadow.lineTo(bar.right() - 0.5, bar.top() + 0.5);
    shadow.lineTo(bar.right() - 0.5, bar.bottom());
    p.drawPath(shadow);
}
