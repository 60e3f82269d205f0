// The document's menu validation: whether each item of an action the document knows is enabled, and
// the title or check mark it shows. The target layer is the layers list's clicked row (its context
// menu is open) or else the current layer.

#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

using Item = ns::MenuItem;
using Validator = std::function<bool(GVDocument &, Item &)>;

// The result is null when the document has no canvas or when its canvas does not offer the
// services interface, so callers test it before use. The pointer is borrowed and must not outlive
// the canvas.
GVLayerCanvasServices *servicesOf(const GVDocument &document) {
    return dynamic_cast<GVLayerCanvasServices *>(document.canvas().get());
}

// Without canvas services the answer is false, so validators that refuse work during quick mask do
// not refuse on that ground alone.
bool inQuickMask(const GVDocument &document) {
    auto *services = servicesOf(document);
    return services && services->inQuickMask();
}

// Two sources are asked in order. The document's own bounds win when they have an area; otherwise
// the canvas services supply theirs if they report a selection. An empty rectangle means there is
// no selection.
QRectF selectionBounds(const GVDocument &document) {
    const QRectF bounds = document.canvasSelectionBounds();
    if (!bounds.isEmpty()) return bounds;
    auto *services = servicesOf(document);
    return services && services->hasSelection() ? services->selectionBounds() : QRectF();
}

// QRectF counts a rectangle without width or height as empty, so a selection 40 wide and 0 high is
// treated as no selection.
bool hasSelection(const GVDocument &document) {
    return !selectionBounds(document).isEmpty();
}

bool accessoryActive(const GVDocument &document) {
    return document.viewState()->hasActiveAccessory();
}

// Accepts a null layer and answers false, which lets validators pass the current layer on without
// a test of their own.
bool isBitmap(const std::shared_ptr<GVLayer> &layer) {
    return layer && layer->isBitmap();
}

// Null entries are skipped, so the test may dereference its layer freely. The search stops at the
// first match.
bool treeHolds(const GVDocument &document, const std::function<bool(const GVLayer &)> &test) {
    const auto all = document.baseGroup()->allLayers();
    return std::any_of(all.begin(), all.end(), [&test](const auto &layer) { return layer && test(*layer); });
}

// The two keys are looked up separately because a translation may need other wording without a
// name. The placeholder is replaced after the lookup, so the translated text must keep its %@ for
// the name to appear.
QString named(const char *withName, const char *without, const QString &name) {
    if (name.isEmpty()) return KLLocalizedString(without);
    return KLLocalizedString(withName).replace(QLatin1String("%@"), name);
}

// A check mark from a setting.
Validator checked(std::function<bool(const GVDocument &)> setting) {
    // The item stays enabled whatever the setting says. The mark is worked out anew at each
    // validation, so a setting changed elsewhere shows the next time the item is validated.
    return [setting = std::move(setting)](GVDocument &d, Item &item) {
        item.setState(setting(d) ? Item::OnState : Item::OffState);
        return true;
    };
}

Validator titled(const char *title) {
    // The closure keeps the bare pointer, not a copy of the text, so the title must live as long
    // as the table; string literals do. The lookup runs at each validation.
    return [title](GVDocument &, Item &item) {
        item.setTitle(KLLocalizedString(title));
        return true;
    };
}

