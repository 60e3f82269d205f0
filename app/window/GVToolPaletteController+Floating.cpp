// The floating tool palette: one controller, made while "floatInspectors" is on, shows its own
// palette window and a tools window and follows the front document window, showing its document.
// The document windows keep their own controllers meanwhile; the selected tool moves between the
// floating and the in-window palettes when the user switches.
#include "window/GVPaletteWindows.h"
#include "window/GVToolPaletteController.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Application.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "ns/Window.h"
#include "window/GVDrawWindow.h"
#include "window/GVInspectorWindow.h"
#include "window/GVToolSwitcherController.h"
#include "window/GVToolsWindow.h"
#include "window/GVToolsWindowBackground.h"
#include "window/GVWindowController.h"

#include <QApplication>
#include <QLayout>
#include <QWindow>

namespace {

// The floating instance; it owns the controller.
GVToolPaletteController *GVSecretGlobalPC = nullptr;

// A function-local static is built on its first use, so this works whatever order the files'
// globals are set up in. An empty function means that no provider is set.
std::function<QWidget *()> &mainWindowProvider() {
    static std::function<QWidget *()> provider;
    return provider;
}

// Gives null for a null window and for a window that is not a GVDrawWindow, so callers can pass
// whatever is in front, a floating panel included, and just test the result.
GVWindowController *controllerOfWindow(QWidget *window) {
    auto *draw = qobject_cast<GVDrawWindow *>(window);
    return draw ? draw->windowController() : nullptr;
}

// Keeps the tools window's frame in the defaults as "x y width height".
void saveToolsFrame(const QWidget *window) {
    const QRect frame = window->geometry();
    ns::UserDefaults::standardUserDefaults().setObject(
        QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()),
        QStringLiteral("NSWindow Frame Tools"));
}

class ToolsFrameKeeper : public QObject {
public:
    // The window is the parent, so the keeper is deleted together with it and nobody has to hold a
    // pointer to it.
    explicit ToolsFrameKeeper(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            const QRect frame = static_cast<QWidget *>(watched)->geometry();
            ns::UserDefaults::standardUserDefaults().setObject(QStringLiteral("%1 %2 %3 %4")
                                                                   .arg(frame.x())
                                                                   .arg(frame.y())
                                                                   .arg(frame.width())
                                                                   .arg(frame.height()),
                                                               QStringLiteral("NSWindow Frame Tools"));
        }
        // False lets the event go on to the window, which still has to carry out its own move or
        // resize.
        return false;
    }
};

} // namespace

void GVSetMainWindowProviderForTesting(std::function<QWidget *()> provider) {
    mainWindowProvider() = std::move(provider);
}

// A provider that is set decides alone, even when it returns null. Next comes the application's
// main window, also returned when null; Qt's active window is asked only while there is no
// ns::Application.
QWidget *GVPaletteMainWindow() {
    if (mainWindowProvider()) return mainWindowProvider()();
    if (auto *app = ns::Application::sharedApplication()) return app->mainWindow();
    return QApplication::activeWindow();
}

// Never creates the controller: null before floatPaletteController() has run and again once the
// controller has been given up.
GVToolPaletteController *GVToolPaletteController::floatControllerIfExists() {
    return GVSecretGlobalPC;
}

GVToolPaletteController *GVToolPaletteController::floatPaletteController() {
    if (GVSecretGlobalPC) return GVSecretGlobalPC;
    auto *controller = new GVToolPaletteController;
    // Stored at once, so that the controller already answers as the floating one while it wakes.
    GVSecretGlobalPC = controller;
    // The flag is set before window(), so isOutPalette() is already true while the views load.
    // installOutViews() comes last because it moves the containers that buildViews() makes.
    controller->paletteWindows().isOutPalette = true;
    controller->window();
    controller->installOutViews();
    return controller;
}

void GVToolPaletteController::destroyFloatControllerWithPrejudice() {
    // The global is emptied first: a second call returns at once, and floatControllerIfExists()
    // answers null while this controller is being taken down.
    GVToolPaletteController *controller = std::exchange(GVSecretGlobalPC, nullptr);
    if (!controller) return;
    controller->jettison();
    auto &w = controller->paletteWindows();
    // The frame is written while the window still exists. The deleteLater() calls free both
    // windows and the controller only once control is back in the event loop, so callers further
    // up the stack can finish with them.
    if (w.toolsWindow) saveToolsFrame(w.toolsWindow);
    if (w.toolsWindow) w.toolsWindow->deleteLater();
    if (w.inspectorWindow) w.inspectorWindow->deleteLater();
    controller->deleteLater();
}

bool GVToolPaletteController::isOutPalette() const {
    return paletteWindows().isOutPalette;
}
GVPaletteWindowHost *GVToolPaletteController::inspectedWindowHost() const {
    return paletteWindows().inspecting;
}
int GVToolPaletteController::frontWindowUpdates() const {
    return paletteWindows().frontWindowUpdates;
}

