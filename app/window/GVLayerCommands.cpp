// The layer commands of the document window. Every command that changes the tree first lets the
// canvas finish its on-canvas operation, checks locks before it changes anything, and names its undo
// step. A new layer aimed at a locked group goes up to the nearest group that is not locked, directly
// above the branch that holds the locked group; a deletion that would empty the document leaves one
// empty "Bitmap Layer 1".

#include "window/GVLayerCommands.h"

#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"
#include "window/GVLayersListController.h"

#include <algorithm>

namespace {

// A function-local static is built on first use, so a factory can be installed even from another
// file's static initialiser.
GVShapeLayerFactory &shapeFactory() {
    static GVShapeLayerFactory factory;
    return factory;
}

// A new layer's set-up (its name, size, document) made before it is placed is no step of its own: the
// placing is the step. Left in, those steps would run after the layer has been taken out again on undo,
// where the layer no longer reaches the undo manager, so their redo would be lost (a redone
// "Add Layer" would come back without its name).
void forgetSetUpOfNewLayer(GVDocument &document, const std::shared_ptr<GVLayer> &layer) {
    // Callers run this after the set-up and before placing the layer, so that steps recorded
    // against the layer during the placing are kept.
    if (ns::UndoManager *undo = document.undoManager())
        undo->removeAllActionsWithTarget(static_cast<const void *>(layer.get()));
}

// Compares by identity, since names can repeat. A layer that is not in the group gives the group's
// size, one past the last index, so a caller that adds 1 has to clamp.
size_t indexIn(const GVGroupLayer &group, const GVLayer *layer) {
    const auto &layers = group.layers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].get() == layer) return i;
    return layers.size();
}

} // namespace

// Replaces the factory installed before; there is one for the whole program, shared by all
// GVLayerCommands objects.
void GVShapeLayerFactory::install(GVShapeLayerFactory factory) {
    shapeFactory() = std::move(factory);
}
const GVShapeLayerFactory &GVShapeLayerFactory::installed() {
    return shapeFactory();
}

// The host is borrowed, not owned: it must not be null and must outlive the commands, which call
// through it directly.
GVLayerCommands::GVLayerCommands(GVLayerCommandsHost *host, QObject *parent) : QObject(parent), host_(host) {}

// ---- Names ----

QString GVLayerCommands::nameForNewLayer(const GVDocument &document, const QString &templ) {
    // Starts at the number of sublayers plus one and counts up past names already in use. With 3
    // sublayers and “Bitmap Layer %ld” the first try is “Bitmap Layer 4”, and if that is taken,
    // “Bitmap Layer 5”. The template must contain %ld, because only the number changes between
    // tries and the loop ends on a free name.
    auto base = document.baseGroup();
    qint64 n = base ? qint64(base->countOfSubLayers()) + 1 : 1;
    QString name = QString(templ).replace(QLatin1String("%ld"), QString::number(n));
    while (base && base->containsLayerNamed(name)) {
        ++n;
        name = QString(templ).replace(QLatin1String("%ld"), QString::number(n));
    }
    return name;
}

// ---- Targets ----

int GVLayerCommands::clickedRow() const {
    // Without a list or its outline the result is -1, so callers test for >= 0 before they use the
    // row.
    GVLayersListController *list = host_->commandLayersList();
    return list && list->layersOutline() ? list->layersOutline()->clickedRow() : -1;
}

// The rows of the list win; the document's own selection is counted only when there is no outline.
size_t GVLayerCommands::selectedRowCount() const {
    GVLayersListController *list = host_->commandLayersList();
    if (list && list->layersOutline()) return list->layersOutline()->selectedRowIndexes().size();
    auto doc = document();
    return doc ? doc->selectedLayerIDs().size() : 0;
}

// A clicked row for which the list has no layer falls through to the current layer instead of
// giving null.
std::shared_ptr<GVLayer> GVLayerCommands::layerListClickedOrCurrentRow() const {
    if (GVLayersListController *list = host_->commandLayersList(); list && clickedRow() >= 0)
        if (auto layer = list->layerAtRow(clickedRow())) return layer;
    auto doc = document();
    return doc ? doc->currentLayer() : nullptr;
}

