// Copies of the whole document and of layers, and new layers and images made from the selection.
// Copies of layers always get new identifiers and go right above what they copy; what is selected
// afterwards is the copies.

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVImageHelpers.h"
#include "document/GVShapeGraphicsPasteboard.h"
#include "document/GVUndoManager.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVLog.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSStringAdditions.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/NotificationCenter.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>

namespace {

// Type of a copy whose source has no file type, and of a document made from selected layers.
const QString orviaType = QStringLiteral("com.kestrelloom.orvia");

bool hasCanvasSelection(const GVDocument &document) {
    return document.canvasSelectionMaskImage() != nullptr;
}

} // namespace

// A fresh document takes over the settings one by one through its own setters, then receives a
// copy of the layer tree. The result has no window and is not yet known to the document
// controller; duplicateImage adds both.
std::shared_ptr<GVDocument> GVDocument::copy() {
    auto copy = GVDocument::create();
    if (!copy) {
        GVLog(QStringLiteral("Could not make a document to copy into"));
        QApplication::beep();
        return nullptr;
    }
    copy->setFileType(fileType().isEmpty() ? orviaType : fileType());
    copy->setBitDepthMode(bitDepthMode());
    copy->setCanvasSize(canvasSize());
    if (colorSpace_) copy->setColorSpace(colorSpace_);
    copy->setWorkingColorSpaceName(workingColorSpaceName_);
    copy->setShowsGridNoUndo(showsGrid_);
    copy->setSnapsToGrid(snapsToGrid_);
    copy->setScalesGrid(scalesGrid_);
    copy->setGridBlendMode(gridBlendMode_);
    copy->setGridSpacing(gridSpacing_);
    copy->setGridColor(gridColor_);
    copy->setDpi(dpi_);
    copy->setGuideDictionaries(guideDictionaries());
    copy->setShowGuides(showGuides_);
    copy->setExifDictionary(exifDictionary_);
    auto base = std::static_pointer_cast<GVGroupLayer>(baseGroup_->copy());
    base->setIsBaseGroup(true);
    // Children of a base group name no parent.
    for (const auto &child : base->layers())
        child->setParentLayerId(QString());
    // The copied tree replaces the base group the new document started with, and is then tied to
    // its new owner.
    copy->baseGroup_ = base;
    base->setDocument(copy);
    // Only the last extension goes: "plan.v2.orvia" proposes "plan.v2 copy". An unnamed source
    // leaves the proposal unset.
    const QString name = displayName();
    if (!name.isEmpty())
        copy->setProposedSaveFileName(KLLocalizedString("%1 copy").arg(QFileInfo(name).completeBaseName()));
    // Several of the setters above register undo steps. Without this, undoing in the copy would
    // step back through its own construction.
    copy->removeAllUndoActions();
    // Marked as changed last, because the copy exists only in memory.
    copy->updateChangeCount(ChangeType::ChangeDone);
    return copy;
}

std::shared_ptr<GVDocument> GVDocument::duplicateImage() {
    auto copy = this->copy();
    if (!copy) return nullptr;
    GVDocumentController::gvshared().addDocument(copy);
    copy->makeWindowControllers();
    // Making the window clears the undo history and the changed state; the copy is unsaved.
    copy->updateChangeCount(ChangeType::ChangeDone);
    // The copy shows rulers when the original does, once its window has settled; a copy closed
    // before then is left alone.
    const auto sourceCanvas = canvas();
    if (sourceCanvas && sourceCanvas->rulersVisible()) {
        // A weak reference keeps the waiting block from holding a closed copy in memory.
        std::weak_ptr<GVDocument> weakCopy = copy;
        KLDispatchAsyncOnMainThreadAfter(
            [weakCopy] {
                const auto made = weakCopy.lock();
                if (!made) return;
                // The lock can still succeed while something else holds a closed copy, so the
                // controller's list decides whether the document is really open.
                const auto &documents = GVDocumentController::gvshared().documents();
                if (std::find(documents.begin(), documents.end(), made) == documents.end()) return;
                // The ruler call is a toggle, so it is made only while the rulers are hidden;
                // otherwise it would switch them off.
                if (auto view = made->canvas(); view && !view->rulersVisible()) view->toggleRuler();
            },
            0);
    }
    return copy;
}

// The proposed file name wins, then the last component of the proposed directory without its
// extension, and only then the generic name.
QString GVDocument::defaultDraftName() const {
    if (!proposedSaveFileName_.isEmpty()) return proposedSaveFileName_;
    if (!proposedSaveDirectoryURL_.isEmpty())
        return QFileInfo(proposedSaveDirectoryURL_.toLocalFile()).completeBaseName();
    return KLLocalizedString("Untitled");
}

