/*
 * Builds the window of one document and runs it: toolbar, tool and inspector panes, canvas with
 * its bottom bar, zoom, canvas keys and closing. GVRegisterWindowClasses installs the hooks and
 * factories, and the window controller factory then creates a controller and calls setGVDocument,
 * which loads the window, binds the canvas, installs the palettes and sizes the window in that
 * order. A FrameFitter repeats the sizing once the window manager has framed the window, because
 * the first size is only a guess. Zoom commands, slider and percentage label all act on canvas_
 * and are brought back in step by its scale notification. canvas_ and
 * windowPaletteControllerIfExists_ can both be null, so most methods test them before use.
 */
#include "window/GVWindowController.h"
#include "window/GVLayersListController.h"
#include "window/GVWindowMenuCommands.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasColorLoupe.h"
#include "canvas/GVCanvasScrollView.h"
#include "canvas/GVEvent.h"
#include "cg/BitmapContext.h"
#include "cg/Image.h"
#include "color/GVColorPickerController.h"
#include "color/GVColorWell.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/GVActionLabel.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/GVUnits.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFloatFormatter.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "ns/Application.h"
#include "ns/Clock.h"
#include "ns/ColorPanel.h"
#include "ns/ColorSampler.h"
#include "ns/Event.h"
#include "ns/Menu.h"
#include "ns/Window.h"
#include "shell/GVApplication.h"
#include "window/GVCanvasPaletteAdapter.h"
#include "window/GVDocumentResponder.h"
#include "window/GVDrawWindow.h"
#include "window/GVLayerCommands.h"
#include "window/GVToolSwitcherController.h"
#include "window/GVToolTags.h"
#include "window/GVWindowChrome.h"
#include "window/GVWindowImages.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

using E = KLEventAdditions;
ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// The factory lives in a function-local static, so it exists from its first use whatever the order
// in which globals are initialised. buildWindow reads it while a window is being built, so a
// factory set later through setCanvasFactory affects only windows built after that.
GVWindowCanvasFactory &canvasFactory() {
    static GVWindowCanvasFactory factory;
    return factory;
}

// The time of the last digit that set an opacity; shared by every window.
double lastOpacityKeyTime = 0;

const QString kLayerChange = QStringLiteral("GVLayerChangeNotification");
const QString kActiveLayerChanged = QStringLiteral("GVDocumentActiveLayerChangedNotification");

// Used both as the fixed height of the bar and as the extra height that
// setUpGraphicViewAndWindowSize adds to the canvas. The two must stay the same, or the window
// comes out too short or too tall for its picture.
constexpr double BottomBarHeight = 32;

// A new window is sized before the window manager has put its frame around it, when the frame's size
// is not known yet, and the window manager answers in its own time: the configure of the first mapping
// may arrive after a later size request, and the frame a little after the window shows. So a new
// window is placed in steps, each once the window has settled: framed (its frame is known, or the
// platform has none), with the size last asked for (or nothing changed for a while). Once framed,
// `framed` runs (it sizes the window again, now knowing the frame); then the whole window, title bar
// included, is brought into the screen's available area; once it is there, `fitted` runs and the
// fitter goes. Resizes and moves of the window are what it waits on; a window the user maximised on
// the way is left as it is.
class FrameFitter : public QObject {
public:
    // The name by which setUpGraphicViewAndWindowSize finds a fitter that is already at work among
    // the window's direct children, so that a window does not get two.
    static QString name() { return QStringLiteral("frameFitter"); }
    // The window is the parent, so the fitter goes with it if the window is destroyed before the
    // steps are done. A window that is already visible sends no further Show event, so its first
    // change is noted here by hand.
    FrameFitter(QWidget *window, std::function<void()> framed, std::function<void()> fitted)
        : QObject(window), window_(window), framed_(std::move(framed)), fitted_(std::move(fitted)) {
        setObjectName(name());
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        window->installEventFilter(this);
        if (window->isVisible()) changed();
    }

protected:
    // Events that arrive before the window is visible are ignored, so the clock does not run while
    // the window is still being prepared. The result is false because the fitter only watches: the
    // window must still handle its own events.
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::WindowStateChange:
            if (window_->isVisible()) changed();
            break;
        default:
            break;
        }
        return false;
    }

private:
    enum class Step { Framing, Fitting };
    // How long the window may stay unchanged before it counts as settled without its frame or the
    // size asked for (a window manager that draws no frames, or one that gave another size).
    static constexpr qint64 QuietMs = 1500;
    // After this the fitter gives up (the window stays where it is).
    static constexpr qint64 GiveUpMs = 15000;

    // The clock starts at the first change seen on a visible window, so both time limits count
    // from there. Each further change starts the single-shot timer again, which puts the next look
    // off until the burst is over.
    void changed() {
        if (!clock_.isValid()) clock_.start();
        lastChange_ = clock_.elapsed();
        lookSoon();
    }
    // Without a window manager nothing answers later: the window is looked at the next turn.
    void lookSoon() { timer_.start(ns::windowManagerFramesWindows() ? LookMs : 0); }
    // Where the window manager draws frames, the outer and inner geometry are equal until the
    // frame's size is known, so a difference between them means that the frame has arrived.
    bool framed() const {
        return !ns::windowManagerFramesWindows() || window_->frameGeometry() != window_->geometry();
    }
    // One pass of the placement, run from the timer. It ends in one of three ways: it waits again,
    // it takes the next step and schedules another look, or it calls finish. A maximised or full
    // screen window ends the work with false, so fitted_ does not run and the zoom stays as it is.
    void look() {
        const qint64 now = clock_.elapsed();
        if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return finish(false);
        if (now > GiveUpMs) {
            // A loaded machine may starve the steps: the window is still brought into the available
            // area once (a window taller than the screen kept its bottom below it) and its picture
            // fitted.
            bringIntoAvailableArea();
            return finish(true);
        }
        // requested_ is invalid during the framing step, so at first only the frame or a quiet
        // period counts. Later the size must match too: if 1162 × 638 was asked for and the window
        // manager gave 1100 × 638 at 300 ms, the sizes never agree, and the window counts as
        // settled from 1800 ms on, when it has been quiet for 1500 ms.
        const bool quiet = now - lastChange_ >= QuietMs;
        const bool settled =
            (framed() || quiet) && (!requested_.isValid() || window_->size() == requested_ || quiet);
        if (!settled) {
            timer_.start(LookMs);
            return;
        }
        if (step_ == Step::Framing) {
            // The step moves on first, then the callback sizes the window with its frame known.
            // requested_ takes the size the window has after that, and the next look waits until
            // the window manager has confirmed it or has gone quiet.
            step_ = Step::Fitting;
            if (framed_) framed_();
            requested_ = window_->size();
            lookSoon();
            return;
        }
        // The window is corrected at most three times. The fourth pass ends the work even if the
        // window is still outside, so a window manager that keeps putting it elsewhere cannot hold
        // the fitter in a loop.
        if (++fits_ > 3 || !bringIntoAvailableArea()) return finish(true);
        lookSoon();
    }
    // Moves and sizes the whole window, title bar included, into the screen's available area; false
    // when it was there already.
    bool bringIntoAvailableArea() {
        const QRectF available = ns::screenVisibleFrame(window_);
        QRectF frame = ns::windowFrame(window_);
        if (available.isEmpty() || available.contains(frame)) return false;
        // The size is cut down before the position changes, since a frame larger than the area
        // could not be moved into it. Right and bottom come before left and top, so the top left
        // corner has the last word. With an area of 1920 × 1040 at 0,0, a frame 1000 high at y 200
        // ends at 1200, so its bottom moves to 1040 and its top to 40.
        frame.setWidth(std::min(frame.width(), available.width()));
        frame.setHeight(std::min(frame.height(), available.height()));
        if (frame.right() > available.right()) frame.moveRight(available.right());
        if (frame.bottom() > available.bottom()) frame.moveBottom(available.bottom());
        if (frame.left() < available.left()) frame.moveLeft(available.left());
        if (frame.top() < available.top()) frame.moveTop(available.top());
        ns::setFrame(window_, frame, true, false);
        requested_ = window_->size();
        return true;
    }
    // Stops watching before fitted_ runs, so that changes the callback makes to the window do not
    // start another round. The object is deleted later rather than now because this runs inside
    // the slot of its own timer.
    void finish(bool placed) {
        timer_.stop();
        window_->removeEventFilter(this);
        if (placed && fitted_) fitted_();
        deleteLater();
    }

    // Changes come in bursts: the window is looked at once a burst is over.
    static constexpr int LookMs = 60;
    QWidget *window_;
    std::function<void()> framed_, fitted_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastChange_ = 0;
    // The size the window was last given by the fitter or its callback. A default QSize is not
    // valid, which look() reads as nothing asked for yet.
    QSize requested_;
    Step step_ = Step::Framing;
    int fits_ = 0;
};

// Works out the scale one zoom step away. The table runs from large to small, so zooming in
// searches it backwards for the smallest step above the scale (1 gives 1.5) and zooming out
// searches it forwards for the largest step below (1 gives 0.75). Beyond the top of the table the
// steps are 10 wide: 30 goes up to 40 and 45 goes down to 35. At the bottom the scale is halved,
// 0.01 to 0.005; the caller clamps the result.
double nextScale(bool up, double scale, double fit, bool *stoppedAtFit) {
    const auto &steps = GVWindowController::scaleSteps();
    double next = 0;
    if (up) {
        // The 1e-6 margins are needed because the scale passes through a float on its way here:
        // 0.1 arrives as about 0.1000000015. Without a margin, zooming out from there would find
        // 0.1 again and the zoom would stand still.
        if (scale >= steps.front() - 1e-6) {
            next = std::floor(scale + 10);
        } else {
            for (auto it = steps.rbegin(); it != steps.rend(); ++it)
                if (*it > scale + 1e-6) {
                    next = *it;
                    break;
                }
        }
    } else {
        if (scale > steps.front() + 1e-6) {
            next = std::ceil(scale - 10);
        } else if (scale <= steps.back() + 1e-6) {
            next = scale / 2;
        } else {
            for (double step : steps)
                if (step < scale - 1e-6) {
                    next = step;
                    break;
                }
        }
    }
    // The fit scale counts as an extra step when it lies strictly between the present scale and
    // the next one. Going up from 0.5 with a fit of 0.62, the table says 0.75, so the zoom stops
    // at 0.62 first; from there the next step up is 0.75.
    const bool between = up ? (fit > scale && fit < next) : (fit < scale && fit > next);
    *stoppedAtFit = between && std::abs(fit - scale) > 1e-6;
    return *stoppedAtFit ? fit : next;
}

} // namespace

