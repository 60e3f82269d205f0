// The commands that start an accessory on the selection or on layers: stroking the selection,
// offsetting a layer, data merge, resizing the selection by a handle and the scale-and-rotate or
// perspective transform of the current layer or of all selected bitmap layers together; and
// committing, cancelling or ending the running accessory for other commands. The accessories come
// from the tools' makers (GVCanvasToolOperations).

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/Menu.h"

#include <algorithm>

namespace {

using TransformedLayer = GVCanvasToolOperations::TransformedLayer;

// Builds accessories through toolOperations() and hands them to setAccessoryWidget, after which
// the rest of the code reaches the running one through currentAccessory(). A null accessory from a
// maker ends the command quietly. Layer transforms enter through multiLayerTransformSelection,
// which passes kinds other than 2 and plain single-layer cases on to the three-argument
// transformSelection. Both commit a running accessory before they measure, trim and image the
// layers, so the new transform starts from the committed state. The commit, cancel and end
// functions forward to the current accessory and do nothing to the canvas when there is none.
void alertNoVisiblePixels() {
    GVRunAlertPanel(QObject::tr("No visible pixels"), QObject::tr("No pixels are selected for a transform."),
                    QObject::tr("OK"));
}

// A frame of less than one pixel in either direction counts as nothing to transform: 0.5 by 40 is
// too small, 1 by 1 is not. A default QRectF, 0 by 0, is caught as well.
bool tooSmall(const QRectF &frame) {
    return frame.width() < 1 || frame.height() < 1;
}

} // namespace

