// Which layers are selected and which one is current, by the rules every command uses. While the
// palette shows this document the layers list's rows are the selection; otherwise (a background
// document, a closing one, scripts) the stored identifier list answers, so every document keeps its
// own selection. A mask is stored under its host's identifier; the host's maskIsSelected says which
// of the two a command means.

#include "document/GVDocument.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVLog.h"
#include "layers/GVForwardMessageLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/Application.h"
#include "ns/Event.h"

#include <QSet>
#include <algorithm>

namespace {

using LayerList = std::vector<std::shared_ptr<GVLayer>>;

// The mask when the layer has one and it is selected, else the layer.
std::shared_ptr<GVLayer> layerOrSelectedMask(const std::shared_ptr<GVLayer> &layer) {
    if (layer && layer->mask() && layer->maskIsSelected()) return layer->mask();
    return layer;
}

} // namespace

bool GVDocument::isPaletteCurrentDocument() const {
    auto controller = windowController();
    if (!controller) return false;
    auto current = controller->paletteCurrentDocument();
    return current && current.get() == static_cast<const GVDocumentInterface *>(this);
}

std::shared_ptr<GVLayer> GVDocument::layerForLayerId(const QString &layerId) const {
    return baseGroup_ ? baseGroup_->layerForLayerId(layerId) : nullptr;
}

std::shared_ptr<GVLayer> GVDocument::firstLayerWithName(const QString &name) const {
    return baseGroup_ ? baseGroup_->firstLayerNamed(name) : nullptr;
}

std::shared_ptr<GVLayer> GVDocument::firstLayerNamed(const QString &name) const {
    GVLog(QStringLiteral("Calls please use firstLayerWithName: instead fo firstLayerNamed:"));
    return firstLayerWithName(name);
}

// ---- Reading and storing ----

std::vector<std::shared_ptr<GVLayer>> GVDocument::selectedLayers() {
    if (!baseGroup_ || baseGroup_->layers().empty()) return {};
    // Not a plain read: while the palette shows this document its rows are first copied into the
    // stored list, which can send layers their selected and unselected calls.
    if (isPaletteCurrentDocument()) storeSelectedLayers();
    // With nothing stored, the last entry in the base group is chosen and stays stored.
    // Identifiers that no longer lead to a layer are passed over below but kept in the list, so
    // the result can be shorter than the list, or empty.
    if (lastSelectedLayerIds_.isEmpty()) lastSelectedLayerIds_.append(baseGroup_->layers().back()->layerId());
    LayerList layers;
    for (const QString &id : std::as_const(lastSelectedLayerIds_))
        if (auto layer = baseGroup_->layerForLayerId(id)) layers.push_back(layer);
    return layers;
}

QStringList GVDocument::selectedLayerIDs() const {
    // Reads the rows without storing them, so no layer is notified; unlike selectedLayers it adds
    // no fallback and can return an empty list.
    if (isPaletteCurrentDocument()) {
        auto controller = windowController();
        QStringList ids;
        for (const int row : controller->layersListSelectedRows())
            if (auto layer = controller->layersListItemAtRow(row)) ids.append(layer->layerId());
        return ids;
    }
    return lastSelectedLayerIds_;
}

void GVDocument::storeSelectedLayers() {
    auto controller = windowController();
    if (!controller) return;
    const std::vector<int> rows = controller->layersListSelectedRows();
    // No selected rows leaves the stored selection as it was instead of clearing it.
    if (rows.empty()) return;
    LayerList layers;
    for (const int row : rows)
        if (auto layer = controller->layersListItemAtRow(row)) layers.push_back(layer);
    storeLayers(layers);
}

void GVDocument::storeLayers(const std::vector<std::shared_ptr<GVLayer>> &layers) {
    QStringList ids;
    for (const auto &layer : layers)
        if (layer) ids.append(layer->layerId());
    storeLayers(ids);
}

