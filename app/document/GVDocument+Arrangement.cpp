// The document's commands over the layer tree as a whole: merging the selected layers, merging down,
// merging the visible layers, stamping, flattening, moving a layer up and down the stack, and adding a
// layer made from an image. They decide which layers take part and where the result goes; the layer
// classes do the pixel work. Each leaves the undo steps of the group operations it uses, and a refused
// command (locked layers, nothing to merge) changes nothing.

#include "document/GVDocument.h"
#include "document/GVShapeGraphicsPasteboard.h"

#include "document/GVUndoManager.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVLog.h"
#include "foundation/GVTracour.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"

#include <QApplication>
#include <limits>

namespace {

using LayerList = std::vector<std::shared_ptr<GVLayer>>;

const QString kMergeLockedMessage = QStringLiteral("One or more layers to be merged are locked.");

// The index that puts a layer on top of any group.
constexpr size_t kTopIndex = size_t(std::numeric_limits<qint64>::max());

void postLayerChange(const std::shared_ptr<GVLayer> &layer) {
    ns::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("GVLayerChangeNotification"),
                                                                 layer.get());
}

} // namespace

// ---- What the commands use of the canvas ----------------------------------------------------------

void GVDocument::askCanvasToCommitCurrentAccessory() {
    // dynamic_cast gives null both without a canvas and for one lacking these services, and then
    // nothing is committed.
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas().get()))
        services->askToCommitCurrentAccessory(true, nullptr);
}

void GVDocument::showCanvasNotification(const QString &text, int kind) const {
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas().get()))
        services->showNotificationWithString(text, kind);
    else
        GVLog(text);
}

void GVDocument::beep() const {
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas().get()))
        services->beep();
    else
        QApplication::beep();
}

void GVDocument::paletteSelectLayer(const std::shared_ptr<GVLayer> &layer) {
    if (!layer) return;
    if (auto *services = dynamic_cast<GVLayerCanvasServices *>(canvas().get()))
        services->selectLayerInPalette(layer);
    selectLayer(layer);
}

void GVDocument::trace(const QString &text) const {
    if (!GVTracourShouldTrace) return;
    const QString description = QStringLiteral("<GVDocument: 0x%1>").arg(quintptr(this), 0, 16);
    GVTracour::trace(QStringLiteral("%1 %2").arg(description, text));
}

// ---- The composite of the selected layers --------------------------------------------------------

std::shared_ptr<GVImageAccumulator>
GVDocument::accumulatorOfSelectedLayersIgnoreSelection(bool ignoreSelection) {
    // Selected layers come topmost first, so the loop runs backwards and blends from the bottom
    // up. The result is null when nothing is selected or when no image or buffer can be made, and
    // callers test for that.
    const LayerList selected = selectedLayers();
    if (selected.empty()) return nullptr;
    ci::CIImagePtr image = emptyBaseImage();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        image = GVGroupLayer::layerCIImageByBlendingOntoImage(**it, image, 1.0, true);
    if (!image) return nullptr;
    image = image->imageByCroppingToRect(canvasBounds());
    // The buffer spans the canvas whatever the layers cover, so a merge gives a canvas-sized layer.
    auto accumulator = makeAcc();
    if (!accumulator) return nullptr;
    const auto selection = ignoreSelection ? nullptr : canvasSelectionMask();
    const ci::CIImagePtr mask =
        selection && canvasSelectionMaskImage() ? selection->CIImageForMasking() : nullptr;
    if (mask) {
        // The mask is set for this one draw and cleared again, so that later drawing into the
        // returned accumulator is not clipped by it.
        accumulator->setMask(mask);
        accumulator->drawOverImage(image, canvasBounds());
        accumulator->setMask(nullptr);
    } else {
        accumulator->setImage(image);
    }
    return accumulator;
}

cg::ImageRef GVDocument::newCGImageOfSelectedLayersIgnoreSelection(bool ignoreSelection) {
    auto accumulator = accumulatorOfSelectedLayersIgnoreSelection(ignoreSelection);
    if (!accumulator) return nullptr;
    return createCGImageFromCIImage(accumulator->image(), canvasBounds());
}

// ---- Merging -------------------------------------------------------------------------------------