// A right-clicked row gives that one layer even while several others are selected; only without it
// does the selection count.
std::vector<std::shared_ptr<GVLayer>> GVLayerCommands::layerListClickedOrCurrentRows() const {
    if (GVLayersListController *list = host_->commandLayersList(); list && clickedRow() >= 0)
        if (auto layer = list->layerAtRow(clickedRow())) return {layer};
    auto doc = document();
    return doc ? doc->selectedLayers() : std::vector<std::shared_ptr<GVLayer>>{};
}

// The clicked row decides only while exactly one row is selected. With three rows selected and a
// click on one of them, the shape layers among the three are the targets. A single clicked layer
// that is not a shape gives an empty list and does not fall back to the selection.
std::vector<std::shared_ptr<GVLayer>> GVLayerCommands::rasterizeTargets() const {
    std::vector<std::shared_ptr<GVLayer>> targets;
    GVLayersListController *list = host_->commandLayersList();
    if (list && clickedRow() >= 0 && selectedRowCount() == 1) {
        if (auto layer = list->layerAtRow(clickedRow()); layer && layer->isShape()) targets.push_back(layer);
        return targets;
    }
    auto doc = document();
    if (!doc) return targets;
    for (const auto &layer : doc->selectedLayers())
        if (layer->isShape()) targets.push_back(layer);
    return targets;
}

// ---- Adding ----

std::shared_ptr<GVGroupLayer>
GVLayerCommands::nextUnlockedGroupToAddLayerInto(const std::shared_ptr<GVGroupLayer> &group,
                                                 size_t *index) const {
    auto doc = document();
    auto base = doc ? doc->baseGroup() : nullptr;
    // For a null group the base group is returned and the caller's index stays as it was.
    if (!base || !group) return base;
    // Up from the locked group until a group is not locked by itself or by any group around it; the
    // new layer goes directly above the child on the path to the locked group.
    std::shared_ptr<GVLayer> child = group;
    auto parent = base->groupForLayer(group.get());
    // Suppose the base group holds A, B and C, B is locked, and the locked group D inside B was
    // aimed at. The walk passes B and stops at the base group with B as the child, so the new
    // layer gets index 2, directly above B. The base group ends the walk even if it is locked
    // itself.
    while (parent && parent->isLocked() && !parent->isBaseGroup()) {
        child = parent;
        parent = base->groupForLayer(parent.get());
    }
    if (!parent) parent = base;
    // For a child that is not in the parent, indexIn gives the size and adding 1 would go past the
    // end; the clamp brings it back to the last valid insertion point.
    if (index) *index = std::min(indexIn(*parent, child.get()) + 1, parent->layers().size());
    return parent;
}

// The common last step of the add commands. A null group means the base group. False means that
// the layer was not placed, and the callers then return null.
bool GVLayerCommands::placeLayer(const std::shared_ptr<GVLayer> &layer, std::shared_ptr<GVGroupLayer> group,
                                 size_t index) {
    auto doc = document();
    if (!doc || !layer) return false;
    if (!group) group = doc->baseGroup();
    // The given index belongs to the locked group's list and means nothing in another group, so it
    // is replaced together with the group.
    if (group->isLocked()) group = nextUnlockedGroupToAddLayerInto(group, &index);
    if (!group || !group->addAndSelectLayer(layer, index)) return false;
    doc->selectLayer(layer);
    return true;
}

// The name is chosen before the layer is placed, so the new layer does not count itself: in a
// document with two layers the first number tried is 3.
std::shared_ptr<GVBitmapLayer>
GVLayerCommands::addNewLayerAtIndex(size_t index, std::shared_ptr<GVGroupLayer> group, QSizeF size) {
    auto doc = document();
    if (!doc) return nullptr;
    auto layer = GVBitmapLayer::layerWithSize(size, doc);
    layer->setLayerName(nameForNewLayer(*doc, KLLocalizedString("Bitmap Layer %ld")));
    forgetSetUpOfNewLayer(*doc, layer);
    if (!placeLayer(layer, std::move(group), index)) return nullptr;
    return layer;
}

