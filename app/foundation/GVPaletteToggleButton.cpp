/*
 * Paints on/off buttons whose look is worked out in each paint from the button state, the
 * appearance and the layout. The palette toggle fills and strokes one box and takes its shades
 * from virtual functions, so the toolbar variant overrides nothing but colours. The toolbar cell
 * and the preferences button instead draw their mark first and then let the base class paint over
 * it.
 */
#include "foundation/GVPaletteToggleButton.h"

#include "foundation/GVPaletteHighlightButton.h"
#include "foundation/GVTheme.h"
#include "foundation/KLControlPaths.h"
#include "foundation/KLNSViewAdditions.h"

#include <QApplication>
#include <QPainter>
#include <QWindow>
#include <cmath>

namespace {
QColor white(double level) {
    return QColor::fromRgbF(float(level), float(level), float(level));
}
} // namespace

// The focus connection has this button as its context object, so it ends when the button is
// destroyed.
GVPaletteToggleButton::GVPaletteToggleButton(QWidget *parent) : ns::Button(parent) {
    setButtonType(ButtonType::PushOnPushOff);
    setBordered(false);
    registerForNotifications();
    // The accent fill follows whether the window is the active one.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { update(); });
}

void GVPaletteToggleButton::setKllayout(qint64 layout) {
    kllayout_ = layout;
    update();
}

QColor GVPaletteToggleButton::backgroundColor() const {
    return KLIsDarkMode() ? white(0.2) : white(0.95);
}
QColor GVPaletteToggleButton::borderColor() const {
    return KLIsDarkMode() ? white(0.3) : white(0.8);
}
QColor GVPaletteToolbarToggleButton::backgroundColor() const {
    return KLIsDarkMode() ? white(0.3) : white(0.85);
}
QColor GVPaletteToolbarToggleButton::borderColor() const {
    return KLIsDarkMode() ? white(0.0) : white(0.7);
}

QImage GVPaletteToggleButton::selectedImage() const {
    return GVSelectedTemplateImageWithName(imageName(), klHiDPIScale(this));
}

QImage GVPaletteToggleButton::regularImage() const {
    return GVUnSelectedTemplateImageWithName(imageName(), klHiDPIScale(this));
}

void GVPaletteToggleButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Joined segments extend their box past the widget; the clip cuts it off there.
    painter.setClipRect(rect());

    const double scale = klHiDPIScale(this);
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Puts the 1 wide border on whole pixels. At scale 1 the inset becomes 0.5 and the line covers
    // 0 to 1; at scale 2 the inset of 1 gives 0.5 to 1.5, which is already two whole device
    // pixels.
    if (std::abs(scale - 1) < 0.000001) r.adjust(-0.5, -0.5, 0.5, 0.5);
    QRectF b = rect();
    switch (kllayout_) {
    case 1:
        // For a 40 wide widget at scale 1 the box runs from 0.5 to 49.5. Its right corners lie
        // beyond the clip at 40, so that side looks straight.
        r.setWidth(r.width() + 10);
        if (std::abs(scale - 2) < 0.000001) r.translate(-0.5, 0);
        b.translate(1, 0);
        break;
    case 2:
        r = QRectF(r.x() - 10, r.y(), r.width() + 20, r.height());
        break;
    case 3:
        // Moving the left edge by 10 and widening by 10 leaves the right edge where it was.
        r = QRectF(r.x() - 10, r.y(), r.width() + 10, r.height());
        b.translate(-1, 0);
        break;
    default:
        break;
    }
    const QPainterPath box = KLBezierPathWithRoundRectInRect(r, 4).toQPainterPath();
    QImage icon;
    if (state() != OffState) {
        painter.fillPath(box, window()->isActiveWindow() ? GVControlAccentColor()
                                                         : GVControlUnsaturatedAccentColor());
        icon = selectedImage();
    } else {
        painter.fillPath(box, backgroundColor());
        icon = regularImage();
    }
    painter.strokePath(box, QPen(borderColor(), 1));
    GVDrawCenteredImage(painter, icon, b);
}

void GVToolbarToggleButtonCell::drawImage(QPainter &painter, const QImage &image, const QRectF &frame,
                                          ns::Button *controlView) {
    if (state() != ns::Button::OffState) {
        // The plate must be painted before the base class draws the image, and the save keeps
        // antialiasing from leaking into that drawing.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor plate = KLIsDarkMode()              ? GVControlAccentColor()
                             : klSelectedColor.isValid() ? klSelectedColor
                                                         : QColor(Qt::white);
        painter.fillPath(KLBezierPathWithRoundRectInRect(frame, 4).toQPainterPath(), plate);
        if (klBorderColor.isValid())
            painter.strokePath(
                KLBezierPathWithRoundRectInRect(frame.adjusted(1, 1, -1, -1), 4).toQPainterPath(),
                QPen(klBorderColor, 1));
        painter.restore();
    }
    ns::ButtonCell::drawImage(painter, image, frame, controlView);
}

void GVPrefsDockIconImageButton::setSelected(bool selected) {
    drawSelected_ = selected;
    update();
}

void GVPrefsDockIconImageButton::paintEvent(QPaintEvent *event) {
    // The painter lives in this block because it must end before the base class opens its own on
    // the same widget. With an inset of 2 and a 3 wide pen the ring covers 0.5 to 3.5 from the
    // edge.
    if (drawSelected_) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(
            bezierPathWithSquircledRect(QRectF(rect()).adjusted(2, 2, -2, -2)).toQPainterPath(),
            QPen(palette().color(QPalette::Highlight), 3));
    }
    ns::Button::paintEvent(event);
}
