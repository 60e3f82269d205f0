/*
 * Paints a plain widget with a background, edge borders and separator lines, in colours chosen for
 * the light or dark appearance at the time of painting. paintEvent first decides whether the
 * colours can go straight to the window or need an image in between, and drawRect then paints
 * either a rounded box or the straight-edged parts. The view also reports activation and
 * appearance changes to handlers and can keep its width equal to its parent's. The separator
 * classes reuse the base and choose or draw just its lines.
 */
#include "foundation/KLColorView.h"

#include "foundation/GVTheme.h"
#include "foundation/KLControlPaths.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

namespace {
// Widths and radii no further apart than this count as equal, and drawing treats one no larger
// than this as zero.
constexpr double kEpsilon = 1.1920928955078125e-7;
QColor white(double level, double alpha = 1) {
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}
} // namespace

KLColorView::KLColorView(QWidget *parent) : QWidget(parent) {
    // The callback holds a bare pointer to the view, so the destructor has to remove the observer;
    // otherwise a later notification would call into a destroyed object. The Qt connection below
    // ends by itself with its context object.
    ns::NotificationCenter::defaultCenter().addObserver(
        this, GVColorUIDidChangeNotification, nullptr,
        [this](const ns::Notification &) { viewDidChangeEffectiveAppearance(); });
    // The window's activation reaches the view through the application's focus window.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { windowDidChangeKeyStatus(); });
}

void KLColorView::windowDidChangeKeyStatus() {
    const bool key = window()->isActiveWindow();
    // One activation can arrive twice, through the focus window and through changeEvent. Comparing
    // with the last state lets the handler run once for each real change.
    if (key == lastKey_) return;
    lastKey_ = key;
    if (keyHandler_) keyHandler_(this, key);
}

KLColorView::~KLColorView() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void KLColorView::setBorderColor(const QColor &color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    update();
}

void KLColorView::setBorderWidth(double width) {
    if (std::abs(width - borderWidth_) <= kEpsilon) return;
    borderWidth_ = width;
    update();
}

void KLColorView::setCornerRadius(double radius) {
    if (std::abs(radius - cornerRadius_) <= kEpsilon) return;
    cornerRadius_ = radius;
    update();
}

void KLColorView::setWindowDidChangeKeyHandler(KeyHandler handler) {
    keyHandler_ = std::move(handler);
    // The handler is called at once with the present state, so its owner need not wait for the
    // first change to set itself up.
    lastKey_ = window()->isActiveWindow();
    if (keyHandler_) keyHandler_(this, lastKey_);
}

void KLColorView::viewDidChangeEffectiveAppearance() {
    if (!didChangeApperanceHandler) return;
    // The handler runs before the repaint is requested, so colours it sets are already in place
    // when the view is painted.
    didChangeApperanceHandler(this);
    update();
}

void KLColorView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) windowDidChangeKeyStatus();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange)
        viewDidChangeEffectiveAppearance();
}

// The colours of the current system generation.
QColor KLColorView::topSeparatorColor() {
    return QColor::fromRgbF(0.890196f, 0.890196f, 0.890196f, 1.0f);
}
QColor KLColorView::bottomSeparatorColor() {
    return white(0.98, 0.5);
}
QColor KLColorView::darkTopSeparatorColor() {
    return white(0.065);
}
QColor KLColorView::darkBottomSeparatorColor() {
    return white(0.1);
}

void KLColorView::setFollowsParentWidth(bool flag) {
    if (flag == followsParentWidth_) return;
    followsParentWidth_ = flag;
    QWidget *parent = parentWidget();
    if (!parent) return;
    if (!flag) {
        parent->removeEventFilter(this);
        return;
    }
    parent->installEventFilter(this);
    // Resize events tell of later changes only, so the present width is taken over here. The view
    // moves to x 0 and keeps its y and height.
    setGeometry(0, y(), parent->width(), height());
}

bool KLColorView::eventFilter(QObject *watched, QEvent *event) {
    if (followsParentWidth_ && watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(0, y(), parentWidget()->width(), height());
    // The event is passed on to the base class, not consumed, so that the parent still handles its
    // own resize.
    return QWidget::eventFilter(watched, event);
}

// Has to pick colours by the same rule as drawRect. The separators are left out although one of
// their colours is translucent, because they are blended and do not replace pixels.
bool KLColorView::replacesWithTranslucentColour() const {
    const bool dark = KLIsDarkMode();
    auto translucent = [dark](const QColor &normal, const QColor &darkColor, bool used) {
        const QColor &color = dark && darkColor.isValid() ? darkColor : normal;
        return used && color.isValid() && color.alpha() < 255;
    };
    return translucent(backgroundColor, backgroundColorDark, true) ||
           translucent(topBorderColor, topBorderColorDark, topBorderWidth > 0) ||
           translucent(bottomBorderColor, bottomBorderColorDark, bottomBorderHeight > 0) ||
           translucent(rightBorderColor, rightBorderColorDark, rightBorderWidth > 0) ||
           translucent(leftBorderColor, leftBorderColorDark, leftBorderWidth > 0);
}

void KLColorView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!replacesWithTranslucentColour()) {
        drawRect(painter);
        return;
    }
    // The background and borders replace one another, alpha included, as in a layer of the view's
    // own; that layer is then blended over what lies under the view. Drawn straight into the
    // window, a translucent border would replace the pixels beneath it and show as solid black (the
    // line above the canvas).
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels, while drawing stays in view coordinates through the
    // ratio: a view of 100 by 20 at ratio 2 gets 200 by 40 pixels. A new image holds undefined
    // pixels, hence the clearing.
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn into the window.
        QPainter layerPainter(&layer);
        drawRect(layerPainter);
    }
    painter.drawImage(QPointF(0, 0), layer);
}

