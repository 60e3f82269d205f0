/*
 * Keeps the ordered child list of a group, bottom layer first, and with it the layer tree of a
 * document, whose root is the base group. Changes to the list go through addLayer and
 * removeLayerAtIndex, which register each other as undo steps, keep the document's list of rows to
 * delete in step, and post the notifications. The searches and counts walk the tree recursively,
 * many of them over the flat list from allLayers. The list is changed under layersMutex_ there,
 * and childrenSnapshot copies it under the same lock. Document, closing and colour profile changes
 * are passed down to every child.
 */
#include "layers/GVGroupLayer.h"

#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "ns/NotificationCenter.h"

#include <QApplication>

const QString GVLayerCountChangeNotification = QStringLiteral("GVLayerCountChangeNotification");
const QString GVLayerAddedNotification = QStringLiteral("GVLayerAddedNotification");
const QString GVLayerWillDeleteNotification = QStringLiteral("GVLayerWillDeleteNotification");
const QString GVLayerRemovedNotification = QStringLiteral("GVLayerRemovedNotification");
const QString GVDocumentActiveLayerChangedNotification =
    QStringLiteral("GVDocumentActiveLayerChangedNotification");

const QString GVGroupLayerUTI = QStringLiteral("com.orvia.group");
const QString GVGroupLayerIsExpandedTag = QStringLiteral("groupIsExpanded");

// A new group is pass-through: it has no blend step of its own.
GVGroupLayer::GVGroupLayer() {
    setUti(GVGroupLayerUTI);
    setCompositingMode(-1);
    setLayerName(QStringLiteral("Group"));
}

GVGroupLayer::~GVGroupLayer() = default;

// The size is ignored. The group must be owned by a shared pointer, since groupForLayer and
// groupsForLayer call shared_from_this; it joins a tree only through addLayer.
std::shared_ptr<GVGroupLayer>
GVGroupLayer::layerWithSize(QSizeF, const std::shared_ptr<GVDocumentInterface> &document) {
    auto group = std::make_shared<GVGroupLayer>();
    group->setDocument(document);
    return group;
}

void GVGroupLayer::postDocumentNotification(const QString &name) {
    ns::NotificationCenter::defaultCenter().postNotificationName(name, document().get());
}

// ---- Children -------------------------------------------------------------------------------------

void GVGroupLayer::addLayer(const std::shared_ptr<GVLayer> &layer) {
    // An index equal to the list's size appends, which puts the layer on top.
    addLayer(layer, layers_.size());
}

bool GVGroupLayer::addLayer(const std::shared_ptr<GVLayer> &layer, size_t index) {
    if (!layer) return false;
    auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer);
    // A group placed in itself or in one of its descendants would close a loop, and recursive
    // walks such as allLayers would never end. The check comes before the undo step, so a refused
    // call leaves nothing behind.
    if (layer.get() == this || (group && group->containsLayer(this))) {
        QApplication::beep();
        GVLog(QStringLiteral("Trying to add our self to ourself"));
        return false;
    }
    // The undo step does not keep the layer alive; if it is gone by then, the step does nothing.
    // The removal's step holds a strong pointer instead, as it may be the last owner.
    std::weak_ptr<GVLayer> weakLayer = layer;
    registerUndo([weakLayer](GVLayer &self) {
        if (auto added = weakLayer.lock()) static_cast<GVGroupLayer &>(self).removeLayer(added);
    });
    if (document()) document()->setUndoActionName(KLLocalizedString("Add Layer"));

    {
        // The lock covers only the change of the list and is released before the notifications, so
        // observers do not run while it is held.
        std::lock_guard guard(layersMutex_);
        // An index past the end appends: index 5 in a list of three makes the layer the fourth
        // child. An undone removal can bring such an index if the list has become shorter.
        if (index < layers_.size())
            layers_.insert(layers_.begin() + std::ptrdiff_t(index), layer);
        else
            layers_.push_back(layer);
    }
    layer->setDocument(document());
    // A null parent identifier marks the top level, which is how the reader finds those rows
    // again.
    layer->setParentLayerId(isBaseGroup_ ? QString() : layerId());
    layer->setDirty(true);
    if (group) group->markAllLayersAsDirty();
    if (document()) {
        // A move is a removal followed by an addition, and the removal queued the layer's row for
        // deletion. Unless the identifier is taken off again, the next save would delete a layer
        // that is back in the tree. The same goes for layers inside a group.
        QStringList &toDelete = document()->layersToDeleteOnDatabaseSave();
        toDelete.removeAll(layer->layerId());
        if (group)
            for (const auto &child : group->allLayers())
                toDelete.removeAll(child->layerId());
    }
    // removeLayerAtIndex noted whether the layer was active, so an undone removal or a move brings
    // that back. The note is cleared so that it serves only once.
    if (layer->wasActiveBeforeRemoval()) {
        layer->setActive(true);
        layer->setWasActiveBeforeRemoval(false);
    }
    postDocumentNotification(GVLayerCountChangeNotification);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerAddedNotification, layer.get());
    didChange();
    return true;
}

