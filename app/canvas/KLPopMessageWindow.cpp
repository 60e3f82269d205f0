/*
 * Shows a short text bubble in a tool window of its own, then fades it out and deletes it.
 * showPopMessage measures the text, sizes and places the window from that, and schedules the fade,
 * which lowers the opacity step by step and ends in dismissIfVisible. Both the delayed start and
 * the fade check a QPointer, because a newer message or the parent's destruction can remove the
 * window first. The message has to be set before the first measurement, since its size is cached.
 */
#include "canvas/KLPopMessageWindow.h"

#include "foundation/GVTheme.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLControlPaths.h"
#include "foundation/KLGlobalColors.h"
#include "ns/Clock.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

// Room around the message in the window, and the bubble's extra height.
constexpr double kWindowPadWidth = 80, kWindowPadHeight = 40, kBubblePadHeight = 6;
constexpr double kMaxWidening = 40, kBubbleRadius = 8, kTopInset = 40, kFadeDuration = 0.2;

// No wrap flag is passed, so the text breaks only at its own line breaks.
QRectF messageBounds(const QString &text) {
    return QFontMetricsF(GVBubbleFont())
        .boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignHCenter | Qt::AlignTop, text);
}

// The part of the view its ancestors up to the window leave visible, in the view's coordinates.
QRectF visibleRectOf(const QWidget *view) {
    QRect visible = view->rect();
    QPoint offset(0, 0); // the view's origin in the coordinates of `w`
    for (const QWidget *w = view; w && !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        // Example: a view 200 by 100 at (-30, 0) in a parent of 100 by 100. The offset becomes
        // (-30, 0), the parent's rectangle starts at (30, 0) in view coordinates, and the visible
        // part is 100 by 100 from there.
        offset += w->pos();
        visible &= w->parentWidget()->rect().translated(-offset);
    }
    // A view clipped away entirely answers its full rectangle, so a message still gets an area to
    // be placed in.
    return visible.isEmpty() ? QRectF(view->rect()) : QRectF(visible);
}

} // namespace

QColor GVBubbleFillColor() {
    const double white = KLIsDarkMode() ? 0.105882 : 0.917647;
    return QColor::fromRgbF(float(white), float(white), float(white), 1);
}

QColor GVBubbleOutlineColor() {
    const double white = KLIsDarkMode() ? 0.223529 : 0.85;
    return QColor::fromRgbF(float(white), float(white), float(white), 1);
}

QColor GVBubbleTextColor() {
    return KLFlattendControlTextColor();
}

