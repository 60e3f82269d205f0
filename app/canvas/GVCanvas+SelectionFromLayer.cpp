// Selections made from layers: a layer's visible pixels, its subject (through the model-based
// tools' subject mask), a new layer of the subject, and Select All.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "ci/CIFilter.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

namespace {

// The coverage's colour is dropped, so a red and a blue layer of equal alpha select the same. The
// solid white image has no edges of its own; the coverage limits it.
ci::CIImagePtr whiteInside(const ci::CIImagePtr &coverage) {
    // White wherever the coverage has alpha, with that alpha.
    const ci::CIImagePtr white = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
    return white->imageByApplyingFilter(QStringLiteral("CISourceInCompositing"),
                                        {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(coverage)}});
}

} // namespace

void GVCanvas::makeSelectionFromLayer(QObject *) {
    if (auto document = this->document()) makeSelectionMaskFromLayer(document->currentLayer());
}

// Builds an alpha image of the layer as it appears, with its styles, cropped to the canvas, and
// hands it to setSelectionMaskWithImage. A layer without an image goes on as an empty image,
// because a null one would make that method return before it changes or announces anything.
void GVCanvas::makeSelectionMaskFromLayer(const std::shared_ptr<GVLayer> &layer) {
    auto document = this->document();
    if (!document || !layer) return;
    if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer); bitmap && layer->isBitmap())
        bitmap->trimToOpaqueFrame();
    const int mode = selectionModeFromKeyboardFlagsAndPalette();
    // Clearing first makes the old selection available to reselectAction, since
    // setSelectionMaskWithImage doesn't remember what it replaces.
    if (mode == 0 && hasSelection_) clearSelection();
    ci::CIImagePtr image = layer->CIImage();
    if (image) image = layer->CIImageWithLayerStylesAppliedFromCIImage(image, nullptr, 1);
    if (image) image = image->imageByCroppingToRect(document->canvasBounds());
    // A mask layer holds its coverage as brightness, so it is turned into alpha first: white areas
    // become selected and black ones don't.
    if (image && layer->isMask()) image = image->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha"));
    // A layer with no image selects nothing (the change is still announced).
    setSelectionMaskWithImage(whiteInside(image ? image : ci::CIImage::emptyImage()), mode);
}

// One hook is shared by all canvases. It is returned by reference so that it can be assigned, and
// it may be empty, so callers test it before calling.
GVCanvas::SubjectMaskHook &GVCanvas::subjectMaskHook() {
    static SubjectMaskHook hook;
    return hook;
}

void GVCanvas::selectSubjectFromCurrentBitmapLayer(QObject *) {
    auto document = this->document();
    if (auto layer = document ? std::dynamic_pointer_cast<GVBitmapLayer>(document->currentLayer()) : nullptr)
        makeSubjectSelectionFromLayer(layer);
}

void GVCanvas::makeSubjectSelectionFromLayer(const std::shared_ptr<GVBitmapLayer> &layer) {
    if (!layer) return;
    QPointer<GVCanvas> self(this);
    // The hook decides when this runs, so the canvas is held by a QPointer and may be gone by
    // then. The mode is read when the mask arrives, so the keys held at that moment count, not
    // those held when the command was given.
    auto handler = [self](const ci::CIImagePtr &mask, bool) {
        if (!self || !mask) return;
        self->setSelectionMaskWithImage(mask->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha")),
                                        self->selectionModeFromKeyboardFlagsAndPalette());
    };
    // The message is logged both when no hook is set and when the hook returns false to decline
    // the request.
    if (!subjectMaskHook() ||
        !subjectMaskHook()(layer,
                           QStringLiteral("🧙🏼‍♂️ Selecting subject via Advanced Magical Math…"),
                           handler))
        GVLog(QStringLiteral("Subject selection needs the image segmentation model"));
}

void GVCanvas::makeNewLayerFromSubjectAction(QObject *) {
    auto document = this->document();
    if (auto layer = document ? std::dynamic_pointer_cast<GVBitmapLayer>(document->currentLayer()) : nullptr)
        makeNewLayerFromSubjectOnLayer(layer);
}

void GVCanvas::makeNewLayerFromSubjectOnLayer(const std::shared_ptr<GVBitmapLayer> &layer) {
    if (!layer) return;
    QPointer<GVCanvas> self(this);
    // The captured shared pointer keeps the layer alive until the handler is released. Its parent
    // group is looked up only now, because the layer may have been moved or removed in the
    // meantime.
    auto handler = [self, layer](const ci::CIImagePtr &mask, bool failed) {
        if (!self || failed || !mask) return;
        auto document = self->document();
        auto group = layer->parentGroup();
        if (!document || !group || !self->window_) return;
        ns::UndoManager *undo = document->undoManager();
        // Adding the layer and naming it become one undo step. Nothing returns between the begin
        // and the end, so the grouping stays balanced.
        if (undo) undo->beginUndoGrouping();
        const ci::CIImagePtr alpha = mask->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha"));
        // Keeps the layer's own colours and multiplies their alpha by the subject mask, so pixels
        // outside the subject become transparent.
        const ci::CIImagePtr subject = layer->CIImage()->imageByApplyingFilter(
            QStringLiteral("CISourceInCompositing"),
            {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(alpha)}});
        const auto &siblings = group->layers();
        const auto at = std::find(siblings.begin(), siblings.end(), std::static_pointer_cast<GVLayer>(layer));
        // The new layer goes one place after its source: a source at index 2 gives 3. If the
        // source isn't found among its siblings, the new layer goes at the end.
        const int index = at == siblings.end() ? int(siblings.size()) : int(at - siblings.begin()) + 1;
        if (auto added = self->window_->addNewLayerAtIndex(index, group, subject))
            added->setLayerName(QStringLiteral("%1 (Subject)").arg(layer->layerName()));
        if (undo) undo->endUndoGrouping();
    };
    if (!subjectMaskHook() ||
        !subjectMaskHook()(
            layer, QStringLiteral("🧙🏼‍♂️ Finding subject via Advanced Magical Math…"), handler))
        GVLog(QStringLiteral("Finding the subject needs the image segmentation model"));
}

// The first taker wins: an open accessory that accepts the request, then the crop tool, then a
// single selected layer, and last the canvas itself. An accessory that returns false lets the
// search go on.
void GVCanvas::selectAll(QObject *) {
    auto document = this->document();
    if (!document) return;
    if (auto accessory = currentAccessory(); accessory && accessory->selectAll(this)) {
    } else if (selectedToolTag() == 23) {
        // The selection is removed before the crop accessory is made, which then starts out
        // covering the whole canvas.
        if (hasSelection_) clearSelection();
        if (auto crop = toolOperations().makeCropAccessory(this, document->canvasBounds()))
            setAccessoryWidget(crop);
    } else if (document->selectedLayers().size() == 1) {
        if (auto layer = document->currentLayer()) layer->selectAll();
    } else {
        // Reached with no layer or several layers selected. The rectangle still obeys the modes,
        // so with a selection present and Option held it subtracts the whole canvas and leaves
        // nothing selected.
        placeBezierRectOnMask(document->canvasBounds());
    }
    // Set whichever branch ran, because each of them can change what lies under the pointer.
    interaction().cursorRegionsStale = true;
}
