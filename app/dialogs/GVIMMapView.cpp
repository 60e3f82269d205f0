/*
 * Shows a world map that can be dragged and zoomed, with an optional pin. The state is a centre
 * and a span: centre points hold latitude in x and longitude in y, and the span is the number of
 * degrees of longitude across the widget's width. Programmed moves, animation steps, the wheel and
 * dragging change these two, pass the centre through clampedCenter and ask for a repaint.
 * paintEvent derives the whole picture from them, with one scale for both axes, so degrees and
 * pixels convert linearly.
 */
#include "dialogs/GVIMMapView.h"

#include "foundation/KLLocalizedString.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

GVIMMapView::GVIMMapView(QWidget *parent) : QWidget(parent) {
    setMinimumSize(200, 120);
    setEarthImagePath(defaultEarthImagePath());
    animation_.setDuration(300);
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    // Each step is clamped again because setCenter may aim past ±180° to take the short way; the
    // wrap brings the longitude back into range.
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        center_ = clampedCenter(value.toPointF());
        update();
    });
}

QString GVIMMapView::defaultEarthImagePath() {
    return QStringLiteral("/usr/share/xplanet/images/earth.jpg");
}

void GVIMMapView::setEarthImagePath(const QString &path) {
    // An empty path, a missing file or one that cannot be decoded leaves a null image, and
    // paintEvent then draws a plain coloured Earth instead.
    earth_ = path.isEmpty() || !QFileInfo::exists(path) ? QImage() : QImage(path);
    if (!earth_.isNull()) earth_ = earth_.convertToFormat(QImage::Format_RGB32);
    update();
}

double GVIMMapView::pixelsPerDegree() const {
    // A width of 720 with a span of 180° gives 4 pixels per degree. The floor of 1 keeps the scale
    // above zero for a widget without width, since other methods divide by it.
    return std::max(1, width()) / span_;
}

QPointF GVIMMapView::clampedCenter(QPointF center) const {
    // The view's half height in degrees stays inside the poles where it can.
    const double half = height() / 2.0 / pixelsPerDegree();
    // At 4 pixels per degree a height of 400 shows 50° each side of the centre, so the latitude is
    // held within ±40°. If the view is taller than the whole Earth the limit is 0 and the map sits
    // on the equator.
    const double limit = std::max(0.0, 90.0 - half);
    // Wraps the longitude into −180 up to, but not including, 180: 190 gives 370, then 10, then
    // −170.
    double lon = std::fmod(center.y() + 180.0, 360.0);
    // fmod keeps the sign of its first argument, so −190 gives −10 here and needs a full turn
    // added to end at 170.
    if (lon < 0) lon += 360.0;
    return QPointF(std::clamp(center.x(), -limit, limit), lon - 180.0);
}

void GVIMMapView::setSpanDegrees(double span) {
    span_ = std::clamp(span, MinimumSpanDegrees, MaximumSpanDegrees);
    // The latitude limit depends on the span, so zooming out can push the centre back towards the
    // equator.
    center_ = clampedCenter(center_);
    update();
}

void GVIMMapView::setRegion(QPointF center, double metres, bool animated) {
    // Turns metres into degrees at 111320 metres each, the same at every latitude: 1113200 metres
    // gives 10°. The span is set first because setCenter clamps against it; it changes at once,
    // and only the centre is animated.
    setSpanDegrees(metres / 111320.0);
    setCenter(center, animated);
}

void GVIMMapView::setCenter(QPointF coordinate, bool animated) {
    // A running animation would overwrite the new centre with its next step.
    animation_.stop();
    if (!animated || !isVisible()) {
        center_ = clampedCenter(coordinate);
        update();
        return;
    }
    // The short way round in longitude.
    QPointF target = coordinate;
    // From 170° to −170° the target becomes 190°, a move of 20° instead of 340°. One turn is
    // enough as long as the given longitude is within ±180°.
    if (target.y() - center_.y() > 180) target.ry() -= 360;
    if (center_.y() - target.y() > 180) target.ry() += 360;
    animation_.setStartValue(center_);
    animation_.setEndValue(target);
    animation_.start();
}

// Without a coordinate the pin goes and the "No location" label takes its place. The centre is not
// moved to the pin.
void GVIMMapView::setPin(std::optional<QPointF> coordinate, const QString &title) {
    pin_ = coordinate;
    pinTitle_ = title;
    update();
}

QPointF GVIMMapView::coordinateForPoint(QPointF point) const {
    const double ppd = pixelsPerDegree();
    // View y grows downwards while latitude grows upwards, hence the minus. Points beyond a pole
    // are clamped to ±90° in the result.
    const double lat = center_.x() - (point.y() - height() / 2.0) / ppd;
    double lon = center_.y() + (point.x() - width() / 2.0) / ppd;
    lon = std::fmod(lon + 180.0, 360.0);
    if (lon < 0) lon += 360.0;
    return QPointF(std::clamp(lat, -90.0, 90.0), lon - 180.0);
}

QPointF GVIMMapView::pointForCoordinate(QPointF coordinate) const {
    const double ppd = pixelsPerDegree();
    double dlon = coordinate.y() - center_.y();
    // Picks the copy of the coordinate nearest the centre: with the centre at 170°, a pin at −170°
    // has a difference of −340°, which becomes 20°, to the right of the middle.
    if (dlon > 180) dlon -= 360;
    if (dlon < -180) dlon += 360;
    return QPointF(width() / 2.0 + dlon * ppd, height() / 2.0 + (center_.x() - coordinate.x()) * ppd);
}

