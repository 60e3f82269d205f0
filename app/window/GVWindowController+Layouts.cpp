// The document window's three layouts: the classic one (tools pane, canvas pane, inspector pane and
// the bottom bar) and the newer ones with the tool buttons in a floating panel over the canvas. The
// layout is rebuilt only when the combination of the interface preferences, the tab bar and the
// full-screen state changed since the last build, so that the frequent calls stay cheap. The system
// glass style is never on here; the edge-to-edge layout keeps the desktop's title bar and toolbar.
#include "window/GVDrawWindow.h"
#include "window/GVWindowChrome.h"
#include "window/GVWindowController.h"

#include "canvas/GVCanvas.h"
#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLColorView.h"
#include "foundation/KLDispatch.h"
#include "ns/UserDefaults.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolsWindowBackground.h"

#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QSplitter>
#include <cmath>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}
bool pref(const char *key) {
    return defaults().boolForKey(QString::fromLatin1(key));
}

const QString kPrefChange = QStringLiteral("KLLGPrefChange");

// The theme's corner radius of the tool palette.
constexpr double ToolPaletteCornerRadius = 8;
constexpr double ToolButtonsViewWidth = 76;

// Whether the system draws the glass style: never on this platform.
constexpr bool hasLiquidGlass() {
    return false;
}

QColor dividerColor() {
    return KLIsDarkMode() ? QColor(0, 0, 0) : QColor(0, 0, 0, 40);
}

} // namespace

const QStringList &GVLayoutObservedPreferences() {
    static const QStringList keys = {QStringLiteral("canvasLayout"),
                                     QStringLiteral("floatInspectors"),
                                     QStringLiteral("smallFloatingToolsPalette"),
                                     QStringLiteral("glassToolPalette"),
                                     QStringLiteral("canvasSplitViewOverscroll"),
                                     QStringLiteral("splitViewsToTopOfWindow"),
                                     QStringLiteral("unifiedTitleAndToolbar"),
                                     QStringLiteral("hideInspectorsToolbar"),
                                     QStringLiteral("palettesUseLiquidGlass"),
                                     QStringLiteral("opaqueInspectorPalette")};
    return keys;
}

quint64 GVLayoutCombination(bool tabBarVisible, bool fullScreen) {
    const qint64 layout = defaults().integerForKey(QStringLiteral("canvasLayout"));
    if (layout == 0) return 0;
    const bool edge = layout == 1;
    const bool liquid = pref("palettesUseLiquidGlass");
    const bool opaque = edge ? pref("opaqueInspectorPalette") : true;
    const bool values[13] = {pref("smallFloatingToolsPalette"),
                             pref("glassToolPalette") || liquid,
                             edge && !pref("opaqueInspectorPalette") &&
                                 (pref("glassInspectorPalette") || liquid),
                             edge,
                             pref("canvasSplitViewOverscroll") || liquid,
                             pref("splitViewsToTopOfWindow"),
                             pref("unifiedTitleAndToolbar"),
                             pref("compactToolbar"),
                             edge && tabBarVisible,
                             pref("floatInspectors"),
                             opaque,
                             edge ? pref("extendToolsUnderWindowButtons") : false,
                             fullScreen};
    quint64 mask = 0;
    for (int i = 0; i < 13; ++i)
        if (values[i]) mask |= quint64(1) << i;
    return mask;
}

quint64 GVWindowController::lastPrefMask() const {
    return chrome().lastPrefMask;
}
int GVWindowController::layoutRebuilds() const {
    return chrome().layoutRebuilds;
}
QWidget *GVWindowController::toolsListContainerView() const {
    return chrome().toolsListContainerView;
}
int GVWindowController::toolbarStyle() const {
    return chrome().toolbarStyle;
}
bool GVWindowController::titlebarAppearsTransparent() const {
    return chrome().titlebarTransparent;
}

bool GVWindowController::canvasIsEdgeToEdge() const {
    return defaults().integerForKey(QStringLiteral("canvasLayout")) == 1;
}

QRectF GVWindowController::toolPickerPaletteFrame() const {
    auto &c = chrome();
    return c.toolsListContainerView ? c.panelFrame : QRectF();
}

// The canvas size label moves right with the glass style only: never here, and the flag stays NO.
void GVWindowController::fixLiquidGlassMetrics() {
    auto &c = chrome();
    if (c.fixedLiquidGlassControls || !hasLiquidGlass()) return;
    c.fixedLiquidGlassControls = true;
}

void GVWindowController::forceUpdateToolsViewShadow() {
    auto &c = chrome();
    if (c.toolsListContainerView && c.toolsListContainerView->windowDidChangeKeyHandler())
        c.toolsListContainerView->windowDidChangeKeyHandler()(c.toolsListContainerView, windowIsKey());
}

