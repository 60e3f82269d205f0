#pragma once

#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVActionLabel.h"
#include "foundation/KLDoubleActionSlider.h"
#include "ns/NotificationCenter.h"
#include "ns/Responder.h"
#include "ns/SplitViewController.h"
#include "ns/UserDefaults.h"
#include "ns/WindowController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowServices.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class GVActionLabel;
class GVDocument;
class GVDrawWindow;
class QLabel;
class QToolBar;
class QToolButton;
namespace ns {
class Toolbar;
class ToolbarItem;
} // namespace ns
struct GVWindowChrome;

// The canvas of a document window as the window controller makes it: the widget that goes into the
// canvas pane (the canvas in its scroll view) and the canvas's services. The canvas folder's
// factory is installed at start-up; tests install fakes.
struct GVWindowCanvas {
    QWidget *scrollView = nullptr;
    std::shared_ptr<GVPaletteCanvas> canvas;
    // Binds the canvas to the document, and lets it go when the window closes.
    std::function<void(const std::shared_ptr<GVDocument> &)> bindDocument;
    std::function<void()> jettison;
};
// The scroll view is made inside `parent` (the canvas pane), so that the canvas never is a window of
// its own.
using GVWindowCanvasFactory =
    std::function<GVWindowCanvas(class GVWindowController *controller, QWidget *parent)>;

