#pragma once

#include "cg/Image.h"
#include "layers/GVLayerFilterInterface.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class GVCanvasInterface;
class GVDocumentInterface;
class GVGroupLayer;
class KLDatabase;
namespace ns {
class UndoManager;
}

// Notification names of the layers (each is its own string value); the object is the layer.
extern const QString GVLayerChangeNotification;
extern const QString GVLayerAttributeChangeNotification;
extern const QString GVLayerVisibilityDidChangeNotification;
extern const QString GVLayerLockDidToggleNotification;
extern const QString GVLayerNameChangeNotification;

// Keys of the shared layer attributes in the native file's layer_attributes table.
extern const QString GVLayerVisibleTag;                      // "visible"
extern const QString GVLayerLockedTag;                       // "locked"
extern const QString GVLayerBlendModeTag;                    // "blendMode"
extern const QString GVLayerOpacityTag;                      // "opacity"
extern const QString GVLayerMaskLinkedTag;                   // "orvia.maskLinked"
extern const QString GVLayerMaskEnabledTag;                  // "orvia.maskEnabled"
extern const QString GVLayerStyleEnabledTag;                 // "orvia.layerStylesEnabled"
extern const QString GVLayerStyleChainSelectionBlendModeTag; // "orvia.styleChainSelectionBlendMode"
extern const QString GVLayerStyleListTag;                    // "orvia.layerStylesList"
extern const QString GVLayerSmartExportTag;                  // "orvia.smartLayerExportPropertyList"
extern const QString GVLayerCompositeTag;                    // "composite"
// Rendering option: make the layer's picture through its filter chain.
extern const QString GVLayerShouldApplyLayerFiltersKey; // "applyLayerFilters"

// The base of every layer of an image document: visibility, lock, opacity, blend mode, mask, filter
// chain, identity, name and the link to the document; the shared attributes' rows in the native file;
// the setters with undo, the change announcements that climb to the base group, and the redraw
// requests that travel to the canvas.
//
// A layer holds its document strongly while it belongs to it; the document breaks that cycle when it
// closes (documentIsClosing travels down the tree) and a group drops the link of a layer it removes.
// A layer without a document is detached: it announces no changes and registers no undo.
// Layers are made with std::make_shared (or layerWithSize) and used on the main thread.
class GVLayer : public std::enable_shared_from_this<GVLayer> {
public:
    // Type codes, as layerType answers them.
    enum LayerType {
        BaseLayerType = 0,
        BitmapLayerType = 1,
        ShapeLayerType = 2,
        GroupLayerType = 3,
        LinkedLayerType = 4,
        MaskLayerType = 5
    };

    GVLayer();
    virtual ~GVLayer();
    GVLayer(const GVLayer &) = delete;
    GVLayer &operator=(const GVLayer &) = delete;

    // A new layer of this class, then setDocument. The base class ignores the size.
    static std::shared_ptr<GVLayer> layerWithSize(QSizeF size,
                                                  const std::shared_ptr<GVDocumentInterface> &document);

    // The class name written under "class" in the property-list form.
    virtual QString className() const { return QStringLiteral("GVLayer"); }

    // ---- Kind ----
    virtual int layerType() const { return BaseLayerType; }
    bool isBitmap() const { return layerType() == BitmapLayerType; }
    bool isShape() const { return layerType() == ShapeLayerType; }
    bool isGroup() const { return layerType() == GroupLayerType; }
    bool isLinked() const { return layerType() == LinkedLayerType; }
    bool isMask() const { return layerType() == MaskLayerType; }
    bool isBitmapOrMask() const { return isBitmap() || isMask(); }
    // The group by its type code; none otherwise.
    std::shared_ptr<GVGroupLayer> asGroup();
    // The host of a mask layer; the receiver otherwise.
    std::shared_ptr<GVLayer> hostIfMask();
    // A mask layer's host (the mask layer class answers it).
    virtual std::shared_ptr<GVLayer> hostLayer() const { return nullptr; }

    // ---- Document and tree ----
    const std::shared_ptr<GVDocumentInterface> &document() const { return document_; }
    // Stores the document and passes it on to the mask.
    virtual void setDocument(const std::shared_ptr<GVDocumentInterface> &document);
    // Detaches the layer from its closing document.
    virtual void documentIsClosing();
    // The group holding the layer, found from the document's base group; none when detached.
    std::shared_ptr<GVGroupLayer> parentGroup() const;
    // The index in the parent group (0 is the bottom); 0 without a parent.
    size_t indexInGroup() const;
    // Removes the layer from its parent group and returns it.
    std::shared_ptr<GVLayer> removeFromGroup();
    bool isSelected() const;
    ns::UndoManager *undoManager() const;
    std::shared_ptr<GVCanvasInterface> canvas() const;
    // Registers `inverse` with the document's undo manager, the layer as its target (held weakly).
    // Nothing when detached.
    void registerUndo(std::function<void(GVLayer &)> inverse);

