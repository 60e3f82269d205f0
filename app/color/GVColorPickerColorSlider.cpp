/*
 * Maps a value from 0 to 1 onto a hand-drawn track and back. value_ holds the exact number, while
 * the integer position of QSlider serves its key handling and is written with signals blocked.
 * Mouse input bypasses the mouse handling of QSlider and goes through trackTo, and keys go through
 * QSlider and are then read back; both end in userChangedValue, which setDoubleValue itself does
 * not emit.
 */
#include "color/GVColorPickerColorSlider.h"

#include "ci/CIContext.h"
#include "ci/CIVector.h"
#include "foundation/GVTheme.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kSteps = 100000;

} // namespace

GVColorPickerColorSlider::GVColorPickerColorSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, kSteps);
    // One step is 1000 of 100000, or 0.01 of the range, and a page is 0.1.
    setSingleStep(kSteps / 100);
    setPageStep(kSteps / 10);
    setMinimumHeight(16);
}

void GVColorPickerColorSlider::setStartColor(const cg::Color &start, const cg::Color &end, double value) {
    startColor_ = start;
    endColor_ = end;
    setDoubleValue(value);
    update();
}

double GVColorPickerColorSlider::doubleValue() const {
    return value_;
}

void GVColorPickerColorSlider::setDoubleValue(double value) {
    value_ = std::clamp(value, 0.0, 1.0);
    const QSignalBlocker blocker(this);
    // Only the integer copy is rounded: a third is stored as 33333 steps, while doubleValue still
    // returns the exact third. Blocking signals keeps valueChanged from firing when code sets the
    // value.
    setValue(int(std::lround(value_ * kSteps)));
    update();
}

QRectF GVColorPickerColorSlider::trackRect() const {
    return QRectF(rect()).adjusted(2, 4, -2, -4);
}

QPointF GVColorPickerColorSlider::handleCenter() const {
    const QRectF t = trackRect();
    const double r = handleRadius();
    // Keeps the handle and its ring inside the track. At 160 by 20 the track starts at 2 and is
    // 156 wide, and the radius is 4, so the centre runs from 8 at value 0 to 152 at value 1.
    return {t.x() + r + 2 + doubleValue() * (t.width() - 2 * r - 4), t.center().y()};
}

void GVColorPickerColorSlider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    drawSlider(painter);
}

void GVColorPickerColorSlider::drawSlider(QPainter &p) {
    if (!startColor_.isValid() || !endColor_.isValid()) return;
    const QRectF t = trackRect();
    if (t.width() <= 0 || t.height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The track goes into a layer of its own, so that rounding its ends erases only the track.
    const double dpr = devicePixelRatioF();
    // The layer is sized in device pixels and given the same ratio, so the drawing below stays in
    // widget coordinates and is sharp on high-density screens.
    QImage track(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    track.setDevicePixelRatio(dpr);
    track.fill(Qt::transparent);
    {
        QPainter tp(&track);
        tp.setRenderHint(QPainter::Antialiasing);
        if (startColor_.alpha() < 1 || endColor_.alpha() < 1) {
            if (!backgroundCheckerFilter_) {
                backgroundCheckerFilter_ =
                    ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"));
                if (backgroundCheckerFilter_) {
                    GVAssignCanvasCheckerboardColorsToFitler(backgroundCheckerFilter_);
                    backgroundCheckerFilter_->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, -1)),
                                                       QStringLiteral("inputCenter"));
                    backgroundCheckerFilter_->setValue(5, QStringLiteral("inputWidth"));
                }
            }
            if (backgroundCheckerFilter_) {
                if (ci::CIImagePtr checker = backgroundCheckerFilter_->outputImage()) {
                    const QRectF from(0, 0, std::ceil(t.width()), std::ceil(t.height()));
                    if (cg::ImageRef image = ci::CIContext::context()->createCGImage(checker, from))
                        tp.drawImage(t.topLeft(), image->toQImage(QImage::Format_ARGB32_Premultiplied));
                }
            }
        }
        QLinearGradient gradient(t.topLeft(), t.topRight());
        gradient.setColorAt(0, startColor_.toQColor());
        gradient.setColorAt(1, endColor_.toQColor());
        tp.fillRect(t, gradient);
        // Erase the corners and a margin of two points round the track.
        tp.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        QPainterPath rounded;
        rounded.addRoundedRect(t, 3, 3);
        // DestinationOut looks only at the pen's alpha, so the white is not seen. A pen of 4
        // erases 2 on each side of the path.
        tp.strokePath(rounded, QPen(Qt::white, 4));
    }
    p.drawImage(QPointF(0, 0), track);
    QPainterPath outline;
    outline.addRoundedRect(t.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    p.strokePath(outline, QPen(Qt::black, 1));
    // The handle: a black disc in a ring of the handle colour with a soft shadow.
    const double r = handleRadius();
    const QPointF c = handleCenter();
    const QColor ring = handleColor_.isValid() ? handleColor_.toQColor() : QColor(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 96), 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r + 0.5, r + 0.5);
    p.setPen(QPen(ring, 4));
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The disc covers the inner half of the ring's pen of 4, leaving 2 of ring visible from r
    // outward.
    p.drawEllipse(c, r, r);
    p.restore();
}

void GVColorPickerColorSlider::trackTo(double x) {
    const QRectF t = trackRect();
    const double r = handleRadius();
    const double span = t.width() - 2 * r - 4;
    // Inverse of handleCenter, so the two must change together: in a widget 160 wide and 20 high,
    // x = 80 gives (80 - 8) / 144 = 0.5. A track too narrow for the handle gives 0 instead of
    // dividing by zero or less.
    const double v = span > 0 ? (x - (t.x() + r + 2)) / span : 0;
    setDoubleValue(std::clamp(v, 0.0, 1.0));
    emit userChangedValue();
}

void GVColorPickerColorSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QSlider::mousePressEvent(event);
    setSliderDown(true);
    trackTo(event->position().x());
}

void GVColorPickerColorSlider::mouseMoveEvent(QMouseEvent *event) {
    if (isSliderDown()) trackTo(event->position().x());
}

void GVColorPickerColorSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) setSliderDown(false);
}

void GVColorPickerColorSlider::keyPressEvent(QKeyEvent *event) {
    const int before = value();
    QSlider::keyPressEvent(event);
    // A key that moves nothing, such as an arrow at the end of the range, emits nothing and leaves
    // the exact value alone. A key that does move replaces it by the stepped one.
    if (value() != before) {
        value_ = double(value()) / kSteps;
        emit userChangedValue();
    }
}
