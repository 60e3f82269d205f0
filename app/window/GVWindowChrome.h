#pragma once

#include "foundation/KLColorView.h"
#include "ns/NotificationCenter.h"
#include "ns/Toolbar.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>

class GVWindowController;

namespace ns {
class SplitViewItem;
}

// The state of a document window's toolbar, layout and full-screen phases, kept apart from the
// controller's own members: the toolbar and its items by identifier, the floating tools panel, the
// last applied layout combination, the full-screen flags and the once-only flags. One per window
// controller, made on first use; main thread.
struct GVWindowChrome {
    // The toolbar's delegate: the items the controller made, by identifier.
    class ToolbarDelegate : public ns::ToolbarDelegate {
    public:
        explicit ToolbarDelegate(GVWindowController *controller) : controller_(controller) {}
        ns::ToolbarItem *itemForItemIdentifier(ns::Toolbar *, const QString &identifier, bool) override;
        QStringList defaultItemIdentifiers(ns::Toolbar *) override;
        QStringList selectableItemIdentifiers(ns::Toolbar *) override { return {}; }

    private:
        GVWindowController *controller_;
    };

    explicit GVWindowChrome(GVWindowController *controller) : delegate(controller) {}

    ToolbarDelegate delegate;
    QPointer<ns::Toolbar> windowToolbar;
    QMap<QString, QPointer<ns::ToolbarItem>> toolbarItems;
    // The toolbar's two groups (their buttons are the window's own).
    QPointer<KLColorView> shareImageHoldingView;
    QPointer<KLColorView> segmentedSwitcherView;
    // A hidden widget that holds views out of the window while they are not placed.
    QPointer<QWidget> parking;

    // Layout.
    quint64 lastPrefMask = ~quint64(0);
    int layoutRebuilds = 0;
    bool fixedLiquidGlassControls = false;
    bool setupLGPrefsChangeNotifications = false;
    QPointer<KLColorView> toolsListContainerView;
    QPointer<KLColorView> topBorderForCanvasGG;
    // The backdrop behind the tool column, painted in full screen only.
    QPointer<QWidget> toolColumnBackdrop;
    QPointer<QObject> splitWatcher;
    ns::SplitViewItem *toolListSplitViewItem = nullptr;
    ns::SplitViewItem *canvasSplitViewItem = nullptr;
    ns::SplitViewItem *inspectorSplitViewItem = nullptr;
    int toolbarStyle = 1;
    bool titlebarTransparent = true;
    double rulerShift = 0;
    // The floating tools panel as laid out, in the content view's coordinates (y down), the height
    // of its buttons view and its corner radius: fractional, as the layout computed them.
    QRectF panelFrame;
    double toolButtonsViewHeight = 0;
    double panelCornerRadius = 0;

    // Full screen.
    bool enteringFullScreen = false;
    bool exitingFullScreen = false;
    bool wasFullScreen = false;
    std::function<void(const QString &)> phaseSpy;
    QPointer<QObject> stateWatcher;

    // Zoom and closing.
    QSizeF lastZoomContentSize;
    bool closedDown = false;
    std::vector<ns::ScopedObserver> observers;
};

class GVCanvas;
class GVPaletteCanvas;
// The real canvas behind the window's canvas seam; none for other canvases (tests).
GVCanvas *GVRealCanvas(GVPaletteCanvas *canvas);

// The palettes' shared preferences of the layouts, in the order they are observed.
const QStringList &GVLayoutObservedPreferences();
// The layout combination of the preferences, the tab bar and the full-screen state: 0 for the
// classic layout, otherwise the 13 bits of the newer layouts.
quint64 GVLayoutCombination(bool tabBarVisible, bool fullScreen);