    // ---- Identity ----
    const QString &layerId() const { return layerId_; }
    void setLayerId(const QString &layerId) { layerId_ = layerId; }
    const QString &parentLayerId() const { return parentLayerId_; }
    void setParentLayerId(const QString &parentLayerId) { parentLayerId_ = parentLayerId; }
    // The identifier of the layer's current state; renewed by every change announcement.
    const QString &sessionId() const { return sessionId_; }
    const QString &uti() const { return uti_; }
    void setUti(const QString &uti) { uti_ = uti; }
    quint64 sequence() const { return sequence_; }
    void setSequence(quint64 sequence) { sequence_ = sequence; }

    // ---- Attributes with undo ----
    bool visible() const { return visible_; }
    virtual void setVisible(bool visible);
    // Stores the flag only (the group's solo-visibility toggle).
    void setVisibleNoUndo(bool visible) { visible_ = visible; }
    bool locked() const { return locked_; }
    void setLocked(bool locked);
    float opacity() const { return opacity_; }
    // Values within 0.000001 of the current one change nothing. Not clamped.
    void setOpacity(float opacity);
    int compositingMode() const { return compositingMode_; }
    void setCompositingMode(int mode);
    const QString &layerName() const { return layerName_; }
    // Line breaks become blanks; a null string is ignored.
    void setLayerName(const QString &name);

    // ---- Plain attributes ----
    QSizeF size() const { return size_; }
    void setSize(QSizeF size) { size_ = size; }
    virtual QRectF bounds() const { return QRectF(QPointF(0, 0), size_); }
    virtual QRectF frame() const { return QRectF(QPointF(0, 0), size_); }
    bool maskIsSelected() const { return maskIsSelected_; }
    void setMaskIsSelected(bool flag) { maskIsSelected_ = flag; }
    bool maskIsLinked() const { return maskIsLinked_; }
    void setMaskIsLinked(bool flag) { maskIsLinked_ = flag; }
    // True only when a mask exists as well.
    bool maskIsEnabled() const { return maskIsEnabled_ && mask_; }
    bool maskIsEnabledFlag() const { return maskIsEnabled_; }
    void setMaskIsEnabled(bool flag) { maskIsEnabled_ = flag; }
    const std::shared_ptr<GVLayer> &mask() const { return mask_; }
    void setMask(const std::shared_ptr<GVLayer> &mask);
    const GVLayerFilterChain &styleChain() const { return styleChain_; }
    // Replaces the chain (index 0 is applied last).
    virtual void setStyleChain(GVLayerFilterChain chain) { styleChain_ = std::move(chain); }
    bool showStyleChain() const { return showStyleChain_; }
    void setShowStyleChain(bool flag) { showStyleChain_ = flag; }
    bool shouldApplyStyleChainToSelection() const { return shouldApplyStyleChainToSelection_; }
    void setShouldApplyStyleChainToSelection(bool flag) { shouldApplyStyleChainToSelection_ = flag; }
    int styleChainSelectionBlendMode() const { return styleChainSelectionBlendMode_; }
    void setStyleChainSelectionBlendMode(int mode) { styleChainSelectionBlendMode_ = mode; }
    const QVariantMap &smartLayerExportSettings() const { return smartLayerExportSettings_; }
    void setSmartLayerExportSettings(const QVariantMap &settings) { smartLayerExportSettings_ = settings; }
    const QVariantMap &previewColorProfileChanges() const { return previewColorProfileChanges_; }
    virtual void setPreviewColorProfileChanges(const QVariantMap &changes) {
        previewColorProfileChanges_ = changes;
    }
    const cg::ImageRef &thumbnail() const { return thumbnail_; }
    virtual void setThumbnail(const cg::ImageRef &thumbnail) { thumbnail_ = thumbnail; }
    bool dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }
    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }
    bool wasActiveBeforeRemoval() const { return wasActiveBeforeRemoval_; }
    void setWasActiveBeforeRemoval(bool flag) { wasActiveBeforeRemoval_ = flag; }
    qint64 activateEventNumber() const { return activateEventNumber_; }
    void setActivateEventNumber(qint64 number) { activateEventNumber_ = number; }
    const QVariantMap &imageIOFrameProperties() const { return imageIOFrameProperties_; }
    void setImageIOFrameProperties(const QVariantMap &properties) { imageIOFrameProperties_ = properties; }

    // ---- Change announcement ----
    // Opacity, blend mode or lock changed: GVLayerAttributeChangeNotification, then didChange.
    void didAttributeChange();
    // Visibility, opacity or blend mode changed: the canvas rebuilds its compositing.
    void didCompositeChange();
    // The whole layer changed: new session identifier, GVLayerChangeNotification, the parent group
    // hears it, the layer is dirty, caches and thumbnail are dropped. Nothing when detached.
    virtual void didChange();
    // A canvas rectangle of the layer changed; observers of GVLayerChangeNotification read changeRect.
    virtual void didChangeInRect(const QRectF &canvasRect);
    const QRectF &changeRect() const { return changeRect_; }
    virtual void clearCaches() {}
    virtual void clearCachesInCanvasRect(const QRectF &) {}
    void updateChangeCount() { dirty_ = true; }

    // ---- Redraw requests ----
    // Grows the rectangle for the filter chain and the ornaments, then passes it up through the
    // parent groups to the canvas.
    virtual void setCanvasNeedsDisplayInRect(const QRectF &canvasRect);
    void setNeedsDisplayInCanvas() { setCanvasNeedsDisplayInRect(frame()); }
    // Collects rectangles (rounded out to whole pixels) for one redraw at the commit.
    void appendToNeedsDisplayInCanvasRect(const QRectF &canvasRect);
    void commitNeedsDisplayInCanvas();
    void commitNeedsDisplayInCanvasWithRect(const QRectF &canvasRect);
    void appendToNeedsDisplayInCanvasAndSurfaceRect(const QRectF &canvasRect);
    void commitNeedsDisplayInCanvasAndSurfaceWithRect(const QRectF &canvasRect);
    // The pending rectangle; a negative width means none.
    const QRectF &uncommitedCanvasUpdateRect() const { return uncommitedCanvasUpdateRect_; }
    virtual QRectF expandUpdateRectToCoverLayerStyles(const QRectF &rect) const;
    virtual QRectF expandUpdateRectForLayerOrnaments(const QRectF &rect) const { return rect; }
    const QRectF &lastCanvasUpdateRect() const { return lastCanvasUpdateRect_; }

    // ---- Batching ----
    virtual void beginChangeTransaction();
    virtual void commitChangeTransaction();
    bool inChangeTransaction() const { return inChangeTransaction_; }
    void pushShouldHaltCanvasUpdates() { ++shouldHaltCanvasUpdatesCount_; }
    void popShouldHaltCanvasUpdates() { --shouldHaltCanvasUpdatesCount_; }
    bool shouldHaltCanvasUpdates() const { return shouldHaltCanvasUpdatesCount_ > 0; }

    // ---- Hooks of the layer kinds ----
    // Ends text editing (shape layers).
    virtual void endEditing() {}
    // The layer's picture as a new image; the base class has none.
    virtual cg::ImageRef newCGImageRefWithOptions(const QVariantMap &options);

    // ---- Database ----
    QString stringForAttribute(const QString &name, KLDatabase &database) const;
    QByteArray dataForAttribute(const QString &name, KLDatabase &database) const;
    bool boolForAttribute(const QString &name, KLDatabase &database) const;
    int intForAttribute(const QString &name, KLDatabase &database) const;
    double floatForAttribute(const QString &name, KLDatabase &database) const;
    bool attributeExists(const QString &name, KLDatabase &database) const;
    // Replaces the attribute's row; an invalid value only removes it.
    void setAttribute(const QString &name, const QVariant &value, KLDatabase &database) const;
    // Writes the shared attributes when the layer is dirty.
    virtual void writeToDatabase(KLDatabase &database);
    // Reads the shared attributes; missing ones keep their defaults.
    virtual void readFromDatabase(KLDatabase &database);

    // ---- Property-list form (legacy documents) ----
    virtual QVariantMap propertyListRepresentation() const;
    // Applies "visible", "opacity", "layerName" and "compositingMode"; missing keys keep the layer's
    // values. Always true.
    virtual bool loadPropertyListRepresentation(const QVariantMap &dictionary);

    // ---- Copying ----
    // A detached copy with its own identifiers and the source's parent identifier.
    virtual std::shared_ptr<GVLayer> copy() const;

    // "<Class:address 'name'> (file) layerId".
    virtual QString description() const;

    // The coders of the filter chain's stored form (installed by the filter stack).
    static void setFilterChainCoders(GVLayerFilterChainCoders coders);

