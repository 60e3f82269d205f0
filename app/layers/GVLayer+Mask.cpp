// The layer mask of every layer: attaching, linking, selecting, enabling, nudging, showing it alone,
// ejecting it into a layer and making one from another layer's picture.

#include "ci/CIFilter.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVMaskLayer.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

const QString GVLayerMaskSelectionChangedNotification =
    QStringLiteral("GVLayerMaskSelectionChangedNotification");
const QString GVLayerMaskLinkedChangedNotification = QStringLiteral("GVLayerMaskLinkedChangedNotification");

namespace {

void postForDocument(const QString &name, const std::shared_ptr<GVDocumentInterface> &document) {
    ns::NotificationCenter::defaultCenter().postNotificationName(name, document.get());
}

GVLayerCanvasServices *canvasServices(const GVLayer &layer) {
    return dynamic_cast<GVLayerCanvasServices *>(layer.canvas().get());
}

} // namespace

void GVLayer::setMask(const std::shared_ptr<GVLayer> &mask) {
    if (mask == mask_) return;
    std::shared_ptr<GVLayer> old = mask_;
    // The reader attaching the mask row stored under this layer: nothing changed that an undo step
    // or a rewrite at the next save would have to cover.
    const bool storedMask =
        mask && !old && !mask->dirty() && mask->parentLayerId() == QStringLiteral("mask-") + layerId_;
    if (storedMask) {
        mask_ = mask;
        if (auto maskLayer = std::dynamic_pointer_cast<GVMaskLayer>(mask_))
            maskLayer->setHostLayer(shared_from_this());
        mask_->setDocument(document_);
        postNotification(GVLayerMaskSelectionChangedNotification);
        return;
    }
    if (!mask && old) {
        // The removed mask's row goes at the next save.
        if (document_) document_->layersToDeleteOnDatabaseSave().append(old->layerId());
        old->setDocument(nullptr);
    }
    registerUndo([old](GVLayer &layer) { layer.setMask(old); });
    mask_ = mask;
    if (mask_) {
        if (auto maskLayer = std::dynamic_pointer_cast<GVMaskLayer>(mask_))
            maskLayer->setHostLayer(shared_from_this());
        mask_->setDocument(document_);
        if (document_) document_->layersToDeleteOnDatabaseSave().removeAll(mask_->layerId());
    }
    didChange();
    if (!mask_) {
        cancelMaskDirectVisible();
        maskIsSelected_ = false;
    }
    postNotification(GVLayerMaskSelectionChangedNotification);
    postForDocument(GVLayerCountChangeNotification, document_);
}

void GVLayer::setMaskIsLinked(bool flag) {
    if (flag == maskIsLinked_) return;
    const bool old = maskIsLinked_;
    registerUndo([old](GVLayer &layer) { layer.setMaskIsLinked(old); });
    maskIsLinked_ = flag;
    postNotification(GVLayerMaskLinkedChangedNotification);
}

void GVLayer::setMaskIsEnabled(bool flag) {
    if (flag == maskIsEnabled_) return;
    const bool old = maskIsEnabled_;
    registerUndo([old](GVLayer &layer) { layer.setMaskIsEnabled(old); });
    maskIsEnabled_ = flag;
    didChange();
}

void GVLayer::setMaskIsSelected(bool flag) {
    maskIsSelected_ = flag;
    postNotification(GVLayerMaskSelectionChangedNotification);
    postForDocument(GVDocumentActiveLayerChangedNotification, document_);
    clearSelection();
}

namespace {

// The first pixels of a mask being added are part of adding it, no step of their own: undoing takes
// the mask away whole and redoing brings it back with them. (A step recorded on the mask would be
// redone while the taken-away mask has no document, and so be lost: the mask came back empty.)
void setFirstPixelsOfMask(GVLayer &host, GVBitmapLayer &mask, const ci::CIImagePtr &pixels) {
    ns::UndoManager *undo = host.undoManager();
    if (undo) undo->disableUndoRegistration();
    mask.setCIImage(pixels, false);
    if (undo) undo->enableUndoRegistration();
}

} // namespace

