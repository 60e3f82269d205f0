// The document window's life: full screen with its phases (the platform's start hook, will and did
// steps emulated around showFullScreen and showNormal; the did step comes with the window's state
// change), the zoom frame that just fits the canvas, the switch of a flat file to the native format
// when it gains layers, and the clean-up when the window closes or the program quits: the last scale
// is written to the file's extended attributes (under the document's rule) once, and the palette
// controller goes.
#include "window/GVWindowChrome.h"
#include "window/GVWindowController.h"

#include "canvas/GVCanvas.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLXAttributes.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "ns/Window.h"
#include "window/GVCanvasPaletteAdapter.h"
#include "window/GVDrawWindow.h"
#include "window/GVPaletteWindows.h"
#include "window/GVToolPaletteController.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFileInfo>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <cmath>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Answers the window's state changes with the did steps of full screen.
class FullScreenWatcher : public QObject {
public:
    FullScreenWatcher(GVWindowController *controller, QWidget *window)
        : QObject(window), controller_(controller) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::WindowStateChange && controller_) {
            auto &c = controller_->chrome();
            const bool full = controller_->isInFullScreen();
            if (full != c.wasFullScreen) {
                c.wasFullScreen = full;
                if (full)
                    controller_->windowDidEnterFullScreen();
                else
                    controller_->windowDidExitFullScreen();
            }
        }
        return false;
    }

private:
    QPointer<GVWindowController> controller_;
};

void spy(GVWindowChrome &c, const char *phase) {
    if (c.phaseSpy) c.phaseSpy(QString::fromLatin1(phase));
}

} // namespace

GVCanvas *GVRealCanvas(GVPaletteCanvas *canvas) {
    auto *adapter = dynamic_cast<GVCanvasPaletteAdapter *>(canvas);
    return adapter ? adapter->canvas() : nullptr;
}

// ---- Wiring ----

void GVWindowController::installWindowChrome() {
    if (!drawWindow_) return;
    auto &c = chrome();
    if (!c.stateWatcher) {
        c.stateWatcher = new FullScreenWatcher(this, drawWindow_);
        c.wasFullScreen = isInFullScreen();
        // F11 toggles full screen, as the menu item does.
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F11), drawWindow_);
        connect(shortcut, &QShortcut::activated, this, [this] { gvtoggleFullScreen(); });
        auto &center = ns::NotificationCenter::defaultCenter();
        QPointer<GVWindowController> self(this);
        c.observers.emplace_back(
            center, center.addObserverForName(QStringLiteral("NSApplicationWillTerminateNotification"),
                                              nullptr, [self](const ns::Notification &) {
                                                  if (self) self->applicationWillQuit();
                                              }));
        c.observers.emplace_back(
            center, center.addObserverForName(
                        GVLayerAddedNotification, nullptr, [self](const ns::Notification &note) {
                            if (!self) return;
                            const GVLayer *layer = note.objectAs<GVLayer>();
                            if (!layer) return;
                            auto document = self->gvDocument();
                            if (!document ||
                                layer->document().get() != static_cast<GVDocumentInterface *>(document.get()))
                                return;
                            self->newLayerAdded(nullptr);
                        }));
        // The in-window palette hears the switch of the floating palettes.
        c.observers.emplace_back(
            center,
            center.addObserverForName(
                GVWindowPaletteSettingDidChangeNotification, nullptr, [self](const ns::Notification &) {
                    if (!self) return;
                    if (self->windowPaletteControllerIfExists_)
                        self->windowPaletteControllerIfExists_->windowPaletteSettingsChanged();
                    // The panes and the toolbar's items follow.
                    self->updateUI();
                    self->loadToolbar();
                }));
    }
    // Once per process: the floating palettes follow their preference.
    static bool observingFloat = false;
    if (!observingFloat) {
        observingFloat = true;
        defaults().addObserverForKey(
            QStringLiteral("floatInspectors"),
            [](const QVariant &, const QVariant &) { GVApplyFloatingPalettesSetting(); });
    }
    updateUI();
    loadToolbar();
    // The floating palettes while their preference is on: made with the first window that asks.
    if (defaults().boolForKey(QStringLiteral("floatInspectors")) &&
        !GVToolPaletteController::floatControllerIfExists()) {
        QPointer<GVWindowController> self(this);
        KLDispatchOnMainThreadAfterNextLoop([self] {
            if (self && defaults().boolForKey(QStringLiteral("floatInspectors")) &&
                !GVToolPaletteController::floatControllerIfExists())
                GVApplyFloatingPalettesSetting();
        });
    }
}