// ---- Life cycle ----

std::shared_ptr<GVWindowController> GVWindowController::create() {
    // The last owner may let go while one of the controller's own methods is still running, as
    // when windowWillClose closes the document that holds it. deleteLater puts the destruction off
    // until control is back in the event loop.
    return std::shared_ptr<GVWindowController>(
        new GVWindowController, [](GVWindowController *controller) { controller->deleteLater(); });
}

GVWindowController::GVWindowController() {}

// The notification handlers capture this as a plain pointer, so they must be removed before the
// object goes. The palette controller has no other owner to delete it here: it is first told to
// let go of its document side by jettison, then deleted.
GVWindowController::~GVWindowController() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    for (const auto &token : observeTokens_)
        defaults().removeObserver(token);
    if (windowPaletteControllerIfExists_) {
        windowPaletteControllerIfExists_->jettison();
        delete windowPaletteControllerIfExists_;
    }
}

void GVWindowController::setCanvasFactory(GVWindowCanvasFactory factory) {
    canvasFactory() = std::move(factory);
}

GVDrawWindow *GVWindowController::drawWindow() {
    return qobject_cast<GVDrawWindow *>(window());
}

QWidget *GVWindowController::loadWindow() {
    auto *w = new GVDrawWindow(this);
    drawWindow_ = w;
    // The responder chain walks from the window to this controller.
    ns::setWindowController(w, this);
    // The Layer, Filter and View menus' commands follow the controller in the chain.
    setNextResponder(new GVWindowMenuCommands(this));
    buildWindow(w);
    return w;
}

// The window in code: the menu bar, the toolbar, the content view and, in the canvas pane, the canvas
// in its scroll view above the bottom bar (size label on the left, zoom slider group on the right).
void GVWindowController::buildWindow(GVDrawWindow *w) {
    // Windows here carry their own menu bar: the application's main menu.
    auto &services = GVWindowServices::shared();
    // An installed service has precedence over the application's main menu. With neither of them
    // the window is built without a menu bar.
    if (services.installMainMenu)
        services.installMainMenu(w);
    else if (ns::Menu::mainMenu())
        w->setMenuBar(ns::Menu::makeMenuBar(w));

    toolbar_ = new QToolBar(w);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setIconSize(QSize(20, 20));
    hideToolsButton_ = new QToolButton(toolbar_);
    hideToolsButton_->setToolTip(KLLocalizedString("Hide Tools"));
    connect(hideToolsButton_, &QToolButton::clicked, this, [this] { toggleToolPicker(); });
    toolbar_->addWidget(hideToolsButton_);
    // An empty widget that takes all spare width, which pushes the three segment buttons and the
    // share button to the right end of the toolbar.
    auto *spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    const char *segmentTips[] = {"Tool Options", "Filters", "Processors"};
    // The index ties several places together: 0 is tool options, 1 filters, 2 processors.
    // viewDidChangeEffectiveAppearance lists its images in the same order and
    // setSelectedInspectorSegment checks by the same index, so a new segment has to be added in
    // all of them.
    for (int i = 0; i < 3; ++i) {
        segments_[i] = new QToolButton(toolbar_);
        segments_[i]->setCheckable(true);
        segments_[i]->setToolTip(KLLocalizedString(segmentTips[i]));
        toolbar_->addWidget(segments_[i]);
    }
    // The view is loaded before the pane opens, so the pane does not open on old content. Qt has
    // already flipped the button's check mark when clicked arrives, whether or not the pane
    // changed, so the palette controller is asked at the end to match the buttons to what is
    // really shown. The other two segments do only that last part.
    connect(segments_[0], &QToolButton::clicked, this, [this] {
        if (toolInspectorIsHidden()) {
            if (windowPaletteControllerIfExists_)
                windowPaletteControllerIfExists_->selectButtonWithCurrentTagAndLoadView(true);
            showToolInspector();
        } else {
            hideToolInspector();
        }
        if (windowPaletteControllerIfExists_)
            windowPaletteControllerIfExists_->matchHeaderButtonsToCurrentView();
    });
    // The filter and processor palettes come with their subsystems.
    for (int i = 1; i < 3; ++i)
        connect(segments_[i], &QToolButton::clicked, this, [this] {
            if (windowPaletteControllerIfExists_)
                windowPaletteControllerIfExists_->matchHeaderButtonsToCurrentView();
        });
    shareImageButton_ = new QToolButton(toolbar_);
    shareImageButton_->setToolTip(KLLocalizedString("Share"));
    connect(shareImageButton_, &QToolButton::clicked, this,
            [this] { showShareMenuOnSender(shareImageButton_); });
    toolbar_->addWidget(shareImageButton_);
    w->addToolBar(Qt::TopToolBarArea, toolbar_);

    contentView_ = new QWidget(w);
    contentView_->setObjectName(QStringLiteral("contentView"));
    auto *contentLayout = new QVBoxLayout(contentView_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    w->setCentralWidget(contentView_);

    // The canvas pane.
    auto *canvasPane = new QWidget;
    canvasPane->setObjectName(QStringLiteral("canvasPane"));
    auto *canvasLayout = new QVBoxLayout(canvasPane);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    canvasLayout->setSpacing(0);
    // Without a factory this stays empty: canvas_ is then null and a plain scroll area fills the
    // pane, so the rest of the window can still be built. This is the reason for the many tests of
    // canvas_ below.
    GVWindowCanvas made;
    if (canvasFactory()) made = canvasFactory()(this, canvasPane);
    // Kept whole for its two functions: setGVDocument uses bindDocument to hand over the document,
    // and the closing paths use jettison to detach the canvas from it.
    madeCanvas_ = made;
    canvas_ = made.canvas;
    canvasScrollView_ = made.scrollView ? made.scrollView : new QScrollArea;
    canvasScrollView_->setObjectName(QStringLiteral("canvasScrollView"));
    canvasLayout->addWidget(canvasScrollView_, 1);
    bottomBar_ = new QWidget(canvasPane);
    bottomBar_->setObjectName(QStringLiteral("bottomBar"));
    bottomBar_->setFixedHeight(int(BottomBarHeight));
    auto *barLayout = new QHBoxLayout(bottomBar_);
    barLayout->setContentsMargins(10, 2, 8, 2);
    canvasSizeLabel_ = new GVActionLabel(bottomBar_);
    canvasSizeLabel_->setObjectName(QStringLiteral("canvasSizeLabel"));
    canvasSizeLabel_->setEditable(false);
    canvasSizeLabel_->setBezeled(false);
    canvasSizeLabel_->setDrawsBackground(false);
    canvasSizeLabel_->setMinimumWidth(260);
    barLayout->addWidget(canvasSizeLabel_);
    barLayout->addStretch();
    zoomSliderGroupView_ = new QWidget(bottomBar_);
    zoomSliderGroupView_->setObjectName(QStringLiteral("zoomSliderGroupView"));
    auto *zoomLayout = new QHBoxLayout(zoomSliderGroupView_);
    zoomLayout->setContentsMargins(6, 0, 6, 0);
    scaleSlider_ = new KLDoubleActionSlider(zoomSliderGroupView_);
    scaleSlider_->setOrientation(Qt::Horizontal);
    scaleSlider_->setFixedWidth(120);
    scaleLabel_ = new GVActionLabel(zoomSliderGroupView_);
    scaleLabel_->setObjectName(QStringLiteral("scaleLabel"));
    scaleLabel_->setFixedWidth(56);
    scaleLabel_->setEditable(false);
    scaleLabel_->setBezeled(false);
    scaleLabel_->setDrawsBackground(false);
    zoomLayout->addWidget(scaleSlider_);
    zoomLayout->addWidget(scaleLabel_);
    barLayout->addWidget(zoomSliderGroupView_);
    canvasLayout->addWidget(bottomBar_);

    // Only the canvas pane has its view by now. The tool and inspector controllers stay empty
    // until installWindowPalettes gives them the container views of the palette controller.
    canvasSplitViewController_ = new ns::ViewController(this);
    canvasSplitViewController_->setView(canvasPane);
    toolListEmptySplitViewController_ = new ns::ViewController(this);
    inspectorEmptySplitViewController_ = new ns::ViewController(this);
    // A size to start from; setUpGraphicViewAndWindowSize works out the real one once a document
    // is set.
    w->resize(1000, 700);
}

void GVWindowController::awakeFromNib() {
    QWidget *w = window();
    // The scroll view keeps the palette it inherits: its Window colour fills the corner between the
    // scroll bars, which matches the window's controls in either appearance. The canvas area colour
    // behind the canvas is the scroll view's backgroundColor(), and the canvas draws its own backdrop.
    if (auto *scroll = qobject_cast<QAbstractScrollArea *>(canvasScrollView_.data()))
        scroll->setFrameShape(QFrame::NoFrame);
    // The size label: emptied, refreshed at the next turn, and every press flips its mode.
    canvasSizeLabel_->setStringValue(QString());
    updateCanvasSizeLabel();
    canvasSizeLabel_->setTarget(this);
    canvasSizeLabel_->setAction(QStringLiteral("changeCanvasSizeLabel:"));
    canvasSizeLabel_->clickCountToTrigger = -1;
    auto &center = ns::NotificationCenter::defaultCenter();
    // These are watched for any sender, so changes in another document also ask for a refresh
    // here. That stays cheap, because the refreshes are coalesced and the label is set only when
    // its text differs.
    for (const QString &name : {kLayerChange, kActiveLayerChanged, GVCanvasSelectionDidChangeNotification})
        center.addObserver(this, name, nullptr,
                           [this](const ns::Notification &) { updateCanvasSizeLabel(); });
    center.addObserver(this, GVWindowPaletteSettingDidChangeNotification, nullptr,
                       [this](const ns::Notification &) { windowPaletteSettingsChanged(true); });
    center.addObserver(this, QStringLiteral("GVUIThemeDidChangeNotification"), nullptr,
                       [this](const ns::Notification &) { viewDidChangeEffectiveAppearance(); });
    // Handlers that are kept outside this object hold a guarded pointer, which turns null when the
    // controller is destroyed, instead of this.
    QPointer<GVWindowController> self(this);
    observeTokens_.push_back(defaults().addObserverForKey(QStringLiteral("windowTabsBehavior"),
                                                          [self](const QVariant &, const QVariant &) {
                                                              if (self) self->updateWindowTabbingBehavior();
                                                          }));
    updateWindowTabbingBehavior();
    setShouldCloseDocument(true);
    scaleLabel_->setTarget(this);
    scaleLabel_->setAction(QStringLiteral("beginEditingScaleField:"));
    scaleLabel_->clickCountToTrigger = 1;
    // The slider: position p ≤ 0 is the scale 1 + p, above 0 (1 + p)^8, so 100 % sits in the middle.
    scaleSlider_->setMinValue(-1);
    scaleSlider_->setMaxValue(1);
    scaleSlider_->setDoubleClickAction(QStringLiteral("scaleToActualSize:"));
    scaleSlider_->setTarget(this);
    scaleSlider_->setMouseDownDelegate(this);
    connect(scaleSlider_, &QSlider::valueChanged, this, [this] {
        if (!canvas_) return;
        // The eighth power gives fine control near 100 % and a wide range above it: position -0.5
        // is a scale of 0.5, 0.5 is 1.5^8, about 25.6, and 1 is 256. syncZoomControls holds the
        // inverse, so the two formulas must be changed together.
        const double p = scaleSlider_->doubleValue();
        const double scale = p <= 0 ? 1 + p : std::pow(1 + p, 8);
        // A position that means the present scale leaves the canvas alone. The clamp matters at
        // the left end, where position -1 gives a scale of 0, which no picture can be drawn at.
        if (std::abs(scale - canvas_->scale()) > 1e-6)
            canvas_->setScale(std::clamp(scale, MinimumScale, MaximumScale));
        scaleLabel_->setStringValue(canvas_->scaleFactor());
    });
    // The slider and the percentage follow every scale change of this window's canvas, whoever made
    // it: zoom commands and their animation, the wheel, fitting on resize, the canvas itself.
    center.addObserver(this, GVCanvasScaleDidChangeNotification, nullptr, [this](const ns::Notification &n) {
        // Canvases in other windows post the same notification, so the sender is compared with
        // this window's own canvas. When canvas_ has no real canvas behind it there is nothing to
        // compare with, and the notification is accepted.
        if (GVCanvas *real = GVRealCanvas(canvas_.get()); real && n.object() != real) return;
        syncZoomControls();
    });
    viewDidChangeEffectiveAppearance();
    w->setMouseTracking(true);
    ns::setStandardFrameDelegate(w, [self](QWidget *, QRectF defaultFrame) {
        return self ? self->windowWillUseStandardFrame(defaultFrame) : defaultFrame;
    });
}

void GVWindowController::windowDidLoad() {
    ns::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("NSApplicationWillTerminateNotification"), nullptr,
        [this](const ns::Notification &) {
            if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->saveCurrentSettings();
        });
}

