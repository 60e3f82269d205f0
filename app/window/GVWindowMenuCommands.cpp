// The document window's Layer, Filter and View menu commands, answered in the window's responder
// chain. The layer commands act on the window's document through the palette's layers list; the
// Filter menu's items carry the filter's registered name as their represented object.

#include "window/GVWindowMenuCommands.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasAccessory.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScriptingServices.h"
#include "ns/Control.h"
#include "ns/Menu.h"
#include "window/GVCanvasPaletteAdapter.h"
#include "window/GVLayersListController.h"
#include "window/GVMViewController.h"
#include "window/GVPluginInvoker.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWorkflowRunner.h"

#include <QFileDialog>
#include <functional>
#include <map>

namespace {

using LayerCommand = std::function<void(GVWindowMenuCommands &, ns::MenuItem *)>;

// Maps an action name, with its trailing colon, to the code that runs it. The table is built on
// the first call and shared by every window, so an entry must not hold on to one window's objects:
// it gets the command object and the item as arguments. respondsToAction(), performAction() and
// actionNames() all read this table, so a new entry here is answered at once, but
// validateMenuItem() may need a rule for it too.
const std::map<QString, LayerCommand> &commands() {
    static const std::map<QString, LayerCommand> table = [] {
        std::map<QString, LayerCommand> t;
        // Wraps a GVLayerCommands method that takes no arguments. The outer lambda may hold t by
        // reference because it is used just while the table is built; the stored lambda lives on
        // in the table and so copies the method pointer.
        auto layer = [&t](const char *action, void (GVLayerCommands::*command)()) {
            t[QString::fromLatin1(action)] = [command](GVWindowMenuCommands &c, ns::MenuItem *) {
                (c.layerCommands()->*command)();
            };
        };
        t[QStringLiteral("addNewLayer:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            c.layerCommands()->addNewLayer(GVLayerCommands::Sender::Menu);
        };
        t[QStringLiteral("addNewGroupLayer:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            c.layerCommands()->addNewGroupLayer();
        };
        t[QStringLiteral("addNewShapeLayer:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            c.layerCommands()->addNewShapeLayer();
        };
        t[QStringLiteral("duplicateLayer:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            if (auto doc = c.commandDocument()) doc->duplicateLayer();
        };
        layer("removeSelectedLayers:", &GVLayerCommands::removeSelectedLayers);
        layer("toggleLayerMaskAction:", &GVLayerCommands::toggleLayerMaskAction);
        layer("toggleLayerMaskEnabledAction:", &GVLayerCommands::toggleLayerMaskEnabledAction);
        layer("ejectLayerMaskAction:", &GVLayerCommands::ejectLayerMaskAction);
        layer("toggleLockLayer:", &GVLayerCommands::toggleLockLayer);
        layer("toggleLayerVisibility:", &GVLayerCommands::toggleLayerVisibility);
        layer("ungroupSelectedLayers:", &GVLayerCommands::ungroupSelectedLayers);
        layer("rasterizeShapeLayer:", &GVLayerCommands::rasterizeShapeLayer);
        layer("flattenShapeProcessorAction:", &GVLayerCommands::flattenShapeProcessorAction);
        // ---- Process: the processor palette in the right pane, or the shape palette back in its place ----
        t[QStringLiteral("toggleShapeProcessorPalette:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            // The constructor makes the window controller this object's parent. The entries reach
            // it that way because controller_ is private to the class.
            auto *controller = qobject_cast<GVWindowController *>(c.parent());
            GVToolPaletteController *palette = controller ? controller->paletteController() : nullptr;
            if (!palette) return;
            // Without the first test, a palette that shows nothing and has no processor controller
            // yet would compare null with null and count as shown.
            const bool shown =
                palette->currentPaletteController() &&
                palette->currentPaletteController() == palette->shapeProcessorViewControllerIfExists();
            // Opening goes through the controller's toolbar action. Closing, below, toggles the
            // palette directly and must then bring the header buttons into line with the view that
            // came back.
            if (!shown) {
                controller->toolbarShowShapeProcessorAction();
                return;
            }
            palette->toggleShapeProcessorPalette();
            palette->matchHeaderButtonsToCurrentView();
        };
        // ---- Filter ----
        t[QStringLiteral("zaredaFilterSelected:")] = [](GVWindowMenuCommands &c, ns::MenuItem *item) {
            // The item is null when the sender was not a menu item. The name is then empty and
            // nothing runs, just as for an item without a represented name.
            const QString name = item ? item->representedObject().toString() : QString();
            if (!name.isEmpty()) c.filterCommands().zaredaFilterSelected(name);
        };
        t[QStringLiteral("callFilterWithName:")] = [](GVWindowMenuCommands &c, ns::MenuItem *item) {
            const QString name = item ? item->representedObject().toString() : QString();
            if (!name.isEmpty()) c.filterCommands().callFilterWithName(name);
        };
        t[QStringLiteral("callLastFilter:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            c.filterCommands().callLastFilter();
        };
        // A plug-in's command: the item carries its invoker.
        t[QStringLiteral("callFilter:")] = [](GVWindowMenuCommands &c, ns::MenuItem *item) {
            // A represented object of another type converts to a null pointer here, so such an
            // item does nothing. The item's title goes along with the invoker.
            const auto invoker =
                item ? item->representedObject().value<std::shared_ptr<GVPluginInvoker>>() : nullptr;
            if (invoker) c.filterCommands().callFilter(invoker, item->title());
        };
        t[QStringLiteral("showLayerFiltersAction:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            c.filterCommands().showLayerFilters();
        };
        // Filter > Presets: the layer-style preset of the item's title on the current layer, whose
        // filters the palette then shows.
        t[QStringLiteral("zaredaPresetSelected:")] = [](GVWindowMenuCommands &c, ns::MenuItem *item) {
            const auto document = c.commandDocument();
            const auto layer = document ? document->currentLayer() : nullptr;
            // The hook is an empty std::function until something installs it, and calling it then
            // would throw, hence the test before use. The filter palette is opened only after the
            // hook reports success, so a preset that fails to load leaves the palette as it was.
            const auto &load = GVDocumentScriptingServices::shared().loadPresetToLayer;
            if (!item || !layer || !load) return;
            if (load(*document, item->title(), layer)) c.filterCommands().showLayerFilters();
        };
        // ---- File > File Actions and the Actions menu: the front document handed to a script ----
        t[QStringLiteral("workflowScriptAction:")] = [](GVWindowMenuCommands &c, ns::MenuItem *item) {
            // The item carries a map with the script's URL and its display name. A URL that is not
            // a local file gives an empty path, which ends the command quietly. The runner is a
            // temporary that dies with the statement; a process it starts belongs to the
            // application object and keeps running.
            const QVariantMap entry = item ? item->representedObject().toMap() : QVariantMap();
            const QString path = entry.value(QStringLiteral("workflowScriptURL")).toUrl().toLocalFile();
            if (auto document = c.commandDocument(); document && !path.isEmpty())
                GVWorkflowRunner(document).workflowScriptAction(
                    {path, entry.value(QStringLiteral("displayName")).toString()});
        };
        // Unlike the workflow items above, these carry the URL itself as their represented object,
        // not a map.
        t[QStringLiteral("runAction:")] = [](GVWindowMenuCommands &c, ns::MenuItem *item) {
            const QString path = item ? item->representedObject().toUrl().toLocalFile() : QString();
            if (auto document = c.commandDocument(); document && !path.isEmpty())
                GVWorkflowRunner(document).runAction(path);
        };
        // ---- View: the window controller's commands that need the item ----
        t[QStringLiteral("scaleToTag:")] = [](GVWindowMenuCommands &c, ns::MenuItem *item) {
            // The zoom step is in the item's tag, so without an item there is nothing to scale to.
            if (auto *controller = qobject_cast<GVWindowController *>(c.parent()); controller && item)
                controller->scaleToTag(item->tag());
        };
        t[QStringLiteral("gvtoggleFullScreen:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            if (auto *controller = qobject_cast<GVWindowController *>(c.parent()))
                controller->gvtoggleFullScreen();
        };
        // ---- View: the canvas's rulers, whichever view has the keyboard ----
        t[QStringLiteral("toggleRuler:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            if (GVCanvas *canvas = c.documentCanvas()) canvas->toggleRuler();
        };
        // ---- File: the canvas's data-merge palette, whichever view has the keyboard ----
        t[QStringLiteral("showDataMergePalette:")] = [](GVWindowMenuCommands &c, ns::MenuItem *) {
            if (GVCanvas *canvas = c.documentCanvas()) canvas->showDataMergePalette();
        };
        return t;
    }();
    return table;
}

} // namespace

// Being a child of the controller, this object is deleted with it. Both command objects receive it
// as their host before the constructor body has run; the host base classes are complete by then,
// but members declared later are not.
GVWindowMenuCommands::GVWindowMenuCommands(GVWindowController *controller)
    : QObject(controller), controller_(controller),
      layerCommands_(std::make_unique<GVLayerCommands>(static_cast<GVLayerCommandsHost *>(this))),
      filterCommands_(static_cast<GVFilterCommandsHost *>(this)) {
    // Capturing this is sound because layerCommands_ is owned by this object and the hook goes
    // away with it. It duplicates through the same document call as the "duplicateLayer:" entry.
    layerCommands_->duplicateLayer = [this] {
        if (auto doc = commandDocument()) doc->duplicateLayer();
    };
}

GVWindowMenuCommands::~GVWindowMenuCommands() = default;

// The names come out in the map's sorted key order, not in the order in which the table was
// filled.
QStringList GVWindowMenuCommands::actionNames() {
    QStringList names;
    for (const auto &[name, command] : commands())
        names << name;
    return names;
}

// The controller performs this action itself and has no table entry here; its validateMenuItem()
// asks this function whether to pass the item on.
bool GVWindowMenuCommands::isTitledWindowAction(const QString &action) {
    return action == QLatin1String("scaleToActualSize:");
}

// controller_ is a QPointer and turns null when the controller is destroyed, after which no action
// is claimed.
bool GVWindowMenuCommands::respondsToAction(const QString &action) const {
    return controller_ && commands().count(action) != 0;
}

// True means that the action was taken, not that something happened: an item that fails validation
// also returns true, so the caller does not see it as unanswered. A sender that is not a menu item
// skips validation and reaches the entry as a null item, which is why entries that read the item
// check it first.
bool GVWindowMenuCommands::performAction(const QString &action, QObject *sender) {
    const auto it = commands().find(action);
    if (!controller_ || it == commands().end()) return false;
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    // A shortcut fires without its menu opening: the item's validation decides here too.
    if (item && !validateMenuItem(item)) return true;
    it->second(*this, item);
    return true;
}

// The checks run from general to specific. Full screen is the one action that works without a
// document; the ruler item is left to the canvas; everything that passes the remaining test is
// decided by the layer commands, including actions that are not about layers.
bool GVWindowMenuCommands::validateMenuItem(ns::MenuItem *item) {
    if (!item || !controller_) return false;
    const QString action = item->actionName();
    const bool needsDocument = action != QLatin1String("gvtoggleFullScreen:");
    if (needsDocument && !commandDocument()) return false;
    // The canvas titles the rulers' item after what it shows.
    if (action == QLatin1String("toggleRuler:")) {
        // With no canvas view the item is disabled, in line with the table entry, which would do
        // nothing.
        GVCanvas *canvas = documentCanvas();
        return canvas && canvas->validateMenuItem(item);
    }
    // The table entries ignore an empty filter name, so an item without one is disabled instead of
    // being clickable with no effect.
    if ((action == QLatin1String("zaredaFilterSelected:") ||
         action == QLatin1String("callFilterWithName:")) &&
        item->representedObject().toString().isEmpty())
        return false;
    return layerCommands_->validateMenuItem(item);
}

// The controller hands out the GVPaletteCanvas interface, and just the adapter type knows the real
// canvas view. Any other implementation makes the cast fail and gives null, so callers must test
// the result.
GVCanvas *GVWindowMenuCommands::documentCanvas() const {
    auto *adapter = controller_ ? dynamic_cast<GVCanvasPaletteAdapter *>(controller_->canvas()) : nullptr;
    return adapter ? adapter->canvas() : nullptr;
}

// ---- GVLayerCommandsHost ----

std::shared_ptr<GVDocument> GVWindowMenuCommands::commandDocument() const {
    // Null when the controller is gone or has no document. The table entries and
    // validateMenuItem() rely on that to refuse work.
    return controller_ ? controller_->gvDocument() : nullptr;
}

GVLayersListController *GVWindowMenuCommands::commandLayersList() const {
    GVToolPaletteController *palette = controller_ ? controller_->paletteController() : nullptr;
    return palette ? palette->layersListController() : nullptr;
}

// The action name is ignored and the answer is always true, so an action is not held back by an
// accessory that stays on the canvas.
bool GVWindowMenuCommands::endCurrentAccessoryWidgetForAction(const QString &) {
    askToCommitCurrentAccessory();
    return true;
}

// The layer has to be selected first, because the list starts editing the name of whichever layer
// is selected.
void GVWindowMenuCommands::beginEditingNameForLayer(const std::shared_ptr<GVLayer> &layer) {
    if (GVLayersListController *list = commandLayersList()) {
        list->selectLayer(layer);
        list->beingEditingOfSelectedLayerName();
    }
}

// Without a canvas the scale is 1, one point per canvas pixel, so callers can divide by it or
// multiply with it.
double GVWindowMenuCommands::canvasScale() const {
    GVPaletteCanvas *canvas = controller_ ? controller_->canvas() : nullptr;
    return canvas ? canvas->scale() : 1;
}

bool GVWindowMenuCommands::isInFullScreen() const {
    return controller_ && controller_->isInFullScreen();
}

// ---- GVFilterCommandsHost ----

std::shared_ptr<GVLayer> GVWindowMenuCommands::layerListClickedOrCurrentRow() const {
    // Asks the layer commands, so that filter commands and layer commands agree on which layer
    // they act on.
    return layerCommands_->layerListClickedOrCurrentRow();
}

// A window without a palette uses the host interface's own default colour; backColor() does the
// same.
cg::Color GVWindowMenuCommands::frontColor() const {
    GVToolPaletteController *palette = controller_ ? controller_->paletteController() : nullptr;
    return palette ? palette->frontColor() : GVFilterCommandsHost::frontColor();
}

cg::Color GVWindowMenuCommands::backColor() const {
    GVToolPaletteController *palette = controller_ ? controller_->paletteController() : nullptr;
    return palette ? palette->backColor() : GVFilterCommandsHost::backColor();
}

// The order matters: the layer is selected before the filter palette is shown, so that the palette
// opens on it, and the browser is asked for last, once the palette is up. A null layer leaves the
// list's selection alone.
void GVWindowMenuCommands::showLayerFiltersForLayer(const std::shared_ptr<GVLayer> &layer, bool showBrowser) {
    if (!controller_) return;
    if (GVLayersListController *list = commandLayersList(); list && layer) list->selectLayer(layer);
    controller_->toolbarShowLayerFiltersAction();
    // The filter palette opens its add-filter browser when asked (it answers the action by name).
    if (GVToolPaletteController *palette = showBrowser ? controller_->paletteController() : nullptr)
        ns::sendAction(QStringLiteral("toggleAddNewFilterBrowser:"), palette->zaredaViewController(),
                       nullptr);
}

// Blocks in a modal dialog, drawn by Qt and not by the desktop, and returns an empty string when
// the user cancels, so callers must treat empty as no choice.
QString GVWindowMenuCommands::chooseFileForFilterInput(const QString &title, const QString &nameFilter) {
    QFileDialog dialog(controller_ ? controller_->window() : nullptr, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(nameFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

// An accessory whose needsToFinish() is false stays on the canvas, and callers carry on
// regardless.
void GVWindowMenuCommands::askToCommitCurrentAccessory() {
    GVPaletteCanvas *canvas = controller_ ? controller_->canvas() : nullptr;
    if (!canvas) return;
    if (GVCanvasAccessory *accessory = canvas->accessory(); accessory && accessory->needsToFinish())
        canvas->clearAccessory();
}

// ---- The window controller's validation of its own titled items ----

void GVWindowController::pickColorAction(QObject *sender) {
    // Without a palette the action does nothing, which matches the item being disabled in
    // validateMenuItem() below.
    if (GVToolPaletteController *palette = paletteController()) palette->selectColor(sender);
}

// The first branches settle the controller's own items: the two palette items are always enabled
// and carry a check mark while their palette is visible. Other items are then offered to whoever
// performs the action, and the base class decides what is left.
bool GVWindowController::validateMenuItem(ns::MenuItem *item) {
    if (item && item->actionName() == QLatin1String("showToolsPalette:")) {
        item->setState(toolPickerIsHidden() ? ns::MenuItem::OffState : ns::MenuItem::OnState);
        return true;
    }
    if (item && item->actionName() == QLatin1String("showInspectorPalette:")) {
        item->setState(toolInspectorIsHidden() ? ns::MenuItem::OffState : ns::MenuItem::OnState);
        return true;
    }
    if (item && item->actionName() == QLatin1String("pickColorAction:"))
        return paletteController() != nullptr;
    // This works only while the menu commands are the controller's immediate next responder. With
    // another object in that place the cast gives null and the item falls through to the checks
    // below, where a target equal to this controller is skipped because it would call this method
    // again without end.
    if (item && GVWindowMenuCommands::isTitledWindowAction(item->actionName()))
        if (auto *commands = dynamic_cast<GVWindowMenuCommands *>(nextResponder()))
            return commands->validateMenuItem(item);
    // An action the controller hands to the canvas (or the palette controller) is validated there.
    if (item && !ns::Responder::respondsToAction(item->actionName()))
        if (QObject *target = supplementalTargetForAction(item->actionName(), item))
            if (const ns::ResponderLink link = ns::linkForObject(target);
                link.responder && link.responder != this)
                return link.responder->validateMenuItem(item);
    // Reached by a null item, by actions the controller answers itself, and by actions for which
    // no other responder was found.
    return ns::Responder::validateMenuItem(item);
}