// ---- Full screen ----

bool GVWindowController::enteringFullScreen() const {
    return chrome().enteringFullScreen;
}
bool GVWindowController::exitingFullScreen() const {
    return chrome().exitingFullScreen;
}

void GVWindowController::setFullScreenPhaseSpy(std::function<void(const QString &)> phaseSpy) {
    chrome().phaseSpy = std::move(phaseSpy);
}

void GVWindowController::customWindowsToEnterFullScreenForWindow() {
    auto &c = chrome();
    if (GVCanvas *canvas = GVRealCanvas(canvas_.get())) canvas->windowWillEnterFullScreen();
    preFullScreenWindowFrame_.setWidth(1.0);
    c.enteringFullScreen = true;
    spy(c, "start-enter");
    if (canvasScrollView_) canvasScrollView_->update();
}

void GVWindowController::windowWillEnterFullScreen() {
    auto &c = chrome();
    spy(c, "will-enter");
    if (canvasIsEdgeToEdge() && defaults().boolForKey(QStringLiteral("smallFloatingToolsPalette")) &&
        c.toolsListContainerView) {
        c.toolsListContainerView->move(c.toolsListContainerView->pos() + QPoint(0, 14));
        c.panelFrame.translate(0, 14);
    }
    if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->windowWillEnterFullScreen();
}

void GVWindowController::windowDidEnterFullScreen() {
    auto &c = chrome();
    c.enteringFullScreen = false;
    spy(c, "did-enter");
    updateUI();
    updateToolbar();
}

void GVWindowController::customWindowsToExitFullScreenForWindow() {
    auto &c = chrome();
    c.exitingFullScreen = true;
    if (GVCanvas *canvas = GVRealCanvas(canvas_.get())) canvas->windowWillExitFullScreen();
    preFullScreenWindowFrame_.setWidth(0.0);
    spy(c, "start-exit");
}

void GVWindowController::windowWillExitFullScreen() {
    auto &c = chrome();
    spy(c, "will-exit");
    if (canvasIsEdgeToEdge() && defaults().boolForKey(QStringLiteral("smallFloatingToolsPalette")) &&
        c.toolsListContainerView) {
        c.toolsListContainerView->move(c.toolsListContainerView->pos() - QPoint(0, 14));
        c.panelFrame.translate(0, -14);
    }
    if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->windowWillExitFullScreen();
}

void GVWindowController::windowDidExitFullScreen() {
    auto &c = chrome();
    c.exitingFullScreen = false;
    preFullScreenWindowFrame_.setWidth(0.0);
    if (GVCanvas *canvas = GVRealCanvas(canvas_.get())) canvas->windowDidExitFullScreen();
    spy(c, "did-exit");
    updateUI();
    updateToolbar();
    forceUpdateToolsViewShadow();
}

// ---- Zoom frame ----

QSizeF GVWindowController::lastZoomContentSize() const {
    return chrome().lastZoomContentSize;
}