// The order matters. The canvas gets its document before the palettes come, since they look at the
// canvas to decide which tools are available, and the window is sized after the palettes, since
// their widths are part of its width. A null document clears the link in the responder chain and
// stops there, leaving canvas and panes as they are.
void GVWindowController::setGVDocument(const std::shared_ptr<GVDocument> &document) {
    document_ = document;
    ns::WindowController::setDocument(document.get());
    // The document takes its commands in the window's responder chain after the controller.
    documentResponder_ = document ? std::make_shared<GVDocumentResponder>(document) : nullptr;
    ns::setWindowDocument(window(), documentResponder_);
    if (!document) return;
    window();
    if (madeCanvas_.bindDocument) madeCanvas_.bindDocument(document);
    installWindowPalettes();
    setUpGraphicViewAndWindowSize();
    if (canvas_) canvas_->updateCursors();
}

void GVWindowController::documentDidMakeWindow() {
    updateCanvasSizeLabel();
    if (canvas_) canvas_->centerImageInScrollView();
    // The depth is set one turn of the event loop later. The controller may be gone by then, hence
    // the guarded pointer.
    QPointer<GVWindowController> self(this);
    KLDispatchOnMainThreadAfterNextLoop([self] {
        if (self) self->updateDepthLimit();
    });
}

// The path taken when the document closes first. closing_ is set before the window is closed, so
// windowShouldClose agrees without asking the document and windowWillClose does not close the
// document a second time. The window is closed only if it was loaded, as window() would otherwise
// build one just for that.
void GVWindowController::documentWillClose() {
    closeWindowChrome();
    closing_ = true;
    if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->jettison();
    // The function is taken out before it is called, so it runs once even if windowWillClose gets
    // here too or the call leads back to this controller.
    if (madeCanvas_.jettison) std::exchange(madeCanvas_.jettison, nullptr)();
    setShouldCloseDocument(false);
    if (isWindowLoaded()) window()->close();
}

// The document is asked only when the window is the one that starts the closing. A close already
// under way, a controller that is not to close its document, and a missing or closed document all
// let the window go at once.
bool GVWindowController::windowShouldClose() {
    if (closing_ || !shouldCloseDocument()) return true;
    auto document = gvDocument();
    return !document || document->isClosed() || document->canCloseDocument();
}

// The path taken when the user closes the window. closing_ is set before the document is closed,
// because closing the document can come back through documentWillClose, which closes the window
// again; that second round returns early here.
void GVWindowController::windowWillClose() {
    closeWindowChrome();
    if (closing_) return;
    closing_ = true;
    if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->jettison();
    if (madeCanvas_.jettison) std::exchange(madeCanvas_.jettison, nullptr)();
    // Closing the window closes the document, which releases this controller.
    if (auto document = gvDocument()) {
        // The local shared pointer keeps the document alive after the document controller has
        // dropped it, so that close can still be called on it.
        GVDocumentController::gvshared().removeDocument(document.get());
        document->close();
    }
}

// Puts the palette controller's two container views on either side of the canvas in a split view.
// It does its work once: later calls return at the first line, so a controller keeps the palettes
// made for its first document.
void GVWindowController::installWindowPalettes() {
    if (windowPaletteControllerIfExists_) return;
    auto document = gvDocument();
    windowPaletteControllerIfExists_ = GVToolPaletteController::paletteControllerForDocument(document);
    // The returned window is not needed. The call comes first so that the palette controller has
    // its window before the container views are taken from it below.
    windowPaletteControllerIfExists_->window();
    toolListEmptySplitViewController_->setView(windowPaletteControllerIfExists_->toolButtonsContainerView());
    inspectorEmptySplitViewController_->setView(windowPaletteControllerIfExists_->backgroundContainerView());

    // The tools pane is fixed at 80 by equal minimum and maximum, and the inspector may range from
    // 280 to 420. The canvas has the lowest holding priority, so it is the pane that gives or
    // takes width when the window is resized.
    splitViewController_ = new ns::SplitViewController(this);
    splitViewController_->setVertical(true);
    splitViewController_->setDividerStyle(ns::SplitViewController::ThinDivider);
    auto *tools = ns::SplitViewItem::splitViewItemWithViewController(toolListEmptySplitViewController_);
    tools->setMinimumThickness(80);
    tools->setMaximumThickness(80);
    tools->setHoldingPriority(750);
    auto *canvasItem = ns::SplitViewItem::splitViewItemWithViewController(canvasSplitViewController_);
    canvasItem->setMinimumThickness(200);
    canvasItem->setHoldingPriority(250);
    auto *inspector = ns::SplitViewItem::splitViewItemWithViewController(inspectorEmptySplitViewController_);
    inspector->setMinimumThickness(280);
    inspector->setMaximumThickness(420);
    inspector->setHoldingPriority(740);
    splitViewController_->addSplitViewItem(tools);
    splitViewController_->addSplitViewItem(canvasItem);
    splitViewController_->addSplitViewItem(inspector);
    contentView_->layout()->addWidget(splitViewController_->view());
    splitViewController_->splitView()->setSizes({80, 600, 280});

    windowPaletteControllerIfExists_->wasPlacedInCanvasWindowWithController(this);
    windowPaletteControllerIfExists_->documentUpdate();
    windowPaletteControllerIfExists_->updateToolAvailabilityForCanvas(canvas_.get());
    if (defaults().boolForKey(QStringLiteral("floatInspectors"))) {
        setPaneCollapsed(inspector, true);
        setPaneCollapsed(tools, true);
    }
    windowPaletteSettingsChanged(false);
    // The toolbar, the layout, full screen and the close steps.
    installWindowChrome();
}

// A null item is accepted and ignored, so callers can pass the result of a lookup directly. The
// preference decides whether the pane jumps or is animated.
void GVWindowController::setPaneCollapsed(ns::SplitViewItem *item, bool collapsed) {
    if (!item) return;
    if (defaults().boolForKey(QStringLiteral("shortAnimations")))
        item->setCollapsed(collapsed);
    else
        item->animatorSetCollapsed(collapsed);
}