void GVLayer::addMask() {
    if (checkIfLockedAndStopIfUnlockDeclined() || mask_) return;
    if (!document_) return;
    const QRectF canvasBounds = document_->canvasBounds();
    auto mask = GVMaskLayer::layerWithSize(canvasBounds.size(), document_);
    ci::CIImagePtr pixels;
    auto *bitmapDocument = dynamic_cast<GVBitmapLayerDocument *>(document_.get());
    const ci::CIImagePtr selection = bitmapDocument ? bitmapDocument->canvasSelectionMaskImage() : nullptr;
    if (selection) {
        // The new mask shows what was selected and hides the rest.
        pixels = selection->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1)))
                     ->imageByCroppingToRect(canvasBounds);
    } else {
        pixels = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(mask->bounds());
    }
    // The selection is coverage: the mask stores its values unchanged. The selection's image reads the
    // selection's own pixels when it is drawn, so it is cleared only once the mask holds them.
    setFirstPixelsOfMask(*this, *mask, mask->CIImageFromCoverage(pixels));
    if (selection)
        if (auto *services = canvasServices(*this)) services->clearCanvasSelection();
    mask->setDirty(true);
    setMaskIsEnabled(true);
    setMask(mask);
    setMaskIsSelected(true);
}

void GVLayer::nudgeMaskBy(QPointF offset) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    if (mask_ && maskIsLinked_) {
        mask_->moveByOffset(offset, false);
        return;
    }
    if (isMask())
        if (auto host = hostLayer(); host && host->maskIsLinked())
            if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(host); bitmap && host->isBitmap())
                bitmap->setDrawDelta(bitmap->drawDelta() + offset);
}

void GVLayer::toggleMaskDirectVisible() {
    if (!mask_) return;
    auto *services = canvasServices(*this);
    if (!services) return;
    auto self = shared_from_this();
    services->setLayerToDrawMaskOnlyOf(services->layerToDrawMaskOnlyOf() == self ? nullptr : self);
    if (auto c = canvas()) c->setNeedsDisplay();
}

void GVLayer::cancelMaskDirectVisible() {
    auto *services = canvasServices(*this);
    if (!services || services->layerToDrawMaskOnlyOf().get() != this) return;
    services->setLayerToDrawMaskOnlyOf(nullptr);
    if (auto c = canvas()) c->setNeedsDisplay();
}

void GVLayer::ejectLayerMaskToParentGroup() {
    if (!mask_) return;
    auto parent = parentGroup();
    if (parent) {
        auto layer = GVBitmapLayer::layerWithCIImage(mask_->CIImage(), QPointF(), document_);
        if (layer) {
            layer->setLayerName(QStringLiteral("%1 %2").arg(layerName_, KLLocalizedString("Mask")));
            parent->addLayer(layer, indexInGroup() + 1);
        }
    }
    setMask(nullptr);
    if (document_) document_->setUndoActionName(KLLocalizedString("Eject Layer Mask"));
}

void GVLayer::injectMaskFromLayer(const std::shared_ptr<GVLayer> &layer) {
    addMask();
    auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(mask_);
    if (!mask || !layer) return;
    ci::CIImagePtr source = layer->CIImage();
    if (!source) return;
    ci::CIFilterPtr grey = ci::CIFilter::filterWithName(QStringLiteral("GVGrayscaleFilter"));
    ci::CIImagePtr pixels;
    if (grey) {
        grey->setDefaults();
        grey->setValue(QVariant::fromValue(source), ci::kCIInputImageKey);
        pixels = grey->outputImage();
    } else {
        // Luminance as grey, alpha kept.
        pixels = source->imageByApplyingFilter(QStringLiteral("CIColorControls"),
                                               {{QStringLiteral("inputSaturation"), 0.0}});
    }
    if (pixels) mask->setCIImage(pixels);
}