// The palette window with the inspector, and the tools window with the tool buttons.
void GVToolPaletteController::installOutViews() {
    auto &w = paletteWindows();
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // The palette window takes the background container.
    auto *inspector = new GVInspectorWindow;
    inspector->setTitle(KLLocalizedString("Inspector"));
    inspector->resize(300, 640);
    // Adding the container to the inspector's layout takes it out of the controller's own window,
    // where buildViews() had put it; the backdrop is attached to the container and follows its
    // size.
    if (backgroundContainerView_) {
        auto *backdrop = new GVToolsWindowBackground(backgroundContainerView_);
        backdrop->setFollowsParentSize(true);
        backdrop->setDrawStraightCorners(true);
        inspector->contentView()->layout()->addWidget(backgroundContainerView_);
        backgroundContainerView_->show();
    }
    // The callbacks below are held by windows, the notification center and the application, and
    // may be called when the controller is gone; the guarded pointer then reads null and they do
    // nothing.
    QPointer<GVToolPaletteController> self(this);
    inspector->removeSelectedLayers = [self] {
        if (!self) return;
        // host_ is read when the command runs, not when the callback is made, so the layers
        // removed are those of the window inspected at that moment.
        if (auto *host = dynamic_cast<GVWindowController *>(self->host_))
            ns::sendActionThroughChain(QStringLiteral("removeSelectedLayers:"), host, self);
    };
    inspector->updateCanvasCursors = [self] {
        // The canvas comes from the main window here and not from host_, so nothing is updated
        // while the main window is not a document window.
        if (auto *controller = self ? controllerOfWindow(GVPaletteMainWindow()) : nullptr)
            if (auto *canvas = controller->canvas()) canvas->updateCursors();
    };
    w.inspectorWindow = inspector;

    // The tools window: the buttons' bounds, 3 wider and 20 taller.
    QRect rect(0, 0, 80, 600);
    if (toolButtonsContainerView_) {
        // The larger of the hint and the present size counts, with a width of at least 76. Buttons
        // of 60 by 540 give max(60, 76) + 3 = 79 by 540 + 20 = 560.
        const QSize size =
            toolButtonsContainerView_->sizeHint().expandedTo(toolButtonsContainerView_->size());
        rect.setSize(QSize(std::max(size.width(), 76) + 3, size.height() + 20));
    }
    const bool hadSavedFrame = defaults.objectForKey(QStringLiteral("NSWindow Frame Tools")).isValid();
    auto *tools = new GVToolsWindow(rect);
    tools->setTitle(KLLocalizedString("Tools"));
    tools->setToolButtons(toolButtonsContainerView_);
    w.toolsWindow = tools;
    if (hadSavedFrame) {
        // Only the position is taken back: "12 40 79 560" moves the window to 12,40, while its
        // size stays the one worked out above from the buttons. A stored string with fewer than
        // two parts leaves the window where it is.
        const QStringList parts =
            defaults.stringForKey(QStringLiteral("NSWindow Frame Tools")).split(QLatin1Char(' '));
        if (parts.size() >= 2) tools->move(parts[0].toInt(), parts[1].toInt());
    } else {
        // With no stored frame the window starts at the origin of the screen's visible area.
        const QRectF visible = ns::screenVisibleFrame(tools);
        tools->move(QPoint(int(visible.x()), int(visible.y())));
    }
    // The frame is kept under "NSWindow Frame Tools" whenever the window moves.
    new ToolsFrameKeeper(tools);
    auto &center = ns::NotificationCenter::defaultCenter();
    w.observers.emplace_back(center, center.addObserverForName(GVWindowPaletteSettingDidChangeNotification,
                                                               nullptr, [self](const ns::Notification &) {
                                                                   if (self)
                                                                       self->windowPaletteSettingsChanged();
                                                               }));
    if (qApp)
        QObject::connect(qApp, &QApplication::focusWindowChanged, this, [self](QWindow *) {
            // A controller that has been replaced or given up may still wait for its deferred
            // deletion; comparing with the global keeps it from reacting in that time.
            if (!self || self != GVSecretGlobalPC) return;
            // Resigning main: a little later, once the next window is in front.
            KLDispatchAsyncOnMainThreadAfter(
                [self] {
                    if (self) self->frontWindowChanged();
                },
                0.05);
        });
    // The first document is taken up here, without waiting for a change of focus.
    frontWindowChanged();
}