// Computes the window size that shows the canvas at full size together with the panes, limits it
// to the screen, then fits the picture into what was obtained. It runs when a document is set and
// once more from the FrameFitter's first callback, so it must stay repeatable.
void GVWindowController::setUpGraphicViewAndWindowSize() {
    QWidget *w = window();
    auto document = gvDocument();
    if (!document) return;
    const QRectF visible = ns::screenVisibleFrame(w);
    QSizeF size = document->canvasSize();
    const double backing = canvas_ ? canvas_->hiDPIScale() : ns::backingScaleFactor(w);
    // The canvas size is in pixels and the window size in points, so a 1600 × 1200 canvas needs
    // 800 × 600 points on a screen with a scale of 2.
    if (backing > 1) size /= backing;
    lastCanvasPointSize_ = size;
    const QRectF current = ns::windowFrame(w);
    // A worked case with docked panes and no permanent scroll bars: 800 × 600 points become 800 ×
    // 632 with the bottom bar, panes of 80 and 280 make the width 1160, and the margin of 2 gives
    // 1162 × 634. The minimum height of 638, set for docked panes by windowPaletteSettingsChanged,
    // then raises it to 1162 × 638.
    QRectF rect(current.topLeft(), QSizeF(size.width(), size.height() + float(BottomBarHeight)));
    if (windowPaletteControllerIfExists_) {
        // Panes not laid out yet count with their smallest width.
        auto paneWidth = [](const QWidget *view) { return std::max(view->width(), view->minimumWidth()); };
        rect.setWidth(rect.width() + paneWidth(windowPaletteControllerIfExists_->backgroundContainerView()) +
                      paneWidth(windowPaletteControllerIfExists_->toolButtonsContainerView()));
    }
    // Always-shown scroll bars take their room beside and below the canvas.
    if (auto *scroll = qobject_cast<GVCanvasScrollView *>(canvasScrollView_.data());
        scroll && scroll->scrollerStyle() == GVCanvasScrollView::ScrollerStyle::Legacy) {
        rect.setWidth(rect.width() + scroll->verticalScrollerWidth());
        rect.setHeight(rect.height() + scroll->horizontalScrollerHeight());
    }
    rect.setWidth(rect.width() + 2);
    rect.setHeight(rect.height() + 2);
    // The width available is what lies to the right of the window's present left edge: on an area
    // 1920 wide starting at 0, a window at x 300 has 1620. A height beyond the area is cut to 40
    // less than the area.
    const double room = float(visible.width() - (current.x() - visible.x()));
    if (rect.width() > room) rect.setWidth(room);
    if (rect.height() > visible.height()) rect.setHeight(visible.height() - 40);
    // The minimum is applied after the screen limits and therefore wins over them. On a small
    // screen the result may be larger than the room, which the FrameFitter deals with later.
    const QSizeF minimum = ns::minSize(w);
    if (rect.width() < minimum.width()) rect.setWidth(minimum.width());
    if (rect.height() < minimum.height()) rect.setHeight(minimum.height());
    const bool maximise = defaults().boolForKey(QStringLiteral("maxWindowOnOpen"));
    if (maximise) rect = ns::screenFrame(w);
    lastContentRect_ = rect;
    // The second run of this method comes from the fitter's own callback. The fitter is still a
    // child of the window at that point, so it is found here and no other is made.
    if (!w->findChild<QObject *>(FrameFitter::name(), Qt::FindDirectChildrenOnly)) {
        // Once the window is framed it is sized again, now with its frame; once it is in the screen,
        // the canvas fits its picture to the view it got and puts it in the middle, unless the zoom
        // was changed meanwhile.
        QPointer<GVWindowController> self(this);
        // Nobody keeps a pointer to it: the window is its parent, and it removes itself in finish.
        new FrameFitter(
            w,
            [self] {
                if (!self || !self->canvas_) return;
                self->settleLayout();
                self->setUpGraphicViewAndWindowSize();
                self->canvas_->centerImageInScrollView();
            },
            [self] {
                if (!self || !self->canvas_) return;
                self->settleLayout();
                // A zoom chosen meanwhile stays as it is.
                const bool at100 = defaults().boolForKey(QStringLiteral("zoomTo100OnOpen"));
                // The test depends on how the picture was opened. Opened at 100 %, any other scale
                // means the user has zoomed; opened fitted, the canvas itself tells whether the
                // opening fit still holds. In both cases a changed zoom is left alone.
                if (at100 ? self->canvas_->scale() != 1 : !self->canvas_->keepsOpeningFit()) return;
                self->scaleToFitOnOpen();
                self->canvas_->centerImageInScrollView();
            });
    }
    ns::setFrame(w, ns::frameRectForContentRect(w, rect), true, false);
    settleLayout();
    scaleToFitOnOpen();
    if (!maximise) {
        ns::zoom(w);
        settleLayout();
    }
}

// Lays the window out now (it may not be shown yet), so that the canvas's view has its size before a
// fit is computed; the panes keep their widths and the canvas takes the rest.
void GVWindowController::settleLayout() {
    // The layouts are activated from the outside in, window, content view, then canvas pane, since
    // each inner one needs the size its outer one has just received.
    QWidget *w = window();
    if (w->layout()) w->layout()->activate();
    if (contentView_ && contentView_->layout()) contentView_->layout()->activate();
    if (splitViewController_) {
        QSplitter *split = splitViewController_->splitView();
        const int tools = toolPickerIsHidden() ? 0 : 80;
        const int inspector = toolInspectorIsHidden() ? 0 : 300;
        // A hidden pane gets 0, a shown one 80 or 300, and the canvas what is left but at least
        // 200, its minimum thickness. A split view 1162 wide with both panes gives the canvas 782.
        split->setSizes({tools, std::max(200, split->width() - tools - inspector), inspector});
        if (auto *canvasPane = canvasSplitViewController_->view(); canvasPane && canvasPane->layout())
            canvasPane->layout()->activate();
    }
    if (auto *scroll = qobject_cast<GVCanvasScrollView *>(canvasScrollView_.data()))
        scroll->endLiveResizeNow();
}

// Called when the window is sized, when it is first shown and when the fitter has placed it,
// because each of these can change the size of the view the fit is computed for. With the 100 %
// preference it only sets the scale and does not mark the canvas for refitting.
void GVWindowController::scaleToFitOnOpen() {
    if (!canvas_) return;
    if (defaults().boolForKey(QStringLiteral("zoomTo100OnOpen"))) {
        canvas_->setScale(1);
        return;
    }
    canvas_->setScale(canvas_->openingFitScale());
    // Until the zoom is changed, the picture is fitted again when the window changes size.
    canvas_->setKeepsOpeningFit(true);
    if (auto document = gvDocument())
        canvas_->scrollCanvasPointToCenterOfView(document->canvasBounds().center());
    if (scaleLabel_) scaleLabel_->setStringValue(canvas_->scaleFactor());
}

void GVWindowController::showWindow() {
    QWidget *w = window();
    // Read before the base class shows the window, since it would be true afterwards. A window
    // that was already on screen is not fitted again, so showing it once more does not lose the
    // user's zoom.
    const bool wasVisible = w->isVisible();
    ns::WindowController::showWindow();
    if (!wasVisible) {
        scaleToFitOnOpen();
        if (canvas_) canvas_->centerImageInScrollView();
        // The canvas measures what it shows of itself only once the window is on screen: the window
        // is sized and the canvas fitted again once the window manager has framed it (FrameFitter).
    }
}

// Uses the same order as performAction, first the controller's own actions and then the
// supplemental target, so an action reported as available is one that can also be carried out. The
// cast is needed because the lookup is not const.
bool GVWindowController::respondsToAction(const QString &action) const {
    if (ns::Responder::respondsToAction(action)) return true;
    return const_cast<GVWindowController *>(this)->supplementalTargetForAction(action, nullptr) != nullptr;
}

bool GVWindowController::performAction(const QString &action, QObject *sender) {
    if (ns::Responder::respondsToAction(action)) return ns::Responder::performAction(action, sender);
    if (QObject *target = supplementalTargetForAction(action, sender))
        return ns::sendAction(action, target, sender);
    return false;
}

void GVWindowController::changeColor(QObject *sender) {
    if (!windowPaletteControllerIfExists_) return;
    if (auto *panel = qobject_cast<ns::ColorPanel *>(sender))
        windowPaletteControllerIfExists_->changeColor(cg::Color::fromQColor(panel->color()));
}

QObject *GVWindowController::supplementalTargetForAction(const QString &action, QObject *sender) {
    // Actions nobody in the chain takes reach the canvas when it answers them, else the palette
    // controller when it declares them. With the focus in a field of the palettes or the status bar
    // the canvas is not in the chain of views; its commands (the Process menu, the quick mask, …)
    // still reach it, after what the field and the window answer themselves.
    if (auto *adapter = dynamic_cast<GVCanvasPaletteAdapter *>(canvas_.get()))
        if (GVCanvas *canvas = adapter->canvas(); canvas && adapter->respondsToAction(action)) return canvas;
    if (windowPaletteControllerIfExists_) {
        // Action names may carry a trailing colon, while Qt reports bare method names:
        // changeColor: has to become changeColor before the two can be compared.
        const QByteArray name =
            action.endsWith(QLatin1Char(':')) ? action.chopped(1).toLatin1() : action.toLatin1();
        const QMetaObject *meta = windowPaletteControllerIfExists_->metaObject();
        // The search starts at methodOffset, so only methods declared by the palette controller's
        // own class count. Inherited ones such as deleteLater cannot be reached by sending an
        // action of that name.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).name() == name) return windowPaletteControllerIfExists_;
    }
    return ns::WindowController::supplementalTargetForAction(action, sender);
}

// Translates the document's bit depth mode to the depth of the window; modes other than 1 and 2
// get 24 bits. It returns early if the window is not loaded, so the delayed call from
// documentDidMakeWindow does not build a window.
void GVWindowController::updateDepthLimit() {
    auto document = gvDocument();
    if (!document || !isWindowLoaded()) return;
    QWidget *w = window();
    switch (document->bitDepthMode()) {
    case 1:
        ns::setDynamicDepthLimit(w, true);
        ns::setDepthLimit(w, ns::Depth64BitRGB);
        break;
    case 2:
        ns::setDynamicDepthLimit(w, true);
        ns::setDepthLimit(w, ns::Depth128BitRGB);
        break;
    default:
        ns::setDepthLimit(w, ns::Depth24BitRGB);
        break;
    }
}

// ---- Panes ----

void GVWindowController::windowPaletteSettingsChanged(bool fromNotification) {
    QWidget *w = window();
    // The minimum size is set before the panes change: docked panes need 800 × 638, floating ones
    // leave a window that may shrink to 400 × 200. setUpGraphicViewAndWindowSize reads this
    // minimum, so installWindowPalettes has to call this method before the window is sized.
    if (defaults().boolForKey(QStringLiteral("floatInspectors"))) {
        ns::setMinSize(w, QSizeF(400, 200));
        hideToolPicker();
        hideToolInspector();
    } else {
        ns::setMinSize(w, QSizeF(800, 638));
        showToolPicker();
        showToolInspector();
    }
    Q_UNUSED(fromNotification);
}

// Before the split view exists there is no item to ask, and the pane counts as hidden.
bool GVWindowController::toolPickerIsHidden() const {
    auto *item = splitViewController_
                     ? splitViewController_->splitViewItemForViewController(toolListEmptySplitViewController_)
                     : nullptr;
    return !item || item->isCollapsed();
}

void GVWindowController::hideToolPicker() {
    if (splitViewController_)
        setPaneCollapsed(
            splitViewController_->splitViewItemForViewController(toolListEmptySplitViewController_), true);
}

// While the inspectors float the docked pane must not come back, so showing does nothing then.
// Hiding has no such condition, since windowPaletteSettingsChanged uses it to put the panes away
// when floating is switched on.
void GVWindowController::showToolPicker() {
    if (defaults().boolForKey(QStringLiteral("floatInspectors")) || !splitViewController_) return;
    setPaneCollapsed(splitViewController_->splitViewItemForViewController(toolListEmptySplitViewController_),
                     false);
}

void GVWindowController::toggleToolPicker() {
    if (E::commandKeyDown()) {
        togglePaletteVisibility(nullptr);
        return;
    }
    if (toolPickerIsHidden())
        showToolPicker();
    else
        hideToolPicker();
}