// Built on the first call and shared by all documents afterwards. The validators therefore keep no
// document of their own and get it as an argument. Keys must match the action name exactly, with
// the trailing colon.
const std::map<QString, Validator> &validators() {
    static const std::map<QString, Validator> table = [] {
        std::map<QString, Validator> t;
        auto add = [&t](const char *action, Validator validator) {
            // Adding an action a second time replaces its earlier validator without notice.
            t[QString::fromLatin1(action)] = std::move(validator);
        };
        add("mergeCurrentLayerDown:", [](GVDocument &d, Item &item) {
            // A multiple selection is tested first, so it decides the title even if the target
            // layer is a group.
            if (d.selectedLayers().size() > 1) {
                item.setTitle(KLLocalizedString("Merge Layers"));
                return true;
            }
            const auto target = d.menuTargetLayer();
            // An empty group has nothing to merge inside itself, so it falls through to the Merge
            // Down case and is judged by the layer beneath it.
            if (auto group = target ? target->asGroup() : nullptr; group && !group->layers().empty()) {
                item.setTitle(KLLocalizedString("Merge Group"));
                return true;
            }
            // The title is set before any refusal, so a disabled item does not keep a Merge Layers
            // or Merge Group title from an earlier validation.
            item.setTitle(KLLocalizedString("Merge Down"));
            if (!target) return false;
            const auto parent = target->parentGroup();
            const size_t index = target->indexInGroup();
            // Index 0 is the bottom of a group, so the layer beneath is at index - 1. For index 2
            // among 4 layers, layer 1 must not be a group. The order of the tests matters: index >
            // 0 keeps the unsigned subtraction from wrapping, and the size test keeps the access
            // in range.
            return parent && index > 0 && index < parent->layers().size() &&
                   !parent->layers()[index - 1]->isGroup();
        });
        add("toggleSnapsToGridMenuAction:", checked([](const GVDocument &d) { return d.snapsToGrid(); }));
        add("toggleSnapToGuides:", checked([](const GVDocument &d) { return d.snapsToGuides(); }));
        add("toggleSnapToCanvasBounds:",
            checked([](const GVDocument &d) { return d.snapsToDocumentBounds(); }));
        add("toggleSnapToShapes:", checked([](const GVDocument &d) { return d.snapsToShapes(); }));
        add("toggleSnapToLayers:", checked([](const GVDocument &d) { return d.snapsToLayerBounds(); }));
        add("toggleSnapToSelection:", checked([](const GVDocument &d) { return d.snapsToSelection(); }));
        add("toggleSnapToCanvasRulers:",
            checked([](const GVDocument &d) { return d.snapsToCanvasRulers(); }));
        add("showsGridMenuAction:", checked([](const GVDocument &d) { return d.showsGrid(); }));
        // The temporary switch shows its state like the snapping switches.
        add("toggleDisableSnapping:", checked([](const GVDocument &d) { return d.shouldDisableSnapping(); }));
        // Judged by the selected rows and not by the target layer. Row 0 is the top of the list,
        // and just the first reported row is looked at: rows 2 and 3 enable the item, rows 0 and 3
        // disable it. No controller or no selected row disables it too.
        const Validator notTopRow = [](GVDocument &d, Item &) {
            auto controller = d.windowController();
            const std::vector<int> rows =
                controller ? controller->layersListSelectedRows() : std::vector<int>{};
            return !rows.empty() && rows.front() != 0;
        };
        add("bringLayerToFront:", notTopRow);
        add("bringLayerForward:", notTopRow);
        // The bottom of the base group cannot go lower; the bottom of a nested group can leave it.
        const Validator notBottomOfBase = [](GVDocument &d, Item &) {
            const auto target = d.menuTargetLayer();
            if (!target) return false;
            const auto parent = target->parentGroup();
            // Index 0 in the base group gives false, while index 0 in a nested group or index 3 in
            // the base group gives true. A target without a parent also passes, because the
            // refusal needs a parent to compare.
            return !(target->indexInGroup() == 0 && parent && parent == d.baseGroup());
        };
        add("sendLayerToBack:", notBottomOfBase);
        add("sendLayerBackward:", notBottomOfBase);
        // A single plain layer is already flat and an empty document has nothing to flatten. A
        // lone group still counts as work, whatever it holds.
        add("flattenImage:", [](GVDocument &d, Item &) {
            const auto &top = d.baseGroup()->layers();
            return top.size() > 1 || (top.size() == 1 && top.front()->isGroup());
        });
        add("mergeVisibleLayers:", [](GVDocument &d, Item &) { return d.canMergeVisibleLayers(); });
        // Uses the current layer, not the clicked row, as the other validators that depend on a
        // selection do.
        add("makeUntitledImageFromSelection:", [](GVDocument &d, Item &) {
            return !inQuickMask(d) && hasSelection(d) && isBitmap(d.currentLayer());
        });
        // A document without a file has nothing to go back to.
        add("revertDocumentToSaved:",
            [](GVDocument &d, Item &) { return d.isDocumentEdited() && !d.filePath().isEmpty(); });
        const Validator noAccessory = [](GVDocument &d, Item &) { return !accessoryActive(d); };
        add("trimToEdges:", noAccessory);
        add("flipCanvasVerticalAction:", noAccessory);
        add("flipCanvasHorizontalAction:", noAccessory);
        add("newLayerFromSelection:",
            [](GVDocument &d, Item &) { return !inQuickMask(d) && !accessoryActive(d); });
        add("newLayerFromSelectionWithCut:", [](GVDocument &d, Item &) {
            // Quick mask and an active accessory refuse before any layer is looked at.
            if (inQuickMask(d) || accessoryActive(d)) return false;
            const auto current = d.currentLayer();
            if (isBitmap(current) && hasSelection(d)) return true;
            // A shape layer is judged by its selected graphics alone, so a canvas selection does
            // not enable the item for it. The cases left over, such as a bitmap without a
            // selection, are enabled below.
            if (current && current->isShape()) return current->hasSelectedGraphic();
            return true;
        });
        add("toggleShowGrid:", [](GVDocument &d, Item &item) {
            // The title names what choosing the item will do, so it is the opposite of the present
            // state. The guide items below follow the same rule.
            item.setTitle(d.showsGrid() ? KLLocalizedString("Hide Grid") : KLLocalizedString("Show Grid"));
            return true;
        });
        add("toggleGuidesAction:", [](GVDocument &d, Item &item) {
            item.setTitle(d.showGuides() ? KLLocalizedString("Hide Guides")
                                         : KLLocalizedString("Show Guides"));
            return true;
        });
        add("lockGuidesAction:", [](GVDocument &d, Item &item) {
            item.setTitle(d.lockGuides() ? KLLocalizedString("Unlock Guides")
                                         : KLLocalizedString("Lock Guides"));
            return true;
        });
        add("exportAction:", titled("Export (Web & Other)…"));
        add("saveDocument:", [](GVDocument &d, Item &) {
            // A plugin that can write the document's type enables saving at once. The hook may be
            // unset, so it is tested before the call. If it is unset or declines, the answer comes
            // from performsMenuAction, the same fallback that actions outside the table get.
            if (auto &writer = GVDocumentActionHooks::shared().hasPluginWriterForType;
                writer && writer(d.fileType()))
                return true;
            return GVDocument::performsMenuAction(QStringLiteral("saveDocument:"));
        });
        // Hidden rather than removed, so that the menu keeps owning the item.
        add("duplicateDocument:", [](GVDocument &d, Item &item) {
            item.setHidden(true);
            return d.autosavesInPlace();
        });
        add("saveDocumentAs:", [](GVDocument &, Item &item) {
            // Validation also assigns the shortcut. Repeating it does no harm, since the same
            // values are set each time.
            item.setKeyEquivalent(QStringLiteral("S"));
            item.setKeyEquivalentModifierMask(Item::CommandKeyMask | Item::ShiftKeyMask);
            return true;
        });
        add("toggleMarchingAntsSelection:", [](GVDocument &d, Item &item) {
            // The choice is read from the user defaults and not from the document, so all open
            // documents show the same title.
            item.setTitle(ns::UserDefaults::standardUserDefaults().boolForKey(
                              QStringLiteral("drawMarchingAntsSelection"))
                              ? KLLocalizedString("View Selection Clipped Out")
                              : KLLocalizedString("View Selection as Marching Ants"));
            return !accessoryActive(d);
        });
        add("setBitDepthAction:", [](GVDocument &d, Item &item) {
            const qint64 tag = item.tag();
            const int mode = d.bitDepthMode();
            // Each item carries its depth in its tag, and an untagged item (0) counts as 8 bits.
            // In mode 1 the item tagged 16 gets the mark while those tagged 8 and 32 lose it. A
            // mode outside 0 to 2 leaves every item unmarked.
            const bool on =
                (mode == 1 && tag == 16) || (mode == 2 && tag == 32) || (mode == 0 && (tag == 8 || tag == 0));
            item.setState(on ? Item::OnState : Item::OffState);
            return true;
        });
        add("pasteInto:", [](GVDocument &d, Item &) { return hasSelection(d); });
        add("fillAction:", [](GVDocument &d, Item &) { return isBitmap(d.currentLayer()); });
        // Just the yes or no is needed here, so no rectangle is passed to be filled.
        add("expandCanvasToLayers:", [](GVDocument &d, Item &) { return d.canExpandLayersOutRect(nullptr); });
        add("smartLayerExportAction:", [](GVDocument &d, Item &) {
            // Marked for export by its settings or named like an image file ("logo.png").
            return treeHolds(d, [](const GVLayer &l) { return l.isSmartLayer(); });
        });
        add("layerExportAction:", [](GVDocument &d, Item &) { return bool(d.currentLayer()); });
        add("exportAllLayersAction:",
            [](GVDocument &d, Item &) { return d.baseGroup()->countOfSubLayers() > 0; });
        add("beginSmartLayerExportSetupAction:",
            [](GVDocument &d, Item &) { return bool(d.currentLayer()); });
        add("commitAllLayerStylesAction:",
            [](GVDocument &d, Item &) { return d.baseGroup()->hasLayersWithFilters(); });
        add("trimOutSelection:", [](GVDocument &d, Item &) {
            const QRectF s = selectionBounds(d);
            const QSizeF canvas = d.canvasSize();
            // The selection must reach the canvas size along at least one side. On an 800 by 600
            // canvas a 200 by 600 selection enables the item and a 200 by 300 one does not. Sizes
            // are compared, not positions.
            return !s.isEmpty() && (s.height() >= canvas.height() || s.width() >= canvas.width());
        });
        add("toggleViewShapeOutlines:", [](GVDocument &d, Item &item) {
            const int mode = d.drawMode();
            item.setTitle(mode == 0   ? KLLocalizedString("Draw Shape Vectors")
                          : mode == 1 ? KLLocalizedString("Draw Shape Pixels")
                                      : KLLocalizedString("Draw Shape Outlines"));
            // Mode 0 needs a shape somewhere in the tree. In the other modes the item stays
            // enabled even when the tree holds no shape.
            if (mode == 0) return treeHolds(d, [](const GVLayer &l) { return l.isShape(); });
            return true;
        });
        add("copyMerged:", titled("Copy Merged"));
        add("toggleLayerStylesVisibleAction:", [](GVDocument &d, Item &item) {
            const auto selected = d.selectedLayers();
            // The first selected layer that has styles speaks for the whole selection. If it shows
            // them the title offers to disable, even when later layers hide theirs. Without such a
            // layer the item reads Enable Layer Filters and is disabled.
            const auto first = std::find_if(selected.begin(), selected.end(),
                                            [](const auto &l) { return !l->styleChain().empty(); });
            // The test against end must come first, because the iterator may not be dereferenced
            // when nothing was found.
            const bool shows = first != selected.end() && (*first)->showStyleChain();
            item.setTitle(shows ? KLLocalizedString("Disable Layer Filters")
                                : KLLocalizedString("Enable Layer Filters"));
            return first != selected.end();
        });
        add("newLayerFromCameraAction:", [](GVDocument &, Item &) {
            auto &available = GVDocumentActionHooks::shared().cameraAvailable;
            // An unset hook means no camera; it has to be tested before it is called.
            return available && available();
        });
        const Validator anySelected = [](GVDocument &d, Item &) { return !d.selectedLayers().empty(); };
        add("alignLayerVerticalDistributeCenter:", anySelected);
        add("alignLayerHorizontalDistributeCenter:", anySelected);
        const Validator currentBitmap = [](GVDocument &d, Item &) { return isBitmap(d.currentLayer()); };
        add("autoEnhanceLayerAction:", currentBitmap);
        add("autoLevelLayerAction:", currentBitmap);
        add("newImageFromSelectedLayers:", [](GVDocument &d, Item &item) {
            const auto target = d.menuTargetLayer();
            // The cases run from the widest to the narrowest: several selected layers, then a
            // target group, then a single layer. Without a target the name is empty, which picks
            // the New Image From Layer wording. The item is enabled in every case.
            if (d.selectedLayers().size() > 1)
                item.setTitle(KLLocalizedString("New Image From Selected Layers"));
            else if (target && target->isGroup())
                item.setTitle(
                    named("New Image From Group “%@”", "New Image From Group", target->layerName()));
            else
                item.setTitle(named("New Image From “%@”", "New Image From Layer",
                                    target ? target->layerName() : QString()));
            return true;
        });
        add("dataMergeExportAction:", [](GVDocument &d, Item &) {
            auto &hasData = GVDocumentActionHooks::shared().hasDataToMerge;
            return hasData && hasData(d);
        });
        return t;
    }();
    return table;
}

} // namespace

// Tells whether the table has an entry for the action, not whether its item would be enabled now.
bool GVDocument::validatesMenuAction(const QString &action) {
    return validators().count(action) != 0;
}

std::shared_ptr<GVLayer> GVDocument::menuTargetLayer() {
    if (auto controller = windowController()) {
        const int row = controller->layersListClickedRow();
        // A negative row means that no row was clicked. A row that yields no layer also falls back
        // to the current layer, so the result is null just when there is no current layer either.
        if (row >= 0)
            if (auto layer = controller->layersListItemAtRow(row)) return layer;
    }
    return currentLayer();
}

// Besides returning the enabled state, the validator may change the item's title, mark, visibility
// or shortcut in place. A null item is refused, and an action outside the table is enabled if
// performsMenuAction accepts it.
bool GVDocument::validateMenuItem(ns::MenuItem *item) {
    if (!item) return false;
    const auto it = validators().find(item->actionName());
    if (it == validators().end()) return performsMenuAction(item->actionName());
    return it->second(*this, *item);
}