protected:
    // Copies the attributes a copy shares with its source into `copy` (made with init by the caller).
    void copyAttributesInto(GVLayer &copy) const;
    void postNotification(const QString &name);
    void renewSessionId();

private:
    bool visible_ = true;
    bool locked_ = false;
    bool maskIsSelected_ = false;
    bool maskIsLinked_ = true;
    bool maskIsEnabled_ = false;
    QSizeF size_;
    QRectF changeRect_;
    QRectF uncommitedCanvasUpdateRect_{0, 0, -1, 0};
    std::shared_ptr<GVDocumentInterface> document_;
    cg::ImageRef thumbnail_;
    float opacity_ = 1.0f;
    int compositingMode_ = 0;
    GVLayerFilterChain styleChain_;
    // The stored chain as read, kept while no coders are installed so that it is written back.
    QVariantList storedStyleList_;
    bool showStyleChain_ = false;
    bool shouldApplyStyleChainToSelection_ = false;
    std::shared_ptr<GVLayer> mask_;
    bool inChangeTransaction_ = false;
    int styleChainSelectionBlendMode_ = 0;
    QVariantMap previewColorProfileChanges_;
    QVariantMap smartLayerExportSettings_;
    qint64 activateEventNumber_ = 0;
    bool dirty_ = false;
    bool active_ = false;
    bool wasActiveBeforeRemoval_ = false;
    QString uti_;
    quint64 sequence_ = 0;
    QString layerId_;
    QString parentLayerId_;
    QString sessionId_;
    QString layerName_;
    QVariantMap imageIOFrameProperties_;
    int shouldHaltCanvasUpdatesCount_ = 0;
    QRectF lastCanvasUpdateRect_;
};