// Looks only at direct children: a layer deeper down gives false and stays where it is.
bool GVGroupLayer::removeLayer(const std::shared_ptr<GVLayer> &layer) {
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i] == layer) {
            removeLayerAtIndex(i);
            return true;
        }
    }
    return false;
}

void GVGroupLayer::removeLayerAtIndex(size_t index) {
    if (index >= layers_.size()) return;
    // Held until the removal is complete (and by the undo step afterwards).
    std::shared_ptr<GVLayer> layer = layers_[index];
    // Editing ends and the will-delete notification goes out while the layer is still in the list
    // and still has its document, so observers can look at it in place.
    layer->endEditing();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerWillDeleteNotification, layer.get());
    layer->setWasActiveBeforeRemoval(layer->active());
    // The step keeps both the layer and its index, so undo puts the same object back at its old
    // position.
    registerUndo([layer, index](GVLayer &self) { static_cast<GVGroupLayer &>(self).addLayer(layer, index); });
    if (document()) document()->layersToDeleteOnDatabaseSave().append(layer->layerId());
    {
        std::lock_guard guard(layersMutex_);
        layers_.erase(layers_.begin() + std::ptrdiff_t(index));
    }
    // For a group this clears the document of everything below it too. It comes after the erase,
    // and the notifications that follow use this group's own document, which is unaffected.
    layer->setDocument(nullptr);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerRemovedNotification, layer.get());
    postDocumentNotification(GVLayerCountChangeNotification);
    postDocumentNotification(GVDocumentActiveLayerChangedNotification);
    if (auto c = canvas()) c->setSurfaceNeedsDisplay();
    didChange();
}

// Each removal registers its own undo step with index 0. Undoing them last first restores the
// order: from A, B, C the steps insert C, then B, then A, each at the bottom.
void GVGroupLayer::removeAllLayers() {
    while (!layers_.empty())
        removeLayerAtIndex(0);
}

// With four children, row index 1 gives n = 3: three children lie below the drop point and one
// above. Row 0 gives 4, the top, and an index beyond the list gives 0, the bottom.
void GVGroupLayer::addLayers(const std::vector<std::shared_ptr<GVLayer>> &layers, size_t outlineViewIndex) {
    // The layers list numbers rows top first; the child list counts from the bottom.
    const size_t n = outlineViewIndex <= layers_.size() ? layers_.size() - outlineViewIndex : 0;
    size_t below = 0;
    for (const auto &layer : layers) {
        if (!layer) continue;
        for (size_t i = 0; i < layers_.size() && i < n; ++i)
            if (layers_[i] == layer) {
                ++below;
                break;
            }
        // A layer must leave its old group first, as addLayer does not detach it from there. The
        // old parent may be this group or another one.
        if (auto parent = layer->parentGroup()) parent->removeLayer(layer);
    }
    const size_t position = n >= below ? n - below : 0;
    // Every layer goes in at the same position and pushes the earlier ones up, so the first of the
    // given list ends on top: X, Y inserted at 1 leaves Y at 1 and X at 2.
    for (const auto &layer : layers)
        if (layer) addLayer(layer, position);
}

std::shared_ptr<GVLayer> GVGroupLayer::addBitmapLayer() {
    auto layer =
        GVBitmapLayer::layerWithSize(document() ? document()->canvasBounds().size() : QSizeF(), document());
    // The name is set before addLayer, so observers of the added notification already see it.
    layer->setLayerName(KLLocalizedString("Bitmap Layer"));
    addLayer(layer);
    return layer;
}

std::shared_ptr<GVGroupLayer> GVGroupLayer::addGroupLayer() {
    auto group = GVGroupLayer::layerWithSize(QSizeF(), document());
    group->setLayerName(QStringLiteral("Group Layer"));
    addLayer(group);
    return group;
}

// ---- Searching ------------------------------------------------------------------------------------

bool GVGroupLayer::containsLayer(const GVLayer *layer) const {
    // Compares pointers, depth first. Masks are not children, so a layer's mask is not found this
    // way.
    for (const auto &child : layers_) {
        if (child.get() == layer) return true;
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child); group && group->containsLayer(layer))
            return true;
    }
    return false;
}

std::shared_ptr<GVGroupLayer> GVGroupLayer::groupForLayer(const GVLayer *layer) {
    if (!layer) return nullptr;
    // A mask is looked up through its host, so the result is the group that holds the host. Null
    // means that the layer is not below this group.
    if (layer->isMask())
        if (auto host = layer->hostLayer()) layer = host.get();
    for (const auto &child : layers_) {
        if (child.get() == layer) return std::static_pointer_cast<GVGroupLayer>(shared_from_this());
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child))
            if (auto found = group->groupForLayer(layer)) return found;
    }
    return nullptr;
}