// Chooses the window to inspect, points host_ at it and, if that changed anything, refreshes the
// layers area, the information view and the option palettes. Since currentDocument() and
// currentCanvas() read host_, the rest of the controller follows from that one assignment.
void GVToolPaletteController::frontWindowChanged() {
    auto &w = paletteWindows();
    // 1. The main window's controller, else the frontmost document window: the one inspected
    // until now while it is still open (a panel in front does not change it), else the first in
    // the window list.
    QWidget *main = GVPaletteMainWindow();
    GVWindowController *candidate = controllerOfWindow(main);
    if (!candidate && w.inspectingWindow && w.inspectingWindow->isVisible())
        candidate = controllerOfWindow(w.inspectingWindow);
    if (!candidate)
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *controller = controllerOfWindow(top); controller && top->isVisible()) {
                candidate = controller;
                break;
            }
    // Read before the fields are overwritten below, as the comparison in step 5 needs the old
    // controller.
    GVWindowController *previous = w.inspectingWindow ? controllerOfWindow(w.inspectingWindow) : nullptr;
    if (!w.inspectingWindow) previous = nullptr;
    // 2. The previous document keeps its layer selection (the layers list keeps it itself).
    // 3. Inspect the candidate when its window is visible.
    if (candidate && candidate->isWindowLoaded() && candidate->window()->isVisible()) {
        // The inspected controller, its window and host_ change together here and in the other
        // branch. A candidate whose window is hidden or not loaded is not inspected, though it
        // still counts as a candidate in step 4.
        w.inspecting = candidate;
        w.inspectingWindow = candidate->window();
        host_ = candidate;
    } else {
        w.inspecting = nullptr;
        w.inspectingWindow = nullptr;
        host_ = nullptr;
    }
    // 4.
    if (!candidate) {
        w.penX.clear();
        w.penY.clear();
    }
    // 5. Nothing more when nothing changed.
    if (candidate == previous && w.inspecting) return;
    // 6.
    ++w.frontWindowUpdates;
    // Also reached whenever nothing is inspected, even if nothing was inspected before, because
    // the early return needs an inspected window. The layers area and the information rows are
    // then refreshed for the missing document.
    documentUpdate();
    ns::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("GVDocumentDidChangeNotification"), nullptr);
    for (GVPaletteViewController *p : paletteViewControllers())
        if (p) p->frontWindowChanged();
}

// Does nothing for a palette that sits in a document window, since such a palette stays with its
// window. The short wait lets the next window come to the front before it is looked up.
void GVToolPaletteController::mainWindowResigned() {
    if (!isOutPalette()) return;
    QPointer<GVToolPaletteController> self(this);
    KLDispatchAsyncOnMainThreadAfter(
        [self] {
            if (self) self->frontWindowChanged();
        },
        0.05);
}

// Carries the selected tool across a switch. With floating on, the floating controller takes the
// tool from the front document window; with floating off, an in-window controller takes it from
// the floating one, which must therefore still exist at that moment.
void GVToolPaletteController::windowPaletteSettingsChanged() {
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("floatInspectors"))) {
        stealCurrentToolFromFrontDocument();
        return;
    }
    if (isOutPalette()) return;
    if (GVToolPaletteController *floating = floatControllerIfExists())
        switcher_->selectToolWithTag(floating->selectedToolTag(), currentDocument().get(), true);
}

// Takes the main document window or, failing that, the first visible one in Qt's window list. The
// tool stays as it is when there is no such window or when that window has no palette controller
// yet.
void GVToolPaletteController::stealCurrentToolFromFrontDocument() {
    if (!isOutPalette()) return;
    auto *controller = controllerOfWindow(GVPaletteMainWindow());
    if (!controller)
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *each = controllerOfWindow(top); each && top->isVisible()) {
                controller = each;
                break;
            }
    if (!controller || !controller->windowPaletteControllerIfExists()) return;
    auto document = controller->gvDocument();
    switcher_->selectToolWithTag(controller->windowPaletteControllerIfExists()->selectedToolTag(),
                                 document.get(), true);
}

void GVApplyFloatingPalettesSetting() {
    auto &center = ns::NotificationCenter::defaultCenter();
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("floatInspectors"))) {
        // A floating controller that already exists hears this and takes the tool over itself. One
        // made on the next line comes too late for the notification, hence the explicit calls
        // after it.
        center.postNotificationName(GVWindowPaletteSettingDidChangeNotification, nullptr);
        GVToolPaletteController *floating = GVToolPaletteController::floatPaletteController();
        floating->stealCurrentToolFromFrontDocument();
        floating->frontWindowChanged();
        if (auto *inspector = floating->inspectorWindow()) inspector->orderFront();
        if (auto *tools = floating->toolsWindow()) tools->orderFront();
        return;
    }
    // Posted before the floating controller is destroyed, so that listeners can still read its
    // selected tool.
    center.postNotificationName(GVWindowPaletteSettingDidChangeNotification, nullptr);
    if (GVToolPaletteController *floating = GVToolPaletteController::floatControllerIfExists()) {
        if (auto *inspector = floating->inspectorWindow()) inspector->superOrderOut();
        if (auto *tools = floating->toolsWindow()) tools->superOrderOut();
        GVToolPaletteController::destroyFloatControllerWithPrejudice();
    }
}
