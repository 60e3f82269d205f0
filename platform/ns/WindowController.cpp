#include "ns/WindowController.h"

#include "ns/Document.h"
#include "ns/NotificationCenter.h"

#include <QCoreApplication>
#include <QEvent>

namespace ns {

namespace {
// Where the window shows its modified mark.
const QString kModifiedPlaceholder = QStringLiteral("[*]");
} // namespace

QString escapedWindowTitle(const QString &text) {
    QString escaped = text;
    return escaped.replace(kModifiedPlaceholder, kModifiedPlaceholder + kModifiedPlaceholder);
}

WindowController::WindowController(QObject *parent) : QObject(parent) {}

WindowController::~WindowController() {
    auto &center = NotificationCenter::defaultCenter();
    center.removeObserver(this, Document::DisplayNameDidChangeNotification, nullptr);
    center.removeObserver(this, Document::EditedStateDidChangeNotification, nullptr);
    if (window_) {
        window_->removeEventFilter(this);
        if (ownsWindow_) delete window_.data();
    }
}

QWidget *WindowController::window() {
    if (!window_ && !loading_) {
        loading_ = true;
        QWidget *made = loadWindow();
        window_ = made;
        ownsWindow_ = true;
        if (window_) window_->installEventFilter(this);
        awakeFromNib();
        windowDidLoad();
        loading_ = false;
        synchronizeWindowTitleWithDocumentName();
    }
    return window_;
}

void WindowController::setWindow(QWidget *window) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    ownsWindow_ = false;
    if (window_) window_->installEventFilter(this);
}

QWidget *WindowController::loadWindow() {
    return new QWidget;
}

void WindowController::setDocument(Document *document) {
    auto &center = NotificationCenter::defaultCenter();
    center.removeObserver(this, Document::DisplayNameDidChangeNotification, nullptr);
    center.removeObserver(this, Document::EditedStateDidChangeNotification, nullptr);
    document_ = document;
    // The title follows the document's name (a Save As, a name set after reading) and its edited state.
    if (document_)
        for (const QString &name :
             {Document::DisplayNameDidChangeNotification, Document::EditedStateDidChangeNotification})
            center.addObserver(this, name, document_,
                               [this](const Notification &) { synchronizeWindowTitleWithDocumentName(); });
    if (!window_) return;
    if (!document_) window_->setWindowModified(false);
    synchronizeWindowTitleWithDocumentName();
}

void WindowController::showWindow() {
    QWidget *w = window();
    if (!w) return;
    w->show();
    w->raise();
    w->activateWindow();
}

void WindowController::close() {
    if (window_) window_->close();
}

void WindowController::synchronizeWindowTitleWithDocumentName() {
    if (!window_ || !document_) return;
    const QString title = escapedWindowTitle(windowTitleForDocumentDisplayName(document_->displayName()));
    const bool marks = showsDocumentEditedState();
    // The placeholder goes before the mark is set: a modified window without one warns.
    window_->setWindowTitle(marks ? title + kModifiedPlaceholder : title);
    window_->setWindowModified(marks && document_->isDocumentEdited());
}

void WindowController::windowWillClose() {
    if (shouldCloseDocument_ && document_) {
        Document *document = document_;
        document_ = nullptr;
        document->close();
    }
}

bool WindowController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ && event->type() == QEvent::Close && event->isAccepted()) {
        // The close event reaches filters before the window decides; the window's own handler may
        // still refuse, which it reports by ignoring the event after us. Close only on the way out.
        QPointer<WindowController> self(this);
        window_->removeEventFilter(this);
        const bool handled = QCoreApplication::sendEvent(watched, event);
        if (self && window_) window_->installEventFilter(this);
        if (self && event->isAccepted()) windowWillClose();
        Q_UNUSED(handled);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ns