void GVDocument::mergeSelectedLayers() {
    // A locked layer, a missing accumulator, merged layer or parent each end the command before
    // the tree changes. The pixels are taken without regard to the canvas selection. When the
    // selected layers are all shapes, mergeSelectedLayersAsShapes joins their graphics instead of
    // their pixels.
    const LayerList selected = selectedLayers();
    if (selected.empty()) return;
    for (const auto &layer : selected)
        if (layer->isLocked()) return showCanvasNotification(kMergeLockedMessage, 3);
    if (std::all_of(selected.begin(), selected.end(), [](const auto &layer) { return layer->isShape(); }))
        return mergeSelectedLayersAsShapes();

    auto accumulator = accumulatorOfSelectedLayersIgnoreSelection(true);
    if (!accumulator) return;
    auto merged = GVBitmapLayer::layerWithCIImage(accumulator->image(), QPointF(0, 0), sharedDocument());
    if (!merged) return;
    const auto &highest = selected.front();
    const auto parent = highest->parentGroup();
    if (!parent) return;
    merged->setLayerName(highest->layerName());
    // Drops undo steps that setting up the new layer may have left. It has to come before
    // addLayer, or a step registered there for taking the layer out again could be dropped too.
    if (GVUndoManager *undo = gvUndoManager()) undo->removeAllActionsWithTarget(merged);
    // The result goes in at the highest layer's index while the originals are still there. With
    // layers at 1, 2 and 3 it enters at 3, pushes the highest to 4, and ends at 1 once the three
    // are gone.
    parent->addLayer(merged, highest->indexInGroup());
    for (const auto &layer : selected)
        if (auto group = layer->parentGroup()) group->removeLayer(layer);
    setSelectedLayerId(merged->layerId());
}

void GVDocument::mergeSelectedLayersAsShapes() {
    const LayerList selected = selectedLayers();
    if (selected.size() < 2) return;
    const auto target = selected.back();
    // From the one nearest the target upward, so higher graphics end up above lower ones.
    const auto &shapes = GVInstalledShapeGraphicsPasteboard();
    for (auto it = selected.rbegin() + 1; it != selected.rend(); ++it)
        if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(target.get()))
            bitmap->pasteLayerOnTop(*it);
        else if (target->isShape() && (*it)->isShape() && shapes.mergeShapeLayer)
            shapes.mergeShapeLayer(*target, **it);
        else
            target->pasteLayerOnTop();
    for (auto it = selected.begin(); it + 1 != selected.end(); ++it)
        if (auto group = (*it)->parentGroup()) group->removeLayer(*it);
    setSelectedLayerId(target->layerId());
}

