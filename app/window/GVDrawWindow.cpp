#include "window/GVDrawWindow.h"

#include "document/GVDocument.h"
#include "foundation/KLEventAdditions.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "ns/Window.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QUuid>

bool GVToolPaletteControllerWasKeyWindow = false;

GVDrawWindow::GVDrawWindow(GVWindowController *controller) : controller_(controller) {
    setObjectName(QStringLiteral("GVDrawWindow"));
    // The window sees key presses aimed at any of its widgets before they are dispatched.
    qApp->installEventFilter(this);
}

GVDrawWindow::~GVDrawWindow() {
    qApp->removeEventFilter(this);
}

GVPaletteCanvas *GVDrawWindow::canvas() const {
    return controller_ ? controller_->canvas() : nullptr;
}

bool GVDrawWindow::handleKeyPress(const QKeyEvent *event) {
    using E = KLEventAdditions;
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && E::onlyCommandKeyDown()) {
        // Command-Return goes to whoever takes commandEnter: (the canvas hands it to its layers);
        // with no taker the key is dispatched as usual.
        if (GVPaletteCanvas *c = canvas(); c && c->respondsToAction(QStringLiteral("commandEnter:")))
            return c->tryToPerform(QStringLiteral("commandEnter:"));
        return false;
    }
    if (event->key() == Qt::Key_S && E::onlyCommandAndShiftKeysDown() && controller_) {
        auto document = controller_->gvDocument();
        if (!document) return false;
        auto &services = GVWindowServices::shared();
        if (services.saveDocumentAs) services.saveDocumentAs(document.get());
        return true;
    }
    return false;
}

bool GVDrawWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this)
            GVToolPaletteControllerWasKeyWindow =
                QApplication::activeWindow() && QApplication::activeWindow()->inherits("GVComboSliderWindow");
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && event->type() == QEvent::KeyPress) {
            GVToolPaletteControllerWasKeyWindow =
                QApplication::activeWindow() && QApplication::activeWindow()->inherits("GVComboSliderWindow");
            auto *key = static_cast<QKeyEvent *>(event);
            if (handleKeyPress(key)) return true;
            // Keys aimed at the canvas take the canvas's key road (Tab included, which would
            // otherwise move the keyboard focus).
            // A text being typed on the canvas (its editor takes input methods) keeps its keys.
            QWidget *scroll = controller_ ? controller_->canvasScrollView() : nullptr;
            const bool typing = widget != scroll && widget->testAttribute(Qt::WA_InputMethodEnabled);
            if (scroll && !typing && (widget == scroll || scroll->isAncestorOf(widget)) &&
                controller_->handleCanvasKeyPress(key))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool GVDrawWindow::validateMenuItem(const QString &action) const {
    if (action == QLatin1String("undo:") || action == QLatin1String("redo:"))
        if (GVPaletteCanvas *c = canvas(); c && c->temporarilyDisableUndo()) return false;
    return true;
}

bool GVDrawWindow::respondsToAction(const QString &action) const {
    if (!validateMenuItem(action)) return true;
    return ns::Responder::respondsToAction(action);
}

bool GVDrawWindow::performAction(const QString &action, QObject *sender) {
    if (!validateMenuItem(action)) return true;
    return ns::Responder::performAction(action, sender);
}

bool GVDrawWindow::validateMenuItem(ns::MenuItem *item) {
    return item ? validateMenuItem(item->actionName()) : true;
}

QRectF GVDrawWindow::constrainFrameRect(const QRectF &rect) const {
    if (controller_ && !controller_->windowShouldConstrainFrameRect(this, rect)) return rect;
    const QRectF screen = ns::screenVisibleFrame(this);
    if (screen.isEmpty()) return rect;
    QRectF r = rect;
    // The title bar stays on the screen.
    if (r.top() < screen.top()) r.moveTop(screen.top());
    if (r.top() > screen.bottom() - 40) r.moveTop(screen.bottom() - 40);
    return r;
}

QString GVDrawWindow::tabbingIdentifier() const {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void GVDrawWindow::didRestoreState() {
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("maxWindowOnOpen")))
        ns::setFrame(this, ns::screenFrame(this), true, false);
}

void GVDrawWindow::closeEvent(QCloseEvent *event) {
    // An edited document asks first; Cancel (or a save that failed) keeps the window open.
    if (controller_ && !controller_->windowShouldClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