void GVIMMapView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // This colour stays visible above and below the Earth when the view reaches past the poles.
    painter.fillRect(rect(), QColor(24, 48, 84));
    const double ppd = pixelsPerDegree();
    // The Earth's left edge (longitude −180) and top edge (latitude 90) in view points.
    const double left = width() / 2.0 - (center_.y() + 180.0) * ppd;
    const double top = height() / 2.0 - (90.0 - center_.x()) * ppd;
    const double earthWidth = 360.0 * ppd, earthHeight = 180.0 * ppd;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Neighbouring copies fill the view across the 180° meridian. With a width of 720, a span of
    // 180° and the centre at 170°, the middle copy runs from −1040 to 400 and the next one covers
    // the rest.
    for (int copy = -1; copy <= 1; ++copy) {
        const QRectF target(left + copy * earthWidth, top, earthWidth, earthHeight);
        const QRectF visible = target.intersected(QRectF(rect()));
        if (visible.isEmpty()) continue;
        if (!earth_.isNull()) {
            // Only the part of the picture that shows is scaled.
            const double sx = earth_.width() / earthWidth, sy = earth_.height() / earthHeight;
            const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                                visible.width() * sx, visible.height() * sy);
            painter.drawImage(visible, earth_, source);
        } else {
            painter.fillRect(visible, QColor(40, 72, 110));
        }
        // Meridians and parallels every 30° (every 10° when closer).
        const int step = span_ > 120 ? 30 : span_ > 30 ? 10 : span_ > 5 ? 1 : 0;
        // At a span of 5° or less no lines are drawn. The loops below must not be reached with a
        // step of 0, as they would never end.
        if (step == 0) continue;
        // The lines are fainter over the picture than over the plain fill.
        painter.setPen(QPen(QColor(255, 255, 255, earth_.isNull() ? 110 : 40), 1));
        for (int lon = -180; lon <= 180; lon += step) {
            const double x = target.left() + (lon + 180) * ppd;
            if (x >= visible.left() && x <= visible.right())
                painter.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
        }
        for (int lat = -90; lat <= 90; lat += step) {
            const double y = target.top() + (90 - lat) * ppd;
            if (y >= visible.top() && y <= visible.bottom())
                painter.drawLine(QPointF(visible.left(), y), QPointF(visible.right(), y));
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (pin_) {
        // The foot of the stem marks the coordinate. The head is centred 18 above it with radius
        // 7, so it reaches down to 11 and covers the top of the 12 long stem.
        const QPointF p = pointForCoordinate(*pin_);
        QPainterPath head;
        head.addEllipse(p + QPointF(0, -18), 7, 7);
        painter.setPen(QPen(QColor(40, 40, 40), 1.5));
        painter.drawLine(p, p + QPointF(0, -12));
        painter.setBrush(QColor(226, 48, 48));
        painter.drawPath(head);
        if (!pinTitle_.isEmpty()) {
            QFont font = painter.font();
            font.setBold(true);
            painter.setFont(font);
            // The text is measured first so that its pale backing can be drawn underneath,
            // slightly larger than the title.
            const QRectF box =
                painter.boundingRect(QRectF(p.x() + 10, p.y() - 34, 400, 20), Qt::AlignLeft, pinTitle_);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 210));
            painter.drawRoundedRect(box.adjusted(-4, -1, 4, 1), 4, 4);
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignLeft, pinTitle_);
        }
    } else {
        const QString text = KLLocalizedString("No location");
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 1.4);
        font.setBold(true);
        painter.setFont(font);
        const QRectF box = painter.boundingRect(QRectF(rect()), Qt::AlignCenter, text);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRoundedRect(box.adjusted(-10, -5, 10, 5), 6, 6);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text);
    }
}

void GVIMMapView::wheelEvent(QWheelEvent *event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    // The point under the pointer stays where it is.
    const QPointF at = event->position();
    const QPointF before = coordinateForPoint(at);
    // One wheel notch is 120 units and scales the span by 0.8: 100° becomes 80° inwards or 125°
    // outwards. Fractions of a notch scale in proportion to the exponent.
    setSpanDegrees(span_ * std::pow(0.8, steps));
    const QPointF after = coordinateForPoint(at);
    // With a width of 720, a point 180 pixels right of a centre at 0° is at 45°. Zooming from 180°
    // to 144° would put 36° there, so the centre moves by 9°. Near the poles the clamp wins and
    // the point may shift.
    center_ = clampedCenter(center_ + (before - after));
    update();
    event->accept();
}

void GVIMMapView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    animation_.stop();
    dragStart_ = event->position();
    // Moves are measured from the press, not from the previous event, so rounding does not add up.
    // dragStart_ also serves as the sign that a drag is under way.
    dragCenter_ = center_;
    setCursor(Qt::ClosedHandCursor);
}

void GVIMMapView::mouseMoveEvent(QMouseEvent *event) {
    if (!dragStart_) return;
    const QPointF delta = (event->position() - *dragStart_) / pixelsPerDegree();
    // The map follows the pointer: 40 pixels to the right at 4 pixels per degree lowers the
    // centre's longitude by 10°, and dragging down raises its latitude.
    center_ = clampedCenter(dragCenter_ + QPointF(delta.y(), -delta.x()));
    update();
}

void GVIMMapView::mouseReleaseEvent(QMouseEvent *) {
    dragStart_.reset();
    unsetCursor();
}

void GVIMMapView::contextMenuEvent(QContextMenuEvent *event) {
    // The owner supplies the menu through this callback, given the position in the widget and on
    // the screen. The event is accepted even without one, so it does not pass to the parent.
    if (menuRequested) menuRequested(event->pos(), event->globalPos());
    event->accept();
}
