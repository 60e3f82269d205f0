// The shared part of the PSD conversion of every layer: name, lock (as transparency protection),
// visibility, opacity, blend mode and mask travel between the layer and its PSD record.

#include "ci/CIColor.h"
#include "ci/CIImage.h"
#include "filters/GVBlendMode.h"
#include "foundation/KLNSStringAdditions.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVPSDLayerRecord.h"

namespace {
constexpr GVPSDKey kPassThroughKey = GVPSDKeyFromChars("pass");
} // namespace

bool GVLayer::loadPSDLayer(const GVPSDLayerRecord &record) {
    setLayerName(record.layerName());
    setLocked(record.transparencyProtected());
    setVisible(record.visible());
    setOpacity(float(record.opacity() / 255.0));
    setCompositingMode(
        record.blendMode() == kPassThroughKey ? -1 : GVCGBlendModeForPSBlendMode(record.blendMode()));

    const cg::ImageRef maskImage = record.mask();
    if (!maskImage || !document_) return true;
    const QRectF maskFrame = record.maskFrame();
    std::shared_ptr<GVMaskLayer> mask;
    if (record.maskColor() != 0) {
        // White outside: the mask keeps its own size and place.
        mask = GVMaskLayer::layerWithSize(QSizeF(maskImage->width(), maskImage->height()), document_);
        mask->setDrawDelta(maskFrame.topLeft());
        mask->setPixelBackedCIImage(ci::CIImage::imageWithCGImage(maskImage, mask->CIImageOptions()));
    } else {
        // Black outside: a canvas-sized mask that hides everything beyond the mask's rectangle.
        const QRectF canvas = document_->canvasBounds();
        mask = GVMaskLayer::layerWithSize(canvas.size(), document_);
        const ci::CIImagePtr placed = ci::CIImage::imageWithCGImage(maskImage, mask->CIImageOptions())
                                          ->imageByTranslating(maskFrame.x(), maskFrame.y());
        mask->setPixelBackedCIImage(
            placed->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1)))
                ->imageByCroppingToRect(canvas));
    }
    mask->commitCIImageToBackingContext();
    mask->setLayerId(klStringWithUUID());
    mask->setParentLayerId(parentLayerId());
    mask->setDirty(false);
    setMaskIsEnabled(true);
    setMaskIsLinked(true);
    setMask(mask);
    return true;
}

std::shared_ptr<GVPSDLayerRecord> GVLayer::psdLayerForPSD(GVPSDDocumentRecord &psd) {
    auto record = psd.layerRecordWithSize(bounds().size());
    if (!record) return nullptr;
    record->setLayerName(layerName());
    record->setOpacity(uint8_t(std::clamp(opacity(), 0.0f, 1.0f) * 255.0f));
    record->setVisible(visible());
    record->setTransparencyProtected(locked());
    record->setBlendMode(GVPSBlendModeForCGBlendMode(compositingMode()));
    if (mask_) {
        record->setMaskFrame(mask_->frame());
        record->setMask(mask_->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}}));
    }
    return record;
}
