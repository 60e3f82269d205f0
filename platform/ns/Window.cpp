/*
 * Works out window frames from Qt's geometry and size hints, places windows by their frames, and
 * answers questions about the screen. Content rectangles grow by the main window's bars and then
 * by the window manager's margins, and shrink in the reverse order. A replacement screen function,
 * when set, is asked before Qt in the screen and scale queries, so it also steers zoom().
 * Delegates for zoom() live in a map keyed by window, whereas depth and tabbing settings are
 * dynamic properties on the widget itself.
 */
#include "ns/Window.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <map>

namespace ns {

namespace {

std::function<ScreenOverride()> &screenOverride() {
    static std::function<ScreenOverride()> screen;
    return screen;
}

std::map<const QWidget *, StandardFrameDelegate> &standardFrameDelegates() {
    static std::map<const QWidget *, StandardFrameDelegate> delegates;
    return delegates;
}

// What a QMainWindow adds around its central widget: above (menu bar, top tool bars), below (status
// bar, bottom tool bars), left and right (side tool bars).
QMarginsF chrome(const QWidget *window) {
    QMarginsF margins;
    auto *main = qobject_cast<const QMainWindow *>(window);
    if (!main) return margins;
    // isHidden() tells whether the widget itself is hidden, not whether it is on screen, so bars
    // count before the window is shown. Size hints need no finished layout either.
    if (QWidget *menu = main->menuWidget(); menu && !menu->isHidden())
        margins.setTop(menu->sizeHint().height());
    for (QToolBar *bar : main->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->isHidden()) continue;
        const QSize hint = bar->sizeHint();
        switch (main->toolBarArea(bar)) {
        case Qt::TopToolBarArea:
            margins.setTop(margins.top() + hint.height());
            break;
        case Qt::BottomToolBarArea:
            margins.setBottom(margins.bottom() + hint.height());
            break;
        case Qt::LeftToolBarArea:
            margins.setLeft(margins.left() + hint.width());
            break;
        case Qt::RightToolBarArea:
            margins.setRight(margins.right() + hint.width());
            break;
        default:
            break;
        }
    }
    if (QStatusBar *status = main->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
        status && !status->isHidden())
        margins.setBottom(margins.bottom() + status->sizeHint().height());
    return margins;
}

QMarginsF frameMargins(const QWidget *window) {
    const QRect frame = window->frameGeometry();
    const QRect geometry = window->geometry();
    // QRect's right() and bottom() are one less than left + width and top + height; subtracting
    // two of them cancels that offset.
    return QMarginsF(geometry.left() - frame.left(), geometry.top() - frame.top(),
                     frame.right() - geometry.right(), frame.bottom() - geometry.bottom());
}

QScreen *screenOf(const QWidget *window) {
    if (window && window->screen()) return window->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

// With bars of 20 above and 18 below and a title bar of 30, a content height of 300 becomes 338
// and then 368, and the top edge moves up by 50.
QRectF frameRectForContentRect(const QWidget *window, const QRectF &contentRect) {
    return contentRect.marginsAdded(chrome(window)).marginsAdded(frameMargins(window));
}

QRectF contentRectForFrameRect(const QWidget *window, const QRectF &frameRect) {
    return frameRect.marginsRemoved(frameMargins(window)).marginsRemoved(chrome(window));
}

QSizeF minSize(const QWidget *window) {
    const QMarginsF margins = frameMargins(window);
    return QSizeF(window->minimumWidth() + margins.left() + margins.right(),
                  window->minimumHeight() + margins.top() + margins.bottom());
}

void setMinSize(QWidget *window, QSizeF size) {
    const QMarginsF margins = frameMargins(window);
    // Qt's minimum applies to the window without its frame: a frame width of 300 with borders of 1
    // on each side gives 298. Sizes smaller than the margins stop at 0.
    window->setMinimumSize(qMax(0, int(size.width() - margins.left() - margins.right())),
                           qMax(0, int(size.height() - margins.top() - margins.bottom())));
}

void setFrame(QWidget *window, const QRectF &frameRect, bool display, bool /*animate*/) {
    const QRectF inner = frameRect.marginsRemoved(frameMargins(window));
    if (window->isWindow()) {
        // The frame's corner goes where it is asked, also before the desktop has put its title bar
        // around the window (when the margins still read 0): a window placed at the top of the screen
        // keeps its title bar on the screen.
        window->resize(inner.size().toSize());
        // The native handle exists only once the window has been created; until then move() is
        // used, which for a top-level widget also positions the frame.
        if (QWindow *handle = window->windowHandle())
            handle->setFramePosition(frameRect.topLeft().toPoint());
        else
            window->move(frameRect.topLeft().toPoint());
    } else {
        window->setGeometry(inner.toRect());
    }
    if (display) window->update();
}

QRectF windowFrame(const QWidget *window) {
    return window->frameGeometry();
}

bool windowManagerFramesWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QRectF screenFrame(const QWidget *window) {
    // The function runs anew on each query, so a test may change the screen between calls.
    if (screenOverride()) return screenOverride()().frame;
    QScreen *screen = screenOf(window);
    return screen ? QRectF(screen->geometry()) : QRectF();
}

QRectF screenVisibleFrame(const QWidget *window) {
    if (screenOverride()) return screenOverride()().visibleFrame;
    QScreen *screen = screenOf(window);
    return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

double backingScaleFactor(const QWidget *window) {
    if (screenOverride()) return screenOverride()().backingScale;
    return window ? window->devicePixelRatioF() : 1.0;
}

void setScreenOverrideForTesting(std::function<ScreenOverride()> screen) {
    screenOverride() = std::move(screen);
}

void setStandardFrameDelegate(QWidget *window, StandardFrameDelegate delegate) {
    auto &delegates = standardFrameDelegates();
    if (!delegate) {
        delegates.erase(window);
        return;
    }
    const bool isNew = delegates.find(window) == delegates.end();
    delegates[window] = std::move(delegate);
    // The clean-up is connected only for a new entry, so replacing a delegate adds no second
    // connection. Without it a dead window's address would stay as a key, and a later window at
    // that address would inherit the delegate.
    if (isNew)
        QObject::connect(window, &QObject::destroyed, [window] { standardFrameDelegates().erase(window); });
}

void zoom(QWidget *window) {
    const QRectF visible = screenVisibleFrame(window);
    QRectF frame = visible;
    auto it = standardFrameDelegates().find(window);
    if (it != standardFrameDelegates().end()) frame = it->second(window, visible);
    // An empty rectangle, from a delegate or from having no screen, leaves the window as it is.
    if (!frame.isEmpty()) setFrame(window, frame, true, false);
}

void setDepthLimit(QWidget *window, int depth) {
    window->setProperty("ns_depthLimit", depth);
}

int depthLimit(const QWidget *window) {
    const QVariant value = window->property("ns_depthLimit");
    // An unset property reads as an invalid variant, which tells it from a stored 0.
    return value.isValid() ? value.toInt() : int(Depth24BitRGB);
}

void setDynamicDepthLimit(QWidget *window, bool flag) {
    window->setProperty("ns_dynamicDepthLimit", flag);
}
bool hasDynamicDepthLimit(const QWidget *window) {
    return window->property("ns_dynamicDepthLimit").toBool();
}

void setTabbingMode(QWidget *window, int mode) {
    window->setProperty("ns_tabbingMode", mode);
}
int tabbingMode(const QWidget *window) {
    return window->property("ns_tabbingMode").toInt();
}

} // namespace ns