// The controller of a document window. The document makes exactly one (through the factory that
// GVRegisterWindowClasses installs); it lives as long as the window. Setting the document builds the
// window in code (the window, the canvas in its scroll view, the bottom bar with the canvas size label
// and the zoom slider group), takes the tool palette's views into a vertical split of tool picker,
// canvas and inspector panes, sizes the window for the canvas and picks the first zoom. Then it
// keeps the window in step with the preferences and the theme, shows and hides the panes, and is the
// target of the window's keys, zoom commands and size label. Main thread.
class GVWindowController : public ns::WindowController,
                           public GVWindowControllerInterface,
                           public GVCanvasWindowInterface,
                           public GVPaletteWindowHost,
                           public KLDoubleActionSliderDelegate,
                           public ns::Responder {
    Q_OBJECT
public:
    // A controller held by the document; deleted on the event loop once released.
    static std::shared_ptr<GVWindowController> create();
    ~GVWindowController() override;

    static void setCanvasFactory(GVWindowCanvasFactory factory);

    std::shared_ptr<GVDocument> gvDocument() const { return document_.lock(); }
    void setGVDocument(const std::shared_ptr<GVDocument> &document);
    GVDrawWindow *drawWindow();
    GVPaletteCanvas *canvas() const { return canvas_.get(); }
    QWidget *canvasScrollView() const { return canvasScrollView_; }
    // The floating palette while there is one, else the window's own.
    GVToolPaletteController *paletteController() const {
        if (auto *floating = GVToolPaletteController::floatControllerIfExists()) return floating;
        return windowPaletteControllerIfExists_;
    }
    GVToolPaletteController *windowPaletteControllerIfExists() const {
        return windowPaletteControllerIfExists_;
    }
    ns::SplitViewController *splitViewController() const { return splitViewController_; }
    GVActionLabel *canvasSizeLabel() const { return canvasSizeLabel_; }
    GVActionLabel *scaleLabel() const { return scaleLabel_; }
    KLDoubleActionSlider *scaleSlider() const { return scaleSlider_; }
    QToolBar *toolbar() const { return toolbar_; }

    // ---- Construction ----
    void installWindowPalettes();
    void setUpGraphicViewAndWindowSize();
    // The content rectangle the last sizing asked for, before its conversion to a frame.
    QRectF lastContentRectForSizing() const { return lastContentRect_; }
    // The canvas size in points the last sizing started from (pixels ÷ backing scale).
    QSizeF lastCanvasPointSizeForSizing() const { return lastCanvasPointSize_; }
    // How often the zoom button's standard frame was asked for.
    int standardFrameRequests() const { return standardFrameRequests_; }
    void scaleToFitOnOpen();
    void showWindow() override;
    QObject *supplementalTargetForAction(const QString &action, QObject *sender) override;
    // In the responder chain: the controller's own actions, then those of its palette controller.
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;
    // Its own items that the layer commands' rules enable (Actual Size); the Layer, Filter and View
    // menus' commands come right after it in the chain (GVWindowMenuCommands.cpp).
    bool validateMenuItem(ns::MenuItem *item) override;
    // The shared colour panel's action: its colour goes to the palette (matched to the document).
    Q_INVOKABLE void changeColor(QObject *sender);
    void updateDepthLimit();

    // ---- Panes ----
    void windowPaletteSettingsChanged(bool fromNotification);
    bool toolPickerIsHidden() const override;
    void hideToolPicker();
    void showToolPicker();
    void toggleToolPicker();
    bool toolInspectorIsHidden() const override;
    void hideToolInspector() override;
    void showToolInspector() override;
    void toggleToolInspector();
    Q_INVOKABLE void togglePaletteVisibility(QObject *sender = nullptr);
    // Window > Tools and Window > Inspector show or hide this window's panes (checked while shown);
    // Window > Pick Color picks a colour from the screen into the palette's active well.
    Q_INVOKABLE void showToolsPalette(QObject * = nullptr) { toggleToolPicker(); }
    Q_INVOKABLE void showInspectorPalette(QObject * = nullptr) { toggleToolInspector(); }
    Q_INVOKABLE void pickColorAction(QObject *sender = nullptr);
    // The document's new-view command: a second view window (GVNewViewWindowController.cpp).
    Q_INVOKABLE void openNewViewAction(QObject *sender = nullptr);
    Q_INVOKABLE void toggleUIVisibility(QObject *sender = nullptr);
    void showShareMenuOnSender(QWidget *sender);

    // ---- Appearance and window behaviour ----
    void viewDidChangeEffectiveAppearance();
    // The key road of the canvas until the canvas hands its unused keys over itself: a key press
    // aimed at the canvas goes to the tool switcher (without Command), then to keyDownInCanvas. True
    // when taken.
    bool handleCanvasKeyPress(const QKeyEvent *event);
    void updateWindowTabbingBehavior();
    bool isInFullScreen() const override;
    void gvtoggleFullScreen() override;
    bool windowShouldConstrainFrameRect(const QWidget *window, const QRectF &rect) const;
    QRectF windowWillUseStandardFrame(const QRectF &defaultFrame) const;
    QRectF preFullScreenWindowFrame() const { return preFullScreenWindowFrame_; }
    void setPreFullScreenWindowFrame(const QRectF &frame) { preFullScreenWindowFrame_ = frame; }

    // ---- Keys and zoom ----
    // A key the canvas did not use: digits set opacity, Tab hides the palettes, Escape clears the
    // selection or leaves full screen. True when taken.
    bool keyDownInCanvas(char16_t key);
    // The canvas's unused key (an accessory's digit among them), with its whole character.
    bool keyDownInCanvas(const std::shared_ptr<GVEvent> &event, GVCanvas *canvas) override;
    static const std::vector<double> &scaleSteps();
    Q_INVOKABLE void zoomIn(QObject *sender = nullptr) { scaleUpAStep(sender); }
    Q_INVOKABLE void zoomOut(QObject *sender = nullptr) { scaleDownAStep(sender); }
    Q_INVOKABLE void scaleUpAStep(QObject *sender);
    Q_INVOKABLE void scaleDownAStep(QObject *sender);
    // The canvas's gestures step through its window interface (a two-finger double tap).
    Q_INVOKABLE void scaleUpAStep() override { scaleUpAStep(nullptr); }
    Q_INVOKABLE void scaleDownAStep() override { scaleDownAStep(nullptr); }
    Q_INVOKABLE void zoomToFit(QObject *sender);
    void zoomToFit() override { zoomToFit(nullptr); }
    Q_INVOKABLE void zoomToFitShortestEdge(QObject *sender = nullptr);
    Q_INVOKABLE void scaleToFitOrActual(QObject *sender = nullptr);
    Q_INVOKABLE void scaleToDouble(QObject *sender = nullptr);
    Q_INVOKABLE void scaleToActualSize(QObject *sender = nullptr);
    void scaleToTag(qint64 tag);
    Q_INVOKABLE void beginEditingScaleField(QObject *sender = nullptr);
    Q_INVOKABLE void scaleLabelValueChange(QObject *sender = nullptr);
    void doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *) override;
    void doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *) override;
    // The canvas's limits: a step never leaves them.
    static constexpr double MinimumScale = 0.01;
    static constexpr double MaximumScale = 1000;

    // ---- Canvas size label ----
    void updateCanvasSizeLabel() override;
    void updateCanvasInfoLabelForSaving() { updateCanvasSizeLabelDirect(); }
    void updateCanvasSizeLabelDirect();
    Q_INVOKABLE void changeCanvasSizeLabel(QObject *sender = nullptr);
    QString canvasSizeAsString(QSizeF size) const;
    int canvasSizeLabelState() const { return canvasSizeLabelState_; }
    int canvasSizeLabelRefreshes() const { return canvasSizeLabelRefreshes_; }

    // ---- GVWindowControllerInterface ----
    void documentUpdate() override;
    std::shared_ptr<GVDocumentInterface> paletteCurrentDocument() const override;
    std::shared_ptr<GVLayer> paletteSelectedLayer() const override;
    void selectLayerWithId(const QString &layerId) override;
    std::vector<int> layersListSelectedRows() const override;
    std::shared_ptr<GVLayer> layersListItemAtRow(int row) const override;
    // The layers list's right-clicked row while its context menu is open; -1 otherwise.
    int layersListClickedRow() const override;
    void selectLayersInLayersList(const std::vector<std::shared_ptr<GVLayer>> &layers) override;
    void documentDidMakeWindow() override;
    void documentWillClose() override;

    // ---- GVCanvasWindowInterface ----
    std::shared_ptr<GVDocument> document() const override { return gvDocument(); }
    void viewDidChangeEffectiveAppearance(GVCanvas *) override { viewDidChangeEffectiveAppearance(); }
    double toolInspectorContainerWidth() const override;
    int selectedToolTag() const override;
    void setPenPosition(QPointF point) override;
    void updateToolAvailabilityForCanvas(GVCanvas *) override;
    void accessoryDidChangeInCanvas(GVCanvas *) override;
    double paletteBackingScaleFactor() const override;
    // The filter palette's handles over the canvas (GVWindowController+PaletteHandles.cpp).
    bool drawPaletteRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    QColor fillColor() const override;
    QColor strokeColor() const override;
    int selectionMode() const override;
    void updateSelectionModeStatesForModifierKeys() override;
    void saveColorsForQuickMask() override;
    void restoreColorsAfterQuickMask() override;
    // The canvas commands' colour picker and new layers (GVWindowController+CanvasCommands.cpp).
    void showColorPickerForView(QWidget *view, int well, const QColor &color,
                                std::function<void(const QColor &)> changed) override;
    std::shared_ptr<GVLayer> addNewLayerAtIndex(int index, const std::shared_ptr<GVGroupLayer> &group,
                                                const ci::CIImagePtr &image) override;
    // The canvas's new layers for a press (a shape tool on a bitmap layer, a brush on a shape layer),
    // through the layers list's commands; none without the list.
    std::shared_ptr<GVLayer> addNewLayer() override;
    std::shared_ptr<GVLayer> addNewShapeLayer() override;
    std::shared_ptr<GVLayer> rasterizeThisShapeLayer(const std::shared_ptr<GVLayer> &layer) override;
    void selectLayer(const std::shared_ptr<GVLayer> &layer) override;
    // The palette areas over the canvas and the floating palette's windows
    // (GVWindowController+CursorAreas.cpp).
    QRect toolButtonsContainerGlobalFrame() const override;
    QRect paletteBackgroundGlobalFrame() const override;
    std::vector<QRect> floatingPaletteWindowGlobalFrames() const override;
    // The palette's gradient: until a gradient palette exists, two stops from the stroke colour to the
    // fill colour in the document's colour space (GVWindowController+Gradient.cpp).
    std::shared_ptr<GVGradientConfig> gradientConfig() const override;

    // ---- GVPaletteWindowHost ----
    std::shared_ptr<GVDocument> hostDocument() const override { return gvDocument(); }
    GVPaletteCanvas *hostCanvas() const override { return canvas(); }
    bool isMainWindow() const override;
    void makeKeyAndOrderFront() override;
    void setSelectedInspectorSegment(int segment) override;
    bool windowIsKey() const override;
    QWidget *hostWindow() const override;

    // ---- Toolbar (GVWindowController+Toolbar.cpp) ----
    static inline const QString ToolbarIdentifier = QStringLiteral("GVWindowControllerToolbar");
    void loadToolbar();
    void updateToolbar();
    ns::Toolbar *windowToolbar() const;
    ns::ToolbarItem *toolbarItem(const QString &identifier) const;
    QStringList toolbarDefaultItemIdentifiers() const;
    QStringList toolbarSelectableItemIdentifiers() const { return {}; }
    // The document's file as a one-element list, or none.
    QList<QUrl> itemsForSharingServicePickerToolbarItem() const;
    void toolbarSegmentedInspectorAction(int segment);
    void toolbarShowToolsPaletteContainerView();
    void toolbarShowLayerFiltersAction();
    void toolbarShowShapeProcessorAction();
    // The toolbar's two groups: the tools group (share and show/hide tools) and the inspector switcher.
    QWidget *toolbarShareImageHoldingView() const;
    QWidget *toolbarPaletteSegmentedSwitcherView() const;

    // ---- Layouts (GVWindowController+Layouts.cpp) ----
    void updateUI();
    void updateUIGG();
    void fixLiquidGlassMetrics();
    bool canvasIsEdgeToEdge() const;
    void forceUpdateToolsViewShadow();
    void updateToolbarFilenameItem() {}
    void cleanupWindowToolbarUI() {}
    quint64 lastPrefMask() const;
    // How often the layout was rebuilt (the classic layout counts each time).
    int layoutRebuilds() const;
    QWidget *toolsListContainerView() const;
    QWidget *bottomHoldingView() const { return bottomBar_; }
    QRectF toolPickerPaletteFrame() const override;
    // The toolbar style the layout asked for (0 automatic, 1 unified, 2 unified compact): recorded only.
    int toolbarStyle() const;
    bool titlebarAppearsTransparent() const;

    // ---- Full screen, zoom frame, closing (GVWindowController+FullScreen.cpp) ----
    bool enteringFullScreen() const override;
    bool exitingFullScreen() const override;
    void customWindowsToEnterFullScreenForWindow();
    void windowWillEnterFullScreen();
    void windowDidEnterFullScreen();
    void customWindowsToExitFullScreenForWindow();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    // Watches the window state and answers the full-screen phases; a spy may follow them.
    void setFullScreenPhaseSpy(std::function<void(const QString &phase)> spy);
    QRectF zoomFrame(const QRectF &defaultFrame);
    // The content size the last zoom frame asked for, before its conversion to a frame.
    QSizeF lastZoomContentSize() const;
    void closeWindowChrome();
    // Asked by the window's close (button, File > Close, the window manager): true when it may close.
    // The window that closes its document asks the document about unsaved changes; a window closed
    // by its closing document does not ask again.
    bool windowShouldClose();
    void applicationWillQuit() { closeWindowChrome(); }
    void newLayerAdded(const std::shared_ptr<GVLayer> &layer);
    // Wires the toolbar, the layout, the full-screen phases and the close steps once the palettes
    // are installed.
    void installWindowChrome();
    GVWindowChrome &chrome() const;

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    GVWindowController();
    void buildWindow(GVDrawWindow *window);
    void setPaneCollapsed(ns::SplitViewItem *item, bool collapsed);
    void stepScale(bool up);
    // Puts the zoom slider and the percentage of the bottom bar at the canvas's scale.
    void syncZoomControls();
    void settleLayout();

    std::weak_ptr<GVDocument> document_;
    std::shared_ptr<class GVDocumentResponder> documentResponder_;
    std::shared_ptr<GVPaletteCanvas> canvas_;
    GVWindowCanvas madeCanvas_;
    QPointer<QWidget> canvasScrollView_;
    QPointer<GVDrawWindow> drawWindow_;
    QPointer<GVActionLabel> canvasSizeLabel_;
    QPointer<GVActionLabel> scaleLabel_;
    QPointer<KLDoubleActionSlider> scaleSlider_;
    QPointer<QWidget> zoomSliderGroupView_;
    QPointer<QWidget> bottomBar_;
    QPointer<QToolBar> toolbar_;
    QPointer<QToolButton> segments_[3];
    QPointer<QToolButton> hideToolsButton_;
    QPointer<QToolButton> shareImageButton_;
    QPointer<QWidget> contentView_;
    GVToolPaletteController *windowPaletteControllerIfExists_ = nullptr;
    ns::SplitViewController *splitViewController_ = nullptr;
    ns::ViewController *toolListEmptySplitViewController_ = nullptr;
    ns::ViewController *canvasSplitViewController_ = nullptr;
    ns::ViewController *inspectorEmptySplitViewController_ = nullptr;
    int canvasSizeLabelState_ = 0;
    int canvasSizeLabelRefreshes_ = 0;
    QRectF preFullScreenWindowFrame_;
    // The palette's colours while quick mask paints in black and white.
    std::optional<std::pair<cg::Color, cg::Color>> colorsBeforeQuickMask_;
    QRectF lastContentRect_;
    QSizeF lastCanvasPointSize_;
    mutable int standardFrameRequests_ = 0;
    quint64 lastPrefMask_ = ~quint64(0);
    std::vector<ns::ObserverToken> observeTokens_;
    bool closing_ = false;
    // The colour picker's link from the shared colour panel to the command that opened it.
    ns::ScopedObserver colorPickerObserver_;
    // Toolbar, layout and full-screen state (GVWindowChrome.h).
    mutable std::shared_ptr<GVWindowChrome> chrome_;
};

// Installs the document window's factories: the document's window controller and the placeholder
// palettes. The program calls it at start-up.
void GVRegisterWindowClasses();
