/*
 * Turns action names sent by menus and shortcuts into calls on one document. A table built once
 * maps each name to what it does, an optional enabled test and an optional title; performing and
 * validating both look names up there. Actions the document validates itself are put to it first,
 * and names missing from the table go to the document or the base responder. The document is held
 * weakly and locked for each call, so the responder never keeps a closed document alive.
 */
#include "window/GVDocumentResponder.h"

#include "canvas/GVCanvas.h"
#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/Menu.h"
#include "ns/UndoManager.h"
#include "window/GVCanvasPaletteAdapter.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <functional>
#include <map>

namespace {

// The enabled test is repeated just before perform runs, so perform may rely on what the test
// established, such as an existing undo manager or canvas.
struct Command {
    std::function<void(GVDocument &)> perform;
    // Whether the item is enabled; none: always.
    std::function<bool(GVDocument &)> enabled;
    // The item's title while it shows; none keeps the menu's own.
    std::function<QString(GVDocument &)> title;
};

// The canvas of the document's window, when it has a real one.
GVCanvas *canvasOf(GVDocument &document) {
    // A dynamic_cast of null gives null, so a missing window, another kind of controller and
    // another kind of canvas all end in the same null result.
    auto *controller = dynamic_cast<GVWindowController *>(document.windowController().get());
    auto *adapter = controller ? dynamic_cast<GVCanvasPaletteAdapter *>(controller->canvas()) : nullptr;
    return adapter ? adapter->canvas() : nullptr;
}

// The canvas's commands over the selected layers, for when the keyboard focus is elsewhere in the
// window (the layers list, the inspector): Cut and Delete reach the layers that answer them.
bool canvasRelays(GVDocument &document, const QString &action) {
    // False without a canvas; this is what lets the relayed commands use canvasOf(d) without
    // testing it again.
    GVCanvas *canvas = canvasOf(document);
    return canvas && canvas->relaysActionToLayers(action);
}

bool hasCanvasSelection(GVDocument &document) {
    // QRectF counts a rectangle with no width or no height as empty, so a selection of 40 by 0 is
    // no selection here.
    return !document.canvasSelectionBounds().isEmpty();
}

// Saves to the document's file; an untitled document asks for a place first. A failed write is shown
// to the user and the document keeps its changes.
void save(GVDocument &document) {
    auto &services = GVWindowServices::shared();
    // An empty path marks an untitled document. It returns here even when no hook is installed, so
    // a write is never tried without a path.
    if (document.filePath().isEmpty()) {
        if (services.saveDocumentAs) services.saveDocumentAs(&document);
        return;
    }
    ns::Error error;
    bool cancelled = false;
    // A cancelled save also comes back as false; the separate flag keeps the alert for real
    // failures.
    if (!document.saveDocumentCommand(&error, &cancelled) && !cancelled)
        GVRunAlertPanel(KLLocalizedString("The document could not be saved."), error.description());
}

void revert(GVDocument &document) {
    ns::Error error;
    // Reads the path without testing it, because the command's enabled test already requires one.
    if (!document.revertToContentsOfFile(document.filePath(), document.fileType(), &error))
        GVRunAlertPanel(KLLocalizedString("The document could not be reverted."), error.description());
}

const std::map<QString, Command> &commands() {
    // Built on first use and never changed afterwards, so references into it stay valid for the
    // life of the program.
    static const std::map<QString, Command> table = [] {
        std::map<QString, Command> t;
        auto add = [&t](const char *action, std::function<void(GVDocument &)> perform,
                        std::function<bool(GVDocument &)> enabled = {},
                        std::function<QString(GVDocument &)> title = {}) {
            // Assigning by key means a later entry replaces an earlier one of the same name. The
            // order of the add calls and of the shape-action loop therefore matters wherever names
            // coincide.
            t[QString::fromLatin1(action)] =
                Command{std::move(perform), std::move(enabled), std::move(title)};
        };
        // ---- File ----
        add("saveDocument:", save);
        add("saveDocumentAs:", [](GVDocument &d) {
            // The hook is looked up when the command runs, not when the table is built, so one
            // installed later still takes effect.
            if (auto &hook = GVWindowServices::shared().saveDocumentAs) hook(&d);
        });
        add("revertDocumentToSaved:", revert,
            [](GVDocument &d) { return d.isDocumentEdited() && !d.filePath().isEmpty(); });
        // ---- Edit ----
        add(
            "undo:", [](GVDocument &d) { d.undoManager()->undo(); },
            [](GVDocument &d) { return d.undoManager() && d.undoManager()->canUndo(); },
            [](GVDocument &d) {
                // The title is asked for even while the item is disabled, so unlike perform it
                // must cope with a missing undo manager.
                return d.undoManager() ? d.undoManager()->undoMenuItemTitle() : KLLocalizedString("Undo");
            });
        add(
            "redo:", [](GVDocument &d) { d.undoManager()->redo(); },
            [](GVDocument &d) { return d.undoManager() && d.undoManager()->canRedo(); },
            [](GVDocument &d) {
                return d.undoManager() ? d.undoManager()->redoMenuItemTitle() : KLLocalizedString("Redo");
            });
        add("copy:", [](GVDocument &d) { d.copyLayers(); });
        add(
            "cut:", [](GVDocument &d) { canvasOf(d)->forwardActionToLayers(QStringLiteral("cut:")); },
            [](GVDocument &d) { return canvasRelays(d, QStringLiteral("cut:")); });
        add(
            "delete:", [](GVDocument &d) { canvasOf(d)->forwardActionToLayers(QStringLiteral("delete:")); },
            [](GVDocument &d) { return canvasRelays(d, QStringLiteral("delete:")); });
        // Select All selects the whole canvas as the canvas's own command does (a running accessory
        // first), wherever the focus is in the window.
        // The shape layer's commands over its selected graphics, relayed through the canvas.
        for (const QString &name : GVCanvas::relayedShapeActions())
            t[name] = Command{[name](GVDocument &d) { canvasOf(d)->forwardActionToLayers(name); },
                              [name](GVDocument &d) { return canvasRelays(d, name); },
                              {}};
        // With no real canvas the current layer selects its own content; with neither, nothing
        // happens. There is no enabled test, so the item stays available.
        add("selectAll:", [](GVDocument &d) {
            if (GVCanvas *canvas = canvasOf(d))
                canvas->selectAll(nullptr);
            else if (auto layer = d.currentLayer())
                layer->selectAll();
        });
        add(
            "copyMerged:", [](GVDocument &d) { d.copyMerged(); }, {},
            [](GVDocument &) { return KLLocalizedString("Copy Merged"); });
        add("paste:", [](GVDocument &d) { d.paste(); });
        add(
            "pasteInto:", [](GVDocument &d) { d.pasteInto(); }, hasCanvasSelection);
        add("duplicateImage:", [](GVDocument &d) { d.duplicateImage(); });
        add("newLayerFromSelection:", [](GVDocument &d) { d.newLayerFromSelection(); });
        add("newLayerFromSelectionWithCut:", [](GVDocument &d) { d.newLayerFromSelectionWithCut(); });
        add(
            "makeUntitledImageFromSelection:", [](GVDocument &d) { d.makeUntitledImageFromSelection(); },
            hasCanvasSelection);
        add("newImageFromSelectedLayers:", [](GVDocument &d) { d.newImageFromSelectedLayers(); });
        // ---- Image ----
        add("scaleImage:", [](GVDocument &d) { d.scaleImage(); });
        add("resizeCanvas:", [](GVDocument &d) { d.resizeCanvas(); });
        add(
            "cropImage:", [](GVDocument &d) { d.cropImage(); }, hasCanvasSelection);
        add("trimToEdges:", [](GVDocument &d) { d.trimToEdges(); });
        add(
            "trimOutSelection:", [](GVDocument &d) { d.trimOutSelection(); },
            [](GVDocument &d) {
                const QRectF s = d.canvasSelectionBounds();
                const QSizeF canvas = d.canvasSize();
                // The selection must span the canvas in at least one direction. On an 800 by 600
                // canvas, 200 by 600 passes because 600 >= 600, while 200 by 300 fails both
                // comparisons.
                return !s.isEmpty() && (s.height() >= canvas.height() || s.width() >= canvas.width());
            });
        add(
            "expandCanvasToLayers:", [](GVDocument &d) { d.expandCanvasToLayers(); },
            [](GVDocument &d) { return d.canExpandLayersOutRect(nullptr); });
        add("rotateImageLeft:", [](GVDocument &d) { d.rotateImageLeft(); });
        add("rotateImageRight:", [](GVDocument &d) { d.rotateImageRight(); });
        add("performFreeRotate:", [](GVDocument &d) { d.performFreeRotate(); });
        add("flipCanvasHorizontalAction:", [](GVDocument &d) { d.flipCanvasHorizontalAction(); });
        add("flipCanvasVerticalAction:", [](GVDocument &d) { d.flipCanvasVerticalAction(); });
        add(
            "flattenImage:", [](GVDocument &d) { d.flattenImage(); },
            [](GVDocument &d) {
                const auto layers = d.layers();
                // Two layers qualify, and so does a single group, but a single ordinary layer does
                // not. Testing the size before front() keeps an empty list from being read.
                return layers.size() > 1 || (layers.size() == 1 && layers.front()->isGroup());
            });
        add(
            "mergeVisibleLayers:", [](GVDocument &d) { d.mergeVisibleLayers(); },
            [](GVDocument &d) { return d.canMergeVisibleLayers(); });
        add("stampVisibleLayers:", [](GVDocument &d) { d.stampVisibleLayers(); });
        // ---- Layer ----
        add("mergeCurrentLayerDown:", [](GVDocument &d) { d.mergeCurrentLayerDown(); });
        add("bringLayerToFront:", [](GVDocument &d) { d.bringLayerToFront(); });
        add("bringLayerForward:", [](GVDocument &d) { d.bringLayerForward(); });
        add("sendLayerBackward:", [](GVDocument &d) { d.sendLayerBackward(); });
        add("sendLayerToBack:", [](GVDocument &d) { d.sendLayerToBack(); });
        // Shared by the align and distribute entries, each of which keeps its own copy. One
        // selected layer is enough, even for distributing.
        const auto anySelected = [](GVDocument &d) { return !d.selectedLayers().empty(); };
        add(
            "alignLayerLeftEdges:", [](GVDocument &d) { d.alignLayerLeftEdges(); }, anySelected);
        add(
            "alignLayerRightEdges:", [](GVDocument &d) { d.alignLayerRightEdges(); }, anySelected);
        add(
            "alignLayerTopEdges:", [](GVDocument &d) { d.alignLayerTopEdges(); }, anySelected);
        add(
            "alignLayerBottomEdges:", [](GVDocument &d) { d.alignLayerBottomEdges(); }, anySelected);
        add(
            "alignLayerHorizontalCenters:", [](GVDocument &d) { d.alignLayerHorizontalCenters(); },
            anySelected);
        add(
            "alignLayerVerticalCenters:", [](GVDocument &d) { d.alignLayerVerticalCenters(); }, anySelected);
        add(
            "alignLayerHorizontalDistributeCenter:",
            [](GVDocument &d) { d.alignLayerHorizontalDistributeCenter(); }, anySelected);
        add(
            "alignLayerVerticalDistributeCenter:",
            [](GVDocument &d) { d.alignLayerVerticalDistributeCenter(); }, anySelected);
        return t;
    }();
    return table;
}

} // namespace