void GVDocument::storeLayers(const QStringList &layerIds) {
    // Kept because the member is overwritten first: a layer that asks the document for its stored
    // selection while being notified then gets the new list. From [a, b] to [b, c], a is told it
    // was unselected, then c that it was selected, and b hears nothing. A mere change of order is
    // stored without notice.
    const QStringList old = lastSelectedLayerIds_;
    if (layerIds != old) lastSelectedLayerIds_ = layerIds;
    const QSet<QString> before(old.begin(), old.end());
    const QSet<QString> after(layerIds.begin(), layerIds.end());
    for (const QString &id : old)
        if (!after.contains(id))
            if (auto layer = layerForLayerId(id)) layer->layerWasUnselected();
    for (const QString &id : layerIds)
        if (!before.contains(id))
            if (auto layer = layerForLayerId(id)) layer->layerWasSelected();
}

void GVDocument::restoreSelectedLayers() {
    if (!windowController()) return;
    setSelectedLayerIds(lastSelectedLayerIds_);
}

// ---- Selecting ----

void GVDocument::selectLayers(const std::vector<std::shared_ptr<GVLayer>> &layers) {
    QStringList ids;
    for (const auto &layer : layers) {
        if (!layer) continue;
        const std::shared_ptr<GVLayer> host = layer->hostIfMask();
        const QString id = host ? host->layerId() : QString();
        // A layer without an identifier could not be found again from the stored list, so it is
        // reported and left out.
        if (id.isEmpty()) {
            GVLogUp(QStringLiteral("%1:%2 Invalid layer id (null on %3). Please report this problem to "
                                   "support.")
                        .arg(QStringLiteral("selectLayers"))
                        .arg(__LINE__)
                        .arg(layer->description()));
            continue;
        }
        ids.append(id);
    }
    if (ids != lastSelectedLayerIds_) storeLayers(ids);
    // The list gets the layers as passed, masks included, not their hosts, and it gets them even
    // if the stored identifiers did not change: a switch between a layer and its own mask leaves
    // the identifiers equal.
    if (isPaletteCurrentDocument()) windowController()->selectLayersInLayersList(layers);
}

void GVDocument::selectLayer(const std::shared_ptr<GVLayer> &layer) {
    selectLayers({layer});
}

void GVDocument::setSelectedLayerIds(const QStringList &layerIds) {
    LayerList layers;
    for (const QString &id : layerIds)
        if (auto layer = layerForLayerId(id)) layers.push_back(layer);
    // Identifiers that match no layer here leave the selection untouched rather than empty it;
    // this also holds for restoreSelectedLayers when its stored layers are gone.
    if (!layers.empty()) selectLayers(layers);
}

void GVDocument::setSelectedLayerId(const QString &layerId) {
    if (layerId.isNull()) return;
    setSelectedLayerIds({layerId});
}

void GVDocument::selectLayerFromContextMenuAction(const QString &representedLayerId) {
    if (auto controller = windowController()) controller->selectLayerWithId(representedLayerId);
}

// ---- Hierarchical invoking and forwarding ----

std::vector<std::shared_ptr<GVLayer>> GVDocument::selectedLayersForHierarchicalInvoking() {
    const LayerList selected = selectedLayers();
    std::vector<std::shared_ptr<GVGroupLayer>> groups;
    for (const auto &layer : selected)
        if (auto group = layer->asGroup()) groups.push_back(group);
    LayerList result;
    // A layer inside a selected group is left out, as a command sent to the group would otherwise
    // reach it twice. With group G, its child A and a separate B selected, the result is G and B.
    // containsLayer must be false for the group itself, or G would remove itself.
    for (const auto &layer : selected) {
        const bool inside = std::any_of(groups.begin(), groups.end(),
                                        [&](const auto &group) { return group->containsLayer(layer.get()); });
        if (!inside) result.push_back(layerOrSelectedMask(layer));
    }
    return result;
}

std::shared_ptr<GVForwardMessageLayer> GVDocument::selectedLayersForward() {
    // Over no layers the proxy forwards nothing (a proxy over an empty list is still a valid target).
    auto proxy = std::make_shared<GVForwardMessageLayer>();
    proxy->setLayers(selectedLayers());
    return proxy;
}