// A missing image, or one from which no bitmap layer can be made, returns null before the tree is
// touched.
std::shared_ptr<GVBitmapLayer> GVLayerCommands::addNewLayerAtIndex(size_t index,
                                                                   std::shared_ptr<GVGroupLayer> group,
                                                                   const ci::CIImagePtr &image) {
    auto doc = document();
    if (!doc || !image) return nullptr;
    auto layer = GVBitmapLayer::layerWithCIImage(image, QPointF(), doc);
    if (!layer) return nullptr;
    layer->setLayerName(nameForNewLayer(*doc, KLLocalizedString("Bitmap Layer %ld")));
    forgetSetUpOfNewLayer(*doc, layer);
    if (!placeLayer(layer, std::move(group), index)) return nullptr;
    return layer;
}

// Uses the group that holds the current layer, with a mask standing for its host. Without a
// current layer the group stays null, which placeLayer turns into the base group.
std::shared_ptr<GVBitmapLayer> GVLayerCommands::addNewLayerAtIndex(size_t index, QSizeF size) {
    auto doc = document();
    if (!doc) return nullptr;
    auto current = doc->currentLayer();
    auto group =
        current && doc->baseGroup() ? doc->baseGroup()->groupForLayer(current->hostIfMask().get()) : nullptr;
    return addNewLayerAtIndex(index, group, size);
}

std::shared_ptr<GVBitmapLayer> GVLayerCommands::addNewLayerAtIndex(size_t index) {
    auto doc = document();
    return doc ? addNewLayerAtIndex(index, doc->canvasSize()) : nullptr;
}

// From the button, the modifier keys choose what is added: Command and Option a shape layer,
// Option a duplicate, Command a group whose name is then edited. Any other sender ignores the
// keys. The pair is tested first, because either single test would also be true for it.
std::shared_ptr<GVLayer> GVLayerCommands::addNewLayer(Sender sender) {
    auto doc = document();
    if (!doc || !host_->endCurrentAccessoryWidgetForAction(QStringLiteral("addNewLayer:"))) return nullptr;
    if (sender == Sender::Button) {
        const bool command = KLEventAdditions::commandKeyDown();
        const bool option = KLEventAdditions::optionKeyDown();
        if (command && option) return addNewShapeLayer();
        if (option) {
            // When set, this callback takes the place of the document's own duplication. Its
            // result is not known here, so null does not mean failure on this path.
            if (duplicateLayer) {
                duplicateLayer();
                return nullptr;
            }
            return doc->duplicateLayer();
        }
        if (command) {
            auto group = addNewGroupLayer();
            if (group) host_->beginEditingNameForLayer(group);
            return group;
        }
    }
    auto current = doc->currentLayer();
    if (current) current = current->hostIfMask();
    // A current group takes the new layer inside itself, after its last sublayer. Any other
    // current layer gets it directly above, in its own group; with no current layer the index is
    // 0.
    if (auto group = current ? current->asGroup() : nullptr)
        return addNewLayerAtIndex(group->layers().size(), group, doc->canvasSize());
    return addNewLayerAtIndex(current ? current->indexInGroup() + 1 : 0);
}

std::shared_ptr<GVLayer> GVLayerCommands::addNewShapeLayer() {
    auto doc = document();
    if (!doc) return nullptr;
    auto current = doc->currentLayer();
    if (current) current = current->hostIfMask();
    // The index only has meaning in the group that addNewShapeLayerAtIndex picks for itself from
    // the current layer. Both follow the same rule, inside a current group or else above the
    // layer, and must be changed together.
    const size_t index = current && current->isGroup() ? current->asGroup()->layers().size()
                         : current                     ? current->indexInGroup() + 1
                                                       : 0;
    return addNewShapeLayerAtIndex(index, false);
}

std::shared_ptr<GVLayer> GVLayerCommands::addNewShapeLayerAtIndex(size_t index, bool isTextOnly) {
    auto doc = document();
    // The factory is tested before the host is asked, so without one the running canvas operation
    // is left alone.
    if (!doc || !GVShapeLayerFactory::isInstalled() ||
        !host_->endCurrentAccessoryWidgetForAction(QStringLiteral("addNewShapeLayerAtIndex:isTextOnly:")))
        return nullptr;
    auto layer = GVShapeLayerFactory::installed().make(doc->canvasSize(), doc);
    if (!layer) return nullptr;
    layer->setLayerName(nameForNewLayer(*doc, isTextOnly ? KLLocalizedString("Text Layer %ld")
                                                         : KLLocalizedString("Shape Layer %ld")));
    layer->setDocument(doc);
    layer->setSize(doc->canvasSize());
    auto current = doc->currentLayer();
    if (current) current = current->hostIfMask();
    std::shared_ptr<GVGroupLayer> target = current && current->isGroup() ? current->asGroup()
                                           : current && doc->baseGroup()
                                               ? doc->baseGroup()->groupForLayer(current.get())
                                               : nullptr;
    forgetSetUpOfNewLayer(*doc, layer);
    if (!placeLayer(layer, target, index)) return nullptr;
    return layer;
}