// The stroke follows the outline of the selection, taken from the mask's vector path when it has
// one and otherwise made by bezierPathFromBitmapSelection. Without a document or a selection
// nothing happens.
void GVCanvas::strokeSelection(QObject *) {
    auto document = this->document();
    if (!document || !hasSelection()) return;
    auto layer = document->currentLayer();
    if (!layer || layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
    // A layer has to pass the cast and also answer isBitmap(), so a GVBitmapLayer that answers
    // false is turned away too.
    if (!bitmap || !layer->isBitmap()) {
        GVLog(QStringLiteral("I can only stroke bitmap layers"));
        return;
    }
    std::optional<cg::Path> path;
    if (selectionMaskLayer_)
        if (const auto &vector = selectionMaskLayer_->selectionPath()) path = vector->nspath();
    // A missing path and an empty one are treated alike, both here and after the fallback, so the
    // accessory never receives an empty outline.
    if (!path || path->isEmpty()) path = bezierPathFromBitmapSelection();
    if (!path || path->isEmpty()) {
        showNotificationWithString(tr("Could not create outline from selection."), 3);
        return;
    }
    if (auto accessory = toolOperations().makeStrokeSelectionAccessory(this, bitmap, *path))
        setAccessoryWidget(accessory);
}

void GVCanvas::beginLayerOffset(QObject *) {
    auto document = this->document();
    auto bitmap = document ? std::dynamic_pointer_cast<GVBitmapLayer>(document->currentLayer()) : nullptr;
    if (!bitmap || !bitmap->isBitmap()) return;
    // Declining here ends the command before the pending delta is committed and before an
    // accessory exists.
    if (!bitmap->flattenSelectionFiltersAfterAsking()) return;
    // The delta is committed before the accessory is made, so the offset starts from the settled
    // layer.
    bitmap->commitDelta();
    if (auto accessory = toolOperations().makeOffsetAccessory(this, bitmap)) {
        setAccessoryWidget(accessory);
        document->selectLayer(bitmap);
    }
}

void GVCanvas::showDataMergePalette(QObject *) {
    // Calling this again while a data merge runs leaves that accessory and its state alone. A
    // running accessory of another kind does not stop the command here.
    if (auto running = currentAccessory(); running && running->isDataMergeAccessory()) return;
    auto document = this->document();
    if (!document) return;
    if (auto accessory = toolOperations().makeDataMergeAccessory(this, document->currentLayer()))
        setAccessoryWidget(accessory);
}

// Transforms the selection mask itself, not the pixels under it; the layers keep their content.
void GVCanvas::beginResizingSelectionWithHandle(int handle, const GVEventPtr &event) {
    if (!hasSelection() || !selectionMaskLayer_) return;
    // Trimming comes before CIImage() is read, so the image given to the accessory belongs to the
    // trimmed mask.
    selectionMaskLayer_->trimToOpaqueFrame();
    auto accessory = toolOperations().makeSelectionScaleAndRotateAccessory(this, selectionMaskLayer_,
                                                                           selectionMaskLayer_->CIImage());
    if (!accessory) return;
    setAccessoryWidget(accessory);
    // The drag continues straight from the press that hit the handle, so the accessory has to be
    // installed first. With a null event it opens without a drag and the handle is not used.
    if (event) accessory->trackResizeKnob(handle, event, this);
    showNotificationWithString(tr("Transforming selection"), 2);
}

// Handles belong to the scale-and-rotate transform, hence the fixed kind 2.
void GVCanvas::beginResizingLayersWithHandle(int handle, const GVEventPtr &event) {
    multiLayerTransformSelection(2, handle, event);
}

// The map is ignored: the event comes from interaction().regionEvent, so that has to hold the
// press before this runs. If it is null, the transform still opens, only without a drag.
void GVCanvas::beginResizingLayersWithHandle(int handle, const QVariantMap &) {
    beginResizingLayersWithHandle(handle, interaction().regionEvent);
}

void GVCanvas::beginResizingSelectionWithHandle(int handle, const QVariantMap &) {
    beginResizingSelectionWithHandle(handle, interaction().regionEvent);
}

// No sender, or a sender without a "tag" property, means kind 2, scale and rotate. A menu item
// always gives its own tag, so an item tagged 0 yields 0, and the transform code treats everything
// except 2 as perspective.
int GVCanvas::transformKindForSender(QObject *sender) {
    if (!sender) return 2;
    if (auto *item = qobject_cast<ns::MenuItem *>(sender)) return int(item->tag());
    const QVariant tag = sender->property("tag");
    return tag.isValid() ? tag.toInt() : 2;
}

void GVCanvas::transformSelection(QObject *sender) {
    multiLayerTransformSelection(transformKindForSender(sender), 0, nullptr);
}

// Runs in stages: collect the layers and check locks, ask about filters, commit the running
// accessory, prepare the pixels, then start the new accessory. Locks are checked first, so one
// locked layer stops the command while all of them are still unchanged.
void GVCanvas::multiLayerTransformSelection(int kind, int handle, const GVEventPtr &event) {
    auto document = this->document();
    if (!document) return;
    // This copy is used again at the end to rebuild the selection, so it has to be taken before
    // the commit below can change what is selected.
    const auto selected = document->selectedLayers();
    for (const auto &layer : selected)
        if (layer->isLocked()) {
            layer->showLockedWarning();
            return;
        }
    // The bitmap layers, groups giving all of theirs, each once.
    std::vector<std::shared_ptr<GVBitmapLayer>> collected;
    // If a group and one of the layers inside it are both selected, that layer arrives twice but
    // is collected once; otherwise it would be transformed twice.
    auto take = [&collected](const std::shared_ptr<GVLayer> &layer) {
        auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
        if (bitmap && layer->isBitmap() &&
            std::find(collected.begin(), collected.end(), bitmap) == collected.end())
            collected.push_back(bitmap);
    };
    for (const auto &layer : selected) {
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer))
            for (const auto &inner : group->allLayers())
                take(inner);
        else
            take(layer);
    }
    // The first lock check saw only the selected layers themselves. This one catches a locked
    // bitmap inside an unlocked group.
    for (const auto &layer : collected)
        if (layer->isLocked()) {
            layer->showLockedWarning();
            return;
        }
    const auto current = document->currentLayer();
    // A single collected layer takes the short way only if it is also the current layer, because
    // transformSelection works on the current layer alone. With a group as the current layer and
    // one bitmap inside it, the work stays here.
    if (kind != 2 || collected.empty() || (collected.size() == 1 && collected.front() == current)) {
        transformSelection(kind, handle, event);
        return;
    }
    // The questions come before the running accessory is committed, so a refusal leaves that
    // accessory running.
    for (const auto &layer : collected) {
        if (!layer->flattenSelectionFiltersAfterAsking()) return;
        layer->askToFlattenGeneratorFilters();
    }
    if (auto running = currentAccessory()) {
        // The kind is read before the commit, so the answer describes the accessory as it was
        // while running.
        const bool transform = running->isTransformAccessory();
        commitCurrentAccessoryWidget();
        // Choosing the command again applies the running transform.
        if (transform) return;
    }
    std::vector<std::shared_ptr<GVBitmapLayer>> kept;
    for (const auto &layer : collected) {
        // Floating pixels are placed before anything is measured, so they count in opaqueFrame().
        layer->placeFloatImageAndDestroyCache(true);
        layer->willUseUndoAccumulator();
        // Without a selection the whole layer is transformed, so empty layers drop out and the
        // others are trimmed. With a selection no layer is dropped or trimmed, since only the
        // selected pixels move.
        if (!hasSelection()) {
            if (tooSmall(layer->opaqueFrame())) continue;
            layer->trimToOpaqueFrame();
        }
        kept.push_back(layer);
    }
    if (kept.empty()) {
        alertNoVisiblePixels();
        return;
    }
    showNotificationWithString(tr("Transforming layers"), 2);
    // The cast gives null when the current layer is no bitmap. Null is never in kept, so the first
    // kept layer leads: with a group holding A and B as the current layer, A becomes primary.
    const auto currentBitmap = std::dynamic_pointer_cast<GVBitmapLayer>(current);
    const auto primary =
        std::find(kept.begin(), kept.end(), currentBitmap) != kept.end() ? currentBitmap : kept.front();
    const QRectF selected_bounds = selectionBounds();
    auto imageOf = [&](const std::shared_ptr<GVBitmapLayer> &layer) -> ci::CIImagePtr {
        if (!hasSelection()) return layer->CIImage();
        // The selected pixels come at the origin; they go back to where the selection is.
        auto image = layer->CIImageFromSelection();
        // With a selection at (30, 40), the image moves from (0, 0) to (30, 40). A null image is
        // passed on as it is.
        return image ? image->imageByTranslating(selected_bounds.x(), selected_bounds.y()) : image;
    };
    std::vector<TransformedLayer> others;
    for (const auto &layer : kept)
        if (layer != primary) others.push_back({layer, imageOf(layer)});
    auto accessory = toolOperations().makeScaleAndRotateAccessory(this, {primary, imageOf(primary)}, others);
    // Leaving here keeps the document's selection as it was; it is changed only once the accessory
    // is installed.
    if (!accessory) return;
    setAccessoryWidget(accessory);

    // The selection keeps the kept layers and the groups holding any of them, in their order.
    std::vector<std::shared_ptr<GVLayer>> selection;
    for (const auto &layer : selected) {
        if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer)) {
            const auto inner = group->allLayers();
            // One kept layer inside is enough to keep the group. If group G holds an empty A and a
            // filled B, and an empty C is selected beside it, the new selection is G alone.
            const bool holds = std::any_of(kept.begin(), kept.end(), [&inner](const auto &k) {
                return std::find(inner.begin(), inner.end(), std::static_pointer_cast<GVLayer>(k)) !=
                       inner.end();
            });
            if (holds) selection.push_back(layer);
        } else if (std::find(kept.begin(), kept.end(), std::dynamic_pointer_cast<GVBitmapLayer>(layer)) !=
                   kept.end()) {
            selection.push_back(layer);
        }
    }
    document->selectLayers(selection);
    // The drag starts last, when the accessory is installed and the selection is final.
    if (event) accessory->trackResizeKnob(handle, event, this);
}

