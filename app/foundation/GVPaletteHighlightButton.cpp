/*
 * Turns mouse events into a highlight strength and a pressed flag, which painting combines with
 * the selected and enabled states. Entering and leaving animate highlightT, whose setter schedules
 * a repaint for the new value, while press and release flip klMouseIsDown_ directly. paintEvent
 * picks one tinted icon, paints the shape from the virtual outlinePath() and puts the icon on top.
 * Drag events go straight to the drop delegate's helpers.
 */
#include "foundation/GVPaletteHighlightButton.h"

#include "foundation/GVGeometry.h"
#include "foundation/GVNSViewAdditions.h"
#include "foundation/GVTheme.h"
#include "foundation/KLControlPaths.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/Animation.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

void GVDrawCenteredImage(QPainter &painter, const QImage &image, const QRectF &bounds, double opacity) {
    if (image.isNull()) return;
    // The size is in logical units: a 32 pixel image with ratio 2 takes 16. Centred in a width of
    // 21 it would start at 2.5, which the floor below moves to 2.
    const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    QRectF r = GVCenterRectInRect(QRectF(QPointF(), size), bounds);
    r.moveTopLeft(QPointF(std::floor(r.x()), std::floor(r.y())));
    painter.save();
    // Multiplies into the opacity the painter already has, so a caller's fade still applies.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(r, image);
    painter.restore();
}

GVPaletteHighlightButton::GVPaletteHighlightButton(QWidget *parent) : ns::Button(parent) {
    commonInit();
}

void GVPaletteHighlightButton::commonInit() {
    registerForNotifications();
    selected_ = false;
    drawHoverBorder_ = true;
    highlightT_ = 0;
    imageAlpha_ = 1;
    cornerRadius_ = 4;
    setBordered(false);
}

// The value is not clamped here and becomes a colour alpha in paintEvent, so callers keep it
// within 0 to 1.
void GVPaletteHighlightButton::setHighlightT(double t) {
    highlightT_ = t;
    update();
}

void GVPaletteHighlightButton::mouseEntered() {
    // The string names the Q_PROPERTY in the header, so the two must be renamed together.
    ns::AnimationContext::runAnimationGroup(
        [this](ns::AnimationContext &) { ns::animator::setValue(this, "highlightT", 1); });
}

void GVPaletteHighlightButton::mouseExited() {
    ns::AnimationContext::runAnimationGroup(
        [this](ns::AnimationContext &) { ns::animator::setValue(this, "highlightT", 0); });
}

// Hovering counts only in the active window.
void GVPaletteHighlightButton::enterEvent(QEnterEvent *event) {
    ns::Button::enterEvent(event);
    if (window()->isActiveWindow()) mouseEntered();
}

void GVPaletteHighlightButton::leaveEvent(QEvent *event) {
    ns::Button::leaveEvent(event);
    mouseExited();
}

void GVPaletteHighlightButton::mousePressEvent(QMouseEvent *event) {
    // Set before the base class handles the press, so that a repaint during it already shows the
    // pressed look.
    klMouseIsDown_ = true;
    update();
    ns::Button::mousePressEvent(event);
}

void GVPaletteHighlightButton::mouseMoveEvent(QMouseEvent *event) {
    ns::Button::mouseMoveEvent(event);
    // The pressed icon depends on whether the pointer is inside, so a drag across the edge needs a
    // repaint although the flag stays set.
    update();
}

void GVPaletteHighlightButton::mouseReleaseEvent(QMouseEvent *event) {
    // The base class goes first, so whatever it triggers still sees klMouseIsDown() as true.
    ns::Button::mouseReleaseEvent(event);
    klMouseIsDown_ = false;
    update();
    if (!window()->isActiveWindow()) mouseExited();
}

QPainterPath GVPaletteHighlightButton::outlinePath() const {
    // Places the outline, 1 / scale wide, on whole device pixels. At scale 1 the inset is 0.5 and
    // the line covers 0 to 1; at scale 2 it is 0.75 and the line covers 0.5 to 1, again one pixel.
    const double inset = 1 - 0.5 / klHiDPIScale(this);
    return KLBezierPathWithRoundRectInRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                           cornerRadius_)
        .toQPainterPath();
}

QPainterPath GVSquircleHighlightButton::outlinePath() const {
    return bezierPathWithSquircledRect(QRectF(rect()).adjusted(1, 1, -1, -1)).toQPainterPath();
}

QImage GVPaletteHighlightButton::selectedImage() const {
    return GVSelectedTemplateImageWithBaseImage(image(), klHiDPIScale(this));
}

QImage GVPaletteHighlightButton::regularImage() const {
    if (accentColor_.isValid())
        return GVTemplatedImageWithColorName(accentColor_, image(),
                                             QStringLiteral("-[GVPaletteHighlightButton regularImage]"),
                                             klHiDPIScale(this));
    return GVUnSelectedTemplateImageWithBaseImage(image(), klHiDPIScale(this));
}

QImage GVPaletteHighlightButton::disabledImage() const {
    return GVDisabledTemplateImageWithBaseImage(image(), klHiDPIScale(this));
}

QImage GVPaletteHighlightButton::mouseDownImage() const {
    return GVAccentedTemplateImageWithBaseImage(image(), klHiDPIScale(this));
}

void GVPaletteHighlightButton::paintEvent(QPaintEvent *) {
    if (image().isNull()) return;
    QImage icon;
    // The order sets the precedence: disabled beats pressed, and pressed inside beats selected.
    if (!isEnabled()) {
        icon = disabledImage();
    } else if (klMouseIsDown_ && GVMouseIsInView(this)) {
        icon = mouseDownImage();
    } else if (selected_) {
        icon = selectedImage();
    } else {
        icon = regularImage();
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = outlinePath();
    if (selected_) {
        painter.fillPath(outline, GVControlAccentColor());
    } else if (drawHoverBorder_ && isEnabled()) {
        // A press shows the full highlight at once: with the fade at 0.3 and the button down, t is
        // 1. This holds even while the pointer is dragged outside.
        const double t = std::max(highlightT_, klMouseIsDown_ ? 1.0 : 0.0);
        if (t > 0) {
            QColor background = GVToolPaletteWidgetBackgroundColor();
            background.setAlphaF(float(t));
            painter.fillPath(outline, background);
            QColor accent = GVControlAccentColor();
            accent.setAlphaF(float(t));
            painter.strokePath(outline, QPen(accent, 1 / klHiDPIScale(this)));
        }
    }
    GVDrawCenteredImage(painter, icon, rect(), imageAlpha_);
}

void GVPaletteHighlightButton::dragEnterEvent(QDragEnterEvent *event) {
    GVForwardDragEnter(this, dropDelegate_, event);
}
void GVPaletteHighlightButton::dragLeaveEvent(QDragLeaveEvent *event) {
    GVForwardDragLeave(this, dropDelegate_, event);
}
void GVPaletteHighlightButton::dropEvent(QDropEvent *event) {
    GVForwardDrop(this, dropDelegate_, event);
}