GVDocumentResponder::GVDocumentResponder(std::weak_ptr<GVDocument> document)
    : document_(std::move(document)) {}

// Lists the table's names only, in the map's sorted order; actions that the document alone
// performs are not included.
QStringList GVDocumentResponder::actionNames() {
    QStringList names;
    for (const auto &[name, command] : commands())
        names << name;
    return names;
}

bool GVDocumentResponder::respondsToAction(const QString &action) const {
    // Enabled tests are not consulted, so a command that is currently disabled is still claimed
    // here and then refused in performAction.
    return !document_.expired() && (commands().count(action) != 0 || GVDocument::performsMenuAction(action));
}

// True means the action was dealt with, which includes being refused. False comes from a document
// that is gone or from the document's own performMenuAction.
bool GVDocumentResponder::performAction(const QString &action, QObject *sender) {
    // The lock keeps the document alive until the command returns, even if the command drops the
    // last other reference to it.
    auto document = document_.lock();
    const auto it = commands().find(action);
    if (!document) return false;
    // The document validates (and performs) its own commands; a refused one does nothing.
    if (GVDocument::validatesMenuAction(action)) {
        auto *item = qobject_cast<ns::MenuItem *>(sender);
        // A shortcut or button may send the action without a menu item, yet validation reads the
        // action from one. This temporary item serves only that check; performMenuAction still
        // receives the real item or null.
        ns::MenuItem probe(QString(), action);
        if (!document->validateMenuItem(item ? item : &probe)) return true;
        // An action that is also in the table carries on below, where its own enabled test must
        // pass as well.
        if (it == commands().end()) return document->performMenuAction(action, item);
    }
    if (it == commands().end())
        return document->performMenuAction(action, qobject_cast<ns::MenuItem *>(sender));
    // A command refused by its validation (a shortcut fired without the menu asking) does nothing.
    if (it->second.enabled && !it->second.enabled(*document)) return true;
    it->second.perform(*document);
    return true;
}

bool GVDocumentResponder::validateMenuItem(ns::MenuItem *item) {
    auto document = document_.lock();
    // Without an item or a document there is nothing to act on, so the answer is disabled.
    if (!item || !document) return false;
    // The document's verdict is final here: the table's title and enabled test are not used for
    // these actions.
    if (GVDocument::validatesMenuAction(item->actionName())) return document->validateMenuItem(item);
    const auto it = commands().find(item->actionName());
    if (it == commands().end()) return ns::Responder::validateMenuItem(item);
    // The title is set before the enabled test so that a disabled item shows the right text too,
    // such as Undo with nothing left to undo.
    if (it->second.title) item->setTitle(it->second.title(*document));
    return !it->second.enabled || it->second.enabled(*document);
}
