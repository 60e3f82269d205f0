#pragma once

#include "cg/Color.h"
#include "color/GVDuoColorWell.h"
#include "foundation/GVActionLabel.h"
#include "foundation/KLDoubleActionSlider.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVSelectionMask.h"
#include "ns/Button.h"
#include "ns/NotificationCenter.h"
#include "ns/PopUpButton.h"
#include "ns/SplitViewController.h"
#include "ns/WindowController.h"
#include "window/GVBrushCursor.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteButtonsView.h"
#include "window/GVWindowServices.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GVColorPickerController;
class GVDocument;
class GVMockGraphic;
class GVLayer;
class GVLayersListController;
class GVPaletteViewController;
class GVMViewController;
class GVShapePaletteViewController;
class GVToolPaletteButtonsView;
class GVToolSwitcherController;
class GVInspectorWindow;
class GVToolsWindow;
struct GVPaletteWindows;
class KLPaletteNumberTextField;
class KLDrawContext;
class QLabel;
class QPushButton;
class QSlider;
namespace ns {
class PopUpButton;
}

extern const QString GVToolDidChangeNotification;
extern const QString GVStrokeColorDidChangeNotification;
extern const QString GVFillColorDidChangeNotification;
extern const QString GVShapeSettingDidChangeNotification;
extern const QString GVPaletteSynchronizedActionNotification;
extern const QString GVPaletteDetailViewDidChangeNotification;
extern const QString GVBrushAttributeDidChangeNotification;
// GVDocumentDidChangeSizeNotification is the document's (document/GVDocument.h).

// What the tool palette asks of the document window that shows it: the window controller implements
// it (tests use a fake). Every answer is about that one window.
class GVPaletteWindowHost {
public:
    virtual ~GVPaletteWindowHost() = default;
    virtual std::shared_ptr<GVDocument> hostDocument() const = 0;
    virtual GVPaletteCanvas *hostCanvas() const = 0;
    virtual bool isInFullScreen() const { return false; }
    virtual void gvtoggleFullScreen() {}
    virtual bool toolInspectorIsHidden() const { return false; }
    virtual void showToolInspector() {}
    virtual void hideToolInspector() {}
    virtual void zoomToFit() {}
    virtual bool isMainWindow() const { return false; }
    virtual void makeKeyAndOrderFront() {}
    // The inspector switcher's segments follow the option area (0 tools, 1 filters, 2 processors; -1
    // none).
    virtual void setSelectedInspectorSegment(int) {}
    // The window's key state, for the palette's key appearance.
    virtual bool windowIsKey() const { return true; }
    // The document window; none before it is made.
    virtual QWidget *hostWindow() const { return nullptr; }
};