QRectF GVWindowController::zoomFrame(const QRectF &defaultFrame) {
    // 1. The screen-filling frame on request.
    if (defaults().boolForKey(QStringLiteral("maxWindowZoom")) || KLEventAdditions::optionKeyDown())
        return defaultFrame;
    if (!drawWindow_) return defaultFrame;
    // 2. Out of full screen first.
    if (isInFullScreen()) gvtoggleFullScreen();
    // 3. The chrome around the canvas scroll view.
    const QWidget *content = contentView_;
    // Before the window is first shown its views are not laid out yet: the chrome is then the bottom
    // bar under the canvas.
    const double chromeHeight =
        drawWindow_->isVisible()
            ? (content ? content->height() : 0) - (canvasScrollView_ ? canvasScrollView_->height() : 0)
            : (bottomBar_ && !bottomBar_->isHidden() ? bottomBar_->height() : 0);
    // 4. The canvas at its scale, in points.
    QSizeF canvasSize(1, 1);
    if (auto document = gvDocument(); document && canvas_)
        canvasSize =
            document->canvasSize() * canvas_->scale() / std::max(1.0, canvas_->hiDPIScale()) + QSizeF(1, 1);
    // 5.
    const QRectF current = ns::windowFrame(drawWindow_);
    double width = canvasSize.width();
    double height = chromeHeight + canvasSize.height();
    // 6 and 7. Rulers and always-shown scroll bars.
    if (auto *scroll = qobject_cast<QAbstractScrollArea *>(canvasScrollView_.data())) {
        if (QWidget *vertical = scroll->findChild<QWidget *>(QStringLiteral("verticalRuler"));
            vertical && vertical->isVisible()) {
            width += vertical->width();
            if (QWidget *horizontal = scroll->findChild<QWidget *>(QStringLiteral("horizontalRuler")))
                height += horizontal->height();
        }
        if (scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) {
            width += scroll->verticalScrollBar()->width();
            height += scroll->horizontalScrollBar()->height();
        }
    }
    // 8 and 9. The panes.
    const double divider = splitViewController_ ? splitViewController_->dividerThickness() : 0;
    if (!toolInspectorIsHidden() && inspectorEmptySplitViewController_ &&
        inspectorEmptySplitViewController_->isViewLoaded())
        width += divider + inspectorEmptySplitViewController_->view()->width();
    if (!toolPickerIsHidden()) {
        auto &c = chrome();
        if (canvasIsEdgeToEdge() && defaults().boolForKey(QStringLiteral("smallFloatingToolsPalette")))
            width += c.toolsListContainerView ? c.panelFrame.right() : 0;
        else if (toolListEmptySplitViewController_ && toolListEmptySplitViewController_->isViewLoaded())
            width += divider + toolListEmptySplitViewController_->view()->width();
    }
    // 10.
    width += 3;
    height += 2;
    chrome().lastZoomContentSize = QSizeF(width, height);
    // 11. To a frame, keeping the window's origin.
    const QSizeF frameSize =
        ns::frameRectForContentRect(drawWindow_, QRectF(current.topLeft(), QSizeF(width, height))).size();
    QRectF frame(current.topLeft(), frameSize);
    // 12. Not below the minimum size.
    const QSizeF minimum = ns::minSize(drawWindow_);
    frame.setWidth(std::max(frame.width(), minimum.width()));
    frame.setHeight(std::max(frame.height(), minimum.height()));
    // 13. The top edge stays: in these coordinates (y down) the origin is the top already.
    return frame;
}

// ---- Flat files that gain layers ----

void GVWindowController::newLayerAdded(const std::shared_ptr<GVLayer> &) {
    if (!defaults().boolForKey(QStringLiteral("updateFlatToOrviaFormatWhenAddingLayers"))) return;
    auto document = gvDocument();
    if (!document || !document->baseGroup()) return;
    const size_t count = document->baseGroup()->countOfSubLayers();
    const QString type = document->fileType().toLower();
    const QString path = document->filePath();
    if (count <= 1 || path.isEmpty() || type == QLatin1String("orvia") || type == GVOrviaTypeIdentifier)
        return;
    const QFileInfo file(path);
    document->setProposedSaveFileName(file.completeBaseName());
    document->setProposedSaveDirectoryURL(QUrl::fromLocalFile(file.absolutePath()));
    document->setProposedSaveUTI(document->fileType());
    document->setFilePath(QString());
    document->setFileType(GVOrviaTypeIdentifier);
}

// ---- Closing ----

// The steps of a closing window (and of a quit): the shape layer ends its editing, the defaults
// observers go, the last scale goes to the file, the palette controller goes. Runs once; a window
// closing after a quit finds nothing more to do.
void GVWindowController::closeWindowChrome() {
    auto &c = chrome();
    if (c.closedDown) return;
    c.closedDown = true;
    auto document = gvDocument();
    if (document)
        if (auto shape = document->currentShapeLayer()) shape->endEditing();
    for (const auto &token : observeTokens_)
        defaults().removeObserver(token);
    observeTokens_.clear();
    const double scale = canvas_ ? canvas_->scale() : 0;
    // The document's rule: only a file it saved since it was opened, and never when the user turned
    // the program's extended attributes off.
    if (document && canvas_ && !document->filePath().isEmpty() && document->hasHadSuccessfulSave() &&
        !defaults().boolForKey(QStringLiteral("ignoreOrviaXAttrs")))
        KLXAttributes::setAttributeString(QString::asprintf("%f", scale),
                                          QStringLiteral("com.kestrelloom.Orvia.lastScale"),
                                          document->filePath());
    if (scaleSlider_) scaleSlider_->disconnect(this);
    if (GVToolPaletteController *palette = std::exchange(windowPaletteControllerIfExists_, nullptr)) {
        palette->jettison();
        palette->deleteLater();
    }
}