QFont GVBubbleFont() {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

double GVPopMessageDelayForKind(int kind) {
    switch (kind) {
    case 2:
    case 3:
        return 1.2;
    case 4:
        return 3.0;
    default:
        return 0.5;
    }
}

// ---- KLPopMessageWindowView ----

KLPopMessageWindowView::KLPopMessageWindowView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSizeF KLPopMessageWindowView::calculatedMessageSize() {
    // Measured once: changing the message later keeps the old size.
    if (!sized_) {
        const QRectF bounds = messageBounds(message);
        messageSize_ = QSizeF(std::ceil(bounds.width()), std::ceil(bounds.height()));
        sized_ = true;
    }
    return messageSize_;
}

QRectF KLPopMessageWindowView::bubbleRect() {
    const QSizeF text = calculatedMessageSize();
    // Example: a text of 100 by 15 at step 1 gives a bubble of 140 by 21. In the 180 by 55 window
    // that showPopMessage makes, it sits at (20, 17), so the full widening still leaves 20 on each
    // side.
    const QSizeF size(text.width() + kMaxWidening * animationStep, text.height() + kBubblePadHeight);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void KLPopMessageWindowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bubble = bubbleRect();
    const QPainterPath path = KLBezierPathWithRoundRectInRect(bubble, kBubbleRadius).toQPainterPath();
    painter.fillPath(path, GVBubbleFillColor());
    painter.setPen(QPen(GVBubbleOutlineColor(), 1));
    painter.drawPath(path);
    painter.setFont(GVBubbleFont());
    painter.setPen(GVBubbleTextColor());
    // Two of the six extra units of height go above the text, four below.
    painter.drawText(bubble.translated(0, 2), Qt::AlignHCenter | Qt::AlignTop, message);
}

void KLPopMessageWindowView::startFadeWithDuration(double seconds) {
    QPointer<QWidget> window = this->window();
    KLLinearTimerWithBlock(
        [window](float progress, bool finished) {
            if (!window) return;
            window->setWindowOpacity(1.0 - progress);
            // Progress within about 1.2e-7 of 1 also counts as the end, so a rounding error cannot
            // keep an invisible window alive.
            if (finished || std::fabs(1.0f - progress) <= 1.0f / 8388608.0f)
                if (auto *message = qobject_cast<KLPopMessageWindow *>(window.data()))
                    message->dismissIfVisible();
        },
        60, seconds);
}

// ---- KLPopMessageWindow ----

// Outside the window manager's care: a managed window sits in a frame of the manager's, and the frame
// would take the clicks meant for the canvas under the message.
KLPopMessageWindow::KLPopMessageWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                          Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

KLPopMessageWindow *KLPopMessageWindow::showPopMessage(const QString &message, QWidget *inWindow,
                                                       QWidget *forView, double delay) {
    if (!inWindow) return nullptr;
    auto *window = new KLPopMessageWindow(inWindow);
    auto *view = new KLPopMessageWindowView(window);
    view->delay = delay;
    view->message = message;
    view->placedAboveView = forView;
    const QSizeF size = view->calculatedMessageSize() + QSizeF(kWindowPadWidth, kWindowPadHeight);
    view->setGeometry(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));
    window->resize(view->size());
    window->view_ = view;
    window->viewToCenterOn_ = forView;
    // Has to follow the resize, as the placement reads the window's size.
    window->centerInParent();

    view->animationStep = 1;
    window->setWindowOpacity(1.0);
    window->show();
    window->raise();
    view->update();
    QPointer<KLPopMessageWindow> guard(window);
    ns::AnimationClock::schedule(delay, 0, [guard] {
        if (guard && guard->view_) guard->view_->startFadeWithDuration(kFadeDuration);
    });

    // Only the newest message shows.
    const QObjectList children = inWindow->children(); // a copy: dismissing detaches from the list
    // The new window is itself a child of inWindow by now, so the loop has to skip it.
    for (QObject *child : children)
        if (auto *other = qobject_cast<KLPopMessageWindow *>(child); other && other != window)
            other->dismissIfVisible();
    return window;
}

void KLPopMessageWindow::dismissIfVisible() {
    hide();
    if (parentWidget()) {
        // Detached from the parent window: the parent no longer counts it among its messages.
        setParent(nullptr);
    }
    // After the detaching no parent will delete the window. The fade's own callback can be the
    // caller, so deletion waits for the event loop.
    deleteLater();
}

void KLPopMessageWindow::centerInParent() {
    QWidget *view = viewToCenterOn_;
    if (!view || !view->window()) return;
    const QRectF area = KLPopMessageAreaInView(view);
    const QPointF topLeft = view->mapToGlobal(area.topLeft());
    move(KLPopMessageOrigin(QRectF(topLeft, area.size()), size()));
}

QRectF KLPopMessageAreaInView(const QWidget *view) {
    if (!view) return {};
    if (auto *provider = dynamic_cast<const KLUsableViewRectProvider *>(view))
        return provider->usableViewRectInWidget();
    return visibleRectOf(view);
}

QPoint KLPopMessageOrigin(const QRectF &globalArea, const QSize &windowSize) {
    // Example: an area at (100, 50), 400 wide, and a window 180 wide give x = 100 + 110 = 210 and
    // y = 90. A window wider than the area overhangs both sides equally.
    const double x = globalArea.x() + (globalArea.width() - windowSize.width()) / 2;
    const double y = globalArea.y() + kTopInset;
    return QPoint(int(std::lround(x)), int(std::lround(y)));
}
