// The document's menu commands: the table of the actions it performs, the small actions that open
// an editor, a sheet or a window through the hooks of the folders that own them, and the one-step
// image operations (auto enhance, auto level).

#include "ci/CIAutoAdjust.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVImageHelpers.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <cmath>
#include <functional>
#include <map>

namespace {

using Action = std::function<void(GVDocument &, ns::MenuItem *sender)>;

// Built on the first call and shared by every document from then on. performsMenuAction and
// performMenuAction both read it, so one entry is enough to make a command known and able to run.
const std::map<QString, Action> &actions() {
    static const std::map<QString, Action> table = [] {
        std::map<QString, Action> t;
        auto add = [&t](const char *action, Action perform) {
            t[QString::fromLatin1(action)] = std::move(perform);
        };
        // Wraps a method that needs nothing from the menu item. It takes only void methods without
        // parameters; one with a default argument or a result gets a lambda through add.
        auto plain = [&add](const char *action, void (GVDocument::*method)()) {
            add(action, [method](GVDocument &d, ns::MenuItem *) { (d.*method)(); });
        };
        plain("mergeCurrentLayerDown:", &GVDocument::mergeCurrentLayerDown);
        // Without a menu item the document's present setting is passed instead of the item's
        // state.
        add("toggleSnapsToGridMenuAction:", [](GVDocument &d, ns::MenuItem *sender) {
            d.toggleSnapsToGridMenuAction(sender ? sender->state() == ns::MenuItem::OnState
                                                 : d.snapsToGrid());
        });
        plain("toggleSnapToGuides:", &GVDocument::toggleSnapToGuides);
        plain("toggleSnapToCanvasBounds:", &GVDocument::toggleSnapToCanvasBounds);
        plain("toggleSnapToShapes:", &GVDocument::toggleSnapToShapes);
        plain("toggleSnapToLayers:", &GVDocument::toggleSnapToLayers);
        plain("toggleSnapToSelection:", &GVDocument::toggleSnapToSelection);
        plain("toggleSnapToCanvasRulers:", &GVDocument::toggleSnapToCanvasRulers);
        plain("showsGridMenuAction:", &GVDocument::showsGridMenuAction);
        plain("bringLayerToFront:", &GVDocument::bringLayerToFront);
        add("bringLayerForward:", [](GVDocument &d, ns::MenuItem *) { d.bringLayerForward(); });
        plain("sendLayerToBack:", &GVDocument::sendLayerToBack);
        plain("sendLayerBackward:", &GVDocument::sendLayerBackward);
        plain("flattenImage:", &GVDocument::flattenImage);
        plain("mergeVisibleLayers:", &GVDocument::mergeVisibleLayers);
        add("makeUntitledImageFromSelection:",
            [](GVDocument &d, ns::MenuItem *) { d.makeUntitledImageFromSelection(); });
        plain("trimToEdges:", &GVDocument::trimToEdges);
        plain("flipCanvasVerticalAction:", &GVDocument::flipCanvasVerticalAction);
        plain("flipCanvasHorizontalAction:", &GVDocument::flipCanvasHorizontalAction);
        plain("newLayerFromSelection:", &GVDocument::newLayerFromSelection);
        plain("newLayerFromSelectionWithCut:", &GVDocument::newLayerFromSelectionWithCut);
        plain("toggleShowGrid:", &GVDocument::toggleShowGrid);
        plain("showGridSheet:", &GVDocument::showGridSheet);
        plain("toggleDisableSnapping:", &GVDocument::toggleDisableSnapping);
        plain("removeGuidesAction:", &GVDocument::removeGuidesAction);
        // Removing needs the item, since its represented object says which guide is meant; without
        // one nothing happens. Adding accepts a missing item and passes an empty value.
        add("removeGuideAction:", [](GVDocument &d, ns::MenuItem *sender) {
            if (sender) d.removeGuideAction(sender->representedObject());
        });
        add("addGuideAction:", [](GVDocument &d, ns::MenuItem *sender) {
            d.addGuideAction(sender ? sender->representedObject() : QVariant());
        });
        plain("toggleGuidesAction:", &GVDocument::toggleGuidesAction);
        plain("lockGuidesAction:", &GVDocument::lockGuidesAction);
        plain("exportAction:", &GVDocument::exportAction);
        // File > Export Presets: the item holds the preset's encoder options.
        add("exportWithEncoderAction:", [](GVDocument &d, ns::MenuItem *sender) {
            d.exportWithEncoderAction(sender ? sender->representedObject() : QVariant());
        });
        plain("toggleMarchingAntsSelection:", &GVDocument::toggleMarchingAntsSelection);
        add("setBitDepthAction:", [](GVDocument &d, ns::MenuItem *sender) {
            d.setBitDepthAction(sender ? int(sender->tag()) : 0);
        });
        plain("pasteInto:", &GVDocument::pasteInto);
        plain("fillAction:", &GVDocument::fillAction);
        plain("expandCanvasToLayers:", &GVDocument::expandCanvasToLayers);
        plain("smartLayerExportAction:", &GVDocument::smartLayerExportAction);
        plain("layerExportAction:", &GVDocument::layerExportAction);
        plain("exportAllLayersAction:", &GVDocument::exportAllLayersAction);
        plain("beginSmartLayerExportSetupAction:", &GVDocument::beginSmartLayerExportSetupAction);
        plain("commitAllLayerStylesAction:", &GVDocument::commitAllLayerStylesAction);
        plain("trimOutSelection:", &GVDocument::trimOutSelection);
        plain("toggleViewShapeOutlines:", &GVDocument::toggleViewShapeOutlines);
        plain("copyMerged:", &GVDocument::copyMerged);
        plain("toggleLayerStylesVisibleAction:", &GVDocument::toggleLayerStylesVisibleAction);
        plain("newLayerFromCameraAction:", &GVDocument::newLayerFromCameraAction);
        plain("showExifWindow:", &GVDocument::showExifWindow);
        plain("alignLayerVerticalDistributeCenter:", &GVDocument::alignLayerVerticalDistributeCenter);
        plain("alignLayerHorizontalDistributeCenter:", &GVDocument::alignLayerHorizontalDistributeCenter);
        plain("autoEnhanceLayerAction:", &GVDocument::autoEnhanceLayerAction);
        plain("autoLevelLayerAction:", &GVDocument::autoLevelLayerAction);
        add("newImageFromSelectedLayers:",
            [](GVDocument &d, ns::MenuItem *) { d.newImageFromSelectedLayers(); });
        // Hooks are std::function objects that may be unset, and calling an unset one throws, so
        // each is tested first.
        add("dataMergeExportAction:", [](GVDocument &d, ns::MenuItem *) {
            if (auto &hook = GVDocumentActionHooks::shared().dataMergeExport) hook(d);
        });
        plain("showLevels:", &GVDocument::showLevels);
        plain("showCurves:", &GVDocument::showCurves);
        plain("adjustColorsAction:", &GVDocument::adjustColorsAction);
        plain("performAutoLevels:", &GVDocument::performAutoLevels);
        plain("showColorProfileSheetAction:", &GVDocument::showColorProfileSheetAction);
        plain("openNewViewAction:", &GVDocument::openNewViewAction);
        plain("openAddLayerAction:", &GVDocument::openAddLayerAction);
        plain("printDocument:", &GVDocument::printDocument);
        // These last two names have no trailing colon. The lookup is by exact text, so callers
        // must spell them this way.
        plain("askToCommitCurrentAccessory", &GVDocument::askCanvasToCommitCurrentAccessory);
        plain("immediateSave", &GVDocument::immediateSave);
        return t;
    }();
    return table;
}

// These count as performed by the document but have no entry in the table: performsMenuAction says
// true for them, while performMenuAction returns false and runs nothing.
bool isStandardDocumentAction(const QString &action) {
    static const QStringList standard{QStringLiteral("saveDocument:"), QStringLiteral("saveDocumentAs:"),
                                      QStringLiteral("revertDocumentToSaved:"),
                                      QStringLiteral("duplicateDocument:")};
    return standard.contains(action);
}

ci::CIImagePtr chainFilters(const std::vector<ci::CIFilterPtr> &filters, ci::CIImagePtr image) {
    // Each filter works on the result of the one before. A filter that yields no output is passed
    // over and the picture so far goes on; an empty list returns the input unchanged.
    for (const auto &filter : filters) {
        filter->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
        if (auto output = filter->outputImage()) image = output;
    }
    return image;
}

std::shared_ptr<GVBitmapLayer> currentBitmap(GVDocument &document) {
    auto layer = document.currentLayer();
    return layer && layer->isBitmap() ? std::dynamic_pointer_cast<GVBitmapLayer>(layer) : nullptr;
}

QStringList runDefaultAddLayerPanel(GVDocument &) {
    QFileDialog dialog(QApplication::activeWindow(), KLLocalizedString("Add Layers"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList patterns;
    // The pattern list follows the image formats the installed Qt plugins can read, so "png" and
    // "jpg" give "Images (*.png *.jpg)".
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
    dialog.setNameFilters({KLLocalizedString("Images (%1)").arg(patterns.join(QLatin1Char(' '))),
                           KLLocalizedString("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

} // namespace

GVDocumentActionHooks &GVDocumentActionHooks::shared() {
    static GVDocumentActionHooks hooks;
    return hooks;
}

QString GVPluginFileType::nameFilter() const {
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // Extensions "a" and "b" under the name "Foo" give "Foo (*.a *.b)"; a type with no name shows
    // its identifier. Both values go into one arg call, so a "%2" inside a name is not taken for a
    // place marker.
    return QStringLiteral("%1 (%2)").arg(name.isEmpty() ? type : name, patterns.join(QLatin1Char(' ')));
}

QList<GVPluginFileType> GVDocumentActionHooks::pluginTypes(bool writing) const {
    return pluginFileTypes ? pluginFileTypes(writing) : QList<GVPluginFileType>();
}

GVPluginFileType GVDocumentActionHooks::pluginType(const QString &type, bool writing) const {
    // Without this test an empty type would match an entry whose own type is empty. Not found is
    // reported as a default entry, not as an error, so callers must look at its fields.
    if (type.isEmpty()) return {};
    for (const GVPluginFileType &entry : pluginTypes(writing))
        if (entry.type.compare(type, Qt::CaseInsensitive) == 0) return entry;
    return {};
}

GVPluginFileType GVDocumentActionHooks::pluginTypeForExtension(const QString &extension, bool writing) const {
    if (extension.isEmpty()) return {};
    // Extensions are stored without the dot, as nameFilter shows, and must be passed the same way.
    // Case is ignored, so "PNG" finds "png", and the first matching entry wins.
    for (const GVPluginFileType &entry : pluginTypes(writing))
        if (entry.extensions.contains(extension, Qt::CaseInsensitive)) return entry;
    return {};
}

bool GVDocument::performsMenuAction(const QString &action) {
    return actions().count(action) != 0 || isStandardDocumentAction(action);
}

bool GVDocument::performMenuAction(const QString &action, ns::MenuItem *sender) {
    const auto it = actions().find(action);
    // False tells the caller that no entry exists and nothing ran. True says only that the command
    // was called, not that it changed anything.
    if (it == actions().end()) return false;
    it->second(*this, sender);
    return true;
}

std::shared_ptr<GVDocumentViewState> GVDocument::viewState() const {
    const auto canvas = this->canvas();
    // A canvas that is itself the view state is returned through an aliasing pointer: it points at
    // the state but shares ownership of the canvas, so the canvas stays alive as long as the
    // result is held.
    if (auto *state = dynamic_cast<GVDocumentViewState *>(canvas.get()))
        return std::shared_ptr<GVDocumentViewState>(canvas, state);
    if (auto &provider = GVDocumentActionHooks::shared().viewStateProvider)
        if (auto state = provider(const_cast<GVDocument &>(*this))) return state;
    // The last resort is one default object shared by all documents without a view state, so the
    // result is not null and openAddLayerAction can call it untested. Nothing about a single
    // document may be stored in it.
    static const auto none = std::make_shared<GVDocumentViewState>();
    return none;
}

// ---- Draw mode, marching ants and layer filters ----------------------------------------------------

void GVDocument::toggleViewShapeOutlines() {
    // Steps through the modes 0, 2, 1 and back to 0; any other value also goes to 0.
    setDrawMode(drawMode_ == 0 ? 2 : drawMode_ == 2 ? 1 : 0);
    if (auto canvas = this->canvas()) {
        canvas->setNeedsDisplay();
        canvas->setSurfaceNeedsDisplay();
    }
    if (auto controller = windowController()) controller->updateCanvasSizeLabel();
}

void GVDocument::toggleMarchingAntsSelection() {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("drawMarchingAntsSelection");
    // The setting belongs to the whole application, so it is written first and then announced by
    // notification; observers can by then read the new value.
    defaults.setBool(!defaults.boolForKey(key), key);
    ns::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("GVGraphicForceUpdateViewNotification"));
}

void GVDocument::toggleLayerStylesVisibleAction() {
    std::vector<std::shared_ptr<GVLayer>> withFilters;
    for (const auto &layer : selectedLayers())
        if (!layer->styleChain().empty()) withFilters.push_back(layer);
    if (withFilters.empty()) return;
    // The first selected layer that has styles decides for all. If it shows them and the second
    // hides them, both end up hidden, so a mixed selection becomes uniform after one call.
    const bool show = !withFilters.front()->showStyleChain();
    for (const auto &layer : withFilters)
        layer->setShowStyleChain(show);
}

void GVDocument::commitAllLayerStylesAction() {
    baseGroup_->flattenAllLayerFilters();
}

// ---- Editors, sheets and windows ---------------------------------------------------------------------

void GVDocument::showLevels() {
    if (auto &hook = GVDocumentActionHooks::shared().showFilterEditor)
        hook(*this, QStringLiteral("GVLevelsZaredaFilter"));
}

void GVDocument::showCurves() {
    if (auto &hook = GVDocumentActionHooks::shared().showFilterEditor)
        hook(*this, QStringLiteral("GVCurvesFilter"));
}

void GVDocument::adjustColorsAction() {
    if (auto &hook = GVDocumentActionHooks::shared().showFilterEditor)
        hook(*this, QStringLiteral("CIColorControls"));
}

void GVDocument::performAutoLevels() {
    auto layer = currentLayerOrMask();
    ci::CIImagePtr image;
    if (layer) {
        // The layer's picture at scale 1 over the document's transparent backdrop, drawn in the
        // document's context; nothing of it is an undo step.
        bitmap_editing::DocumentContextScope scope(sharedDocument());
        // Switching undo off and on must stay paired; a return between the two calls would leave
        // the document without undo.
        if (auto *undo = undoManager()) undo->disableUndoRegistration();
        image = layer->CIImageByBlendingOntoImage(emptyBaseImage(), 1.0);
        if (auto *undo = undoManager()) undo->enableUndoRegistration();
    }
    // The editor opens even with no layer. The picture was taken beforehand, so it is built from
    // the layer as it stood before the editor was asked for, and the automatic setting follows
    // only after that.
    showLevels();
    if (auto &hook = GVDocumentActionHooks::shared().setLevelsAutomatically; hook && image)
        hook(*this, image);
}

void GVDocument::newLayerFromCameraAction() {
    if (auto &hook = GVDocumentActionHooks::shared().openCameraWindow) hook(*this);
}

void GVDocument::showColorProfileSheetAction() {
    if (auto &hook = GVDocumentActionHooks::shared().showColorProfileSheet) hook(*this);
}

void GVDocument::fillAction() {
    auto layer = currentBitmap(*this);
    if (!layer) return;
    layer->placeFloatImageAndDestroyCache(true);
    if (auto &hook = GVDocumentActionHooks::shared().showFillSheet) hook(*this);
}

void GVDocument::openNewViewAction() {
    if (auto &hook = GVDocumentActionHooks::shared().openNewView) hook(*this);
}

// ---- Adding layers from files ------------------------------------------------------------------------

void GVDocument::openAddLayerAction() {
    // The document is held weakly while the panel runs: it may close meanwhile.
    std::weak_ptr<GVDocument> weak = sharedDocument();
    auto &runner = GVDocumentActionHooks::shared().runAddLayerPanel;
    const QStringList paths = runner ? runner(*this) : runDefaultAddLayerPanel(*this);
    auto self = weak.lock();
    // self keeps the document alive for the rest of the method, which makes the member access
    // below valid. No paths means that nothing was chosen.
    if (!self || self->isClosing() || paths.isEmpty()) return;
    const auto last = addLayersWithImagePaths(paths);
    // Only a single image is fitted; several files added together keep their own sizes.
    if (!last || !last->isBitmap() || paths.size() != 1) return;
    const QRectF frame = last->frame();
    // One side too large is enough: on an 800 by 600 canvas a 700 by 900 image is fitted, while a
    // 700 by 500 one is left as it is.
    if (frame.width() > canvasSize_.width() || frame.height() > canvasSize_.height())
        viewState()->transformLayerToFitCanvas(last);
}

std::shared_ptr<GVLayer> GVDocument::addLayersWithImagePaths(const QStringList &paths) {
    std::shared_ptr<GVLayer> last;
    // A file that cannot be read is skipped and the others are still added. The result is the last
    // layer that was added, or null if none was.
    for (const QString &path : paths)
        if (auto layer = addLayerWithImagePath(path)) last = layer;
    return last;
}

std::shared_ptr<GVLayer> GVDocument::addLayerWithImagePath(const QString &path) {
    const cg::ImageRef image = GVCreateImageFromFilePath(path);
    if (!image) {
        GVLog(QStringLiteral("Could not read an image from %1").arg(path));
        return nullptr;
    }
    // Centred on the canvas, on whole pixels.
    const QPointF origin(std::floor((canvasSize_.width() - double(image->width())) / 2),
                         std::floor((canvasSize_.height() - double(image->height())) / 2));
    // Rounding down keeps an odd difference off half pixels: a 301 wide image on an 800 wide
    // canvas starts at 249, not 249.5. An image wider than the canvas gets a negative origin; at
    // 1001 wide it is -101.
    auto layer = GVBitmapLayer::layerWithImage(image, origin, sharedDocument());
    if (!layer) return nullptr;
    // Only the last suffix is removed, so "sky.v2.png" gives "sky.v2".
    layer->setLayerName(QFileInfo(path).completeBaseName());
    auto current = currentLayer();
    auto group = current ? current->parentGroup() : nullptr;
    if (!group) group = baseGroup_;
    // The new layer goes right after the current one in the same group: after index 2 it gets
    // index 3. With no current layer, or one without a parent, it is appended to the base group.
    const size_t index =
        current && current->parentGroup() == group ? current->indexInGroup() + 1 : group->layers().size();
    group->addLayer(layer, index);
    // Selected at once, so that the next file in a run is placed after this layer and the files
    // keep their order.
    paletteSelectLayer(layer);
    setUndoActionName(KLLocalizedString("Add Layer"));
    return layer;
}

// ---- Auto enhance and auto level ---------------------------------------------------------------------

void GVDocument::autoEnhanceLayerAction() {
    auto layer = currentBitmap(*this);
    if (layer) layer->willUseUndoAccumulator();
    const ci::CIImagePtr image = layer ? layer->CIImage() : nullptr;
    if (!image) return;
    // Stays in force to the end of the method, so analysis, filtering and rendering all happen
    // inside it.
    bitmap_editing::DocumentContextScope scope(sharedDocument());
    // The result is rendered before it replaces the pixels it is computed from.
    layer->setCIImage(
        commitPixelsOfImage(chainFilters(ci::autoAdjustmentFilters(image, {}, metalContext()), image)));
    setUndoActionName(KLLocalizedString("Auto Enhance Layer"));
}

void GVDocument::autoLevelLayerAction() {
    auto layer = currentBitmap(*this);
    if (layer) layer->willUseUndoAccumulator();
    const ci::CIImagePtr image = layer ? layer->CIImage() : nullptr;
    if (!image) return;
    bitmap_editing::DocumentContextScope scope(sharedDocument());
    std::vector<ci::CIFilterPtr> rotations;
    // Only affine transforms are kept from what the analysis returns; any other kind of filter is
    // dropped, so the picture is straightened and not otherwise adjusted.
    for (const auto &filter :
         ci::autoAdjustmentFilters(image, {{ci::kCIImageAutoAdjustLevel, true}}, metalContext()))
        if (filter->name() == QLatin1String("CIAffineTransform")) rotations.push_back(filter);
    if (rotations.empty()) {
        showCanvasNotification(KLLocalizedString("Nothing found to auto-level."), 2);
        return;
    }
    layer->setCIImage(commitPixelsOfImage(chainFilters(rotations, image)));
}

// ---- Saving, description and debugging ---------------------------------------------------------------

void GVDocument::immediateSave() {
    // A document without a file is left alone, and a failed save is only logged: this method puts
    // up no panel or alert of its own.
    if (filePath().isEmpty()) return;
    ns::Error error;
    if (!saveToFile(filePath(), fileType(), SaveOperationType::Save, &error))
        GVLog(QStringLiteral("Could not save %1: %2").arg(filePath(), error.description()));
}

QString GVDocument::description() const {
    const QString name = filePath().isEmpty()
                             ? QString()
                             : QStringLiteral("name=\"%1\"").arg(QFileInfo(filePath()).fileName());
    // The address is printed in hexadecimal. Name and identifier are filled in by one call, so
    // percent signs in a file name are not expanded.
    return QStringLiteral("<GVDocument p=\"0x%1\" %2 sessionUUID=\"%3\">")
        .arg(quintptr(this), 0, 16)
        .arg(name, sessionUUID_);
}

void GVDocument::printLayerTree() {
    GVLog(baseGroup_->descriptionForSupportWithIndent(0));
}