void KLColorView::simpleBorderDrawRect(QPainter &painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath box = KLBezierPathWithRoundRectInRect(rect(), cornerRadius_).toQPainterPath();
    const bool dark = KLIsDarkMode();
    if (backgroundColorDark.isValid()) {
        // In light appearance without a light colour nothing is filled.
        const QColor fill = dark ? backgroundColorDark : backgroundColor;
        if (fill.isValid()) painter.fillPath(box, fill);
    } else if (backgroundColor.isValid()) {
        painter.fillPath(box, backgroundColor);
    }
    if (borderColor_.isValid() && std::abs(borderWidth_) > kEpsilon)
        painter.strokePath(box, QPen(borderColor_, 1));
}

void KLColorView::drawRect(QPainter &painter) {
    // A border width or corner radius switches to the rounded box; edge borders and separators are
    // not drawn then.
    if (std::abs(borderWidth_) > kEpsilon || std::abs(cornerRadius_) > kEpsilon) {
        simpleBorderDrawRect(painter);
        return;
    }
    const bool dark = KLIsDarkMode();
    const double w = width(), h = height();
    auto pick = [dark](const QColor &normal, const QColor &darkColor) {
        return dark && darkColor.isValid() ? darkColor : normal;
    };
    // Background and borders replace what is there, alpha included; the separators blend.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QColor background = pick(backgroundColor, backgroundColorDark);
    if (background.isValid()) painter.fillRect(rect(), background);
    // Where borders meet in a corner the later one replaces the earlier, in the order top, bottom,
    // right, left.
    if (topBorderColor.isValid() && topBorderWidth > 0)
        painter.fillRect(QRectF(0, 0, w, topBorderWidth), pick(topBorderColor, topBorderColorDark));
    if (bottomBorderColor.isValid() && bottomBorderHeight > 0) {
        const QColor color = pick(bottomBorderColor, bottomBorderColorDark);
        // With a stroke width the height just places the line: in a view 40 high, height 10 and
        // stroke 1 paint the row from 30 to 31. Without one the whole band from 30 to 40 is
        // filled.
        if (bottomBorderStrokeWidth > 0) {
            painter.fillRect(QRectF(0, h - bottomBorderHeight, w, bottomBorderStrokeWidth), color);
        } else {
            painter.fillRect(QRectF(0, h - bottomBorderHeight, w, bottomBorderHeight), color);
        }
    }
    if (rightBorderColor.isValid() && rightBorderWidth > 0)
        painter.fillRect(QRectF(w - rightBorderWidth, 0, rightBorderWidth, h),
                         pick(rightBorderColor, rightBorderColorDark));
    if (leftBorderColor.isValid() && leftBorderWidth > 0)
        painter.fillRect(QRectF(0, 0, leftBorderWidth, h - leftBorderBottomInset),
                         pick(leftBorderColor, leftBorderColorDark));

    // Blending has to be back on here, or the half-transparent light separator would replace the
    // background instead of tinting it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor top = dark ? darkTopSeparatorColor() : topSeparatorColor();
    const QColor bottom = dark ? darkBottomSeparatorColor() : bottomSeparatorColor();
    if (drawBottomSeparator) {
        painter.fillRect(QRectF(0, h - 2, w, 1), top);
        painter.fillRect(QRectF(0, h - 1, w, 1), bottom);
    }
    if (drawSideSeparator) {
        painter.fillRect(QRectF(1, 0, 1, h), bottom);
        painter.fillRect(QRectF(0, 0, 1, h), top);
    }
}

KLSeparator::KLSeparator(QWidget *parent) : KLColorView(parent) {}

void KLSeparator::awakeFromNib() {
    decided_ = true;
    // The longer side decides: 200 by 5 draws along the bottom, 5 by 200 along the side, and a
    // square counts as upright.
    drawBottomSeparator = width() > height();
    drawSideSeparator = !drawBottomSeparator;
    update();
}

void KLSeparator::resizeEvent(QResizeEvent *event) {
    KLColorView::resizeEvent(event);
    // A separator made in code gets its direction from its first resize; later resizes leave it
    // alone, even if the shape changes.
    if (!decided_) awakeFromNib();
}

// Replaces the base drawing altogether, so background and borders are not painted, and each
// separator is one line instead of a pair.
void KLSingleLineSeparator::drawRect(QPainter &painter) {
    const QColor color = KLIsDarkMode() ? darkTopSeparatorColor() : topSeparatorColor();
    if (drawBottomSeparator) painter.fillRect(QRectF(0, height() - 1, width(), 1), color);
    if (drawSideSeparator) painter.fillRect(QRectF(0, 0, 1, height()), color);
}
