#pragma once

#include "layers/GVLayerListCellInterface.h"
#include "ns/NotificationCenter.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class GVLayer;
class GVLayersListOutlineView;
class QPainter;

// The row of one layer in the layers list: the eye, the layer's thumbnail, for a layer with a mask
// the link button and the mask's thumbnail, the editable name, and on the right the filter-chain,
// shape-processor and lock buttons, each shown only when it applies. The layer makes its row
// controller on the first request and keeps it. The outline draws each row through its controller
// (one drawing per row rather than a widget per row, so that long lists stay light) and hands it the
// clicks; the name is edited in the outline's editor. The controller follows its layer through
// notifications and asks the outline to redraw its row. Main thread.
class GVLayersListCellViewController : public GVLayerListCellInterface {
public:
    // Control sizes in points.
    static constexpr int EyeSize = 20, ThumbnailSize = 34, LinkWidth = 10, ButtonSize = 18, Margin = 4,
                         NameHeight = 20;

    explicit GVLayersListCellViewController(GVLayer &layer);
    ~GVLayersListCellViewController() override;
    static std::shared_ptr<GVLayersListCellViewController> cellViewControllerWithLayer(GVLayer &layer);
    // Installs the maker with the layer model (start-up and tests).
    static void registerWithLayers();
    // The row controller of a layer (made when missing); none without a layer.
    static std::shared_ptr<GVLayersListCellViewController> forLayer(const std::shared_ptr<GVLayer> &layer);

    std::shared_ptr<GVLayer> layer() const { return layer_.lock(); }

    // ---- Refreshing ----
    void layerDidChange() override { updateButtons(); }
    void layerSelectionIsChanging() { updateButtons(); }
    void viewDidChangeEffectiveAppearance() { updateButtons(); }
    // The row's state for drawing: images chosen, buttons shown.
    void updateButtons();
    void layerLockDidChangeNotification();
    // The outlines showing this row redraw it.
    void setNeedsDisplay() const;

    // ---- Layout (points, in the row's rectangle at the origin) ----
    struct Layout {
        QRect eye, thumbnail, link, maskThumbnail, name, styleChain, shapeProcessor, lock;
        bool showsMask = false, showsStyleChain = false, showsShapeProcessor = false, showsLock = false;
    };
    Layout layoutElements(QSize rowSize) const;

    // ---- What the row shows (image names of the window's images) ----
    QString visibleImageName() const;
    QString lockImageName(bool selectedInTable) const;
    QString linkImageName() const;
    QString styleChainImageName() const;
    QString shapeProcessorImageName() const;
    QString name() const;
    // The name's font: "layersListFontSize" clamped to 11–16 points, else the outline's font.
    QFont nameFont(const QFont &base) const;
    // Which thumbnail receives painting: 1 the layer's, 2 the mask's, 0 none marked.
    int markedThumbnail() const;

    // ---- Drawing ----
    void paint(QPainter &painter, const QRect &rowRect, bool selectedInTable, bool dark) const;
    // A group's thumbnail: a folder drawn in the colour.
    static void drawGroupIcon(QPainter &painter, const QRect &viewRect, const QColor &color);
    static void drawThumbnail(QPainter &painter, const QRect &viewRect, const QImage &image, bool isGroup,
                              bool marked);

    // ---- Clicks (row-local point); true when the click is used up (no row selection follows) ----
    bool mouseDown(QPoint point, QSize rowSize, int clickCount);

    // ---- Actions ----
    void toggleLayerVisiblityAction();
    void toggleLayerLockedAction();
    void layerStylesButtonAction(bool fromMouse = true);
    void layerShapeProcessorButtonAction(bool fromMouse = true);
    void layerMaskLinkToggleAction();
    void layerNameDidChangeAction(const QString &text);
    // A click on one of the thumbnails; isMask for the mask's.
    bool thumbnailMouseDown(bool isMask, int clickCount);

    // ---- Seams of later subsystems ----
    // The canvas makes a selection from the layer (or its mask).
    using SelectionFromLayerHandler =
        std::function<void(const std::shared_ptr<GVLayer> &layer, bool fromMask)>;
    static void setMakeSelectionFromLayerHandler(SelectionFromLayerHandler handler);
    // The palette shows the filter palette (or the shape-processor palette) for the layer.
    using PaletteHandler = std::function<void(const std::shared_ptr<GVLayer> &layer)>;
    static void setShowLayerFiltersHandler(PaletteHandler handler);
    static void setShowShapeProcessorHandler(PaletteHandler handler);
    // A shape layer's processing chain: its count and whether it is on (none for other layers).
    struct ProcessingChain {
        std::function<int(const GVLayer &)> count;
        std::function<bool(const GVLayer &)> enabled;
        std::function<void(GVLayer &, bool)> setEnabled;
    };
    static void setProcessingChain(ProcessingChain chain);

    // The outlines that show rows; a row redraws in each.
    static void registerOutline(GVLayersListOutlineView *outline);
    static void unregisterOutline(GVLayersListOutlineView *outline);

    // The solo view of one document: whether it is on (tests).
    static bool soloViewIsOn(const void *document);

private:
    void endSoloView(const void *document);

    std::weak_ptr<GVLayer> layer_;
    std::vector<ns::ScopedObserver> observers_;
    QString visibleImage_, lockImage_, linkImage_, styleImage_, processorImage_;
};
