// Editing a group as a whole: merging it into one bitmap layer, committing the filters of the bitmap
// layers inside it, moving and nudging its children together, and the visibility operations of the
// layers list. Every change goes through the children's own undoable operations, so one undo restores
// what a command changed.

#include "layers/GVGroupLayer.h"

#include "cg/Path.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/NotificationCenter.h"

namespace {

// Null when the layer has no canvas or its canvas does not offer these services, so callers test
// the result before using it.
GVLayerCanvasServices *canvasServicesOf(const GVLayer &layer) {
    return dynamic_cast<GVLayerCanvasServices *>(layer.canvas().get());
}

// One hook shared by all groups. Being a static inside the function, it is constructed on first
// use, and it stays empty until setRasterizeShapeLayerHook fills it.
GVGroupLayer::RasterizeShapeLayerHook &rasterizeHook() {
    static GVGroupLayer::RasterizeShapeLayerHook hook;
    return hook;
}

} // namespace

// A layer that addLayer refuses is neither selected nor announced. Without canvas services the
// palette step is skipped, but the notification is still posted.
bool GVGroupLayer::addAndSelectLayer(const std::shared_ptr<GVLayer> &layer, size_t index) {
    if (!addLayer(layer, index)) return false;
    if (GVLayerCanvasServices *services = canvasServicesOf(*this)) services->selectLayerInPalette(layer);
    postDocumentNotification(GVDocumentActiveLayerChangedNotification);
    return true;
}

// ---- Merging -------------------------------------------------------------------------------------

std::shared_ptr<GVBitmapLayer> GVGroupLayer::mergeLayers() {
    const auto children = childrenSnapshot();
    if (children.empty()) return nullptr;
    // The merged layer takes the group's place in its parent, so a group without a parent is left
    // as it is.
    const auto parent = parentGroup();
    if (!parent) return nullptr;
    const DocumentFacts facts = documentFacts(document());
    const ci::CIImagePtr base = facts.emptyBaseImage;

    ci::CIImagePtr image;
    // This picks who carries the group's opacity and compositing mode. With a sub-composite they
    // are left out of the pixels and set on the new layer further down. Otherwise the children are
    // blended straight onto the empty base and the new layer keeps its default settings.
    const bool ownBlendStep = needsSubComposite();
    if (ownBlendStep) {
        // The children composited on their own, through the group's mask and filters; the fade and the
        // blend step are the new layer's, so that it blends onto the layers below as the group did.
        ci::CIImagePtr accumulated;
        // The first visible child is blended onto a null image, so it has nothing below it. If no
        // child is visible, the accumulated image stays null and the mask and filter steps are
        // skipped.
        for (const auto &child : children)
            if (child->visible())
                accumulated = layerCIImageByBlendingOntoImage(*child, accumulated, 1.0, true);
        if (accumulated) {
            // The mask comes before the filters, so the filters work on pixels that are already
            // masked. Swapping the two would change the result wherever a filter spreads or shifts
            // pixels across the mask's edge.
            accumulated = maskImage(accumulated, 1.0);
            image = CIImageWithLayerStylesAppliedFromCIImage(accumulated, base, 1.0);
            if (image && base) image = image->imageByCompositingOverImage(base);
        }
    } else {
        image = CIImageForScreenByBlendingOntoImage(base, 1.0);
    }
    // A group whose children are all hidden still merges, into a layer holding the document's
    // empty base image. Only when there is no base image either does the merge give up, and
    // nothing has been changed by then.
    if (!image) image = base;
    if (!image) return nullptr;
    // Filters can push the image past the canvas, so the bitmap is cut to the canvas before a
    // layer is made from it.
    image = image->imageByCroppingToRect(facts.canvasBounds);

    auto merged = GVBitmapLayer::layerWithCIImage(image, QPointF(0, 0), document());
    if (!merged) return nullptr;
    merged->setLayerName(layerName());
    if (ownBlendStep) {
        merged->setCompositingMode(compositingMode());
        merged->setOpacity(opacity());
    }
    merged->commitCIImageToBackingContext();
    // The new layer's own attribute steps are not the user's: the insertion and removal are.
    if (ns::UndoManager *undo = undoManager()) undo->removeAllActionsWithTarget(merged);
    // The index has to be read while the group is still in its parent, so the insertion comes
    // first. With the group at index 2, the merged layer goes in at 2, the group moves to 3, and
    // removing it leaves the merged layer at 2.
    parent->addLayer(merged, indexInGroup());
    parent->removeLayer(shared_from_this());
    return merged;
}

// Walks nested groups down to their bitmap layers. Masks, children of other kinds and the filters
// set on the groups themselves are left alone.
void GVGroupLayer::flattenAllLayerFilters() {
    for (const auto &child : childrenSnapshot()) {
        if (auto group = child->asGroup())
            group->flattenAllLayerFilters();
        else if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(child.get()); bitmap && !child->isMask())
            bitmap->commitLayerStyleAction();
    }
}

// Replaces the hook for every group at once. Passing an empty hook makes rasterizeShapeLayers
// leave shape layers as they are.
void GVGroupLayer::setRasterizeShapeLayerHook(RasterizeShapeLayerHook hook) {
    rasterizeHook() = std::move(hook);
}

void GVGroupLayer::rasterizeShapeLayers() {
    // A copy of the list: rasterising replaces children while the walk goes on.
    for (const auto &child : childrenSnapshot()) {
        // Groups are walked into rather than handed to the hook, which therefore receives single
        // shape layers at any depth.
        if (auto group = child->asGroup())
            group->rasterizeShapeLayers();
        else if (child->isShape() && rasterizeHook())
            rasterizeHook()(child);
    }
}

