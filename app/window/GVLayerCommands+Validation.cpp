// Menu validation of the document window's commands: whether each item is enabled and, for the layer
// commands, a title that names what the command will act on (the right-clicked row, the current
// layer, or the count of selected layers). The rasterize item counts with the command's own rule, and
// both paths of the lock toggle name their undo step.

#include "window/GVLayerCommands.h"

#include "document/GVDocument.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "window/GVFilterCommands.h"
#include "window/GVLayersListController.h"

#include <cmath>

namespace {

// "Title “%@”" with the name, or the title without it for an empty name; the plural or "Selected"
// title when several layers are selected.
QString namedTitle(const char *withName, const char *without, const std::shared_ptr<GVLayer> &layer,
                   bool several, const QString &plural) {
    // The plural wins over any name. Otherwise a layer called Sky turns “Hide Layer “%@”” into
    // “Hide Layer “Sky””, while a null layer or an empty name takes the title without quotes.
    if (several) return plural;
    const QString name = layer ? layer->layerName() : QString();
    if (name.isEmpty()) return KLLocalizedString(without);
    return KLLocalizedString(withName).replace(QLatin1String("%@"), name);
}

} // namespace

// Null when there is no list or no right-clicked row; callers then fall back to the current layer
// or the selection.
std::shared_ptr<GVLayer> GVLayerCommands::clickedLayer() const {
    GVLayersListController *list = host_->commandLayersList();
    return list && clickedRow() >= 0 ? list->layerAtRow(clickedRow()) : nullptr;
}

// Returns whether the item is enabled and on the way rewrites the titles that depend on the
// target. The action name is compared branch by branch and the first match returns. An action that
// no branch knows is decided by the target layer, or is enabled when there is none.
bool GVLayerCommands::validateMenuItem(ns::MenuItem *item) {
    if (!item) return false;
    auto doc = document();
    const QString action = item->actionName();
    const auto clicked = clickedLayer();
    // Null without a document or a current layer, so the branches below test it before use.
    const std::shared_ptr<GVLayer> menuLayer = clicked ? clicked : (doc ? doc->currentLayer() : nullptr);
    const auto selected = doc ? doc->selectedLayers() : std::vector<std::shared_ptr<GVLayer>>{};
    const bool several = selected.size() >= 2;
    auto is = [&](const char *name) { return action == QLatin1String(name); };

    if (is("ungroupSelectedLayers:"))
        return std::any_of(selected.begin(), selected.end(), [](const auto &l) { return l->isGroup(); });
    if (is("toggleLayerMaskAction:") || is("toggleLayerMaskEnabledAction:") || is("ejectLayerMaskAction:")) {
        // The rows come from the same call the mask commands use, and a mask stands for its host.
        // The first target alone decides the wording: if it has a mask the item offers to delete,
        // even when the other targets have none.
        const auto rows = layerListClickedOrCurrentRows();
        const auto first = rows.empty() ? nullptr : rows.front()->hostIfMask();
        const bool hasMask = first && first->mask();
        const QString s = rows.size() >= 2 ? QStringLiteral("s") : QString();
        if (is("toggleLayerMaskAction:")) {
            QString title =
                hasMask ? KLLocalizedString("Delete Layer Mask") : KLLocalizedString("Add Layer Mask");
            if (rows.size() >= 2)
                title += s;
            else if (clicked)
                title += (clicked->mask() ? KLLocalizedString(" from “%@”") : KLLocalizedString(" to “%@”"))
                             .replace(QLatin1String("%@"), clicked->layerName());
            item->setTitle(title);
            return true;
        }
        if (is("toggleLayerMaskEnabledAction:"))
            item->setTitle((hasMask && first->maskIsEnabled() ? KLLocalizedString("Disable Layer Mask")
                                                              : KLLocalizedString("Enable Layer Mask")) +
                           s);
        else
            item->setTitle(KLLocalizedString("Eject Layer Mask") + s);
        // Shared by the enable and eject items: both need a mask on the first target, whereas the
        // add or delete item above is enabled in either case.
        return hasMask;
    }
    if (is("toggleLockLayer:")) {
        // No layer counts as unlocked, so the title then reads “Lock Layer”.
        const bool locked = menuLayer && menuLayer->locked();
        item->setTitle(locked ? namedTitle("Unlock Layer “%@”", "Unlock Layer", menuLayer, several,
                                           KLLocalizedString("Unlock Selected Layers"))
                              : namedTitle("Lock Layer “%@”", "Lock Layer", menuLayer, several,
                                           KLLocalizedString("Lock Selected Layers")));
        return true;
    }
    if (is("callFilter:") || is("zaredaFilterSelected:") || is("showLayerFiltersAction:") ||
        is("zaredaPresetSelected:"))
        return true;
    if (is("workflowScriptAction:") || is("runAction:")) return item->representedObject().isValid();
    if (is("callLastFilter:")) {
        item->setTitle(GVFilterCommands::lastFilterTitle());
        // An item that carries its own represented object stays enabled even when no filter has
        // been recorded.
        return item->representedObject().isValid() || GVFilterCommands::hasLastFilter();
    }
    if (is("removeSelectedLayers:") || is("duplicateLayer:")) {
        const bool remove = is("removeSelectedLayers:");
        const bool group = menuLayer && menuLayer->isGroup();
        QString title;
        if (remove)
            title = group ? namedTitle("Delete Group “%@”", "Delete Group", menuLayer, false, {})
                          : namedTitle("Delete Layer “%@”", "Delete Layer", menuLayer, false, {});
        else
            title = group ? namedTitle("Duplicate Group “%@”", "Duplicate Group", menuLayer, false, {})
                          : namedTitle("Duplicate Layer “%@”", "Duplicate Layer", menuLayer, false, {});
        // Replaces the single-layer title built above, which is why that one is made with several
        // set to false and an empty plural. Three selected layers give “Delete 3 Layers”.
        if (several)
            title = remove ? KLLocalizedString("Delete %ld Layers")
                                 .replace(QLatin1String("%ld"), QString::number(selected.size()))
                           : KLLocalizedString("Duplicate Selected Layers");
        item->setTitle(title);
        return true;
    }
    // An exact comparison: a scale that differs from 1.0 only by rounding still enables the item.
    if (is("scaleToActualSize:")) return host_->canvasScale() != 1.0;
    if (is("toggleLayerVisibility:")) {
        const bool visible = menuLayer && menuLayer->visible();
        item->setTitle(visible ? namedTitle("Hide Layer “%@”", "Hide Layer", menuLayer, several,
                                            KLLocalizedString("Hide Selected Layers"))
                               : namedTitle("Show Layer “%@”", "Show Layer", menuLayer, several,
                                            KLLocalizedString("Show Selected Layers")));
        return true;
    }
    if (is("gvtoggleFullScreen:")) {
        item->setTitle(host_->isInFullScreen() ? KLLocalizedString("Exit Full Screen")
                                               : KLLocalizedString("Enter Full Screen"));
        return true;
    }
    if (is("flattenShapeProcessorAction:"))
        return menuLayer && menuLayer->isShape() && menuLayer->hasProcessors();
    if (is("rasterizeShapeLayer:")) {
        // Counts shape layers only, so a selection of one shape and two bitmaps gives 1: singular
        // title, item enabled. A count of 0 disables it.
        const size_t count = rasterizeTargets().size();
        item->setTitle(count < 2 ? KLLocalizedString("Rasterize Shape Layer")
                                 : KLLocalizedString("Rasterize Shape Layers"));
        return count >= 1;
    }
    if (is("scaleToTag:")) {
        const double scale = host_->canvasScale();
        // The title depends on the current scale: at 0.5 the item with tag 50 reads 25%, at any
        // other scale 50%. The item with tag 8 switches between 800% and 3500% in the same way.
        // The tolerance absorbs rounding in the stored scale.
        if (item->tag() == 50)
            item->setTitle(std::abs(scale - 0.5) < 0.000001 ? QStringLiteral("25%") : QStringLiteral("50%"));
        if (item->tag() == 8)
            item->setTitle(std::abs(scale - 8) < 0.000001 ? QStringLiteral("3500%") : QStringLiteral("800%"));
        return true;
    }
    if (is("addNewShapeLayer:")) return GVShapeLayerFactory::isInstalled();
    if (is("togglePaletteVisibility:")) {
        item->setKeyEquivalent(QStringLiteral("\t"));
        return true;
    }
    if (menuLayer) return menuLayer->validateMenuItem(action);
    return true;
}