void GVDocument::mergeCurrentLayerDown() {
    // The pending canvas edit is committed first so that it is part of the merge. After that the
    // clicked row wins over the current layer, but two or more selected layers win over both and
    // go to mergeSelectedLayers.
    askCanvasToCommitCurrentAccessory();
    std::shared_ptr<GVLayer> layer = currentLayer();
    if (auto controller = windowController()) {
        const int clicked = controller->layersListClickedRow();
        if (clicked >= 0)
            if (auto item = controller->layersListItemAtRow(clicked)) layer = item;
    }
    if (selectedLayerIDs().size() >= 2) return mergeSelectedLayers();
    if (!layer) return;
    if (auto group = layer->asGroup()) {
        if (group->isBaseGroup()) return;
        if (group->isLocked()) return showCanvasNotification(kMergeLockedMessage, 3);
        if (auto merged = group->mergeLayers()) paletteSelectLayer(merged);
        return;
    }
    const auto parent = layer->parentGroup();
    const size_t index = layer->indexInGroup();
    // Index 0 is the bottom of a group, so there is no sibling below to merge onto.
    if (!parent || index == 0) {
        GVLog(QStringLiteral("I can't merge this layer down."));
        return;
    }
    const auto upper = layer;
    const auto lower = parent->layers().at(index - 1);
    if (upper->isLocked() || lower->isLocked()) return showCanvasNotification(kMergeLockedMessage, 3);
    if (lower->isGroup()) return;
    // A shape layer onto a shape layer: the upper one's graphics (processed) join the lower one's.
    const auto &shapes = GVInstalledShapeGraphicsPasteboard();
    if (lower->isShape() && upper->isShape() && shapes.mergeShapeLayer) {
        // Registered before the removal: undo steps play back last first, so the upper layer is in
        // its group again by the time it is selected.
        registerUndoSelectingLayer(upper);
        if (!shapes.mergeShapeLayer(*lower, *upper)) return;
        lower->setLayerName(upper->layerName());
        parent->removeLayer(upper);
        lower->didChange();
        postLayerChange(lower);
        paletteSelectLayer(lower);
        setUndoActionName(KLLocalizedString("Merge"));
        return;
    }
    std::shared_ptr<GVLayer> target = lower;
    // A bitmap layer onto a shape layer: the shape layer becomes a bitmap layer of its picture at its
    // place first (as Rasterize Shape Layer does), which then takes the upper layer's pixels.
    if (lower->isShape() && upper->isBitmap() && !upper->isMask())
        if (auto controller = windowController())
            if (auto rasterized = controller->rasterizeThisShapeLayer(lower)) target = rasterized;
    // Cast from target, not from lower, because rasterizing may have put a new layer in its place.
    // A target of another kind gives null.
    auto *lowerBitmap = dynamic_cast<GVBitmapLayer *>(target.get());
    if (!lowerBitmap || lower->isMask() || !(upper->isBitmap() || upper->isShape())) {
        // The layer below cannot take the upper one's content: it beeps, and both layers stay.
        if (lowerBitmap)
            lowerBitmap->pasteLayerOnTop(upper);
        else
            lower->pasteLayerOnTop();
        return;
    }

    registerUndoSelectingLayer(upper);
    // Canvas updates are held back on both layers until the name, the pixels and the tree agree.
    // Each push needs its pop, and didChange comes after the pops so that it announces the
    // finished state.
    upper->pushShouldHaltCanvasUpdates();
    target->pushShouldHaltCanvasUpdates();
    target->setLayerName(upper->layerName());
    lowerBitmap->pasteLayerOnTop(upper);
    parent->removeLayer(upper);
    upper->popShouldHaltCanvasUpdates();
    target->popShouldHaltCanvasUpdates();
    target->didChange();
    postLayerChange(target);
    paletteSelectLayer(target);
    setUndoActionName(KLLocalizedString("Merge"));
}

void GVDocument::registerUndoSelectingLayer(const std::shared_ptr<GVLayer> &layer) {
    GVUndoManager *undo = gvUndoManager();
    if (!undo) return;
    // The undo step holds the layer weakly, so the undo stack does not keep it alive; if it is
    // gone when the step runs, the selection stays as it is.
    std::weak_ptr<GVLayer> weakLayer = layer;
    undo->registerUndoWithTarget(sharedDocument(), [weakLayer](GVDocument &document) {
        if (auto selected = weakLayer.lock()) document.paletteSelectLayer(selected);
    });
}

// ---- Arrangement ---------------------------------------------------------------------------------

std::shared_ptr<GVLayer> GVDocument::firstSelectedRowLayer(int *row) const {
    // Set to -1 up front, so callers get a defined value when there is no window or no selected
    // row. With several rows selected, only the first in the list counts.
    if (row) *row = -1;
    auto controller = windowController();
    if (!controller) return nullptr;
    const std::vector<int> rows = controller->layersListSelectedRows();
    if (rows.empty()) return nullptr;
    if (row) *row = rows.front();
    return controller->layersListItemAtRow(rows.front());
}

// Takes the layer out before putting it in, so index counts positions without the layer itself.
// The callers hold a shared_ptr to it, which keeps it alive in between.
void GVDocument::moveLayerTo(const std::shared_ptr<GVLayer> &layer,
                             const std::shared_ptr<GVGroupLayer> &group, size_t index) {
    registerUndoSelectingLayer(layer);
    layer->removeFromGroup();
    group->addAndSelectLayer(layer, index);
}

void GVDocument::bringLayerToFront() {
    int row = -1;
    auto layer = firstSelectedRowLayer(&row);
    // Row 0 is the top of the list, so there is nothing left to do. A layer inside a group leaves
    // it for the base group.
    if (!layer || row == 0) return;
    moveLayerTo(layer, baseGroup_, kTopIndex);
}