// Works on one layer and leaves the selection alone; duplicateLayer does the selecting. A layer
// outside any group has no position to copy to, so it yields null.
std::shared_ptr<GVLayer> GVDocument::duplicateThisLayer(const std::shared_ptr<GVLayer> &layer) {
    if (!layer) return nullptr;
    auto parent = layer->parentGroup();
    if (!parent) return nullptr;
    auto copy = layer->copy();
    if (!copy) return nullptr;
    // A layer at index 2 gets its copy at index 3, directly above it, in the same group.
    parent->addLayer(copy, layer->indexInGroup() + 1);
    copy->setLayerName(KLLocalizedString("Copy of %1").arg(layer->layerName()));
    return copy;
}

// With two or more layers selected, each is copied and the copies become the selection, but the
// return value is null. A caller that needs the copies must read the selection; only the
// single-layer path returns its copy.
std::shared_ptr<GVLayer> GVDocument::duplicateLayer() {
    const auto selected = selectedLayers();
    if (selected.size() < 2) {
        auto layer = currentLayer();
        // A row that was clicked in the layers list takes precedence over the current layer. A
        // negative row means no click, and the current layer stays the choice.
        if (auto controller = windowController()) {
            const int row = controller->layersListClickedRow();
            if (row >= 0)
                if (auto clicked = controller->layersListItemAtRow(row)) layer = clicked;
        }
        if (!layer || layer->checkIfLockedAndStopIfUnlockDeclined()) return nullptr;
        auto copy = duplicateThisLayer(layer);
        if (copy) setSelectedLayerIds({copy->layerId()});
        return copy;
    }
    QStringList copies;
    for (const auto &layer : selected) {
        if (layer->checkIfLockedAndStopIfUnlockDeclined()) return nullptr;
        if (auto copy = duplicateThisLayer(layer)) copies << copy->layerId();
    }
    setSelectedLayerIds(copies);
    return nullptr;
}

std::shared_ptr<GVBitmapLayer> GVDocument::addNewLayerAtIndex(size_t index, QSizeF size) {
    auto current = currentLayer();
    auto parent = current ? current->parentGroup() : nullptr;
    // Without a current layer, or with one outside any group, the new layer goes into the base
    // group.
    if (!parent) parent = baseGroup();
    auto layer = GVBitmapLayer::layerWithSize(size, sharedDocument());
    // The lowest free number is taken: with Bitmap Layer 1 and Bitmap Layer 3 present, the new one
    // becomes Bitmap Layer 2.
    long number = 1;
    while (baseGroup()->firstLayerNamed(KLLocalizedString("Bitmap Layer %1").arg(number)))
        ++number;
    layer->setLayerName(KLLocalizedString("Bitmap Layer %1").arg(number));
    // The name belongs to the new layer's making: a step of its own would be undone while the layer
    // is out of the document and could not be redone.
    if (GVUndoManager *undo = gvUndoManager()) undo->removeAllActionsWithTarget(layer);
    // An index past the end is pulled back to the top of the group: 7 in a group of three layers
    // becomes 3.
    parent->addLayer(layer, std::min(index, parent->layers().size()));
    return layer;
}

// The pixels are read with the layer's styles and placed in a new canvas-sized layer directly
// above the current one. Anything but a bitmap layer yields no image and returns null before the
// document is touched.
std::shared_ptr<GVBitmapLayer> GVDocument::newBitmapLayerFromSelectionShouldCut(bool cut) {
    auto current = std::dynamic_pointer_cast<GVBitmapLayer>(currentLayer());
    cg::ImageRef image = current ? current->newImageRefFromSelectionShouldAttachLayerStyles(true) : nullptr;
    if (!image) {
        GVLog(QStringLiteral("Could not create image"));
        return nullptr;
    }
    // The selection bounds are read while the selection is still there, ahead of the cut and the
    // change of current layer. The image was taken earlier for the same reason: after the cut its
    // pixels would be gone.
    const QRectF selection = canvasSelectionBounds();
    if (cut) current->cut();
    auto layer = addNewLayerAtIndex(current->indexInGroup() + 1, canvasSize());
    // The selection is in canvas coordinates, while the draw offset set below is in the layer's
    // own.
    const QRectF place = layer->translateCanvasRectToLayerRect(selection);
    layer->setCGImage(image);
    layer->setDrawDelta(place.topLeft());
    // The new layer covers the canvas, its pixels where they were.
    layer->commitDelta();
    selectLayer(layer);
    // The new layer is the one that changed: observers take the notification's object as a layer.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                 static_cast<const GVLayer *>(layer.get()));
    return layer;
}