// Removes every split item; the canvas item is kept for the next build, the others go.
static void removeAllSplitItems(ns::SplitViewController *split, GVWindowChrome &c, QWidget *parking) {
    const std::vector<ns::SplitViewItem *> items = split->splitViewItems();
    for (ns::SplitViewItem *item : items) {
        split->removeSplitViewItem(item);
        if (item->viewController() && item->viewController()->isViewLoaded())
            item->viewController()->view()->setParent(parking);
        if (item != c.canvasSplitViewItem) delete item;
    }
    c.toolListSplitViewItem = nullptr;
    c.inspectorSplitViewItem = nullptr;
}

void GVWindowController::updateUI() {
    if (!splitViewController_ || !drawWindow_) return;
    auto &c = chrome();
    fixLiquidGlassMetrics();
    // Once per process: the observed preferences announce their changes to every window.
    static bool observing = false;
    if (!observing) {
        observing = true;
        for (const QString &key : GVLayoutObservedPreferences())
            defaults().addObserverForKey(key, [key](const QVariant &, const QVariant &value) {
                GVLog(QStringLiteral("Changed %1 to: %2").arg(key, value.toString()));
                ns::NotificationCenter::defaultCenter().postNotificationName(kPrefChange, nullptr);
            });
    }
    if (!c.setupLGPrefsChangeNotifications) {
        c.setupLGPrefsChangeNotifications = true;
        QPointer<GVWindowController> self(this);
        auto &center = ns::NotificationCenter::defaultCenter();
        c.observers.emplace_back(
            center, center.addObserverForName(kPrefChange, nullptr, [self](const ns::Notification &) {
                if (self) self->updateUI();
            }));
    }
    if (!c.parking) {
        c.parking = new QWidget(drawWindow_);
        c.parking->setObjectName(QStringLiteral("parkedViews"));
        c.parking->hide();
    }

    if (defaults().integerForKey(QStringLiteral("canvasLayout")) == 0) {
        c.lastPrefMask = 0;
        updateUIGG();
        return;
    }
    const bool fullScreen = isInFullScreen() || c.enteringFullScreen;
    // Desktops here have no window tabs: the tab bar is never visible.
    const quint64 mask = GVLayoutCombination(false, fullScreen);
    if (mask == c.lastPrefMask) return;
    c.lastPrefMask = mask;
    ++c.layoutRebuilds;
    // 4. The canvas remembers the point at the centre of its view.
    GVCanvas *realCanvas = GVRealCanvas(canvas_.get());
    if (realCanvas && realCanvas->window() == drawWindow_) realCanvas->saveLastKnownCanvasCenterPoint();

    const bool edge = mask & (1 << 3);
    const bool floating = mask & (1 << 9);
    const bool opaque = mask & (1 << 10);
    const bool extend = mask & (1 << 11);
    const bool small = mask & (1 << 0);
    // 5. Window style and toolbar style (recorded; the desktop draws its own title bar).
    c.toolbarStyle = pref("unifiedTitleAndToolbar") ? (pref("compactToolbar") ? 2 : 1) : 0;
    c.titlebarTransparent = edge && !floating;
    // 6. The bottom bar's top border.
    if (auto *bar = qobject_cast<KLColorView *>(bottomBar_.data())) {
        bar->topBorderWidth = 1;
        bar->topBorderColor = bar->topBorderColorDark = dividerColor();
    }
    // 7. Every split item out, the buttons view out of its pane.
    GVToolPaletteController *palette = windowPaletteControllerIfExists_;
    QWidget *buttons = palette ? palette->toolButtonsContainerView() : nullptr;
    if (buttons) buttons->setParent(c.parking);
    removeAllSplitItems(splitViewController_, c, c.parking);
    if (c.topBorderForCanvasGG) delete c.topBorderForCanvasGG;

    // 8. Insets.
    double left = edge ? 11 : 8;
    double top = edge ? 50.5 : 8;
    const double extra = 0;
    if (edge && mask & (1 << 8)) top += 46;
    // 9. The floating tools panel.
    if (c.toolsListContainerView) delete c.toolsListContainerView;
    if (!floating && buttons) {
        double buttonsHeight =
            buttons->sizeHint().height() > 0 ? buttons->sizeHint().height() : buttons->height();
        if (palette) palette->layoutToolButtonsPalette();
        double radius = ToolPaletteCornerRadius;
        if (edge && extend && !(mask & (1 << 8))) {
            top -= 36;
            if (fullScreen) top += 50;
            buttonsHeight = fullScreen ? 522 : (hasLiquidGlass() ? 550 : 544.5);
            radius = 10;
            left -= 3;
            top -= 3;
        }
        auto *panel = new KLColorView(contentView_);
        panel->setObjectName(QStringLiteral("toolsListContainerView"));
        panel->setCornerRadius(radius);
        panel->setBorderWidth(1);
        panel->setBorderColor(KLIsDarkMode() ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30));
        panel->backgroundColor = GVToolPaletteWidgetBackgroundColor();
        panel->backgroundColorDark = panel->backgroundColor;
        c.toolsListContainerView = panel;
        c.panelFrame = QRectF(left, top, ToolButtonsViewWidth + extra, buttonsHeight);
        c.toolButtonsViewHeight = buttonsHeight;
        c.panelCornerRadius = radius;
        buttons->setParent(panel);
        buttons->setGeometry(
            QRect(int(std::lround(extra / 2)), 0, int(ToolButtonsViewWidth), int(std::ceil(buttonsHeight))));
        buttons->show();
        panel->setGeometry(c.panelFrame.toAlignedRect());
        panel->setGeometry(QRect(int(std::floor(left)), int(std::floor(top)),
                                 int(ToolButtonsViewWidth + extra), int(std::ceil(buttonsHeight))));
        QPointer<GVWindowController> self(this);
        panel->setWindowDidChangeKeyHandler([self](KLColorView *view, bool key) {
            if (!self) return;
            auto &chrome = self->chrome();
            if (key || self->isInFullScreen() || chrome.enteringFullScreen || chrome.exitingFullScreen) {
                auto *shadow = new QGraphicsDropShadowEffect;
                shadow->setColor(QColor::fromRgbF(0, 0, 0, hasLiquidGlass() ? 0.15 : 0.05));
                shadow->setBlurRadius(hasLiquidGlass() ? 15 : 5);
                shadow->setOffset(0, 3);
                view->setGraphicsEffect(shadow);
            } else if (view->window() && hasLiquidGlass()) {
                view->setGraphicsEffect(nullptr);
            }
        });
        panel->show();
        panel->raise();
        if (palette) palette->layoutToolButtonsPalette();
    }
    // 10. The canvas pane, made once.
    if (!c.canvasSplitViewItem) {
        c.canvasSplitViewItem =
            ns::SplitViewItem::splitViewItemWithViewController(canvasSplitViewController_);
        c.canvasSplitViewItem->setHoldingPriority(50);
    }
    splitViewController_->addSplitViewItem(c.canvasSplitViewItem);
    // 11. The inspector pane.
    if (!floating) {
        Q_UNUSED(opaque);
        auto *item = ns::SplitViewItem::splitViewItemWithViewController(inspectorEmptySplitViewController_);
        item->setMinimumThickness(300);
        item->setMaximumThickness(600);
        item->setCanCollapse(true);
        splitViewController_->addSplitViewItem(item);
        c.inspectorSplitViewItem = item;
    }
    // 12. The bottom bar: hidden edge to edge, shown otherwise.
    if (bottomBar_) bottomBar_->setVisible(!edge);
    // 13. Hooks and the palette.
    updateToolbarFilenameItem();
    if (palette) palette->updateKeyAppearance();
    forceUpdateToolsViewShadow();
    const int total = std::max(splitViewController_->splitView()->width(), 700);
    if (c.inspectorSplitViewItem) splitViewController_->splitView()->setSizes({total - 300, 300});
    // 14. After the next turn: the canvas takes the keys.
    QPointer<GVWindowController> self(this);
    KLDispatchOnMainThreadAfterNextLoop([self] {
        if (!self || !self->drawWindow_ || !self->canvasScrollView_) return;
        // The after-layout step: the canvas fits its scroll view and takes the keys.
        if (GVCanvas *canvas = GVRealCanvas(self->canvas_.get());
            canvas && canvas->window() == self->drawWindow_) {
            canvas->fitToScrollView();
            canvas->setFocus();
            return;
        }
        self->canvasScrollView_->setFocus();
    });
    // 15. The vertical ruler makes room for the panel.
    c.rulerShift = small ? (c.toolsListContainerView ? c.panelFrame.right() + 2 : 2) : 0;
    // 16. The canvas fits its scroll view and brings the remembered point back to the centre.
    if (realCanvas && realCanvas->window() == drawWindow_) {
        realCanvas->fitToScrollView();
        realCanvas->centerOnLastSavedCanvasCenterPoint();
    }
    viewDidChangeEffectiveAppearance();
}