// Each group comes directly before its contents, siblings bottom first: A, G (holding B and C), D
// gives A, G, B, C, D. Neither this group nor any mask is included, so callers that need masks
// must ask each layer for its own.
std::vector<std::shared_ptr<GVLayer>> GVGroupLayer::allLayers() const {
    std::vector<std::shared_ptr<GVLayer>> result;
    for (const auto &child : layers_) {
        result.push_back(child);
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child)) {
            auto below = group->allLayers();
            result.insert(result.end(), below.begin(), below.end());
        }
    }
    return result;
}

std::shared_ptr<GVLayer> GVGroupLayer::layerForLayerId(const QString &layerId) {
    // A null identifier is refused up front, so it cannot match a layer whose identifier is null
    // too.
    if (layerId.isNull()) return nullptr;
    for (const auto &layer : allLayers())
        if (layer->layerId() == layerId) return layer;
    return nullptr;
}

std::shared_ptr<GVLayer> GVGroupLayer::layerForSessionId(const QString &sessionId) {
    if (sessionId.isNull()) return nullptr;
    // Walks the tree itself instead of using allLayers, because a mask can be the match as well.
    for (const auto &child : layers_) {
        if (child->sessionId() == sessionId) return child;
        if (child->mask() && child->mask()->sessionId() == sessionId) return child->mask();
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child))
            if (auto found = group->layerForSessionId(sessionId)) return found;
    }
    return nullptr;
}

std::shared_ptr<GVLayer> GVGroupLayer::firstLayerNamed(const QString &name) const {
    for (const auto &layer : allLayers())
        if (layer->layerName() == name) return layer;
    return nullptr;
}

bool GVGroupLayer::containsLayerNamed(const QString &name) const {
    // Case is ignored here, unlike in firstLayerNamed, so a name can be found by this test and
    // still give null there.
    const QString lower = name.toLower();
    for (const auto &child : layers_) {
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child);
            group && group->containsLayerNamed(name))
            return true;
        if (child->layerName().toLower() == lower) return true;
    }
    return false;
}

std::shared_ptr<GVLayer> GVGroupLayer::firstAncestorLayerNamed(const QString &name) const {
    // Each level looks only at direct children, then moves up to the parent. The match can thus be
    // a child, a sibling of this group or a sibling of any group above, up to the base group's
    // children.
    for (const auto &child : layers_)
        if (child->layerName() == name) return child;
    if (isBaseGroup_) return nullptr;
    auto parent = parentGroup();
    return parent ? parent->firstAncestorLayerNamed(name) : nullptr;
}

// The result runs from the innermost group outwards: a layer in G2, itself in G1 under the base
// group, gives G2, G1, base. It is empty when the layer is not found.
std::vector<std::shared_ptr<GVGroupLayer>> GVGroupLayer::groupsForLayer(const GVLayer *layer) {
    std::vector<std::shared_ptr<GVGroupLayer>> groups;
    auto self = std::static_pointer_cast<GVGroupLayer>(shared_from_this());
    for (const auto &child : layers_) {
        if (child.get() == layer) return {self};
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child)) {
            groups = group->groupsForLayer(layer);
            if (!groups.empty()) {
                groups.push_back(self);
                return groups;
            }
        }
    }
    return {};
}

void GVGroupLayer::enumerateLayersUsingBlock(
    const std::function<void(const std::shared_ptr<GVLayer> &, size_t, bool *)> &block) const {
    // The block works on a list taken beforehand, so it may change the tree; the layers stay alive
    // until the loop ends. Setting the flag ends the loop after the current call.
    const auto all = allLayers();
    bool stop = false;
    for (size_t i = 0; i < all.size() && !stop; ++i)
        block(all[i], i, &stop);
}

void GVGroupLayer::putAllLayersInThisHereArray(std::vector<std::shared_ptr<GVLayer>> &array) const {
    const auto all = allLayers();
    array.insert(array.end(), all.begin(), all.end());
}

void GVGroupLayer::putAllVisibleLayersInThisHereArray(std::vector<std::shared_ptr<GVLayer>> &array) const {
    // Here a group follows its contents, the reverse of allLayers. A hidden group is left out
    // itself, but its contents are still looked at.
    for (const auto &child : layers_) {
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child))
            group->putAllVisibleLayersInThisHereArray(array);
        if (child->visible()) array.push_back(child);
    }
}

std::shared_ptr<GVLayer> GVGroupLayer::layerAtFlippedIndex(size_t index) const {
    // The check also keeps the subtraction below from wrapping around. With three children, index
    // 0 gives the last list entry, the topmost layer.
    if (index >= layers_.size()) return nullptr;
    return layers_[layers_.size() - 1 - index];
}