// Needs a current shape layer, installed copy and paste operations and a window controller, since
// the controller makes the new layer. If one is missing it returns null with nothing changed.
std::shared_ptr<GVLayer> GVDocument::newShapeLayerFromSelectionShouldCut(bool cut) {
    auto current = currentLayer();
    const GVShapeGraphicsPasteboard &operations = GVInstalledShapeGraphicsPasteboard();
    auto controller = windowController();
    if (!current || !current->isShape() || !operations.copy || !operations.paste || !controller)
        return nullptr;
    // The graphics travel through a private pasteboard: the person's clipboard stays as it was.
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    // The pasteboard is released from a destructor, so each early return below gives it back as
    // well as the normal end.
    struct Release {
        std::shared_ptr<ns::Pasteboard> pasteboard;
        ~Release() { pasteboard->releaseGlobally(); }
    } release{pasteboard};
    if (!operations.copy(*current, *pasteboard)) return nullptr;
    // Reached only after the copy has succeeded, so a failed copy leaves the original graphics in
    // place.
    if (cut) {
        current->performCanvasAction(QStringLiteral("clearSelectedAnchors:"));
        current->deleteAction();
    }
    auto layer = controller->addNewShapeLayer();
    if (!layer) return nullptr;
    selectLayer(layer);
    operations.paste(*layer, *pasteboard);
    // The source layer gives up its selection; the new layer was already made the selected one.
    current->clearSelection();
    // The new layer is the one that changed: observers take the notification's object as a layer.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                 static_cast<const GVLayer *>(layer.get()));
    return layer;
}

// With neither a canvas selection nor a selected graphic, the command falls back to duplicating
// the layer. Otherwise the kind of the current layer picks the bitmap or the shape path, and other
// kinds do nothing.
void GVDocument::newLayerFromSelection() {
    auto current = currentLayer();
    if (!hasCanvasSelection(*this) && !(current && current->hasSelectedGraphic())) {
        duplicateLayer();
        return;
    }
    if (current && current->isBitmap())
        newBitmapLayerFromSelectionShouldCut(false);
    else if (current && current->isShape())
        newShapeLayerFromSelectionShouldCut(false);
}

// There is no fallback to duplicating here: without something to cut, the called method returns
// null and no layer is made.
void GVDocument::newLayerFromSelectionWithCut() {
    auto current = currentLayer();
    if (current && current->isBitmap())
        newBitmapLayerFromSelectionShouldCut(true);
    else if (current && current->isShape())
        newShapeLayerFromSelectionShouldCut(true);
}

// The selected pixels become a separate document by way of TIFF data, which is what the document
// controller builds from. Only bitmap layers can supply them.
std::shared_ptr<GVDocument> GVDocument::makeUntitledImageFromSelection() {
    if (!hasCanvasSelection(*this)) {
        GVLog(QStringLiteral("%1:%2").arg(QString::fromLatin1(__func__)).arg(__LINE__));
        QApplication::beep();
        return nullptr;
    }
    auto current = std::dynamic_pointer_cast<GVBitmapLayer>(currentLayer());
    cg::ImageRef image = current ? current->newImageRefFromSelectionShouldAttachLayerStyles(true) : nullptr;
    if (!image) {
        GVLog(QStringLiteral("Could not create image"));
        return nullptr;
    }
    // The size is stored as text: an image of 640 by 480 pixels gives "{640, 480}". This happens
    // before the document is made.
    ns::UserDefaults::standardUserDefaults().setObject(
        QStringLiteral("{%1, %2}").arg(image->width()).arg(image->height()), QStringLiteral("directSize"));
    const QByteArray data = GVImageDataFromImageRefWithType(image, QStringLiteral("public.tiff"), {});
    auto document = GVDocumentController::gvshared().makeUntitledDocumentWithData(data);
    if (!document) return nullptr;
    document->setDpi(dpi_);
    // Setting the resolution is part of making the document, so the history is cleared after it.
    document->removeAllUndoActions();
    GVDocumentController::gvshared().addDocument(document);
    return document;
}

std::shared_ptr<GVDocument> GVDocument::newImageFromSelectedLayers() {
    const auto layers = selectedLayersForHierarchicalInvoking();
    auto document = GVDocument::create();
    if (!document) {
        GVLog(QStringLiteral("Could not make a document for the selected layers"));
        QApplication::beep();
        return nullptr;
    }
    document->setFileType(orviaType);
    document->setCanvasSize(canvasSize());
    // The new document must hold nothing but the copies, so whatever its base group starts with is
    // removed.
    document->baseGroup()->removeAllLayers();
    // The list is walked from its end, so the copies are added in the opposite of its order.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        auto copy = (*it)->copy();
        if (!copy) continue;
        // The copied parent identifier would name a group of the source document. Children of a
        // base group carry none.
        copy->setParentLayerId(QString());
        document->baseGroup()->addLayer(copy);
    }
    document->makeWindowControllers();
    document->removeAllUndoActions();
    // Comes after the window is made and the history cleared, since making a window resets the
    // changed state.
    document->updateChangeCount(ChangeType::ChangeDone);
    GVDocumentController::gvshared().addDocument(document);
    return document;
}