// Unlike the tool picker, the inspector is reported as hidden whenever the inspectors float,
// without looking at the pane itself.
bool GVWindowController::toolInspectorIsHidden() const {
    if (defaults().boolForKey(QStringLiteral("floatInspectors"))) return true;
    auto *item =
        splitViewController_
            ? splitViewController_->splitViewItemForViewController(inspectorEmptySplitViewController_)
            : nullptr;
    return !item || item->isCollapsed();
}

// Collapses the item directly and not through setPaneCollapsed, so the inspector changes at once
// whatever the animation preference says.
void GVWindowController::hideToolInspector() {
    if (splitViewController_)
        if (auto *item =
                splitViewController_->splitViewItemForViewController(inspectorEmptySplitViewController_))
            item->setCollapsed(true);
}

void GVWindowController::showToolInspector() {
    if (defaults().boolForKey(QStringLiteral("floatInspectors")) || !splitViewController_) return;
    if (auto *item = splitViewController_->splitViewItemForViewController(inspectorEmptySplitViewController_))
        item->setCollapsed(false);
}

void GVWindowController::toggleToolInspector() {
    if (toolInspectorIsHidden())
        showToolInspector();
    else
        hideToolInspector();
}

void GVWindowController::togglePaletteVisibility(QObject *) {
    // Floating palettes hide and come back as a whole.
    if (auto *floating = GVToolPaletteController::floatControllerIfExists();
        floating && defaults().boolForKey(QStringLiteral("floatInspectors"))) {
        floating->togglePalettesVisible(nullptr);
        return;
    }
    // The two panes are brought to the same state. If just one of them is hidden, the first call
    // shows both and only the next one hides both.
    if (toolPickerIsHidden() || toolInspectorIsHidden()) {
        showToolPicker();
        showToolInspector();
    } else {
        hideToolPicker();
        hideToolInspector();
    }
}

// The toolbar alone decides the direction and the panes follow it. A pane the user had hidden
// earlier therefore comes back together with the toolbar.
void GVWindowController::toggleUIVisibility(QObject *) {
    const bool toolbarVisible = toolbar_ && toolbar_->isVisible();
    if (toolbarVisible) {
        hideToolPicker();
        hideToolInspector();
    } else {
        showToolPicker();
        showToolInspector();
    }
    if (toolbar_) toolbar_->setVisible(!toolbarVisible);
}