std::shared_ptr<GVForwardMessageLayer> GVDocument::selectedLayersForHierarchicalInvokingForward() {
    LayerList layers = selectedLayersForHierarchicalInvoking();
    // Null here, unlike selectedLayersForward, so callers must test the result before sending to
    // it.
    if (layers.empty()) return nullptr;
    auto proxy = std::make_shared<GVForwardMessageLayer>();
    proxy->setLayers(std::move(layers));
    return proxy;
}

// ---- The current layer ----

std::shared_ptr<GVLayer> GVDocument::activateLayer(const std::shared_ptr<GVLayer> &layer) {
    if (!layer || layer->active()) return layer;
    // Everything is switched off first, masks too, so that one layer or mask at most is active in
    // the document. An already active layer returns above without this pass.
    if (baseGroup_) {
        baseGroup_->unactivate();
        for (const auto &each : baseGroup_->allLayers()) {
            each->unactivate();
            if (each->mask()) each->mask()->unactivate();
        }
    }
    // The press being handled, if any, is remembered: a shape layer lets the click that made it the
    // current layer pass without acting on it.
    const ns::Application *app = ns::Application::sharedApplication();
    const ns::Event *event = app ? app->currentEvent() : nullptr;
    if (event)
        layer->activate(event->eventNumber(), int(event->type()));
    else
        layer->activate();
    return layer;
}

std::shared_ptr<GVLayer> GVDocument::currentLayer() {
    // Asking for the current layer also activates it. The palette's layer counts only if its host
    // is this very object in this document's tree; a layer of another document, or one since
    // removed, falls through to the selected identifiers.
    if (auto controller = windowController())
        if (auto layer = controller->paletteSelectedLayer()) {
            auto host = layer->hostIfMask();
            if (host && layerForLayerId(host->layerId()) == host) return activateLayer(layer);
        }
    if (!baseGroup_) return nullptr;
    const QStringList ids = selectedLayerIDs();
    // With several layers selected the last one is current.
    if (!ids.isEmpty())
        if (auto layer = layerForLayerId(ids.last())) return activateLayer(layer);
    if (baseGroup_->layers().empty()) return nullptr;
    return activateLayer(baseGroup_->layers().front());
}

std::shared_ptr<GVLayer> GVDocument::currentLayerOrMask() {
    // Quick mask comes before any layer selection: commands then work on the selection mask.
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas().get());
        services && services->inQuickMask())
        if (auto mask = services->selectionMaskLayer()) return activateLayer(mask);
    // currentLayer activates the host; this second call moves the active state to the mask when
    // that is selected.
    return activateLayer(layerOrSelectedMask(currentLayer()));
}

std::shared_ptr<GVLayer> GVDocument::currentBitmapLayerOrMask() {
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas().get());
        services && services->inQuickMask())
        if (auto mask = services->selectionMaskLayer()) return activateLayer(mask);
    auto layer = currentLayer();
    if (!layer) return nullptr;
    // A selected mask qualifies whatever kind of layer carries it; without one the layer must
    // itself be a bitmap, or the result is null.
    if (layer->mask() && layer->maskIsSelected()) return activateLayer(layer->mask());
    return layer->isBitmap() ? layer : nullptr;
}

std::shared_ptr<GVLayer> GVDocument::currentBitmapLayer() {
    auto layer = currentLayer();
    // currentLayer can return a mask when the palette's selected item is one, so masks are ruled
    // out by their class.
    if (!layer || !layer->isBitmap() || dynamic_cast<GVMaskLayer *>(layer.get())) return nullptr;
    return layer;
}

std::shared_ptr<GVLayer> GVDocument::currentShapeLayer() {
    auto layer = currentLayer();
    return layer && layer->isShape() ? layer : nullptr;
}

std::shared_ptr<GVGroupLayer> GVDocument::currentGroupLayer() {
    auto layer = currentLayer();
    if (!layer || !baseGroup_) return nullptr;
    // A mask is looked up through its host. The found group becomes the active layer in place of
    // the one currentLayer has just activated.
    auto host = layer->hostIfMask();
    auto group = baseGroup_->groupForLayer(host ? host.get() : layer.get());
    if (group) activateLayer(group);
    return group;
}