std::shared_ptr<GVGroupLayer> GVLayerCommands::addNewGroupLayerAtIndex(size_t index) {
    auto doc = document();
    if (!doc || !host_->endCurrentAccessoryWidgetForAction(QStringLiteral("addNewGroupLayerAtIndex:")))
        return nullptr;
    auto group = GVGroupLayer::layerWithSize(QSizeF(), doc);
    forgetSetUpOfNewLayer(*doc, group);
    if (!placeLayer(group, doc->currentGroupLayer(), index)) return nullptr;
    return group;
}

// With one group selected the new group goes inside it, after its last sublayer. Otherwise it goes
// directly above the current layer, and when several layers are selected they are moved into it.
std::shared_ptr<GVGroupLayer> GVLayerCommands::addNewGroupLayer() {
    auto doc = document();
    if (!doc || !host_->endCurrentAccessoryWidgetForAction(QStringLiteral("addNewGroupLayer:")))
        return nullptr;
    auto current = doc->currentLayer();
    if (current) current = current->hostIfMask();
    if (doc->selectedLayers().size() == 1 && current && current->isGroup()) {
        auto target = current->asGroup();
        auto group = GVGroupLayer::layerWithSize(QSizeF(), doc);
        forgetSetUpOfNewLayer(*doc, group);
        forgetSetUpOfNewLayer(*doc, group);
        if (!placeLayer(group, target, target->layers().size())) return nullptr;
        return group;
    }
    // Taken before the new group is placed, because placing selects that group and the old
    // selection would be lost.
    const auto list = doc->selectedLayersForHierarchicalInvoking();
    auto cg = doc->currentGroupLayer();
    const size_t index = cg && current ? indexIn(*cg, current.get()) + 1 : 0;
    auto group = addNewGroupLayerAtIndex(index);
    if (!group) return nullptr;
    if (list.size() > 1) {
        for (const auto &each : list) {
            auto layer = each->hostIfMask();
            // The group that receives the new group must not be moved into it, nor the new group
            // into itself: either would make a group its own descendant.
            if (!layer || layer == cg || layer == group) continue;
            if (auto parent = layer->parentGroup()) parent->removeLayer(layer);
            // Each layer goes in at index 0 and pushes the earlier ones up, so a list of A, B, C
            // ends in the index order C, B, A.
            group->addLayer(layer, 0);
        }
        doc->selectLayer(group);
    }
    return group;
}

void GVLayerCommands::ungroupSelectedLayers() {
    auto doc = document();
    if (!doc || !host_->endCurrentAccessoryWidgetForAction(QStringLiteral("ungroupSelectedLayers:"))) return;
    // The groups are collected first because ungrouping changes the tree; selected layers that are
    // not groups are ignored.
    std::vector<std::shared_ptr<GVGroupLayer>> groups;
    for (const auto &layer : doc->selectedLayers())
        if (auto group = layer->asGroup()) groups.push_back(group);
    // Locks are checked before anything changes: a locked group or parent stops the command.
    for (const auto &group : groups) {
        auto parent = group->parentGroup();
        if (group->checkIfLockedAndStopIfUnlockDeclined()) return;
        if (parent && !parent->isBaseGroup() && parent->checkIfLockedAndStopIfUnlockDeclined()) return;
    }
    for (const auto &group : groups) {
        // Looked up again for each group, since ungrouping an outer group may just have moved this
        // one to a new parent.
        auto parent = group->parentGroup();
        if (!parent) continue;
        // A copy of the list, because the loop below takes the children out of the group. The
        // index also has to be read while the group is still in its parent.
        const auto children = group->layers();
        const size_t index = group->indexInGroup();
        parent->removeLayer(group);
        // Going from last to first with a fixed index keeps the order. For a group at index 2 with
        // children X and Y, Y goes in at 2, then X goes in at 2 and moves Y to 3.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            group->removeLayer(*it);
            parent->addLayer(*it, index);
        }
    }
    if (!groups.empty()) doc->setUndoActionName(KLLocalizedString("Ungroup"));
}