std::shared_ptr<GVLayer> GVGroupLayer::activeLayer() const {
    for (const auto &layer : allLayers())
        if (layer->active()) return layer;
    return nullptr;
}

bool GVGroupLayer::hasLayersWithFilters() const {
    for (const auto &layer : allLayers())
        if (!layer->styleChain().empty()) return true;
    return false;
}

size_t GVGroupLayer::countOfSubLayers() const {
    return allLayers().size();
}

size_t GVGroupLayer::countOfNonGroupSubLayers() const {
    size_t count = 0;
    for (const auto &layer : allLayers())
        if (!layer->isGroup()) ++count;
    return count;
}

size_t GVGroupLayer::countOfVisibleLayers() const {
    size_t count = 0;
    for (const auto &child : layers_) {
        // A hidden group is skipped with all it holds. A visible group counts as one plus its
        // visible contents, so a visible group with two visible layers and one hidden gives 3.
        if (!child->visible()) continue;
        ++count;
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child))
            count += group->countOfVisibleLayers();
    }
    return count;
}

size_t GVGroupLayer::countOfDirtyLayers() const {
    size_t count = 0;
    // Groups are left out even when dirty, so zero does not mean that there is nothing to write.
    for (const auto &layer : allLayers())
        if (!layer->isGroup() && layer->dirty()) ++count;
    return count;
}

bool GVGroupLayer::hasMixOfVisibleAndNonVisibleLayers() const {
    size_t visibleChildren = 0;
    for (const auto &child : layers_) {
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child);
            group && group->hasMixOfVisibleAndNonVisibleLayers())
            return true;
        if (child->visible()) ++visibleChildren;
    }
    return visibleChildren != layers_.size();
}

// This group's own flag is not touched; addLayer sets it separately for the group it takes in.
void GVGroupLayer::markAllLayersAsDirty() {
    for (const auto &layer : allLayers())
        layer->setDirty(true);
}

void GVGroupLayer::setVisiblityForAllParentGroups(bool visible) {
    // Starts with this group itself and then climbs as far as there are parents; siblings and
    // children keep their state.
    setVisible(visible);
    if (auto parent = parentGroup()) parent->setVisiblityForAllParentGroups(visible);
}

// ---- Overrides ------------------------------------------------------------------------------------

void GVGroupLayer::setDocument(const std::shared_ptr<GVDocumentInterface> &document) {
    GVLayer::setDocument(document);
    for (const auto &child : layers_)
        child->setDocument(document);
}

void GVGroupLayer::documentIsClosing() {
    GVLayer::documentIsClosing();
    for (const auto &child : layers_)
        child->documentIsClosing();
}

void GVGroupLayer::didChange() {
    // Taken before the base call, so the document stays alive while that runs. Only the base group
    // asks the canvas to redraw here.
    auto document = this->document();
    GVLayer::didChange();
    if (isBaseGroup_ && document)
        if (auto c = document->canvas()) c->setNeedsDisplay();
}

void GVGroupLayer::didChangeInRect(const QRectF &canvasRect) {
    auto document = this->document();
    GVLayer::didChangeInRect(canvasRect);
    if (isBaseGroup_ && document)
        if (auto c = document->canvas()) c->setCanvasNeedsDisplayInRect(canvasRect);
}

void GVGroupLayer::setCanvasNeedsDisplayInRect(const QRectF &canvasRect) {
    // The base group has no parent: the layer base passes the rectangle to the canvas.
    GVLayer::setCanvasNeedsDisplayInRect(canvasRect);
}

void GVGroupLayer::setPreviewColorProfileChanges(const QVariantMap &changes) {
    GVLayer::setPreviewColorProfileChanges(changes);
    for (const auto &child : layers_)
        child->setPreviewColorProfileChanges(changes);
}

// Copies the whole subtree. Children go straight into the new list instead of through addLayer, so
// copying registers no undo step and posts none of its notifications. Adding the copy to a group
// later hands the document down to all of it.
std::shared_ptr<GVLayer> GVGroupLayer::copy() const {
    auto group = std::make_shared<GVGroupLayer>();
    copyAttributesInto(*group);
    // A copy starts closed in the layers list.
    group->isBaseGroup_ = isBaseGroup_;
    for (const auto &child : layers_) {
        auto childCopy = child->copy();
        // The child must name the copied group as its parent, not the group it was copied from.
        childCopy->setParentLayerId(group->layerId());
        group->layers_.push_back(childCopy);
    }
    return group;
}

std::vector<std::shared_ptr<GVLayer>> GVGroupLayer::childrenSnapshot() const {
    // The lock is held only while the list is copied. The caller gets its own list, which later
    // additions and removals do not alter, but the layers in it are the shared ones.
    std::lock_guard guard(layersMutex_);
    return layers_;
}
