/*
 * Cuts a layer stack into a tree of nodes and renders that tree bottom up into one image. While
 * building, addLayer, promoteLayers and the sub-composite calls reshape the tree and move the
 * farm's current node. Then compact removes superfluous nodes, and assignCompositors, which must
 * follow it, links layers to the nodes that survive. Rendering recurses downwards, each node
 * blending its own result onto what lies below it; invalidation runs the other way, from a node up
 * to the root and the farm's caches. Children are held strongly, parent and farm weakly.
 */
#include "layers/GVRFComposite.h"

#include "filters/GVBlendMode.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "layers/GVRenderFarm.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<GVRFComposite>
GVRFComposite::compositeWithRenderFarm(const std::shared_ptr<GVRenderFarm> &farm,
                                       const std::shared_ptr<GVRFComposite> &parent) {
    auto node = std::make_shared<GVRFComposite>();
    node->farm_ = farm;
    node->parent_ = parent;
    return node;
}

// ---- Building ---------------------------------------------------------------------------------------

std::shared_ptr<GVRFComposite> GVRFComposite::makeChild() {
    // shared_from_this needs a node that a shared_ptr already owns, so nodes have to come from
    // compositeWithRenderFarm.
    return compositeWithRenderFarm(farm(), shared_from_this());
}

bool GVRFComposite::isActiveLayer(const GVLayer *layer) const {
    return layer && layer->active();
}

void GVRFComposite::addLayer(const std::shared_ptr<GVLayer> &layer) {
    if (!layer) return;
    auto farm = this->farm();
    int lastMode = 0;
    if (!items_.empty()) {
        const Item &last = items_.back();
        lastMode = last.layer ? last.layer->compositingMode() : last.node->compositingMode();
    }
    // A layer with a blend mode of its own always starts a node of its own: a node blends its whole
    // result with the mode of its last layer, so the mode may act on nothing but that layer. (Doing
    // this only above the active layer would blend the layers below it in the same node twice.)
    if (!items_.empty() && layer->compositingMode() != 0) {
        promoteLayersAndAddToNewComposite(layer);
        return;
    }
    // The same split from the other side: a further layer in this node would be blended along with
    // the last one, and the node would take over the newcomer's mode.
    if (!items_.empty() && lastMode != 0) {
        promoteLayersAndAddToNewComposite(layer);
        return;
    }
    // Example with normal modes, each layer added to the farm's current node: L1 and L2 share a
    // node; the active layer A turns that node into the parent of [L1, L2], [A] and an empty node,
    // and L3 and L4 then gather in the empty one.
    auto promotionPath = [&] {
        promoteLayers();
        auto child = pushNewChildCompositor();
        child->addLayer(layer);
        // An empty node above the layer becomes current, for the layers above it.
        pushNewChildCompositor();
    };
    if (hasActive_) {
        promotionPath();
        return;
    }
    if (isActiveLayer(layer.get())) {
        hasActive_ = true;
        if (farm) farm->setPastActiveLayer(true);
        if (!items_.empty()) {
            promotionPath();
            return;
        }
    }
    items_.push_back({layer, nullptr});
}

void GVRFComposite::promoteLayers() {
    // The flag travels with the active layer: it ends up on the child, and this node becomes a
    // plain parent.
    hasActive_ = false;
    auto child = makeChild();
    if (auto farm = this->farm()) farm->setCurrentCompositor(child);
    const std::vector<Item> items = std::move(items_);
    items_.clear();
    for (const Item &item : items) {
        if (item.node) {
            // A node moved one level down must point to its new parent, or invalidation would
            // bypass the level just inserted.
            item.node->parent_ = child;
            child->items_.push_back(item);
            child->workingComposites_ = true;
            continue;
        }
        child->addLayer(item.layer);
        if (isActiveLayer(item.layer.get())) child->hasActive_ = true;
    }
    items_.push_back({nullptr, child});
    workingComposites_ = true;
}

void GVRFComposite::promoteLayersAndAddToNewComposite(const std::shared_ptr<GVLayer> &layer) {
    promoteLayers();
    pushNewChildCompositor()->addLayer(layer);
}

// Layers already in this node are not moved, so a node that holds layers must run promoteLayers
// first. Otherwise layers and nodes would mix, and assignCompositors would pass over the layers.
std::shared_ptr<GVRFComposite> GVRFComposite::pushNewChildCompositor() {
    auto child = makeChild();
    items_.push_back({nullptr, child});
    workingComposites_ = true;
    if (auto farm = this->farm()) farm->setCurrentCompositor(child);
    return child;
}

void GVRFComposite::addNewSiblingAndPushAsCurrent() {
    pushNewChildCompositor();
}