// A right-clicked layer is toggled alone only while exactly one layer is selected, and it need not
// be the selected one. Otherwise the selected layers all get the opposite of the current layer's
// state, so a mixed selection ends uniform: with the current layer locked and two others unlocked,
// all three end unlocked.
void GVLayerCommands::toggleLockLayer() {
    auto doc = document();
    if (!doc) return;
    auto current = doc->currentLayer();
    if (auto clicked = clickedLayer(); clicked && doc->selectedLayers().size() == 1) {
        clicked->setLocked(!clicked->locked());
        // Named like the other path.
        doc->setUndoActionName(clicked->locked() ? KLLocalizedString("Lock Layer")
                                                 : KLLocalizedString("Unlock Layer"));
        return;
    }
    const bool locked = current && current->locked();
    for (const auto &layer : doc->selectedLayers())
        layer->setLocked(!locked);
    // Here the flag holds the state from before the change, so locked means the step was an
    // unlock. The right-click path reads the state after the change and so tests it the other way
    // round.
    doc->setUndoActionName(locked ? KLLocalizedString("Unlock Layer") : KLLocalizedString("Lock Layer"));
}

// Picks its targets like the lock toggle. Without a right-clicked layer the current one decides
// for the whole selection: if it is visible all are hidden, otherwise all are shown. No current
// layer counts as hidden.
void GVLayerCommands::toggleLayerVisibility() {
    auto doc = document();
    if (!doc) return;
    auto current = doc->currentLayer();
    if (auto clicked = clickedLayer(); clicked && doc->selectedLayers().size() == 1) {
        clicked->setVisible(!clicked->visible());
        return;
    }
    const bool visible = current && current->visible();
    for (const auto &layer : doc->selectedLayers())
        layer->setVisible(!visible);
}
