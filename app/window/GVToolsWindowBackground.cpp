/*
 * Paints a rounded, theme-coloured panel behind tool buttons and turns notices into repaints. The
 * constructor subscribes to tool, full-screen and theme notices, which lead to redisplay(); the
 * repaint then asks paintsBackdrop() whether to draw, so no visibility state is kept in step here.
 * The fill colour is one cached value shared by the instances, and a theme change has to clear it
 * before the next paint. A left press starts a window move, while drags are decided by the
 * delegate's callbacks.
 */
#include "window/GVToolsWindowBackground.h"

#include "foundation/GVTheme.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <optional>

namespace {
std::optional<QColor> &cachedBackground() {
    static std::optional<QColor> color;
    return color;
}
} // namespace

// Dark mode is looked up only while the cache is empty, so a theme change shows only after
// toolsWindowBackgroundColorReset().
QColor GVToolsWindowBackground::toolsWindowBackgroundColor() {
    auto &cached = cachedBackground();
    if (!cached)
        cached =
            KLIsDarkMode() ? QColor::fromRgbF(0.16f, 0.16f, 0.16f) : QColor::fromRgbF(0.94f, 0.94f, 0.94f);
    return *cached;
}

void GVToolsWindowBackground::toolsWindowBackgroundColorReset() {
    cachedBackground().reset();
}

GVToolsWindowBackground::GVToolsWindowBackground(QWidget *parent) : QWidget(parent) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_TranslucentBackground);
    auto &center = ns::NotificationCenter::defaultCenter();
    QPointer<GVToolsWindowBackground> self(this);
    observers_.emplace_back(center, center.addObserverForName(QStringLiteral("GVToolDidChangeNotification"),
                                                              nullptr, [self](const ns::Notification &) {
                                                                  // The flag is read when the notice arrives, so
                                                                  // switching separators on later needs no new
                                                                  // subscription.
                                                                  if (self && self->drawButtonSeparators_)
                                                                      self->redisplay();
                                                              }));
    for (const char *name :
         {"NSWindowDidEnterFullScreenNotification", "NSWindowWillExitFullScreenNotification"})
        observers_.emplace_back(center, center.addObserverForName(QString::fromLatin1(name), nullptr,
                                                                  [self](const ns::Notification &) {
                                                                      if (self) self->redisplay();
                                                                  }));
    observers_.emplace_back(center,
                            center.addObserverForName(QStringLiteral("GVUIThemeDidChangeNotification"),
                                                      nullptr, [self](const ns::Notification &) {
                                                          // The reset stands outside the check of self because
                                                          // the cache outlives any one widget.
                                                          toolsWindowBackgroundColorReset();
                                                          if (self) self->redisplay();
                                                      }));
}

GVToolsWindowBackground::~GVToolsWindowBackground() = default;

// Only the parent at the time of the call is watched, so a new parent needs another call. Clearing
// the flag leaves the filter installed, but eventFilter() then ignores the resizes.
void GVToolsWindowBackground::setFollowsParentSize(bool flag) {
    followsParent_ = flag;
    if (flag && parentWidget()) {
        parentWidget()->installEventFilter(this);
        setGeometry(parentWidget()->rect());
        lower();
    }
}

bool GVToolsWindowBackground::eventFilter(QObject *watched, QEvent *event) {
    if (followsParent_ && watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void GVToolsWindowBackground::redisplay() {
    ++redisplays_;
    update();
}

bool GVToolsWindowBackground::paintsBackdrop() const {
    if (drawStraightCorners_) return false;
    // Without the callback the view is painted; with it, the answer is asked afresh at each paint.
    if (inFullScreen && !inFullScreen()) return false;
    return true;
}

void GVToolsWindowBackground::paintEvent(QPaintEvent *) {
    if (!paintsBackdrop()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), GVInspectorWindowEdgeRadius, GVInspectorWindowEdgeRadius);
    // This black lies under the theme colour. With that colour at 0.9, the body lets through 0.8 ×
    // 0.1 = 0.08 of what is behind it.
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.2));
    QColor color = toolsWindowBackgroundColor();
    if (inFullScreen) color.setAlphaF(0.9f);
    painter.fillPath(path, color);
}

// A missing callback and a false answer both refuse the drag; Qt delivers a drop only after a drag
// was accepted.
void GVToolsWindowBackground::dragEnterEvent(QDragEnterEvent *event) {
    if (dragDelegate_.draggingEntered && dragDelegate_.draggingEntered(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GVToolsWindowBackground::dropEvent(QDropEvent *event) {
    if (dragDelegate_.performDragOperation && dragDelegate_.performDragOperation(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The window handle exists only once the native window is created; until then the press goes to
// QWidget.
void GVToolsWindowBackground::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && window() && window()->windowHandle() && window()->isWindow() &&
        window() != parentWidget()) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && window() && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