void GVRFComposite::startSubCompositeForGroupIfNeeded(const std::shared_ptr<GVGroupLayer> &group) {
    // An empty node is promoted too, which leaves an empty child for compact to remove.
    if (!workingComposites_) promoteLayers();
    auto child = pushNewChildCompositor();
    child->postPocessor_ = group;
}

// Must be called on the group's own node, even if that has since split into children. The new node
// is appended to the parent of the receiver, so from one of those children the layers above would
// still land inside the group.
void GVRFComposite::stopSubCompositeForGroupIfNeeded(const std::shared_ptr<GVGroupLayer> &) {
    if (auto parent = this->parent()) parent->addNewSiblingAndPushAsCurrent();
}

void GVRFComposite::compact() {
    if (workingComposites_) {
        // A copy, because a child being compacted erases or replaces itself in items_ through its
        // parent. The copy also keeps that child alive until its call returns.
        const std::vector<Item> items = items_;
        for (const Item &item : items)
            if (item.node) item.node->compact();
        // The children are done first, so the list handed up holds only what survived. A node with
        // a group stays, since its result has to be post-processed as a whole.
        if (postPocessor_.expired() && !isBase_)
            if (auto parent = this->parent()) parent->replaceCompositor(this, items_);
        return;
    }
    if (items_.empty())
        if (auto parent = this->parent()) parent->removeCompositer(this);
}

void GVRFComposite::removeCompositer(const GVRFComposite *node) {
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [node](const Item &item) { return item.node.get() == node; }),
                 items_.end());
}

void GVRFComposite::replaceCompositor(const GVRFComposite *node, const std::vector<Item> &items) {
    auto at = std::find_if(items_.begin(), items_.end(),
                           [node](const Item &item) { return item.node.get() == node; });
    if (at == items_.end()) return;
    // Held until the replacement is complete: `node` may be the caller.
    const std::shared_ptr<GVRFComposite> keep = at->node;
    auto farm = this->farm();
    for (const Item &item : items) {
        if (item.node) item.node->parent_ = shared_from_this();
        if (item.layer && farm) farm->setCompositorForLayer(item.layer.get(), shared_from_this());
    }
    // An index, because insert invalidates the iterator. Inserting behind the node before erasing
    // it keeps the order: for [a, n, b] with n holding [x, y], position is 1, and the list becomes
    // [a, n, x, y, b], then [a, x, y, b].
    const auto position = at - items_.begin();
    items_.insert(items_.begin() + position + 1, items.begin(), items.end());
    items_.erase(items_.begin() + position);
}

void GVRFComposite::assignCompositors() {
    auto farm = this->farm();
    if (workingComposites_) {
        for (const Item &item : items_) {
            if (!item.node) continue;
            // The child goes first so that its mode is settled when it is read. Each pass
            // overwrites the previous one, which leaves the mode of the topmost child; a group's
            // mode, set at the end, overrides that.
            item.node->assignCompositors();
            compositingMode_ = item.node->compositingMode();
        }
    } else {
        for (const Item &item : items_) {
            if (!item.layer) continue;
            if (farm) farm->setCompositorForLayer(item.layer.get(), shared_from_this());
            compositingMode_ = item.layer->compositingMode();
        }
    }
    if (auto group = postPocessor()) {
        if (farm) farm->setCompositorForLayer(group.get(), shared_from_this());
        compositingMode_ = group->compositingMode();
    }
}

// ---- Rendering --------------------------------------------------------------------------------------

bool GVRFComposite::needsAcc() const {
    if (isBase_ || hasActive_) return false;
    if (!workingComposites_ && !items_.empty() && isActiveLayer(items_.back().layer.get())) return false;
    const bool hasPostProcessor = !postPocessor_.expired();
    // Two plain layers skip this block and get an accumulator. A single layer needs a shown,
    // non-empty style chain or a group, and a composite node needs a group.
    if (workingComposites_ || items_.size() < 2) {
        if (hasPostProcessor) return true;
        if (!workingComposites_ && items_.size() == 1) {
            const auto &layer = items_.front().layer;
            return layer && layer->showStyleChain() && !layer->styleChain().empty();
        }
        return false;
    }
    return true;
}

GVImageAccumulator::Ptr GVRFComposite::imageAccumulator() {
    if (imageAccumulator_) return imageAccumulator_;
    auto farm = this->farm();
    const GVGroupLayer::DocumentFacts facts = GVGroupLayer::documentFacts(farm ? farm->document() : nullptr);
    imageAccumulator_ = GVImageAccumulator::initWithExtent(facts.canvasBounds, facts.format, facts.colorSpace,
                                                           facts.contextOptions);
    // A new accumulator has no pixels yet, so the whole canvas is marked dirty. The renderer
    // therefore asks for the accumulator before it tests isDirty; the other way round, the first
    // pass could fill just the last changed rectangle.
    updateRect_ = facts.canvasBounds;
    return imageAccumulator_;
}

