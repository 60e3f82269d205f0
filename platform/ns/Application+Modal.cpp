// The application-modal session. Qt's application modality blocks what the window system delivers to
// other windows; events handed to a widget directly (synthetic input) are dropped by a filter on the
// application while a session runs. The session adds the stop code, the nested loop and the stack of
// nested sessions.
#include "ns/Application.h"

#include "ns/Sheet.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace ns {

struct Application::ModalSession {
    QPointer<QWidget> window;
    Qt::WindowModality previousModality = Qt::NonModal;
    int code = ModalResponseContinue;
    QEventLoop *loop = nullptr;
};

namespace {

std::vector<Application::ModalSession *> &sessions() {
    static std::vector<Application::ModalSession *> stack;
    return stack;
}

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// Drops input to widgets of other windows than the newest session's. Popups (menus, the pop-up
// buttons' lists), windows transient for the modal window, and windows modal in their own right (an
// alert over the modal window) still work; the windows of older sessions do not.
class ModalInputFilter : public QObject {
public:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        if (!isInputEvent(event->type()) || !receiver->isWidgetType()) return false;
        QWidget *modal = Application::modalWindow();
        if (!modal) return false;
        QWidget *window = static_cast<QWidget *>(receiver)->window();
        if (window == modal || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            return false;
        // A window made transient for the modal one (a panel it opened) works with it.
        if (window->windowHandle() && modal->windowHandle() &&
            modal->windowHandle()->isAncestorOf(window->windowHandle(), QWindow::IncludeTransients))
            return false;
        const bool olderSession = std::any_of(sessions().begin(), sessions().end(),
                                              [window](auto *session) { return session->window == window; });
        if (!olderSession && window->windowModality() != Qt::NonModal) return false;
        event->accept();
        return true;
    }
};

void updateInputFilter() {
    static QPointer<ModalInputFilter> filter;
    if (!sessions().empty() && !filter && qApp) {
        filter = new ModalInputFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    } else if (sessions().empty() && filter) {
        qApp->removeEventFilter(filter);
        delete filter;
    }
}

} // namespace

Application::ModalSession *Application::beginModalSessionForWindow(QWidget *window) {
    if (!window) return nullptr;
    auto *session = new ModalSession;
    session->window = window;
    session->previousModality = window->windowModality();
    // Modality only takes effect when set on a hidden window.
    const bool wasVisible = window->isVisible();
    if (wasVisible) window->hide();
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
    sessions().push_back(session);
    updateInputFilter();
    return session;
}

int Application::runModalSession(ModalSession *session) {
    return session ? session->code : ModalResponseAbort;
}

void Application::endModalSession(ModalSession *session) {
    if (!session) return;
    auto &stack = sessions();
    stack.erase(std::remove(stack.begin(), stack.end(), session), stack.end());
    updateInputFilter();
    if (QWidget *window = session->window) {
        const bool visible = window->isVisible();
        if (visible) window->hide();
        window->setWindowModality(session->previousModality);
        if (visible) window->show();
    }
    delete session;
}

int Application::runModalForWindow(QWidget *window) {
    ModalSession *session = beginModalSessionForWindow(window);
    if (!session) return ModalResponseAbort;
    if (session->code == ModalResponseContinue) {
        QEventLoop loop;
        session->loop = &loop;
        // A window destroyed while modal ends the session as an abort.
        QObject::connect(window, &QObject::destroyed, &loop, [session, &loop] {
            if (session->code == ModalResponseContinue) session->code = ModalResponseAbort;
            loop.quit();
        });
        loop.exec(QEventLoop::DialogExec);
        session->loop = nullptr;
    }
    const int code = session->code;
    endModalSession(session);
    return code;
}

void Application::stopModalWithCode(int code) {
    auto &stack = sessions();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        ModalSession *session = *it;
        if (session->code != ModalResponseContinue) continue;
        session->code = code;
        if (session->loop) session->loop->quit();
        return;
    }
}

void Application::stopModal() {
    stopModalWithCode(ModalResponseStop);
}

void Application::abortModal() {
    stopModalWithCode(ModalResponseAbort);
}

QWidget *Application::modalWindow() {
    return sessions().empty() ? nullptr : sessions().back()->window.data();
}

} // namespace ns