// Handles one layer, the current one, for both kinds of transform. The steps match the multi-layer
// version: lock, filters, running accessory, floating pixels, then trimming.
void GVCanvas::transformSelection(int kind, int handle, const GVEventPtr &event) {
    auto document = this->document();
    if (!document) return;
    const auto current = document->currentLayer();
    auto layer = std::dynamic_pointer_cast<GVBitmapLayer>(current);
    if (!layer || !current->isBitmap()) {
        GVLog(QStringLiteral("I can only transform bitmap layers"));
        return;
    }
    if (layer->isLocked()) {
        layer->showLockedWarning();
        return;
    }
    if (!layer->flattenSelectionFiltersAfterAsking()) return;
    layer->askToFlattenGeneratorFilters();
    if (auto running = currentAccessory()) {
        const bool transform = running->isTransformAccessory();
        commitCurrentAccessoryWidget();
        // As with several layers, repeating the command during a transform only applies that
        // transform. An accessory of another kind is committed and the new transform goes on.
        if (transform) return;
    }
    layer->placeFloatImageAndDestroyCache(true);
    layer->willUseUndoAccumulator();
    if (!hasSelection()) {
        if (tooSmall(layer->opaqueFrame())) {
            alertNoVisiblePixels();
            return;
        }
        layer->trimToOpaqueFrame();
    }
    showNotificationWithString(tr("Transforming layer"), 2);
    if (kind == 2) {
        ci::CIImagePtr image = layer->CIImage();
        // With a selection only the selected pixels are lifted out, and they are shifted from the
        // origin back to the place of the selection.
        if (hasSelection()) {
            const QRectF bounds = selectionBounds();
            image = layer->CIImageFromSelection();
            if (image) image = image->imageByTranslating(bounds.x(), bounds.y());
        }
        auto accessory = toolOperations().makeScaleAndRotateAccessory(this, {layer, image}, {});
        if (!accessory) return;
        setAccessoryWidget(accessory);
        document->selectLayer(layer);
        if (event) accessory->trackResizeKnob(handle, event, this);
        return;
    }
    // If an accessory is still current after the commit above, the perspective transform does not
    // start over it.
    if (currentAccessory()) return;
    QRectF frame;
    ci::CIImagePtr image;
    if (shouldRestrictToSelection()) {
        frame = selectionBounds();
        image = layer->translatedCIImageFromSelection();
    } else {
        frame = layer->opaqueFrame();
        image = layer->CIImage();
        // The crop makes the image cover the same area as the frame that is passed along with it.
        if (image) image = image->imageByCroppingToRect(frame);
    }
    // The tool changes before the accessory is installed, so the switch cannot act on the new
    // accessory.
    if (window_) window_->selectToolWithTag(16);
    auto accessory = toolOperations().makePerspectiveTransformAccessory(this, frame, image, layer);
    if (!accessory) return;
    // The selection is hidden only once an accessory exists, so a failed start leaves it visible.
    setHideSelection(true);
    setAccessoryWidget(accessory);
    document->selectLayer(layer);
}

void GVCanvas::commitCurrentAccessoryWidget() {
    if (auto accessory = currentAccessory()) accessory->commitOperation(this);
}

void GVCanvas::cancelCurrentAccessoryWidget() {
    if (auto accessory = currentAccessory()) accessory->cancelOperation(this);
}

// Returns whether the calling action may go on, and writes the same value to shouldContinue if
// that is given. Without a running accessory the answer is true.
bool GVCanvas::endCurrentAccessoryWidgetForAction(const QString &action, bool *shouldContinue) {
    bool goOn = true;
    if (auto accessory = currentAccessory()) {
        // The action is set before the question, so the accessory can take it into account when it
        // asks.
        accessory->setEndingAction(action);
        goOn = accessory->askToCancelOrCommitOperationForAction(this);
    }
    if (shouldContinue) *shouldContinue = goOn;
    return goOn;
}
