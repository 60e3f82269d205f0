#pragma once

#include "layers/GVLayer.h"

#include <vector>

// Posted by groups around insertions and removals.
extern const QString GVLayerCountChangeNotification;           // object: the document
extern const QString GVLayerAddedNotification;                 // object: the layer
extern const QString GVLayerWillDeleteNotification;            // object: the layer
extern const QString GVLayerRemovedNotification;               // object: the layer
extern const QString GVDocumentActiveLayerChangedNotification; // object: the document

// A group of layers, ordered bottom first (index 0 is the bottom of the stack). The document's root is
// a base group: its children have no parent identifier, and its change announcements and redraw
// requests end at the canvas. Changes of every child climb through the groups to the base group.
class GVGroupLayer : public GVLayer {
public:
    GVGroupLayer();
    ~GVGroupLayer() override;

    // A new empty group for the document (the size is ignored).
    static std::shared_ptr<GVGroupLayer> layerWithSize(QSizeF size,
                                                       const std::shared_ptr<GVDocumentInterface> &document);

    QString className() const override { return QStringLiteral("GVGroupLayer"); }
    int layerType() const override { return GroupLayerType; }

    bool isBaseGroup() const { return isBaseGroup_; }
    void setIsBaseGroup(bool flag) { isBaseGroup_ = flag; }

    // ---- Children ----
    const std::vector<std::shared_ptr<GVLayer>> &layers() const { return layers_; }
    // Adds on top.
    void addLayer(const std::shared_ptr<GVLayer> &layer);
    // Inserts at the index (on top when the index is at or beyond the count), with an undo step named
    // "Add Layer". Refuses the group itself and any group that holds the receiver (false).
    bool addLayer(const std::shared_ptr<GVLayer> &layer, size_t index);
    // Removes the layer with an undo step that puts it back at its index; detaches it from the
    // document. False when the layer is not a child of this group.
    bool removeLayer(const std::shared_ptr<GVLayer> &layer);
    void removeLayerAtIndex(size_t index);
    void removeAllLayers();

    // ---- Searching the tree ----
    // True when the layer is a child of the group or of a group nested in it.
    bool containsLayer(const GVLayer *layer) const;
    // The group whose children hold the layer (a mask layer stands for its host), depth first.
    std::shared_ptr<GVGroupLayer> groupForLayer(const GVLayer *layer);
    // Every layer below the group at every depth, each group before its children; no masks.
    std::vector<std::shared_ptr<GVLayer>> allLayers() const;
    std::shared_ptr<GVLayer> layerForLayerId(const QString &layerId);
    std::shared_ptr<GVLayer> layerForSessionId(const QString &sessionId);
    // Layers below the group at every depth, a group counting as one plus its contents.
    size_t countOfSubLayers() const;
    // Sets `dirty` on every child, recursing into groups.
    void markAllLayersAsDirty();
    // Makes the group and all its ancestors visible (or hidden).
    void setVisiblityForAllParentGroups(bool visible);

    // ---- Overrides ----
    void setDocument(const std::shared_ptr<GVDocumentInterface> &document) override;
    void documentIsClosing() override;
    void didChange() override;
    void didChangeInRect(const QRectF &canvasRect) override;
    void setCanvasNeedsDisplayInRect(const QRectF &canvasRect) override;
    void setPreviewColorProfileChanges(const QVariantMap &changes) override;
    std::shared_ptr<GVLayer> copy() const override;

private:
    void postDocumentNotification(const QString &name);

    std::vector<std::shared_ptr<GVLayer>> layers_;
    bool isBaseGroup_ = false;
};