// ---- Rasterizing ----

void GVLayerCommands::rasterizeShapeLayer() {
    auto doc = document();
    if (!doc) return;
    const bool clicked = clickedRow() >= 0 && selectedRowCount() == 1;
    // Saved first because each rasterized layer selects its own bitmap. The bitmaps take over the
    // ids of their shape layers, so the saved ids still find them afterwards.
    const QStringList ids = doc->selectedLayerIDs();
    for (const auto &layer : rasterizeTargets())
        rasterizeThisShapeLayer(layer);
    if (!clicked) doc->setSelectedLayerIds(ids);
}

void GVLayerCommands::flattenShapeProcessorAction() {
    auto doc = document();
    const std::shared_ptr<GVLayer> layer = doc ? doc->currentLayer() : nullptr;
    if (!layer || !layer->isShape() || !layer->hasProcessors()) return;
    const auto &factory = GVShapeLayerFactory::installed();
    if (factory.commitProcess) factory.commitProcess(*layer);
}

// Draws the shape layer into an image and puts a bitmap layer in its place, with the same id,
// opacity, mode, mask settings and filter chain. The attributes are gathered before the shape
// layer leaves its group; the bitmap is set up outside the tree and then inserted at the old
// index. Null for a layer that is not a shape or has no group.
std::shared_ptr<GVBitmapLayer>
GVLayerCommands::rasterizeThisShapeLayer(const std::shared_ptr<GVLayer> &layer) {
    auto doc = document();
    if (!doc || !layer) return nullptr;
    if (!layer->isShape()) {
        GVLog(QStringLiteral("Trying to rasterize layer %1, which isn't a shape layer")
                  .arg(layer->description()));
        return nullptr;
    }
    const auto &factory = GVShapeLayerFactory::installed();
    // Runs before the image is made, so whatever the hook changes in the layer is part of the
    // picture.
    if (factory.commitProcess) factory.commitProcess(*layer);
    auto group = doc->baseGroup()->groupForLayer(layer.get());
    if (!group) return nullptr;
    const QSizeF size = doc->canvasSize();
    cg::ImageRef image = factory.newImageForGraphics
                             ? factory.newImageForGraphics(*layer, QRectF(0, 0, size.width(), size.height()))
                             : nullptr;
    QString name = layer->layerName();
    // “Shape Layer 3” becomes “Bitmap Layer 3”; a name without that beginning, such as “Logo”, is
    // kept.
    if (name.startsWith(QLatin1String("Shape Layer")))
        name.replace(QLatin1String("Shape Layer"), QLatin1String("Bitmap Layer"));
    const float opacity = layer->opacity();
    const int mode = layer->compositingMode();
    // The bitmap gets a copy, so the shape layer still has its own mask when undo brings it back.
    std::shared_ptr<GVLayer> mask = layer->mask() ? layer->mask()->copy() : nullptr;
    // Must be read before the removal; afterwards indexIn would give the group's size and the
    // bitmap would land at the end.
    const size_t index = indexIn(*group, layer.get());
    group->removeLayer(layer);

    auto bitmap = image ? GVBitmapLayer::layerWithImage(image, QPointF(), doc)
                        : GVBitmapLayer::layerWithSize(size, doc);
    if (!bitmap) return nullptr;
    bitmap->setLayerName(name);
    // Reusing the id is what lets rasterizeShapeLayer restore the selection. The shape layer has
    // already left its group, so the tree does not hold the id twice.
    bitmap->setLayerId(layer->layerId());
    bitmap->setOpacity(opacity);
    bitmap->setCompositingMode(mode);
    bitmap->setMaskIsEnabled(layer->maskIsEnabledFlag());
    bitmap->setMaskIsLinked(layer->maskIsLinked());
    bitmap->setMaskIsSelected(layer->maskIsSelected());
    if (!layer->styleChain().empty()) {
        GVLayerFilterChain chain;
        // Filters are copied one by one so that the two layers do not share them; a null entry
        // stays null and keeps its position.
        for (const auto &filter : layer->styleChain())
            chain.push_back(filter ? filter->copy() : nullptr);
        bitmap->setStyleChain(chain);
        bitmap->setShowStyleChain(layer->showStyleChain());
    }
    if (mask) {
        mask->setDocument(doc);
        // Needs the bitmap's final id, so it has to come after setLayerId.
        mask->setParentLayerId(bitmap->layerId());
        bitmap->setMask(mask);
    }
    // The bitmap's set-up is not a step of its own: undo puts the shape layer back.
    if (ns::UndoManager *undo = doc->undoManager())
        undo->removeAllActionsWithTarget(static_cast<const void *>(bitmap.get()));
    group->addLayer(bitmap, index);
    doc->selectLayer(bitmap);
    // The overlay drew the shape layer's selection: it goes with the layer.
    if (auto canvas = doc->canvas()) canvas->setSurfaceNeedsDisplay();
    host_->makeCanvasFirstResponder();
    doc->setUndoActionName(KLLocalizedString("Rasterize Shape Layer"));
    return bitmap;
}