// The share button: there are no sharing services here, so its menu offers what can be done with the
// image directly.
void GVWindowController::showShareMenuOnSender(QWidget *sender) {
    auto document = gvDocument();
    if (!document) return;
    // A menu is made for each click and deletes itself when it closes, so it shows the document's
    // path as it is at that moment.
    auto *menu = new QMenu(sender);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu must not keep a closed document alive, so the action holds a weak pointer and does
    // nothing if the document has gone. The picture is composed only when the item is chosen, not
    // when the menu opens.
    std::weak_ptr<GVDocument> weak = document;
    menu->addAction(KLLocalizedString("Copy Image"), this, [weak] {
        if (auto doc = weak.lock())
            if (auto context = doc->newContextRefUsingVisibleLayers())
                if (auto image = context->createImage())
                    QApplication::clipboard()->setImage(image->toQImage());
    });
    const QString path = document->filePath();
    QAction *show = menu->addAction(KLLocalizedString("Show in File Manager"), this, [path] {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        // send only puts the call in the queue and does not wait for an answer. If it cannot be
        // queued, the folder holding the file is opened instead.
        if (!QDBusConnection::sessionBus().send(call))
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
    QAction *open = menu->addAction(KLLocalizedString("Open with Default Application"), this,
                                    [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    // A document that has not been saved has no path, so both items that need a file are disabled.
    show->setEnabled(!path.isEmpty());
    open->setEnabled(!path.isEmpty());
    menu->popup(sender ? sender->mapToGlobal(QPoint(0, sender->height())) : QCursor::pos());
}

// ---- Appearance and window behaviour ----

void GVWindowController::viewDidChangeEffectiveAppearance() {
    // The images are painted in a fixed colour and for one screen scale, so they have to be made
    // again after a theme change; awakeFromNib calls this once for the first set. The segment
    // images are grey in both appearances, while the other two follow the theme.
    const double s = canvas_ ? canvas_->hiDPIScale() : 1;
    const QColor grey(128, 128, 128);
    const char *segmentImages[] = {"toolbar.palette_switcher.tools", "toolbar.palette_switcher.filters",
                                   "toolbar.palette_switcher.processors"};
    for (int i = 0; i < 3; ++i)
        if (segments_[i])
            segments_[i]->setIcon(QIcon(QPixmap::fromImage(GVTemplatedImageWithColorName(
                grey, GVWindowImageNamed(QString::fromLatin1(segmentImages[i]), QSize(20, 20), s),
                QStringLiteral("grey"), s))));
    const bool dark = KLIsDarkMode();
    const QColor tint = dark ? Qt::white : Qt::black;
    if (hideToolsButton_)
        hideToolsButton_->setIcon(QIcon(QPixmap::fromImage(GVTemplatedImageWithColorName(
            tint, GVWindowImageNamed(QStringLiteral("toolbar.sidebar_left_24pt"), QSize(20, 20), s),
            QStringLiteral("tint"), s))));
    if (shareImageButton_)
        shareImageButton_->setIcon(QIcon(QPixmap::fromImage(GVTemplatedImageWithColorName(
            tint, GVWindowImageNamed(QStringLiteral("toolbar.share.large"), QSize(20, 20), s),
            QStringLiteral("tint"), s))));
    if (zoomSliderGroupView_) {
        // A plain widget does not paint its Window colour unless it is told to fill its
        // background, so without this the colour set below would not show.
        zoomSliderGroupView_->setAutoFillBackground(true);
        QPalette palette = zoomSliderGroupView_->palette();
        palette.setColor(QPalette::Window,
                         dark ? QColor::fromRgbF(0.17, 0.17, 0.17) : QColor::fromRgbF(0.83, 0.83, 0.83));
        zoomSliderGroupView_->setPalette(palette);
    }
}

void GVWindowController::updateWindowTabbingBehavior() {
    if (!isWindowLoaded()) return;
    // Values outside 0 to 2 are replaced by 1, so both -1 and 3 become 1, while 0, 1 and 2 are
    // passed on unchanged.
    qint64 mode = defaults().integerForKey(QStringLiteral("windowTabsBehavior"));
    // No desktop here has a system preference for tabs: the automatic mode stays automatic. The mode
    // computed is kept (it is not forced to "preferred" afterwards).
    if (mode < 0 || mode > 2) mode = 1;
    ns::setTabbingMode(window(), int(mode));
}

bool GVWindowController::isInFullScreen() const {
    return drawWindow_ && drawWindow_->windowState().testFlag(Qt::WindowFullScreen);
}

void GVWindowController::gvtoggleFullScreen() {
    if (!drawWindow_ || !drawWindow_->isVisible()) {
        GVLog(QStringLiteral("Skipping full screen since the document has closed."));
        return;
    }
    // The platform's phases around the window state change (GVWindowController+FullScreen.cpp).
    if (isInFullScreen()) {
        customWindowsToExitFullScreenForWindow();
        windowWillExitFullScreen();
        drawWindow_->showNormal();
    } else {
        // The frame has to be taken before the window state changes, as it would otherwise be the
        // full screen one. Its width also serves as a mark: windowShouldConstrainFrameRect reads a
        // width other than zero as a frame having been stored.
        preFullScreenWindowFrame_ = ns::windowFrame(drawWindow_);
        customWindowsToEnterFullScreenForWindow();
        windowWillEnterFullScreen();
        drawWindow_->showFullScreen();
    }
}

// Other windows are constrained as usual. This controller's own window is constrained only as long
// as no frame has been stored by gvtoggleFullScreen.
bool GVWindowController::windowShouldConstrainFrameRect(const QWidget *w, const QRectF &) const {
    if (w != drawWindow_) return true;
    return std::abs(preFullScreenWindowFrame_.width()) <= 0.000001;
}

// The zoom button's frame (GVWindowController+FullScreen.cpp), fitted to the screen as the system
// fits it.
QRectF GVWindowController::windowWillUseStandardFrame(const QRectF &defaultFrame) const {
    ++standardFrameRequests_;
    QRectF frame = const_cast<GVWindowController *>(this)->zoomFrame(defaultFrame);
    // An empty default frame gives no limits to fit to, so the computed frame is returned as it
    // is. Otherwise it is first cut to the size of the default frame and then shifted inside it,
    // with left and top applied last so that the top left corner stays visible.
    if (defaultFrame.isEmpty()) return frame;
    frame.setWidth(std::min(frame.width(), defaultFrame.width()));
    frame.setHeight(std::min(frame.height(), defaultFrame.height()));
    if (frame.right() > defaultFrame.right()) frame.moveRight(defaultFrame.right());
    if (frame.bottom() > defaultFrame.bottom()) frame.moveBottom(defaultFrame.bottom());
    if (frame.left() < defaultFrame.left()) frame.moveLeft(defaultFrame.left());
    if (frame.top() < defaultFrame.top()) frame.moveTop(defaultFrame.top());
    return frame;
}

bool GVWindowController::isMainWindow() const {
    auto *app = ns::Application::sharedApplication();
    return app && drawWindow_ && app->mainWindow() == drawWindow_;
}

void GVWindowController::makeKeyAndOrderFront() {
    if (!drawWindow_) return;
    drawWindow_->raise();
    drawWindow_->activateWindow();
}

// The buttons behave as an exclusive group through this loop. A value outside 0 to 2 matches none
// of them and clears all three.
void GVWindowController::setSelectedInspectorSegment(int segment) {
    for (int i = 0; i < 3; ++i)
        if (segments_[i]) segments_[i]->setChecked(i == segment);
}

bool GVWindowController::windowIsKey() const {
    return !drawWindow_ || drawWindow_->isActiveWindow();
}

QWidget *GVWindowController::hostWindow() const {
    return drawWindow_;
}

// ---- The canvas's questions ----

double GVWindowController::toolInspectorContainerWidth() const {
    return windowPaletteControllerIfExists_ && windowPaletteControllerIfExists_->backgroundContainerView()
               ? windowPaletteControllerIfExists_->backgroundContainerView()->width()
               : 0;
}

int GVWindowController::selectedToolTag() const {
    return windowPaletteControllerIfExists_ ? int(windowPaletteControllerIfExists_->selectedToolTag()) : -1;
}

void GVWindowController::setPenPosition(QPointF point) {
    if (auto *palette = paletteController()) palette->setPenPosition(point);
}

// The canvas passed in is ignored: the palette controller is given the adapter held in canvas_,
// which is the type it works with.
void GVWindowController::updateToolAvailabilityForCanvas(GVCanvas *) {
    if (windowPaletteControllerIfExists_)
        windowPaletteControllerIfExists_->updateToolAvailabilityForCanvas(canvas_.get());
}

void GVWindowController::accessoryDidChangeInCanvas(GVCanvas *) {
    if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->documentUpdate();
}

double GVWindowController::paletteBackingScaleFactor() const {
    return ns::backingScaleFactor(drawWindow_);
}

QColor GVWindowController::fillColor() const {
    return windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->fillColor().toQColor()
                                            : GVCanvasWindowInterface::fillColor();
}

QColor GVWindowController::strokeColor() const {
    return windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->strokeColor().toQColor()
                                            : GVCanvasWindowInterface::strokeColor();
}

// A selection palette that exists knows the current mode and is asked first. Without one, the mode
// last stored in the preferences is used, but only from 1 to 3; a missing value or a 7 gives 0.
int GVWindowController::selectionMode() const {
    auto &services = GVWindowServices::shared();
    if (windowPaletteControllerIfExists_ && services.selectionPaletteMode)
        if (GVPaletteViewController *palette = windowPaletteControllerIfExists_->paletteIfExists(
                GVToolPaletteController::Palette::Selection))
            return services.selectionPaletteMode(*palette);
    const qint64 stored =
        ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("lastSelectionMode"));
    return stored >= 1 && stored <= 3 ? int(stored) : 0;
}

void GVWindowController::updateSelectionModeStatesForModifierKeys() {
    auto &services = GVWindowServices::shared();
    if (!windowPaletteControllerIfExists_ || !services.selectionPaletteModifierKeysChanged) return;
    if (GVPaletteViewController *palette =
            windowPaletteControllerIfExists_->paletteIfExists(GVToolPaletteController::Palette::Selection))
        services.selectionPaletteModifierKeysChanged(*palette);
}

// Sets aside the present pair and switches to black stroke and white fill. There is room for one
// pair only, so a second call before restoreColorsAfterQuickMask would replace the user's colours
// with black and white.
void GVWindowController::saveColorsForQuickMask() {
    if (!windowPaletteControllerIfExists_) return;
    GVToolPaletteController &palette = *windowPaletteControllerIfExists_;
    colorsBeforeQuickMask_ = std::make_pair(palette.strokeColor(), palette.fillColor());
    palette.setStrokeColor(cg::Color::fromQColor(QColor(0, 0, 0)), false);
    palette.setFillColor(cg::Color::fromQColor(QColor(255, 255, 255)), false);
}

// The stored pair is dropped after use, so a second call, or one without a matching save, changes
// nothing.
void GVWindowController::restoreColorsAfterQuickMask() {
    if (!windowPaletteControllerIfExists_ || !colorsBeforeQuickMask_) return;
    windowPaletteControllerIfExists_->setStrokeColor(colorsBeforeQuickMask_->first, false);
    windowPaletteControllerIfExists_->setFillColor(colorsBeforeQuickMask_->second, false);
    colorsBeforeQuickMask_.reset();
}

// ---- Keys ----

bool GVWindowController::handleCanvasKeyPress(const QKeyEvent *event) {
    // Offers the key to one taker after another and stops at the first that uses it: the running
    // accessory, a pen path in progress, the tool keys, and last the window's own keys in
    // keyDownInCanvas. The order is the rule here, because the same key, Escape for example, means
    // something different to several of them. False tells the caller that nobody wanted the key.
    if (!windowPaletteControllerIfExists_) return false;
    const ns::Event key = ns::Event::fromQt(event, drawWindow_);
    // A running accessory sees the canvas's keys before the tool keys (Return, Escape, its letters).
    if (auto *adapter = dynamic_cast<GVCanvasPaletteAdapter *>(canvas_.get()))
        if (GVCanvas *view = adapter->canvas())
            if (auto accessory = view->currentAccessory();
                accessory && accessory->keyDown(std::make_shared<GVEvent>(key), view))
                return true;
    // A pen path being drawn takes Return, Escape and the arrows before the window's own uses of them
    // (Escape would otherwise drop the selection, and with it the path's extension).
    if (auto document = gvDocument())
        if (auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer());
            shapes && shapes->creatingPath() && !(event->modifiers() & Qt::ControlModifier) &&
            shapes->keyDownInCanvasWithEvent(key))
            return true;
    const QString ignoring = key.charactersIgnoringModifiers();
    // The event's own Ctrl counts too: the live state may lag behind a quick shortcut.
    if (!E::commandKeyDown() && !(event->modifiers() & Qt::ControlModifier) && !ignoring.isEmpty()) {
        const QChar lower = ignoring.at(0).toLower();
        // V and H are tool keys like the others but are passed on with load set to false.
        const bool load = lower != QLatin1Char('v') && lower != QLatin1Char('h');
        if (windowPaletteControllerIfExists_->toolSwitcherController()->selectToolWithEvent(
                key, gvDocument().get(), load))
            return true;
    }
    // Keys with Command are key equivalents: the menus take them (Command-0 is Actual Size, not an
    // opacity of 100 %), as the canvas hands the window only keys without Command.
    if ((event->modifiers() & Qt::ControlModifier) || E::commandKeyDown()) return false;
    // Zero stands for no usable character and ends in false. Tab and Escape are recognised by
    // their Qt key, and Shift with Tab reaches Qt as Backtab, so both forms are turned into the
    // same tab character. Other keys go by their first character in lower case.
    char16_t code = 0;
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        code = u'\t';
    else if (event->key() == Qt::Key_Escape)
        code = 27;
    else if (!ignoring.isEmpty())
        code = ignoring.at(0).toLower().unicode();
    return code && keyDownInCanvas(code);
}

bool GVWindowController::keyDownInCanvas(const std::shared_ptr<GVEvent> &event, GVCanvas *) {
    const QString characters = event ? event->charactersIgnoringModifiers() : QString();
    return !characters.isEmpty() && keyDownInCanvas(characters.at(0).toLower().unicode());
}

// Handles digits for opacity, Tab for the panes and Escape for selection and full screen. The
// return value says whether the key was used up; a digit typed with Shift is passed on.
bool GVWindowController::keyDownInCanvas(char16_t key) {
    const double now = ns::absoluteTime();
    const bool shift = E::shiftKeyDown();
    const bool option = E::optionKeyDown();
    auto document = gvDocument();
    if (key >= u'0' && key <= u'9') {
        if (shift) return false;
        const int d = key - u'0';
        const qint64 tool =
            windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->selectedToolTag() : 0;
        GVBrushSettingsInterface *brush = (tool == GVToolTag::Paint || tool == GVToolTag::Pencil)
                                              ? GVWindowServices::shared().brush()
                                              : nullptr;
        const bool brushTarget = tool == GVToolTag::Paint || tool == GVToolTag::Pencil;
        // The starting opacity from 0 to 1. Painting tools use the brush, which counts in percent
        // and is therefore divided by 100; other tools use the current layer.
        double current = 1;
        if (brushTarget)
            current = brush ? brush->layerBlendOpacity() / 100 : 1;
        else if (auto layer = document ? document->currentLayer() : nullptr)
            current = layer->opacity();
        // v counts in tenths of full opacity. A single 4 gives 4, so 40 %. A 5 within a second
        // then gives 5 × 0.1 + 0.4 × 10 = 4.5, so 45 %. A 0 is not combined and gives 0, which
        // means full opacity. After that 0, a quick 5 gives 10.5, which is above 10 and stays at
        // full. The test on now also rejects a clock that has gone backwards.
        double v = d;
        if (now - lastOpacityKeyTime < 1.0 && now >= lastOpacityKeyTime && d != 0) v = d * 0.1 + current * 10;
        const bool full = v > 10 || std::abs(v) < 0.000001;
        if (brushTarget) {
            if (brush) brush->setLayerBlendOpacity(full ? 100 : v * 10);
        } else if (document) {
            // The value was worked out from the current layer alone and is given to the whole
            // selection, so layers with different opacities end up equal.
            for (const auto &layer : document->selectedLayersForHierarchicalInvoking()) {
                // A locked layer keeps its opacity (as its name and mask link do).
                if (layer->isLocked()) {
                    layer->showLockedWarning();
                    continue;
                }
                layer->setOpacity(full ? 1.0f : float(v / 10));
            }
        }
        lastOpacityKeyTime = now;
        return true;
    }
    if (key == u'\t') {
        auto current = E::currentKeyDownEvent();
        // Repeats of a held Tab are used up without effect; otherwise the panes would keep opening
        // and closing until the key is released.
        if (current && current->isAutoRepeat()) return true;
        if (option)
            toggleUIVisibility(nullptr);
        else
            togglePaletteVisibility(nullptr);
        return true;
    }
    if (key == 125) return true;
    // One press does one thing. A canvas selection or selected graphics are cleared first, and
    // only with neither of them does Escape leave full screen. If that does not apply either, the
    // key is reported as unused.
    if (key == 27) {
        bool graphics = false;
        if (auto layer = document ? document->currentLayer() : nullptr)
            graphics = !GVWindowServices::shared().selectedGraphics(*layer).empty();
        if ((canvas_ && canvas_->hasSelection()) || graphics) {
            if (canvas_) canvas_->clearSelection();
            return true;
        }
        if (isInFullScreen()) {
            gvtoggleFullScreen();
            return true;
        }
        return false;
    }
    return false;
}

// ---- Zoom ----

const std::vector<double> &GVWindowController::scaleSteps() {
    // The order from large to small is relied on by nextScale, which takes front() as the largest
    // and back() as the smallest step and searches in both directions. A new value must be put in
    // its place, not at the end.
    static const std::vector<double> steps = {30,  20,   15,  10,    8,    6,     4,   3,
                                              2,   1.5,  1,   0.75,  0.5,  0.4,   0.3, 0.25,
                                              0.2, 0.15, 0.1, 0.075, 0.05, 0.025, 0.01};
    return steps;
}

void GVWindowController::scaleUpAStep(QObject *) {
    stepScale(true);
}
void GVWindowController::scaleDownAStep(QObject *) {
    stepScale(false);
}

void GVWindowController::stepScale(bool up) {
    if (!canvas_) return;
    // Both values are narrowed to float, so that scale and fit have the same rounding when
    // nextScale compares them.
    const double scale = float(canvas_->scale());
    const double fit = float(canvas_->scaleToFitSize());
    bool stoppedAtFit = false;
    double next = nextScale(up, scale, fit, &stoppedAtFit);
    // Stopping at the fit goes through zoomToFit and not through a plain scale, so that the canvas
    // is also marked to keep fitting afterwards.
    if (stoppedAtFit) {
        zoomToFit(nullptr);
        canvas_->showNotificationWithString(KLLocalizedString("Zoom to Fit"), 2);
        return;
    }
    // The step stays within the canvas's range, and the message says where the canvas really goes.
    next = std::clamp(next, MinimumScale, MaximumScale);
    // Rounded to the nearest whole percent for the message only: a step to 0.075 is announced as a
    // whole number while the canvas goes to 0.075 exactly.
    const long percent = long(std::nearbyint(next * 100));
    canvas_->showNotificationWithString(KLLocalizedString("Scale to ") + QStringLiteral("%1%").arg(percent),
                                        2);
    canvas_->smoothScale(next);
    if (scaleLabel_) scaleLabel_->setStringValue(canvas_->scaleFactor());
}

void GVWindowController::zoomToFit(QObject *) {
    if (!canvas_) return;
    auto document = gvDocument();
    if (canvas_->scale() <= 1 && document)
        canvas_->scrollCanvasPointToCenterOfView(document->canvasBounds().center());
    // The animation can outlast the canvas, so its last step holds a weak pointer. The canvas is
    // marked to keep the fit only at the end, once the fitted scale has been reached.
    std::weak_ptr<GVPaletteCanvas> weak = canvas_;
    canvas_->smoothScaleCenterOnFinish(canvas_->scaleToFitSize(), [weak] {
        if (auto c = weak.lock()) c->setShouldKeepScaleToFit(true);
    });
}

void GVWindowController::zoomToFitShortestEdge(QObject *) {
    auto document = gvDocument();
    if (!canvas_ || !document) return;
    const QRectF bounds = document->canvasBounds();
    canvas_->smoothScaleCenterOnFinish(canvas_->scaleToFitWidthOrHeight(bounds.height() > bounds.width()),
                                       nullptr);
}

void GVWindowController::scaleToFitOrActual(QObject *) {
    auto document = gvDocument();
    if (!canvas_ || !document || !canvasScrollView_) return;
    const QSizeF size = document->canvasSize();
    // The smaller ratio makes the whole picture fit, and the 1.0 in the list keeps small pictures
    // from being enlarged. A view of 900 × 600 and a canvas of 1800 × 900 give 0.5 and 0.67, so
    // 0.5 is used; a canvas of 300 × 200 stays at 1.
    const double target = std::min(
        {canvasScrollView_->width() / size.width(), canvasScrollView_->height() / size.height(), 1.0});
    canvas_->smoothScale(target);
}

void GVWindowController::scaleToDouble(QObject *) {
    if (canvas_) canvas_->smoothScale(2);
}

void GVWindowController::scaleToActualSize(QObject *) {
    if (canvas_) canvas_->smoothScale(1);
    if (canvas_ && scaleLabel_) scaleLabel_->setStringValue(canvas_->scaleFactor());
}

// The tag is the scale itself, with exceptions: 0 is ignored, 8 goes on to 35 when the canvas is
// already at 8, and 50 means one half, switching to one quarter when the canvas is at one half. If
// the scale asked for is already set, the picture is only centred.
void GVWindowController::scaleToTag(qint64 tag) {
    if (!canvas_ || tag == 0) return;
    const double scale = canvas_->scale();
    if (tag == 8 && std::abs(scale - 8) <= 0.000001) {
        canvas_->smoothScale(35);
        return;
    }
    if (tag == 50) {
        canvas_->smoothScale(scale == 0.5 ? 0.25 : 0.5);
        return;
    }
    if (std::abs(scale - double(tag)) <= 0.000001) {
        if (auto document = gvDocument())
            canvas_->scrollCanvasPointToCenterOfView(document->canvasBounds().center());
        return;
    }
    canvas_->smoothScale(double(tag));
}

// One label serves as button and as input field, depending on its action. Here the action is
// switched to scaleLabelValueChange:, which later switches it back. While the label is editable,
// syncZoomControls does not write to it, so a scale change cannot overwrite what is being typed.
void GVWindowController::beginEditingScaleField(QObject *sender) {
    if (E::onlyCommandKeyDown()) {
        scaleToActualSize(sender);
        return;
    }
    auto formatter = std::make_shared<GVFloatFormatter>();
    // The limits are in percent, 1 to 25600, the upper one being the scale of 256 at the right end
    // of the slider.
    formatter->setMinimum(1);
    formatter->setMaximum(25600);
    formatter->shouldShowPercentSymbol = true;
    scaleLabel_->setEditable(true);
    scaleLabel_->setDrawsBackground(true);
    scaleLabel_->setFormatter(formatter);
    scaleLabel_->setAction(QStringLiteral("scaleLabelValueChange:"));
    scaleLabel_->setFocus();
    scaleLabel_->beginEditing();
}

void GVWindowController::scaleLabelValueChange(QObject *sender) {
    auto *field = qobject_cast<ns::TextField *>(sender);
    const double typed = field ? field->doubleValue() : scaleLabel_->doubleValue();
    // The label becomes a button again before the scale changes, so the updates that come from the
    // scaling can write to it. The typed number is a percentage: 150 becomes a scale of 1.5,
    // clamped to the canvas's range.
    scaleLabel_->setEditable(false);
    scaleLabel_->setDrawsBackground(false);
    scaleLabel_->setFormatter(nullptr);
    scaleLabel_->setAction(QStringLiteral("beginEditingScaleField:"));
    if (canvas_) {
        canvas_->smoothScale(std::clamp(typed / 100, MinimumScale, MaximumScale));
        scaleLabel_->setStringValue(canvas_->scaleFactor());
    }
}

void GVWindowController::syncZoomControls() {
    if (!canvas_) return;
    const double scale = canvas_->scale();
    // The slider's signals are blocked while it is moved from here. Otherwise its valueChanged
    // handler would answer with a scale computed from the slider's position and could disturb a
    // running animation. A scale of 0.5 gives position -0.5, 2 gives about 0.09 and 256 gives 1.
    if (scaleSlider_) {
        // The inverse of the slider's mapping: p ≤ 0 for scales up to 1, (1 + p)^8 above.
        const QSignalBlocker blocker(scaleSlider_);
        scaleSlider_->setDoubleValue(scale <= 1 ? scale - 1 : std::pow(scale, 1.0 / 8) - 1);
    }
    if (scaleLabel_ && !scaleLabel_->isEditable()) scaleLabel_->setStringValue(canvas_->scaleFactor());
}

// Called when a drag on the slider begins. The canvas holds on to its centre point for the length
// of the drag, and the method below releases it, so the two calls have to stay paired.
void GVWindowController::doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *) {
    if (canvas_) canvas_->rememberCenterPointForScaling();
}

void GVWindowController::doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *) {
    if (canvas_) canvas_->forgetCenterPointForScaling();
}

