#pragma once

#include "document/GVNativeFormat.h"
#include "graphics/GVGraphic.h"
#include "layers/GVLayer.h"

#include <QByteArray>
#include <memory>
#include <vector>

class GVImageAccumulator;
namespace ns {
class SerialQueue;
}

// The key of the graphics' dictionaries in the layer's property list.
extern const QString GVGraphicsListKey; // "GraphicsList"
// The layer attributes that keep the shape-processor chain.
extern const QString GVLayerProcessListTag;      // "orvia.layerProcessList"
extern const QString GVLayerProcessPrototypeTag; // "orvia.layerProcessPrototypeGraphic"
extern const QString GVLayerProcessVisibleTag;   // "orvia.layerProcessVisible"

// The layer of vector graphics. The graphics are kept in one ordered list whose index 0 is the
// front-most graphic (drawn last). Every edit of the list is undoable. The graphics are rasterised
// into a cached buffer over the canvas (the layer's image); changes only record the region they
// touch, and the next image redraws the union of those regions.
//
// Rasterising runs on the layer's own serial queue. Before a pass the calling thread takes a snapshot
// of what the pass draws (copies of the visible graphics meeting the region, in list order), so the
// pass never reads the list or the graphics while the main thread edits them.
class GVShapeLayer : public GVLayer, public GVGraphicLayer {
public:
    GVShapeLayer();
    ~GVShapeLayer() override;

    static std::shared_ptr<GVShapeLayer> layerWithSize(QSizeF size,
                                                       const std::shared_ptr<GVDocumentInterface> &document);

    QString className() const override { return QStringLiteral("GVShapeLayer"); }
    int layerType() const override { return ShapeLayerType; }
    void setDocument(const std::shared_ptr<GVDocumentInterface> &document) override;
    void documentIsClosing() override;
    // The document's canvas bounds (the layer's size without a document).
    QRectF frame() const override;
    QRectF bounds() const override { return frame(); }

    // ---- The graphics list (index 0 front-most) ----
    const std::vector<GVGraphicPtr> &graphics() const { return graphics_; }
    size_t graphicCount() override { return graphics_.size(); }
    GVGraphicPtr firstGraphic() const { return graphics_.empty() ? nullptr : graphics_.front(); }
    // Undoable: the inverse removes it again. An index past the end appends.
    void insertGraphic(const GVGraphicPtr &graphic, size_t index);
    // Undoable; nothing for an index not below the count.
    void removeGraphicAtIndex(size_t index);
    // By identity; nothing when absent.
    void removeGraphic(const GVGraphicPtr &graphic);
    void removeGraphics(const std::vector<GVGraphicPtr> &graphics);
    // The target index counts positions before the removal: from 1 to 3 of five lands at 2.
    void moveGraphic(const GVGraphicPtr &graphic, size_t index);
    // Appends each graphic at the back, in order.
    void insertGraphics(const std::vector<GVGraphicPtr> &graphics);
    void addInGraphics(const GVGraphicPtr &graphic) { insertGraphic(graphic, graphics_.size()); }
    // Replaces at the old graphic's place and selects the new one; an unknown graphic only beeps.
    void replaceGraphic(const GVGraphicPtr &oldGraphic, const GVGraphicPtr &newGraphic);
    // The whole list, without undo.
    void setGraphicsIgnoringUndo(const std::vector<GVGraphicPtr> &graphics);
    std::vector<GVGraphicPtr> graphicsWithClassName(const QString &className) const;
    std::ptrdiff_t indexOfGraphic(const GVGraphic *graphic) const;

    // ---- Selection (the list of selected graphics; the full selection behaviour lives elsewhere) ----
    const std::vector<GVGraphicPtr> &selectedGraphics() const { return selectedGraphics_; }
    void selectGraphic(const GVGraphicPtr &graphic);
    void deselectGraphic(const GVGraphic *graphic);
    bool isGraphicSelected(const GVGraphic &graphic) const override;
    bool hasSelectedGraphic() override { return !selectedGraphics_.empty(); }
    const GVGraphicPtr &creatingGraphic() const { return creatingGraphic_; }
    void setCreatingGraphic(const GVGraphicPtr &graphic) { creatingGraphic_ = graphic; }