// ---- Masks ----

void GVLayerCommands::toggleLayerMaskAction() {
    auto doc = document();
    const auto targets = layerListClickedOrCurrentRows();
    if (!doc || targets.empty()) return;
    // The first target decides for all. If it has a mask, masks are deleted; if not, they are
    // added. Targets already in the wanted state are not changed, so with masks on the first and
    // third of three layers, both masks go and the second layer stays as it is.
    const bool hasMask = targets.front()->hostIfMask()->mask() != nullptr;
    for (const auto &each : targets) {
        auto layer = each->hostIfMask();
        if (layer->isLocked()) {
            layer->showLockedWarning();
            continue;
        }
        if (hasMask) {
            if (layer->mask()) layer->setMask(nullptr);
            doc->setUndoActionName(KLLocalizedString("Delete Layer Mask"));
        } else {
            if (!layer->mask()) layer->addMask();
            doc->setUndoActionName(KLLocalizedString("Add Layer Mask"));
        }
    }
}

void GVLayerCommands::toggleLayerMaskEnabledAction() {
    auto doc = document();
    const auto targets = layerListClickedOrCurrentRows();
    if (!doc || targets.empty()) return;
    const bool enabled = targets.front()->hostIfMask()->maskIsEnabled();
    for (const auto &each : targets) {
        auto layer = each->hostIfMask();
        if (layer->isLocked()) {
            layer->showLockedWarning();
            continue;
        }
        // Sets the opposite of the first target's state instead of flipping each layer, so a mixed
        // selection ends uniform.
        layer->setMaskIsEnabled(!enabled);
        // A mask that is switched off also gives up its selection; otherwise removeSelectedLayers
        // would delete the mask where the layer is meant.
        if (!layer->maskIsEnabled()) layer->setMaskIsSelected(false);
    }
    doc->setUndoActionName(enabled ? KLLocalizedString("Disable Layer Mask")
                                   : KLLocalizedString("Enable Layer Mask"));
}

void GVLayerCommands::ejectLayerMaskAction() {
    auto doc = document();
    if (!doc) return;
    // Every target is handled (a mask stands for its host); locked ones are skipped with the warning.
    for (const auto &each : layerListClickedOrCurrentRows()) {
        auto layer = each->hostIfMask();
        // Tested before the lock, so a locked layer without a mask shows no warning.
        if (!layer || !layer->mask()) continue;
        if (layer->isLocked()) {
            layer->showLockedWarning();
            continue;
        }
        layer->ejectLayerMaskToParentGroup();
    }
    doc->setUndoActionName(KLLocalizedString("Eject Layer Mask"));
}

// ---- Deleting ----

void GVLayerCommands::ensureOneLayer() {
    auto doc = document();
    // Only the base group's direct sublayers count: a document that holds nothing but an empty
    // group gets no extra layer.
    if (!doc || !doc->baseGroup() || !doc->baseGroup()->layers().empty()) return;
    auto layer = GVBitmapLayer::layerWithSize(doc->canvasSize(), doc);
    layer->setLayerName(KLLocalizedString("Bitmap Layer 1"));
    layer->setDirty(false);
    forgetSetUpOfNewLayer(*doc, layer);
    doc->baseGroup()->addAndSelectLayer(layer, 1);
    doc->selectLayer(layer);
}