// ---- Canvas size label ----

void GVWindowController::updateCanvasSizeLabel() {
    QPointer<GVWindowController> self(this);
    // Many changes in one turn lead to a single refresh. The key contains this controller's
    // address, so that windows waiting at the same time do not replace each other's refresh.
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(
        [self] {
            if (self) self->updateCanvasSizeLabelDirect();
        },
        QStringLiteral("%1-updateCanvasSizeLabel").arg(quintptr(this), 0, 16));
}

void GVWindowController::changeCanvasSizeLabel(QObject *) {
    canvasSizeLabelState_ = canvasSizeLabelState_ == 0 ? 1 : 0;
    updateCanvasSizeLabel();
}

// Sizes are cut to whole pixels before they are converted to the ruler's unit. Without a document
// 72 dpi is assumed, and a unit outside 0 to 3 leaves the numbers without a unit name.
QString GVWindowController::canvasSizeAsString(QSizeF size) const {
    auto document = gvDocument();
    const qint64 unit = GVDocument::rulerUnit();
    const double dpi = document ? document->DPI() : 72;
    const QString w = GVFormatedStringForPixelsToUnit(long(size.width()), unit, dpi);
    const QString h = GVFormatedStringForPixelsToUnit(long(size.height()), unit, dpi);
    QString text = QStringLiteral("%1 × %2 ").arg(w, h);
    switch (unit) {
    case 0:
        text += QStringLiteral("px");
        break;
    case 1:
        text += QStringLiteral("in");
        break;
    case 2:
        text += QStringLiteral("cm");
        break;
    case 3:
        text += QStringLiteral("mm");
        break;
    default:
        break;
    }
    return text;
}

// Composes the text anew from the present state. The mode flipped by clicking chooses between
// resolution with layer frame and the plain view, and the plain view shows the selection if there
// is one, else the canvas size. The suffix for the draw mode is left off when a selection is
// shown.
void GVWindowController::updateCanvasSizeLabelDirect() {
    auto document = gvDocument();
    if (!document || !canvasSizeLabel_) return;
    ++canvasSizeLabelRefreshes_;
    QString suffix;
    if (document->drawMode() == 2)
        suffix = QStringLiteral(" (Viewing Shape Vectors)");
    else if (document->drawMode() == 1)
        suffix = QStringLiteral(" (Viewing Shape Outlines)");
    const bool flipped = defaults().boolForKey(QStringLiteral("flippedYAxisPenPosition"));
    const double canvasHeight = document->canvasSize().height();
    QString text;
    if (canvasSizeLabelState_ != 0) {
        const int dpi = int(document->DPI());
        QString ppi = QStringLiteral("%1 ppi").arg(dpi);
        // With centimetres as the ruler's unit the resolution is given per centimetre and rounded
        // down: 300 / 2.54 is 118.1, shown as 118 ppc.
        if (GVDocument::rulerUnit() == 2) ppi = QStringLiteral("%1 ppc").arg(long(std::floor(dpi / 2.54)));
        // The division by 4 counts four channels to a pixel, so 32 bits per pixel are shown as 8
        // bits per channel.
        const QString bits =
            KLLocalizedString("%ld bits/channel")
                .replace(QStringLiteral("%ld"), QString::number(document->bitsPerPixel() / 4));
        auto layer = document->currentLayerOrMask();
        const long w = layer ? layer->width() : 0, h = layer ? layer->height() : 0;
        const long x = layer ? layer->xdelta() : 0;
        long y = layer ? layer->ydelta() : 0;
        // Layer positions are measured from the bottom, so the flipped preference needs the
        // distance from the top: a layer 200 high at 100 on a canvas 1000 high is shown at 1000 -
        // 200 - 100 = 700.
        if (layer && flipped) y = long(canvasHeight - layer->height() - layer->ydelta());
        if (x == 0 && y == 0)
            text =
                QStringLiteral("%1, %2, %3 %4 × %5").arg(ppi, bits, KLLocalizedString("Size:")).arg(w).arg(h);
        else
            text = QStringLiteral("%1, %2, %3 %4,%5 %6 × %7")
                       .arg(ppi, bits, KLLocalizedString("Frame:"))
                       .arg(x)
                       .arg(y)
                       .arg(w)
                       .arg(h);
        text += suffix;
    } else if (canvas_ && canvas_->hasSelection()) {
        QRectF r = canvas_->selectionBounds();
        const qint64 tool =
            windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->selectedToolTag() : 0;
        if (tool == GVToolTag::RectangularSelect) r = GVFitInRect(r, document->canvasBounds());
        // Canvas coordinates grow upwards; with the flipped preference y is measured from the top.
        if (flipped) r.moveTop(canvasHeight - r.y() - r.height());
        // The conversion drops the fractions, so a selection starting at 0.6, 0.4 counts as
        // starting at the origin and is shown without a position.
        const qint32 x = qint32(r.x()), y = qint32(r.y()), w = qint32(r.width()), h = qint32(r.height());
        if (x == 0 && y == 0)
            text = QStringLiteral("Selection: %1 × %2").arg(w).arg(h);
        else
            text = QStringLiteral("Selection: %1,%2 %3 × %4").arg(x).arg(y).arg(w).arg(h);
    } else {
        text = QStringLiteral("%1: %2").arg(KLLocalizedString("Canvas"),
                                            canvasSizeAsString(document->canvasSize())) +
               suffix;
    }
    if (canvasSizeLabel_->stringValue() != text) canvasSizeLabel_->setStringValue(text);
}