void GVDocument::bringLayerForward(const std::shared_ptr<GVLayer> &sender) {
    int row = -1;
    auto layer = firstSelectedRowLayer(&row);
    if (sender) layer = sender;
    if (!layer || (!sender && row == 0)) return;
    const auto parent = layer->parentGroup();
    if (!parent) return;
    const size_t index = layer->indexInGroup();
    const bool topmost = index + 1 >= parent->layers().size();
    // At the top of its group the layer steps out to the place directly above that group: a group
    // at index 2 of its parent gives index 3. In the base group there is nowhere higher.
    if (topmost) {
        if (parent->isBaseGroup()) return;
        const auto grandParent = parent->parentGroup();
        if (!grandParent) return;
        moveLayerTo(layer, grandParent, parent->indexInGroup() + 1);
        return;
    }
    const auto above = parent->layers().at(index + 1);
    // An expanded group above is entered at its bottom, the next place up in the list; a collapsed
    // one is passed over like a single layer.
    if (auto group = above->asGroup(); group && group->isExpanded()) {
        moveLayerTo(layer, group, 0);
        return;
    }
    // The sibling's index before the removal: once the layer is out it is the place directly above it.
    moveLayerTo(layer, parent, index + 1);
}

void GVDocument::sendLayerBackward() {
    auto layer = firstSelectedRowLayer();
    if (!layer) return;
    const auto parent = layer->parentGroup();
    if (!parent) return;
    const size_t index = layer->indexInGroup();
    if (parent->isBaseGroup() && index == 0) return;
    if (index > 0) {
        const auto below = parent->layers().at(index - 1);
        if (auto group = below->asGroup(); group && group->isExpanded()) {
            moveLayerTo(layer, group, kTopIndex);
            return;
        }
        // With A, B, C from the bottom, sending C back removes it and inserts it at 1, which gives
        // A, C, B.
        moveLayerTo(layer, parent, index - 1);
        return;
    }
    const auto grandParent = parent->parentGroup();
    if (!grandParent) return;
    // Takes the group's own index, which pushes the group up by one and leaves the layer directly
    // below it.
    moveLayerTo(layer, grandParent, parent->indexInGroup());
}

void GVDocument::sendLayerToBack() {
    auto layer = firstSelectedRowLayer();
    if (!layer) return;
    const auto parent = layer->parentGroup();
    // Index 0 inside a nested group is not the back yet, so such a layer still moves to the base
    // group.
    if (!parent || (parent->isBaseGroup() && layer->indexInGroup() == 0)) return;
    moveLayerTo(layer, baseGroup_, 0);
    setUndoActionName(KLLocalizedString("Send Layer to Back"));
}

// ---- Adding, stamping, merging the visible layers and flattening ---------------------------------

std::shared_ptr<GVBitmapLayer> GVDocument::addNewLayerWithImage(const cg::ImageRef &image) {
    if (!image) return nullptr;
    // The first image in an empty document sets the canvas size: one of 640 × 480 pixels gives a
    // 640 × 480 canvas. Otherwise the size stays, and the layer goes in at the bottom, index 0.
    if (baseGroup_->layers().empty())
        setCanvasSize(QSizeF(double(image->width()), double(image->height())), 6);
    auto layer = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument());
    if (!layer) return nullptr;
    baseGroup_->addLayer(layer, 0);
    return layer;
}

// A visible top-level group that mixes visible and hidden layers rules the command out. A lone
// group passes by itself, since its contents can be merged into one layer; otherwise at least two
// visible top-level layers are needed.
bool GVDocument::canMergeVisibleLayers() const {
    const auto &top = baseGroup_->layers();
    for (const auto &layer : top)
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer);
            group && group->visible() && group->hasMixOfVisibleAndNonVisibleLayers())
            return false;
    if (top.size() == 1 && top.front()->isGroup()) return true;
    return std::count_if(top.begin(), top.end(), [](const auto &layer) { return layer->visible(); }) >= 2;
}