ci::CIImagePtr GVRFComposite::blendOnto(const ci::CIImagePtr &image, const ci::CIImagePtr &below) const {
    if (!below) return image;
    ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(compositingMode_);
    filter->setValue(QVariant::fromValue(below), ci::kCIInputBackgroundImageKey);
    filter->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    ci::CIImagePtr output = filter->outputImage();
    return output ? output : below;
}

ci::CIImagePtr GVRFComposite::CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &below, double scale) {
    if (items_.empty()) return below;
    // A new scale outdates the accumulated pixels as well as lastImage_, hence the whole canvas is
    // marked for redrawing.
    if (std::abs(scale - lastScale_) > 1e-6) {
        lastImage_.reset();
        auto farm = this->farm();
        auto document = farm ? farm->document() : nullptr;
        if (document) setNeedsDisplayInRect(document->canvasBounds());
    }
    lastScale_ = scale;
    // lastImage_ is the node's own result before blending, so it stays valid when only the image
    // below has changed.
    if (lastImage_) return blendOnto(lastImage_, below);

    ci::CIImagePtr result;
    // Copies: an item's rendering must not see the list change under it.
    const std::vector<Item> items = items_;
    // result starts empty, so the items blend among themselves first; the image below enters once,
    // at the end, with the node's mode.
    for (const Item &item : items) {
        if (item.node)
            result = item.node->CIImageForScreenByBlendingOntoImage(result, scale);
        else if (item.layer && item.layer->visible())
            result = GVGroupLayer::layerCIImageByBlendingOntoImage(*item.layer, result, scale, true);
    }
    // Reached when no item gave an image, for example when all layers are hidden. Nothing is
    // cached then, so the next request walks the items again.
    if (!result) return below;
    if (auto group = postPocessor()) result = group->postProcessImageForCompositor(result, scale);
    if (needsAcc()) {
        if (auto accumulator = imageAccumulator()) {
            // The group's post-processing has already run, so finished pixels are stored. A clean
            // accumulator is reused as it stands.
            if (isDirty()) {
                accumulator->clearRect(updateRect_);
                accumulator->setImage(result, updateRect_);
                setIsClean();
            }
            result = accumulator->image();
        }
    }
    lastImage_ = result;
    return blendOnto(result, below);
}

void GVRFComposite::setNeedsDisplayInRect(const QRectF &rect) {
    // Climbs to the root first, where the farm's screen image is dropped too; otherwise the farm
    // would go on answering the old one. Siblings off this path keep their cached images.
    if (auto parent = this->parent())
        parent->setNeedsDisplayInRect(rect);
    else if (auto farm = this->farm())
        farm->clearCaches();
    QRectF dirty = GVIntegralRect(rect);
    // A clean rectangle has width 0 but keeps its old origin and height, so it is joined only
    // while dirty. Two changes before a redraw, x 10 to 30 and x 50 to 60 at the same height,
    // leave x 10 to 60.
    if (isDirty()) dirty = GVUnionRect(dirty, updateRect_);
    updateRect_ = dirty;
    lastImage_.reset();
}

void GVRFComposite::setNeedsRebuild() {
    auto farm = this->farm();
    if (auto canvas = farm ? farm->canvas() : nullptr) canvas->rebuildRF();
}

// ---- Debugging --------------------------------------------------------------------------------------

QString GVRFComposite::description() const {
    return QStringLiteral("<%1 0x%2> %3 kids (%4 %5) %6")
        .arg(QStringLiteral("GVRFComposite"), QString::number(quintptr(this), 16),
             QString::number(items_.size()),
             workingComposites_ ? QStringLiteral("composites") : QStringLiteral("layers"),
             needsAcc() ? QStringLiteral("acc on") : QStringLiteral("acc off"),
             isBase_ ? QStringLiteral("(base)") : QString());
}

void GVRFComposite::printDescriptionAtLevel(int level) {
    spacer_ = QString(std::max(level, 0) * 2, QLatin1Char(' '));
    auto group = postPocessor();
    const QString post = group ? QStringLiteral("\"%1\" post process").arg(group->layerName()) : QString();
    // One arg call takes all the texts, as chained calls would also replace a marker such as %1
    // inside a layer name.
    GVLog(QStringLiteral("%1+%2 (%3 items) %4 %5%6")
              .arg(spacer_, description(), QString::number(items_.size()), post,
                   GVStringForBlendMode(compositingMode_),
                   hasActive_ ? QStringLiteral(" has active") : QString()));
    for (const Item &item : items_) {
        if (item.node)
            item.node->printDescriptionAtLevel(level + 1);
        else if (item.layer)
            GVLog(QStringLiteral("%1    \"%2\" %3")
                      .arg(spacer_, item.layer->layerName(),
                           item.layer->active() ? QStringLiteral(" active") : QString()));
    }
}
