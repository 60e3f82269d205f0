#pragma once

#include "ci/CIImage.h"
#include "layers/GVImageAccumulator.h"

#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class GVGroupLayer;
class GVLayer;
class GVRenderFarm;

// One node of the render farm's compositing tree. A layer node holds a run of layers, a composite node
// holds child nodes; either way the items are bottom first. A node caches its result (lastImage), and
// runs of layers that do not change with every stroke keep their pixels in an accumulator of the
// canvas size, redrawn only in the node's dirty rectangle. A node whose post-processor is a group is
// that group's sub-composite: its result goes through the group's mask, filters and opacity and is
// blended with the group's blend mode.
//
// Nodes are made by the farm and used on the main thread.
class GVRFComposite : public std::enable_shared_from_this<GVRFComposite> {
public:
    // An item: a layer of a layer node, or a child node of a composite node.
    struct Item {
        std::shared_ptr<GVLayer> layer;
        std::shared_ptr<GVRFComposite> node;
    };

    // A node with no items and the two weak links set.
    static std::shared_ptr<GVRFComposite>
    compositeWithRenderFarm(const std::shared_ptr<GVRenderFarm> &farm,
                            const std::shared_ptr<GVRFComposite> &parent);

    // ---- Building ----
    // Adds a layer under the grouping rules: a blend mode other than normal ends a run, the active
    // layer gets a node of its own, and layers above the active one start new nodes.
    void addLayer(const std::shared_ptr<GVLayer> &layer);
    // Moves the node's items into a new child node, which becomes current; the node now holds nodes.
    void promoteLayers();
    void promoteLayersAndAddToNewComposite(const std::shared_ptr<GVLayer> &layer);
    // A new child node, appended and made current.
    std::shared_ptr<GVRFComposite> pushNewChildCompositor();
    void addNewSiblingAndPushAsCurrent();
    // The group's sub-composite: a child node with the group as post-processor, made current.
    void startSubCompositeForGroupIfNeeded(const std::shared_ptr<GVGroupLayer> &group);
    // Sent to the sub-composite node: the layers above the group go to a new sibling node.
    void stopSubCompositeForGroupIfNeeded(const std::shared_ptr<GVGroupLayer> &group);
    // Dissolves plain composite nodes into their parents and drops empty layer nodes.
    void compact();
    void removeCompositer(const GVRFComposite *node);
    void replaceCompositor(const GVRFComposite *node, const std::vector<Item> &items);
    // Links layers and groups to their nodes and gives each node the blend mode of its last item.
    void assignCompositors();

    // ---- Rendering ----
    // Whether the node keeps its pixels in an accumulator.
    bool needsAcc() const;
    GVImageAccumulator::Ptr imageAccumulator();
    // The node's result blended onto the image below (none: the result itself).
    ci::CIImagePtr CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &below, double scale);
    // Marks the rectangle (canvas coordinates) for redrawing here and in every node above.
    void setNeedsDisplayInRect(const QRectF &rect);
    bool isDirty() const { return updateRect_.width() > 0; }
    void setIsClean() { updateRect_.setWidth(0); }
    const QRectF &updateRect() const { return updateRect_; }
    void clearCaches() { lastImage_.reset(); }
    // The tree must be built again: the canvas makes a new farm.
    void setNeedsRebuild();

    // ---- Debugging ----
    void printDescriptionAtLevel(int level);
    QString description() const;

    // ---- Accessors ----
    const std::vector<Item> &items() const { return items_; }
    bool workingComposites() const { return workingComposites_; }
    bool hasActive() const { return hasActive_; }
    bool isBase() const { return isBase_; }
    void setIsBase(bool flag) { isBase_ = flag; }
    int compositingMode() const { return compositingMode_; }
    void setCompositingMode(int mode) { compositingMode_ = mode; }
    ci::CIImagePtr baseImage() const { return baseImage_; }
    void setBaseImage(const ci::CIImagePtr &image) { baseImage_ = image; }
    std::shared_ptr<GVRenderFarm> farm() const { return farm_.lock(); }
    void setFarm(const std::shared_ptr<GVRenderFarm> &farm) { farm_ = farm; }
    std::shared_ptr<GVGroupLayer> postPocessor() const { return postPocessor_.lock(); }
    void setPostPocessor(const std::shared_ptr<GVGroupLayer> &group) { postPocessor_ = group; }
    std::shared_ptr<GVRFComposite> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<GVRFComposite> &parent) { parent_ = parent; }
    const ci::CIImagePtr &lastImage() const { return lastImage_; }
    const QString &spacer() const { return spacer_; }

private:
    std::shared_ptr<GVRFComposite> makeChild();
    bool isActiveLayer(const GVLayer *layer) const;
    ci::CIImagePtr blendOnto(const ci::CIImagePtr &image, const ci::CIImagePtr &below) const;

    QRectF updateRect_{0, 0, 0, 0};
    GVImageAccumulator::Ptr imageAccumulator_;
    ci::CIImagePtr lastImage_;
    std::vector<Item> items_;
    bool workingComposites_ = false;
    QString spacer_;
    double lastScale_ = 0;
    bool hasActive_ = false;
    bool isBase_ = false;
    int compositingMode_ = 0;
    ci::CIImagePtr baseImage_;
    std::weak_ptr<GVRenderFarm> farm_;
    std::weak_ptr<GVGroupLayer> postPocessor_;
    std::weak_ptr<GVRFComposite> parent_;
};