// ---- Document interface ----

void GVWindowController::documentUpdate() {
    if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->documentUpdate();
}

std::shared_ptr<GVDocumentInterface> GVWindowController::paletteCurrentDocument() const {
    return windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->currentDocument() : nullptr;
}

std::shared_ptr<GVLayer> GVWindowController::paletteSelectedLayer() const {
    return windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->selectedLayer() : nullptr;
}

void GVWindowController::selectLayerWithId(const QString &layerId) {
    if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->selectLayerWithId(layerId);
}

std::vector<int> GVWindowController::layersListSelectedRows() const {
    return windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->layersListSelectedRows()
                                            : std::vector<int>{};
}

// A row of -1, which is what layersListClickedRow returns when there is no list, gives null, and
// so does a row past the end.
std::shared_ptr<GVLayer> GVWindowController::layersListItemAtRow(int row) const {
    if (!windowPaletteControllerIfExists_ || row < 0) return nullptr;
    const auto rows = windowPaletteControllerIfExists_->layerRows();
    return row < int(rows.size()) ? rows[size_t(row)] : nullptr;
}

int GVWindowController::layersListClickedRow() const {
    GVLayersListController *list =
        windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->layersListController() : nullptr;
    return list && list->layersOutline() ? list->layersOutline()->clickedRow() : -1;
}

void GVWindowController::selectLayersInLayersList(const std::vector<std::shared_ptr<GVLayer>> &layers) {
    if (windowPaletteControllerIfExists_) windowPaletteControllerIfExists_->selectLayersInLayersList(layers);
}

// ---- Registration ----

void GVRegisterWindowClasses() {
    // Has to run before the first document is opened, since documents get their windows, and
    // windows their canvases, through the factories installed here. Until then, the window code
    // finds its hooks unset.
    auto &hooks = GVWindowServices::shared();
    // "New Shape Layer" and "Rasterize Shape Layer" make and read real shape layers.
    GVInstallShapeLayerFactory();
    // The shared colour panel.
    hooks.colorPanelExists = [] { return ns::ColorPanel::sharedColorPanelExists(); };
    // Existence is checked first because asking for the shared panel would create it. Only
    // showColorPanel below is meant to do that.
    hooks.colorPanelIsVisible = [] {
        return ns::ColorPanel::sharedColorPanelExists() && ns::ColorPanel::sharedColorPanel()->isVisible();
    };
    hooks.setColorPanelColor = [](const cg::Color &color) {
        if (ns::ColorPanel::sharedColorPanelExists())
            ns::ColorPanel::sharedColorPanel()->setColor(color.toQColor());
    };
    hooks.showColorPanel = [](const cg::Color &color) {
        ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
        panel->setColor(color.toQColor());
        panel->orderFront();
    };
    // The colour picker reaches the tool palette of the window it opened in.
    GVColorWell::setColorPickerHook([](GVColorWell &well) -> GVColorPickerController * {
        GVToolPaletteController *palette = GVToolPaletteController::paletteControllerForView(&well);
        return palette ? palette->showColorPickerForView(&well, 2, cg::Color::fromQColor(well.color()))
                       : nullptr;
    });
    GVColorPickerHooks &picker = GVColorPickerHooks::shared();
    picker.selectColor = [](QWidget *view, QObject *receiver) {
        GVToolPaletteController *palette = GVToolPaletteController::paletteControllerForView(view);
        if (!palette) return;
        // The receiver is set before the sampling starts, so that a colour picked at once already
        // has somewhere to go.
        palette->setFocusedColorReceiver(receiver);
        // The document window takes the keyboard first: the loupe ends when the focus moves on, and
        // the window system hands the focus over only later. The loupe opens once the window has
        // it (or after a second at most).
        QWidget *window = view->window();
        if (!window || QGuiApplication::focusWindow() == window->windowHandle()) {
            palette->selectColor(nullptr);
            return;
        }
        window->activateWindow();
        // Asks every 20 ms whether the window has the focus and goes ahead after a second even
        // without it. The timer belongs to the window, so closing the window ends the wait, and
        // the palette is held by a guarded pointer because it may go in the meantime.
        auto *wait = new QTimer(window);
        wait->setInterval(20);
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        QObject::connect(wait, &QTimer::timeout, window,
                         [wait, started, window, palette = QPointer<GVToolPaletteController>(palette)] {
                             if (QGuiApplication::focusWindow() != window->windowHandle() &&
                                 started->elapsed() < 1000)
                                 return;
                             // Deletion happens only back in the event loop, so the timer is also
                             // stopped to keep it from firing again before that. Both come before
                             // selectColor, so the wait is over when the loupe opens.
                             wait->deleteLater();
                             wait->stop();
                             if (palette) palette->selectColor(nullptr);
                         });
        wait->start();
    };
    // The receiver is cleared only if it is still the one that resigns. A picker that closes late
    // would otherwise take the colours away from a receiver that has been set since.
    picker.resignColorReceiver = [](QWidget *view, QObject *receiver) {
        if (GVToolPaletteController *palette = GVToolPaletteController::paletteControllerForView(view))
            if (palette->focusedColorReceiver() == receiver) palette->setFocusedColorReceiver(nullptr);
    };
    // While the canvas loupe is the program's event observer it samples: the picker stays open.
    picker.loupeIsSampling = [] {
        ns::Application *app = ns::Application::sharedApplication();
        return app && dynamic_cast<GVCanvasColorLoupeController *>(app->eventObserver()) != nullptr;
    };
    picker.hasDocument = [](QWidget *view) {
        GVToolPaletteController *palette = GVToolPaletteController::paletteControllerForView(view);
        return palette && palette->currentDocument() != nullptr;
    };
    picker.showColorProfileSheet = [](QWidget *view) {
        GVToolPaletteController *palette = GVToolPaletteController::paletteControllerForView(view);
        if (auto document = palette ? palette->currentDocument() : nullptr)
            document->showColorProfileSheetAction();
    };
    // The canvas loupe's colours go to the palette that started the sampling.
    auto &loupe = GVCanvasColorLoupeController::colorHooks();
    loupe.changeColor = loupe.setActiveColor = [](const QColor &color) {
        if (GVToolPaletteController *palette = GVToolPaletteController::samplingPaletteController())
            palette->changeColor(cg::Color::fromQColor(color));
    };
    // Save As: the save panel, then the document written in the type of the name chosen.
    hooks.saveDocumentAs = [](GVDocument *document) {
        if (!document) return;
        ns::Error error;
        // An alert appears only if the failed save left a description; a false result without one
        // ends quietly.
        if (!document->saveDocumentAsWithPanel(&error) && !error.description().isEmpty())
            GVRunAlertPanel(KLLocalizedString("The document could not be saved."), error.description());
    };
    // The application shows an opened document by showing its window.
    GVApplication::setDocumentShower([](const std::shared_ptr<GVDocument> &document) {
        if (auto controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController()))
            controller->showWindow();
    });
    // The canvas in its scroll view.
    GVWindowController::setCanvasFactory([](GVWindowController *controller, QWidget *parent) {
        auto *scrollView = new GVCanvasScrollView(parent);
        auto *canvas = new GVCanvas;
        canvas->setWindowInterface(controller);
        canvas->awakeInScrollView(scrollView);
        // The controller keeps the functions below for as long as it lives, while the canvas
        // belongs to the views and can be destroyed earlier. The guarded pointer makes a late call
        // do nothing.
        QPointer<GVCanvas> weak(canvas);
        GVWindowCanvas made;
        made.scrollView = scrollView;
        made.canvas = std::make_shared<GVCanvasPaletteAdapter>(canvas);
        made.bindDocument = [weak](const std::shared_ptr<GVDocument> &document) {
            if (weak) weak->setDocument(document);
        };
        made.jettison = [weak] {
            if (weak) weak->jettisonFromDocument();
        };
        return made;
    });
    // The screen colour sampler of the platform, until something better is installed.
    auto &services = GVWindowServices::shared();
    if (!services.sampleScreenColor)
        services.sampleScreenColor = [](std::function<void(const cg::Color &)> done) {
            ns::ColorSampler::showSamplerWithSelectionHandler(
                [done = std::move(done)](std::optional<QColor> color) {
                    // The callback also runs when no colour was chosen, with a default colour in
                    // its place, so the caller learns that the sampling is over.
                    done(color ? cg::Color::fromQColor(*color) : cg::Color());
                });
        };
    // Documents of another type get no window controller. For a GVDocument the controller comes
    // back with its window built and sized but not shown; showing it is left to the document
    // shower installed above.
    GVSetWindowControllerFactory([](const std::shared_ptr<GVDocumentInterface> &document)
                                     -> std::shared_ptr<GVWindowControllerInterface> {
        auto gvDocument = std::dynamic_pointer_cast<GVDocument>(document);
        if (!gvDocument) return nullptr;
        auto controller = GVWindowController::create();
        controller->setGVDocument(gvDocument);
        return controller;
    });
}
