#include "layers/GVGroupLayer.h"

#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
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

GVGroupLayer::GVGroupLayer() {
    setUti(QStringLiteral("com.orvia.group"));
}

GVGroupLayer::~GVGroupLayer() = default;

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
    addLayer(layer, layers_.size());
}

bool GVGroupLayer::addLayer(const std::shared_ptr<GVLayer> &layer, size_t index) {
    if (!layer) return false;
    auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer);
    if (layer.get() == this || (group && group->containsLayer(this))) {
        QApplication::beep();
        GVLog(QStringLiteral("Trying to add our self to ourself"));
        return false;
    }
    std::weak_ptr<GVLayer> weakLayer = layer;
    registerUndo([weakLayer](GVLayer &self) {
        if (auto added = weakLayer.lock()) static_cast<GVGroupLayer &>(self).removeLayer(added);
    });
    if (document()) document()->setUndoActionName(KLLocalizedString("Add Layer"));

    if (index < layers_.size())
        layers_.insert(layers_.begin() + std::ptrdiff_t(index), layer);
    else
        layers_.push_back(layer);
    layer->setDocument(document());
    layer->setParentLayerId(isBaseGroup_ ? QString() : layerId());
    layer->setDirty(true);
    if (group) group->markAllLayersAsDirty();
    if (document()) {
        QStringList &toDelete = document()->layersToDeleteOnDatabaseSave();
        toDelete.removeAll(layer->layerId());
        if (group)
            for (const auto &child : group->allLayers())
                toDelete.removeAll(child->layerId());
    }
    if (layer->wasActiveBeforeRemoval()) {
        layer->setActive(true);
        layer->setWasActiveBeforeRemoval(false);
    }
    postDocumentNotification(GVLayerCountChangeNotification);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerAddedNotification, layer.get());
    didChange();
    return true;
}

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
    layer->endEditing();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerWillDeleteNotification, layer.get());
    layer->setWasActiveBeforeRemoval(layer->active());
    registerUndo([layer, index](GVLayer &self) { static_cast<GVGroupLayer &>(self).addLayer(layer, index); });
    if (document()) document()->layersToDeleteOnDatabaseSave().append(layer->layerId());
    layers_.erase(layers_.begin() + std::ptrdiff_t(index));
    layer->setDocument(nullptr);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerRemovedNotification, layer.get());
    postDocumentNotification(GVLayerCountChangeNotification);
    postDocumentNotification(GVDocumentActiveLayerChangedNotification);
    didChange();
}

void GVGroupLayer::removeAllLayers() {
    while (!layers_.empty())
        removeLayerAtIndex(0);
}

// ---- Searching ------------------------------------------------------------------------------------

bool GVGroupLayer::containsLayer(const GVLayer *layer) const {
    for (const auto &child : layers_) {
        if (child.get() == layer) return true;
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child); group && group->containsLayer(layer))
            return true;
    }
    return false;
}

std::shared_ptr<GVGroupLayer> GVGroupLayer::groupForLayer(const GVLayer *layer) {
    if (!layer) return nullptr;
    if (layer->isMask())
        if (auto host = layer->hostLayer()) layer = host.get();
    for (const auto &child : layers_) {
        if (child.get() == layer) return std::static_pointer_cast<GVGroupLayer>(shared_from_this());
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(child))
            if (auto found = group->groupForLayer(layer)) return found;
    }
    return nullptr;
}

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
    if (layerId.isNull()) return nullptr;
    for (const auto &layer : allLayers())
        if (layer->layerId() == layerId) return layer;
    return nullptr;
}

std::shared_ptr<GVLayer> GVGroupLayer::layerForSessionId(const QString &sessionId) {
    if (sessionId.isNull()) return nullptr;
    for (const auto &layer : allLayers())
        if (layer->sessionId() == sessionId) return layer;
    return nullptr;
}

size_t GVGroupLayer::countOfSubLayers() const {
    return allLayers().size();
}

void GVGroupLayer::markAllLayersAsDirty() {
    for (const auto &layer : allLayers())
        layer->setDirty(true);
}

void GVGroupLayer::setVisiblityForAllParentGroups(bool visible) {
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

std::shared_ptr<GVLayer> GVGroupLayer::copy() const {
    auto group = std::make_shared<GVGroupLayer>();
    copyAttributesInto(*group);
    for (const auto &child : layers_) {
        auto childCopy = child->copy();
        childCopy->setParentLayerId(group->layerId());
        group->layers_.push_back(childCopy);
    }
    return group;
}