// ---- Moving --------------------------------------------------------------------------------------

void GVGroupLayer::moveByOffset(QPointF offset) {
    for (const auto &child : childrenSnapshot())
        child->moveByOffset(offset);
}

void GVGroupLayer::moveByDirectDelta(QPointF offset) {
    for (const auto &child : childrenSnapshot())
        child->moveByDirectDelta(offset);
}

// The children open their transactions before the group opens its own, and commitChangeTransaction
// closes them in the same order. Each begin needs its matching commit.
void GVGroupLayer::beginChangeTransaction() {
    for (const auto &child : childrenSnapshot())
        child->beginChangeTransaction();
    GVLayer::beginChangeTransaction();
}

void GVGroupLayer::commitChangeTransaction() {
    for (const auto &child : childrenSnapshot())
        child->commitChangeTransaction();
    GVLayer::commitChangeTransaction();
}

void GVGroupLayer::startBoundsManipulation() {
    for (const auto &child : childrenSnapshot())
        child->startBoundsManipulation();
    GVLayer::startBoundsManipulation();
}

// Mirrors startBoundsManipulation: the group starts last and stops first, so its own manipulation
// lies inside that of its children.
void GVGroupLayer::stopBoundsManipulation() {
    GVLayer::stopBoundsManipulation();
    for (const auto &child : childrenSnapshot())
        child->stopBoundsManipulation();
}

// Moves the group's own filter locations and those of everything inside it. A nested group has to
// be reached through this method, since the plain moveStyleChainLocationsByDelta call is what is
// used here for one layer's own chain.
void GVGroupLayer::moveStyleChainCentersByDeltaR(QPointF offset) {
    moveStyleChainLocationsByDelta(offset);
    for (const auto &child : childrenSnapshot()) {
        if (auto group = child->asGroup())
            group->moveStyleChainCentersByDeltaR(offset);
        else
            child->moveStyleChainLocationsByDelta(offset);
    }
}

// A locked group shows its alert and nothing moves. The lock tested is this group's own.
void GVGroupLayer::nudgeByDirection(QPointF unit) {
    if (alertIfLocked()) return;
    const GVLayerCanvasServices *services = canvasServicesOf(*this);
    // Shift counts when either the keyboard state or the canvas's current event reports it. A
    // nudge is 1 unit, or 10 with Shift, so moveLeft with Shift moves each child by (-10, 0).
    const bool shift = KLEventAdditions::shiftKeyDown() ||
                       (services && services->currentEventModifierFlags().testFlag(Qt::ShiftModifier));
    const double amount = shift ? 10 : 1;
    for (const auto &child : childrenSnapshot())
        child->moveByOffset(unit * amount);
}

// Up is positive y here, as the canvas has its origin at the bottom.
void GVGroupLayer::moveUp() {
    nudgeByDirection(QPointF(0, 1));
}

void GVGroupLayer::moveDown() {
    nudgeByDirection(QPointF(0, -1));
}

void GVGroupLayer::moveLeft() {
    nudgeByDirection(QPointF(-1, 0));
}

void GVGroupLayer::moveRight() {
    nudgeByDirection(QPointF(1, 0));
}

// ---- Visibility ----------------------------------------------------------------------------------

void GVGroupLayer::setVisibilityForSelfAndChildren(bool visible) {
    for (const auto &child : childrenSnapshot()) {
        if (auto group = child->asGroup())
            group->setVisibilityForSelfAndChildren(visible);
        else
            child->setVisible(visible);
    }
    setVisible(visible);
}

// Saving again replaces the earlier state. The layers are held weakly, so a kept state does not
// keep a removed layer alive.
void GVGroupLayer::saveVisibiltiyToggleState() {
    visibilityToggleState_.clear();
    for (const auto &layer : allLayers())
        visibilityToggleState_.emplace_back(layer, layer->visible());
}

// Layers whose visibility already matches are skipped, so setVisible runs just for real changes.
// The saved state survives a restore and goes away with deleteVisibiltiyToggleState or the next
// save.
void GVGroupLayer::restoreVisibiltiyToggleState() {
    // Only layers still below the group take their kept visibility back.
    for (const auto &[weak, visible] : visibilityToggleState_)
        if (auto layer = weak.lock(); layer && containsLayer(layer.get()) && layer->visible() != visible)
            layer->setVisible(visible);
}

void GVGroupLayer::deleteVisibiltiyToggleState() {
    visibilityToggleState_.clear();
}

// ---- Selection and menus -------------------------------------------------------------------------

void GVGroupLayer::selectAll() {
    // The selection is the whole canvas rectangle, not the area the children fill. Without canvas
    // services nothing happens.
    if (GVLayerCanvasServices *services = canvasServicesOf(*this))
        services->placeBezierPathOnMask(cg::Path::bezierPathWithRect(documentFacts(document()).canvasBounds),
                                        0, false);
}

void GVGroupLayer::clearSelection() {
    for (const auto &child : childrenSnapshot())
        child->clearSelection();
}

// A group has no pixels of its own to fill or clear, so these two actions are refused before the
// base class is asked.
bool GVGroupLayer::validateMenuItem(const QString &action) {
    if (action == QLatin1String("fillSelection:") || action == QLatin1String("clearSelection:")) return false;
    return GVLayer::validateMenuItem(action);
}