// A right-click while exactly one row is selected removes the clicked layer; otherwise the whole
// selection goes. A declined unlock returns before anything is removed. Afterwards the document
// gets a layer if it became empty, a selection is set again, and the undo step is named.
void GVLayerCommands::removeSelectedLayers() {
    auto doc = document();
    if (!doc || !host_->endCurrentAccessoryWidgetForAction(QStringLiteral("removeSelectedLayers:"))) return;
    GVLayersListController *list = host_->commandLayersList();
    // Read before the removal, because the first of these rows later marks where the new selection
    // goes.
    const std::vector<int> rows =
        list && list->layersOutline() ? list->layersOutline()->selectedRowIndexes() : std::vector<int>{};
    const int clicked = clickedRow();
    QStringList ids = doc->selectedLayerIDs();
    size_t removedCount = 0;
    bool maskOnly = false;
    auto removeOne = [&](const std::shared_ptr<GVLayer> &target) {
        // A selected mask goes alone; its layer stays.
        if (target->isMask() || (target->mask() && target->maskIsSelected())) {
            auto host = target->hostIfMask();
            host->setMask(nullptr);
            host->setMaskIsSelected(false);
            maskOnly = true;
        } else if (auto parent = target->parentGroup()) {
            parent->removeLayer(target);
        }
        ++removedCount;
    };
    if (list && clicked >= 0 && rows.size() == 1) {
        auto layer = list->layerAtRow(clicked);
        if (!layer || layer->checkIfLockedAndStopIfUnlockDeclined()) return;
        // The ids left in the list are selected again at the end. The clicked layer's id is
        // dropped, unless only its selected mask goes and the layer itself stays.
        if (!(layer->mask() && layer->maskIsSelected())) ids.removeAll(layer->layerId());
        removeOne(layer);
    } else {
        ids.clear();
        const auto selected = doc->selectedLayers();
        // All locks are asked about before the first removal, so a refusal at the third layer does
        // not leave two already deleted.
        for (const auto &layer : selected)
            if (layer->checkIfLockedAndStopIfUnlockDeclined()) return;
        for (const auto &layer : doc->selectedLayersForHierarchicalInvoking())
            removeOne(layer);
        // Layers that lost only their mask are still in the document and stay selected; the lookup
        // by id leaves out those that were removed in the same step.
        if (maskOnly)
            for (const auto &layer : selected)
                if (doc->layerForLayerId(layer->layerId())) ids.append(layer->layerId());
    }
    ensureOneLayer();
    if (!ids.isEmpty()) {
        doc->setSelectedLayerIds(ids);
    } else if (!rows.empty() && list && list->layersOutline()) {
        // With nothing left to reselect, the row where the selection began is used, or the last
        // row if the list became shorter. If rows 3 and 4 of five were removed, three remain and
        // min(3, 2) selects row 2.
        const int count = list->layersOutline()->numberOfRows();
        if (count > 0) list->layersOutline()->selectRowIndexes({std::min(rows.front(), count - 1)}, false);
    }
    // The step is always named, whatever was selected.
    if (maskOnly && removedCount == 1)
        doc->setUndoActionName(KLLocalizedString("Delete Layer Mask"));
    else if (rows.size() >= 2 && !(list && clicked >= 0 && rows.size() == 1))
        doc->setUndoActionName(KLLocalizedString("Delete Layers"));
    else
        doc->setUndoActionName(KLLocalizedString("Delete Layer"));
}

// Deletes the given layer whatever is selected. For a mask the lock of its host is the one that
// counts, and a declined unlock changes nothing.
void GVLayerCommands::removeDroppedLayer(const std::shared_ptr<GVLayer> &layer) {
    auto doc = document();
    if (!doc || !layer) return;
    auto host = layer->hostIfMask();
    if (!host || host->checkIfLockedAndStopIfUnlockDeclined()) return;
    if (layer->isMask()) {
        host->setMask(nullptr);
        host->setMaskIsSelected(false);
        doc->setUndoActionName(KLLocalizedString("Delete Layer Mask"));
        // No layer has left the tree here, so the check for an empty document can be skipped.
        return;
    }
    if (auto parent = layer->parentGroup()) parent->removeLayer(layer);
    ensureOneLayer();
    doc->setUndoActionName(KLLocalizedString("Delete Layer"));
}