    // ---- Invalidation ----
    void appendToClearCacheRect(const QRectF &rect);
    bool needsToClearCache() const { return needsToClearCache_; }
    const QRectF &clearCacheRect() const { return clearCacheRect_; }
    void didChangeInRect(const QRectF &canvasRect) override;
    void didChange() override;
    void setCanvasNeedsDisplayInRect(const QRectF &canvasRect) override;
    void invalidateGraphic(const GVGraphic &graphic) override;
    void invalidateGraphicSurface(const GVGraphic &graphic) override;
    bool graphicsShouldSuppressChangeNotifications() const override { return suppressChangeNotifications_; }
    void setGraphicsShouldSuppressChangeNotifications(bool flag) { suppressChangeNotifications_ = flag; }
    void setDirty(bool flag) override { GVLayer::setDirty(flag); }

    // ---- Bounds of sets of graphics ----
    static QRectF boundsForGraphics(const std::vector<GVGraphicPtr> &graphics);
    static QRectF rotatedBoundsForGraphics(const std::vector<GVGraphicPtr> &graphics);
    // Integral and grown by 1 on every side; (-1, -1, 2, 2) for none.
    static QRectF drawingBoundsForGraphics(const std::vector<GVGraphicPtr> &graphics);
    QRectF unionWithCanvasFrame() override;

    // ---- The layer image ----
    // Rasterises the graphics meeting the rectangle (canvas coordinates) into the context, on the
    // layer's draw queue, and waits for it. Graphics whose drawing failed keep their area pending.
    void drawRect(const QRectF &rect, cg::Context &context);
    std::shared_ptr<GVImageAccumulator> drawContextWithExtent(const QRectF &extent);
    std::shared_ptr<const ci::CIImage> CIImage() override;
    std::shared_ptr<const ci::CIImage> CIImageForThumbnail() override;
    // The layer's picture over the canvas, through the options of the layers' image makers
    // ("applyLayerFilters", "applyMask", a background colour).
    cg::ImageRef newCGImageRefWithOptions(const QVariantMap &options) override;
    // The cached buffer (none before the first image or after it was dropped).
    const std::shared_ptr<GVImageAccumulator> &drawContext() const { return drawContext_; }
    const ns::SerialQueue &drawRectQueue() const { return *drawRectQueue_; }

    // ---- Layer-level operations ----
    void setStyleChain(GVLayerFilterChain chain) override;
    void setBitDepthMode(int mode) override;
    void updateWorkingColorSpace() override { dropDrawContext(); }
    void setPreviewColorProfileChanges(const QVariantMap &changes) override;
    void cropToRect(const QRectF &canvasRect) override;
    void cropLayerToRect(const QRectF &rect) override;
    void canvasDidResize() override;

    // ---- Storage (GVShapeLayer+Storage.cpp) ----
    QVariantMap propertyListRepresentation() const override;
    QVariantMap propertyListRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics) const;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
    static QVariantMap shapeLayerDictionaryFromData(const QByteArray &data);
    // Writes the row and the processor attributes. A layer whose dictionary cannot be serialised
    // writes nothing and records the failure on the database, so that the save fails naming it.
    void writeToDatabase(KLDatabase &database) override;
    void readFromDatabase(KLDatabase &database) override;
    // A pixel layer of the canvas bounds holding the layer drawn with its filters.
    std::shared_ptr<GVPSDLayerRecord> psdLayerForPSD(GVPSDDocumentRecord &psd) override;
    // The row's data when it could not be read: the layer is kept locked and empty and writes these
    // bytes back unchanged.
    const QByteArray &unreadableData() const { return unreadableData_; }
    bool enableProcessing() const { return enableProcessing_; }
    bool processingChainIsEmpty() override { return storedProcessList_.isEmpty(); }

private:
    struct DrawPass;
    void dropDrawContext();
    void removeWithoutUndo(size_t index);
    void insertWithoutUndo(const GVGraphicPtr &graphic, size_t index);
    void attach(const GVGraphicPtr &graphic);
    void beep() const;

    std::vector<GVGraphicPtr> graphics_;
    std::vector<GVGraphicPtr> selectedGraphics_;
    GVGraphicPtr creatingGraphic_;
    std::shared_ptr<GVImageAccumulator> drawContext_;
    bool needsToClearCache_ = false;
    QRectF clearCacheRect_;
    QRectF trimBoundsCache_{0, 0, -1, 0};
    bool suppressChangeNotifications_ = false;
    bool enableProcessing_ = true;
    // The processor chain's stored attributes, kept as read so that a save writes them back unchanged.
    QByteArray storedProcessList_;
    QByteArray storedPrototype_;
    QByteArray unreadableData_;
    std::unique_ptr<ns::SerialQueue> drawRectQueue_;
};

// Installs the shape layer as the maker of "com.kestrelloom.orvia.shapelayer" rows.
void GVRegisterShapeLayer();