// The controller of the tool palette of one document window: the tool buttons, the title and option
// area of the current tool, the two colour wells, the layers area (opacity, blend mode, layer
// buttons) and the image information view. It is made with paletteControllerForDocument, its views
// are built in code when its window is first touched, then the document window takes the views into
// its panes (wasPlacedInCanvasWindowWithController) and from then on the controller has no window of
// its own. Main thread.
class GVToolPaletteController : public ns::WindowController,
                                public GVDuoColorWellDelegate,
                                public GVShapePaletteInterface {
    Q_OBJECT
    // The bottom bar's zoom slider is bound to "inspectingWindowController.canvas.scale".
    Q_PROPERTY(QObject *inspectingWindowController READ inspectingWindowControllerObject CONSTANT)
public:
    // The option palettes, in the order of the waking list when "lazyLoadPalettes" is off.
    enum class Palette {
        Selection,
        Crop,
        FloodFill,
        Brush,
        Pencil,
        Gradient,
        Erase,
        Touchup,
        RedEye,
        BlurSharpen,
        Shape,
        Zoom,
        Inpaint
    };
    static constexpr int PaletteCount = 13;
    static QString paletteClassName(Palette palette);
    static QString paletteTitle(Palette palette);

    static GVToolPaletteController *paletteControllerForDocument(const std::shared_ptr<GVDocument> &document);
    ~GVToolPaletteController() override;

    // ---- Documents, windows, canvas ----
    std::shared_ptr<GVDocument> inWindowDocument() const { return inWindowDocument_.lock(); }
    std::shared_ptr<GVDocument> currentDocument() const;
    GVPaletteCanvas *currentCanvas() const;
    GVPaletteWindowHost *inspectingWindowController() const { return host_; }
    void wasPlacedInCanvasWindowWithController(GVPaletteWindowHost *host);
    GVToolSwitcherController *toolSwitcherController() const { return switcher_.get(); }

    // ---- Views (built when the window is loaded) ----
    QWidget *backgroundContainerView() const { return backgroundContainerView_; }
    QWidget *toolButtonsContainerView() const { return toolButtonsContainerView_; }
    GVToolPaletteButtonsView *toolButtonsView() const { return toolButtonsView_; }
    QWidget *toolInspectorContainerView() const { return toolInspectorContainerView_; }
    QLabel *selectedToolTitleField() const { return selectedToolTitleField_; }
    GVDuoColorWell *colorWell() const { return colorWell_; }
    GVMiniDuoColorSwap *miniColorWellSwap() const { return miniColorWellSwap_; }
    QPushButton *resetColorsButton() const { return resetColorsButton_; }
    QPushButton *eyedropperButton() const { return eyedropperButton_; }
    QWidget *zilchView() const { return zilchView_; }
    QPushButton *zilchCopyButton() const { return zilchCopyButton_; }
    ns::PopUpButton *compositingModePopUpButton() const { return compositingModePopUpButton_; }
    QSlider *opacitySlider() const { return opacitySlider_; }
    QWidget *layersListContainerView() const { return toolsPaletteLayerListContainerView_; }
    // The layers list in the layers area (made with the views).
    GVLayersListController *layersListController() const { return layersListController_; }
    ns::SplitViewController *splitViewController() const { return splitViewController_; }

    // ---- Tool selection and option palettes ----
    qint64 selectedToolTag() const override;
    void setSelectedToolTag(qint64 tag) override;
    void selectButtonWithCurrentTagAndLoadView(bool loadView);
    // Makes the palette when it does not exist (its view loaded at once), without showing it.
    GVPaletteViewController *palette(Palette palette);
    GVPaletteViewController *paletteIfExists(Palette palette) const;
    void loadPalette(Palette palette);
    // The filter palette ("GVZaredaViewController" of the palette registry), made on first use; none
    // while no class is registered under that name.
    GVPaletteViewController *zaredaViewController();
    GVPaletteViewController *zaredaViewControllerIfExists() const { return zaredaViewController_; }
    // The text palette ("GVTextPaletteViewController" of the palette registry): the one the shape
    // palette embeds once that palette exists, else one of this controller's own, made (with its
    // view loaded and its fonts set up) on first use; none while no class is registered.
    GVPaletteViewController *textViewController();
    GVPaletteViewController *textViewControllerIfExists() const;
    // Shows the filter palette in the option area; it follows the current layer from then on.
    void showLayerFiltersForLayer(const std::shared_ptr<GVLayer> &layer);
    // The processor palette, made on first use; the one made already or none.
    GVMViewController *shapeProcessorViewController();
    GVMViewController *shapeProcessorViewControllerIfExists() const;
    // Shows the processor palette in the option area for the shape layer (the current one when none).
    void showShapeProcessorForLayer(const std::shared_ptr<GVLayer> &layer);
    void loadPaletteController(GVPaletteViewController *palette);
    void loadPaletteView(QWidget *view);
    void removePaletteView(QWidget *) { loadPaletteView(nullptr); }
    QWidget *currentPaletteView() const;
    GVPaletteViewController *currentPaletteController() const { return currentPalette_; }
    std::vector<GVPaletteViewController *> paletteViewControllers() const;
    void setSelectedToolTitle(const QString &title);
    QString selectedToolTitle() const;
    void refreshPalettes();
    void updateCanvasAccessoryPalette();
    void matchHeaderButtonsToCurrentView();
    QString currentGraphicClass() const override;
    bool selectToolWithString(const QString &string);
    static bool paletteViewIsLoading();

    // ---- Colours ----
    cg::Color strokeColor() const override;
    cg::Color fillColor() const override;
    cg::Color frontColor() const { return strokeColor(); }
    cg::Color backColor() const { return fillColor(); }
    void setStrokeColor(const cg::Color &color) { setStrokeColor(color, true); }
    void setFillColor(const cg::Color &color) { setFillColor(color, true); }
    void setStrokeColor(const cg::Color &color, bool shouldApplyToSelectedGraphics) override;
    void setFillColor(const cg::Color &color, bool shouldApplyToSelectedGraphics) override;
    void makeFrontColorWellActive();
    void makeFillColorWellActive();
    void setActiveColorWell(int well);
    bool strokeIsActiveColorWell() const;
    void setActiveColor(const cg::Color &color) override;
    Q_INVOKABLE void swapColors(QObject *sender = nullptr);
    Q_INVOKABLE void resetColors(QObject *sender = nullptr);
    void saveCurrentColors();
    void restoreCurrentColors();
    void storeColorWellColors();
    void setColorPanelColor(const cg::Color &color);
    Q_INVOKABLE void selectColor(QObject *sender = nullptr);
    // The colour panel's action: the colour goes to the focused receiver or, matched into the
    // current document's space, to the active well.
    void changeColor(const cg::Color &color);
    // The colour in the document's colour space (the default space without a document); colours of
    // that space come back unchanged. With changePanel a visible colour panel follows after the next
    // turn of the loop.
    static cg::Color matchColor(const cg::Color &color, const GVDocument *document, bool shouldChangeSystem);
    QObject *focusedColorReceiver() const { return focusedColorReceiver_; }
    void setFocusedColorReceiver(QObject *receiver) { focusedColorReceiver_ = receiver; }
    // The tool palette of the view's window (the palette whose wells live in that window), or the
    // floating palette; none for a view outside any document window.
    static GVToolPaletteController *paletteControllerForView(const QWidget *view);
    // The palette that started the last colour sampling (selectColor); the canvas loupe hands its
    // colours to it. None when it has gone.
    static GVToolPaletteController *samplingPaletteController();
    // Closes the picker opened before, focuses the duo well's `well` (0 fill, 1 stroke, 2 neither),
    // opens the colour picker on the view with the colour in the current document's colour space
    // and depth (sRGB and 8 bits without a document) with an action that makes each colour the
    // active colour, and returns it (the caller may replace the action). With
    // "useSystemColorPicker"-style callers wanting the shared panel, see colorWellWantsPicker.
    GVColorPickerController *showColorPickerForView(QWidget *view, int well, const cg::Color &color,
                                                    QMouseEvent *event = nullptr);
    // The picker opened last; none once it closed.
    GVColorPickerController *colorPicker() const;
    // A press in the canvas closes the picker.
    void mouseDownInCanvas();

    // ---- Graphics that take the colours ----
    void registerShapeChangeGraphic(const GVGraphicPtr &graphic) override;
    void unregisterShapeChangeGraphic(const GVGraphicPtr &graphic) override;
    const GVSelectedGraphics &listeningGraphics() const override { return listeningGraphics_; }
    GVGraphicPtr selectedGraphic() const override;
    void setSelectedGraphic(const GVGraphicPtr &graphic) override;
    const std::shared_ptr<GVMockGraphic> &placeholderGraphic() const override { return placeholderGraphic_; }
    void newGraphicSelected(const GVGraphicPtr &graphic);
    void updateShapeSelectionBounds() override;
    // The shape palette shows the selected graphic afresh.
    void updateShapeSelectionInfo() override;
    // The shape palette ("Text and Shapes"), made on first use and shown afresh at once; none while
    // its class is not registered.
    GVShapePaletteViewController *shapeViewController();
    GVShapePaletteViewController *shapeViewControllerIfExists() const;
    // The processor palette for the current shape layer, or, when it shows, the shape palette again.
    void toggleShapeProcessorPalette() override;
    std::shared_ptr<GVGradientConfig> gradientPaletteConfiguration() const override;
    // "New Shape Layer" and "Rasterize Shape Layer" of the window's layer commands.
    std::shared_ptr<GVLayer> addShapeLayer() override;
    void rasterizeShapeLayer() override;

    // ---- Settings, synchronised actions, document updates ----
    void saveCurrentSettings();
    void postSynchronizedToolPaletteAction(std::function<void(GVToolPaletteController *)> block);
    void documentUpdate();
    // The opacity slider and the blend-mode pop-up show the selected layer's.
    void updateLayerAttributes();
    void updateKeyAppearance();
    void updateToolAvailabilityForCanvas(GVPaletteCanvas *canvas);
    void swapInButtonsView();
    void layoutToolButtonsPalette();
    void jettison();
    bool isJettisoned() const { return jettisoned_; }

    // ---- Layers ----
    std::shared_ptr<GVLayer> selectedLayer() const;
    void selectLayer(const std::shared_ptr<GVLayer> &layer);
    void selectLayerWithId(const QString &layerId);
    void selectLayerInDirection(int direction);
    Q_INVOKABLE void selectNextLayer(QObject *sender = nullptr) {
        selectLayerInDirection(-1);
        Q_UNUSED(sender);
    }
    Q_INVOKABLE void selectPreviousLayer(QObject *sender = nullptr) {
        selectLayerInDirection(1);
        Q_UNUSED(sender);
    }
    std::shared_ptr<GVLayer> currentShapeLayer() const;
    // The rows of the layers list (the layers top first, the contents of a group below it) and the
    // selected ones. The list's own view comes with the layers list's controller; until then the
    // selection is kept here.
    std::vector<std::shared_ptr<GVLayer>> layerRows() const;
    std::vector<int> layersListSelectedRows() const;
    void selectLayersInLayersList(const std::vector<std::shared_ptr<GVLayer>> &layers);
    // The blend-mode pop-up's action: its selected mode to every selected layer.
    Q_INVOKABLE void blendModeChangeAction(QObject *sender = nullptr);

    // ---- Image information view ----
    void updateImageInfoView();
    void updateImageInfoViewNow();
    void clearInfoView();
    void addZilchLabel(const QString &label, const QString &value);
    Q_INVOKABLE void copyZilchLabelsToCliboardAction(QObject *sender = nullptr);
    std::optional<QString> zilchCopyText() const { return zilchCopyText_; }
    // The rows as (label, value) pairs, top first.
    std::vector<std::pair<QString, QString>> zilchRows() const;

    // ---- Colour well delegate ----
    void colorWellWillTrack(GVDuoColorWell *well) override;
    void colorWellWantsPicker(GVDuoColorWell *well, int activeWell, const cg::Color &color,
                              bool useSystemPanel) override;
    void colorWellDidReceiveColor(GVDuoColorWell *well) override;
    void colorWellWantsSwap() override { swapColors(nullptr); }

    // ---- Zoom slider of the bottom bar (GVToolPaletteController+ScaleSlider.cpp) ----
    // Makes the slider, label and step buttons when the bottom bar has none, and wires and binds them.
    void setupScaleSlider();
    QObject *inspectingWindowControllerObject();
    GVDoubleActionSlider *scaleSlider() const { return scaleSlider_; }
    GVActionLabel *scaleLabel() const { return scaleLabel_; }
    ns::Button *scaleDownButton() const { return scaleDownButton_; }
    ns::Button *scaleUpButton() const { return scaleUpButton_; }
    QWidget *zoomSliderHoldingView() const { return zoomSliderHoldingView_; }
    Q_INVOKABLE void scaleToActualSize(QObject *sender = nullptr);
    Q_INVOKABLE void beginEditingScaleField(QObject *sender = nullptr);
    Q_INVOKABLE void scaleLabelValueChange(QObject *sender = nullptr);
    void updateScaleNotification();

    // ---- Brush cursors (GVToolPaletteController+BrushCursors.cpp) ----
    // The outline of a brush of `size` image pixels at the canvas zoom on a screen of the backing
    // scale; the long form hands back the bitmap the image was drawn in (a new one on every call).
    static GVBrushCursorPtr cursorWithBrushSize(double size, double scale, double retinaScale, bool crossOut,
                                                bool square);
    static GVBrushCursorPtr cursorWithBrushSize(double size, double scale, double retinaScale, bool crossOut,
                                                bool square, bool fill,
                                                std::shared_ptr<KLDrawContext> *getDrawContext);

    // ---- Palette visibility, pen position, full screen (GVToolPaletteController+Visibility.cpp) ----
    // The palette's own window: the floating palette window, or none for an in-window controller.
    GVInspectorWindow *inspectorWindow() const;
    GVToolsWindow *toolsWindow() const;
    // The window the palette's views live in now, for sheets.
    QWidget *windowForSheet() const;
    void hidePalettes();
    void showHiddenPalettes();
    Q_INVOKABLE void togglePalettesVisible(QObject *sender = nullptr);
    bool palettesAreHidden() const;
    void beginInspectorPaletteExclusive();
    void restoreHiddenWindows();
    void endInspectorPaletteExclusive() { restoreHiddenWindows(); }
    // The windows hidden for an inspector working alone, in the order they were hidden; empty when none.
    std::vector<QWidget *> savedPaletteWindows() const;
    static bool colorWasUp();
    static bool textWasUp();
    void windowWillEnterFullScreen();
    void windowWillExitFullScreen();
    Q_INVOKABLE void toggleFullScreenAction(QObject *sender = nullptr);
    Q_INVOKABLE void toggleQuickMaskAction(QObject *sender = nullptr);
    Q_INVOKABLE void increaseBrushSizeAction(QObject *sender = nullptr);
    Q_INVOKABLE void decreaseBrushSizeAction(QObject *sender = nullptr);
    void setPenPosition(QPointF point);
    void clearPenPosition();
    QString penXY() const;
    QLabel *penPositionLabel() const;
    void debugToggleHideCursorLocation();

    // ---- The floating palette (GVToolPaletteController+Floating.cpp) ----
    static GVToolPaletteController *floatPaletteController();
    static GVToolPaletteController *floatControllerIfExists();
    static void destroyFloatControllerWithPrejudice();
    bool isOutPalette() const;
    void installOutViews();
    void frontWindowChanged();
    void mainWindowResigned();
    void windowPaletteSettingsChanged();
    void stealCurrentToolFromFrontDocument();
    // The document window the floating palette shows now (none for an in-window controller).
    GVPaletteWindowHost *inspectedWindowHost() const;
    // How often following the front window changed what the palette shows.
    int frontWindowUpdates() const;
    GVPaletteWindows &paletteWindows() const;

protected:
    QWidget *loadWindow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void awakeFromNib() override;

private:
    GVToolPaletteController();
    void buildViews();
    void observeNotifications();
    void loadColorsFromDefaults();
    void applyColor(bool stroke, const cg::Color &color, bool apply);
    void showCanvasMessage(const QString &text);

    std::weak_ptr<GVDocument> inWindowDocument_;
    std::vector<std::weak_ptr<GVLayer>> listSelection_;
    GVPaletteWindowHost *host_ = nullptr;
    std::unique_ptr<GVToolSwitcherController> switcher_;
    std::array<GVPaletteViewController *, PaletteCount> palettes_{};
    QPointer<GVPaletteViewController> zaredaViewController_;
    QPointer<GVPaletteViewController> shapeProcessorViewController_;
    QPointer<GVPaletteViewController> textViewController_;
    QPointer<GVPaletteViewController> currentPalette_;

    QPointer<QWidget> paletteWindow_;
    // Keeps the views that are not shown (the information view, palette views between showings)
    // alive whatever happens to the palette's own window.
    QPointer<QWidget> offstage_;
    quint64 swapGeneration_ = 0;
    QPointer<QWidget> backgroundContainerView_;
    QPointer<QWidget> toolButtonsContainerView_;
    QPointer<GVToolPaletteButtonsView> toolButtonsView_;
    QPointer<QWidget> toolInspectorContainerView_;
    QPointer<QLabel> selectedToolTitleField_;
    QPointer<GVDuoColorWell> colorWell_;
    QPointer<GVMiniDuoColorSwap> miniColorWellSwap_;
    QPointer<QPushButton> resetColorsButton_;
    QPointer<QPushButton> eyedropperButton_;
    QPointer<QWidget> zilchView_;
    QPointer<QLabel> zilchProtoLabel_;
    QPointer<QLabel> zilchProtoValue_;
    QPointer<QPushButton> zilchCopyButton_;
    std::optional<QString> zilchCopyText_;
    int currentZilchLabelPosition_ = 0;
    QPointer<ns::PopUpButton> compositingModePopUpButton_;
    QPointer<QSlider> opacitySlider_;
    QPointer<QWidget> toolsPaletteLayerListContainerView_;
    QPointer<QLabel> layersLabel_;
    GVLayersListController *layersListController_ = nullptr; // a child of the layers area's outline
    ns::SplitViewController *splitViewController_ = nullptr;
    ns::ViewController *toolControlViewController_ = nullptr;
    ns::ViewController *layerListContainerViewController_ = nullptr;

    std::optional<cg::Color> savedFrontColor_;
    std::optional<cg::Color> savedBackColor_;
    QPointer<QObject> focusedColorReceiver_;
    QPointer<GVColorPickerController> colorPicker_;
    std::shared_ptr<GVMockGraphic> placeholderGraphic_;
    GVGraphicPtr selectedGraphic_;
    GVSelectedGraphics listeningGraphics_;
    std::vector<ns::ScopedObserver> observers_;
    bool jettisoned_ = false;
    bool woken_ = false;
    bool layerAttributesRefreshPending_ = false;
    // YES while setColorPanelColor writes into the colour panel, so that its echo is not taken as a
    // change of the user's.
    inline static bool ignoreColorPanelChanges_ = false;
    std::vector<std::pair<QString, QString>> zilchRows_;

    // The bottom bar's zoom controls.
    QPointer<GVDoubleActionSlider> scaleSlider_;
    QPointer<GVActionLabel> scaleLabel_;
    QPointer<ns::Button> scaleDownButton_;
    QPointer<ns::Button> scaleUpButton_;
    QPointer<QWidget> zoomSliderHoldingView_;
    QObject *inspectingWindowBridge_ = nullptr;
    ns::ScopedObserver scaleLabelObserver_;

    // The floating palette's windows and the visibility state (GVPaletteWindows.h).
    mutable std::shared_ptr<GVPaletteWindows> paletteWindows_;
};