// Climbs from the current layer to its ancestor directly in the base group and returns that one's
// index: a layer inside a group at base index 2 gives 2, whatever its own index. No current layer,
// or one outside the tree, gives 0.
size_t GVDocument::baseIndexOfSelectedLayer() {
    auto layer = currentLayer();
    while (layer) {
        auto parent = layer->parentGroup();
        if (!parent) return 0;
        if (parent == baseGroup_) return layer->indexInGroup();
        layer = parent;
    }
    return 0;
}

void GVDocument::stampVisibleLayers() {
    askCanvasToCommitCurrentAccessory();
    auto current = currentLayer();
    // The stamp goes into the current layer's group directly above it, or on top of the base group
    // when there is no current layer. The existing layers stay.
    const auto parent = current ? current->parentGroup() : baseGroup_;
    if (!parent) return;
    const cg::ImageRef image = newCGImage();
    if (!image) return;
    auto stamp = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument());
    if (!stamp) return;
    stamp->setLayerName(QStringLiteral("Stamp"));
    if (GVUndoManager *undo = gvUndoManager()) undo->removeAllActionsWithTarget(stamp);
    parent->addLayer(stamp, current ? current->indexInGroup() + 1 : kTopIndex);
}

void GVDocument::mergeVisibleLayers() {
    if (!canMergeVisibleLayers()) return beep();
    LayerList visible;
    baseGroup_->putAllVisibleLayersInThisHereArray(visible);
    for (const auto &layer : visible)
        if (layer->locked())
            return showCanvasNotification(
                QStringLiteral("Sorry, but I can't merge layers because \u201c%1\u201d is locked")
                    .arg(layer->layerName()),
                3);
    askCanvasToCommitCurrentAccessory();
    // A copy, because the removal loop below changes the base group's own list while this one is
    // being walked.
    const LayerList top = baseGroup_->layers();
    const auto lowest =
        std::find_if(top.begin(), top.end(), [](const auto &layer) { return layer->visible(); });
    // Reached when the only top-level layer is a hidden group, which canMergeVisibleLayers lets
    // through.
    if (lowest == top.end()) return beep();

    const cg::BitmapContextRef context = newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    const cg::ImageRef image = context ? context->createImage() : nullptr;
    if (!image) return;
    QString name = (*lowest)->layerName();
    size_t index = size_t(lowest - top.begin());
    // A visible current layer lends its name and top-level place to the result; otherwise the
    // lowest visible layer does.
    if (auto current = currentLayer(); current && current->visible()) {
        name = current->layerName();
        index = baseIndexOfSelectedLayer();
    }
    for (const auto &layer : top)
        if (layer->visible()) baseGroup_->removeLayer(layer);
    // The index was counted before the removal and may now lie past the end: a current layer at 4
    // of five, with three removed and two left, gives 2.
    index = std::min(index, baseGroup_->layers().size());

    auto merged = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument());
    if (!merged) return;
    merged->setLayerName(name);
    if (GVUndoManager *undo = gvUndoManager()) undo->removeAllActionsWithTarget(merged);
    baseGroup_->addLayer(merged, index);
    paletteSelectLayer(merged);
    postLayerChange(merged);
}

void GVDocument::flattenImage() {
    LayerList all;
    baseGroup_->putAllLayersInThisHereArray(all);
    // Hidden layers are checked as well, since flattening drops them too.
    for (const auto &layer : all)
        if (layer->locked())
            return showCanvasNotification(
                QStringLiteral("Sorry, but I can't flatten this image because \u201c%1\u201d is locked")
                    .arg(layer->layerName()),
                3);
    askCanvasToCommitCurrentAccessory();
    trace(QStringLiteral("flattenImage:nil"));
    const cg::BitmapContextRef context = newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    const cg::ImageRef image = context ? context->createImage() : nullptr;
    if (!image) return;
    // Read before removeAllLayers empties the list; back() is the topmost layer.
    const QString name = baseGroup_->layers().empty() ? QString() : baseGroup_->layers().back()->layerName();
    // The group has to be empty before addNewLayerWithImage, which then fits the canvas to the
    // image.
    baseGroup_->removeAllLayers();
    auto flat = addNewLayerWithImage(image);
    if (!flat) return;
    flat->setLayerName(name);
    paletteSelectLayer(flat);
    postLayerChange(flat);
}