void GVWindowController::updateUIGG() {
    auto &c = chrome();
    ++c.layoutRebuilds;
    // 2. The bottom bar's top border; 3 and 4: the bar is shown under the canvas.
    if (auto *bar = qobject_cast<KLColorView *>(bottomBar_.data())) {
        bar->topBorderWidth = 1;
        bar->topBorderColor = bar->topBorderColorDark = dividerColor();
    }
    if (bottomBar_) bottomBar_->show();
    // 5. The line above the canvas.
    if (c.topBorderForCanvasGG) delete c.topBorderForCanvasGG;
    if (QWidget *pane = canvasSplitViewController_ ? canvasSplitViewController_->view() : nullptr) {
        auto *line = new KLColorView(pane);
        line->setObjectName(QStringLiteral("topBorderForCanvasGG"));
        line->topBorderWidth = 1;
        line->topBorderColor = line->topBorderColorDark = dividerColor();
        line->setGeometry(0, 0, pane->width(), 1);
        line->setFollowsParentWidth(true);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->show();
        line->raise();
        c.topBorderForCanvasGG = line;
    }
    // 6. Every split item out, the floating panel gone.
    GVToolPaletteController *palette = windowPaletteControllerIfExists_;
    QWidget *buttons = palette ? palette->toolButtonsContainerView() : nullptr;
    if (buttons) buttons->setParent(c.parking);
    removeAllSplitItems(splitViewController_, c, c.parking);
    if (c.toolsListContainerView) delete c.toolsListContainerView;
    c.panelFrame = QRectF();
    const bool floating = pref("floatInspectors");
    // 7. The tools pane.
    if (!floating && buttons) {
        if (palette) palette->layoutToolButtonsPalette();
        toolListEmptySplitViewController_->setView(buttons);
        if (!c.toolColumnBackdrop) {
            auto *backdrop = new GVToolsWindowBackground(buttons);
            backdrop->setObjectName(QStringLiteral("toolColumnBackdrop"));
            QPointer<GVWindowController> self(this);
            backdrop->inFullScreen = [self] { return self && self->isInFullScreen(); };
            backdrop->setFollowsParentSize(true);
            backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
            c.toolColumnBackdrop = backdrop;
        }
        auto *item = ns::SplitViewItem::splitViewItemWithViewController(toolListEmptySplitViewController_);
        item->setMinimumThickness(80);
        item->setMaximumThickness(80);
        item->setCanCollapse(true);
        item->setCollapseBehavior(
            ns::SplitViewItem::CollapseBehavior::PreferResizingSiblingsWithFixedSplitView);
        item->setPreferredThicknessFraction(0);
        splitViewController_->insertSplitViewItem(item, 0);
        c.toolListSplitViewItem = item;
    }
    // 8. The canvas pane.
    if (!c.canvasSplitViewItem) {
        c.canvasSplitViewItem =
            ns::SplitViewItem::splitViewItemWithViewController(canvasSplitViewController_);
        c.canvasSplitViewItem->setHoldingPriority(50);
    }
    splitViewController_->addSplitViewItem(c.canvasSplitViewItem);
    // 9. The inspector pane.
    if (!floating) {
        auto *item = ns::SplitViewItem::splitViewItemWithViewController(inspectorEmptySplitViewController_);
        item->setMinimumThickness(300);
        item->setMaximumThickness(600);
        item->setCanCollapse(true);
        splitViewController_->addSplitViewItem(item);
        c.inspectorSplitViewItem = item;
    }
    QSplitter *splitter = splitViewController_->splitView();
    const int total = std::max(splitter->width(), 800);
    if (c.toolListSplitViewItem && c.inspectorSplitViewItem) splitter->setSizes({80, total - 380, 300});
    // 10. Window: title shown, unified toolbar, transparent title bar (recorded).
    c.toolbarStyle = 1;
    c.titlebarTransparent = true;
    c.rulerShift = 0;
    // 11. Hooks and the palette; after the next turn the canvas takes the keys unless text is edited.
    updateToolbarFilenameItem();
    if (palette) palette->updateKeyAppearance();
    QPointer<GVWindowController> self(this);
    KLDispatchOnMainThreadAfterNextLoop([self] {
        if (!self || !self->drawWindow_ || !self->canvasScrollView_) return;
        // The after-layout step: the canvas fits its scroll view.
        if (GVCanvas *canvas = GVRealCanvas(self->canvas_.get());
            canvas && canvas->window() == self->drawWindow_)
            canvas->fitToScrollView();
        if (!self->chrome().topBorderForCanvasGG) return;
        if (QWidget *pane = self->canvasSplitViewController_->view())
            self->chrome().topBorderForCanvasGG->setGeometry(0, 0, pane->width(), 1);
    });
}
