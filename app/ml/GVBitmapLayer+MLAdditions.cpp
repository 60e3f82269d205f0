// Repair on a bitmap layer. The brush paints white into the layer's scratch pad (shown over the layer
// while the stroke runs); at the release the pad is the mask of the fill. Only the pixels the fill
// changes are written, straight into the layer's buffer in its own depth, so every other pixel keeps
// its exact value and the undo step covers just the changed rectangle.

#include "ml/GVBitmapLayer+MLAdditions.h"

#include "brushes/GVBitmapLayerBrushTarget.h"
#include "brushes/GVBrushState.h"
#include "brushes/KLVelocityBrushWorker.h"
#include "ci/CIImage.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ml/KLPatchMatchInpainter.h"
#include "ns/UserDefaults.h"

#include <QFloat16>
#include <QImage>

namespace {

// Registers the brush entry and also marks the brush in repairBrush(), so both uses must keep the
// same value.
constexpr int kRepairTool = 49;
constexpr int kSynthFillTool = 50;

// Built anew for each stroke, so a changed size setting applies from the next stroke.
GVBrushStatePtr repairBrush() {
    auto brush = GVBrushState::brush();
    brush->setBrushSize(
        ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("repairBrushSize")));
    brush->setSoftness(5);
    brush->setBrushToolTag(kRepairTool);
    brush->setAccumulativeDabs(true);
    return brush;
}

void reportFailure(const ns::Error &error) {
    GVLog(QStringLiteral("repairSelection error: %1").arg(error.localizedDescription()));
    GVRunAlertPanel(KLLocalizedString("Repair Error"), error.localizedDescription());
}

// The bytes of the hole pixels that the fill changed, written into the buffer in its own format.
bool writeChangedPixels(GVImageAccumulator &buffer, const KLRGBA8Image &before, const KLRGBA8Image &after,
                        const KLInpaintRect &rect) {
    // Other formats return false before anything is written, and the caller then writes through
    // setImage instead.
    const ci::CIFormat format = buffer.format();
    if (format != ci::CIFormat::RGBA8 && format != ci::CIFormat::RGBAh && format != ci::CIFormat::RGBAf)
        return false;
    GVImageAccumulator::ScopedBuffer pixels = buffer.getvImageBuffer();
    // The same x and y index both pictures and the buffer, so a difference in size would put reads
    // or writes outside the memory.
    if (!pixels.isValid() || int64_t(pixels.width) != after.width || int64_t(pixels.height) != after.height)
        return false;
    for (int64_t y = rect.y0; y < rect.y1; ++y) {
        // Rows are found by rowBytes, since a row can be longer in memory than its pixels need.
        uint8_t *row = pixels.data + size_t(y) * pixels.rowBytes;
        for (int64_t x = rect.x0; x < rect.x1; ++x) {
            const uint8_t *from = after.pixel(x, y);
            // Skipping equal pixels keeps the precision of deeper buffers: a float component of
            // 0.5 has no exact 8-bit value and would come back as 127/255 or 128/255.
            if (std::equal(from, from + 4, before.pixel(x, y))) continue;
            switch (format) {
            case ci::CIFormat::RGBA8:
                std::copy_n(from, 4, row + x * 4);
                break;
            case ci::CIFormat::RGBAh: {
                // Four 2-byte components make 8 bytes a pixel, so x = 3 starts at byte 24. Bytes
                // are scaled to 0–1, 255 giving 1.0.
                auto *out = reinterpret_cast<qfloat16 *>(row + x * 8);
                for (int c = 0; c < 4; ++c)
                    out[c] = qfloat16(float(from[c]) / 255.f);
                break;
            }
            // Can only be RGBAf after the check at the top: four 4-byte floats, 16 bytes a pixel.
            default: {
                auto *out = reinterpret_cast<float *>(row + x * 16);
                for (int c = 0; c < 4; ++c)
                    out[c] = float(from[c]) / 255.f;
                break;
            }
            }
        }
    }
    return true;
}

// The changed pixels of the rectangle on transparency, as a picture of the rectangle's size.
cg::ImageRef changedPixelsImage(const KLRGBA8Image &before, const KLRGBA8Image &after,
                                const KLInpaintRect &rect) {
    // The patch has its own origin: with the rectangle starting at (40, 10), the changed pixel
    // (43, 12) lands at (3, 2). Unchanged pixels are not copied, so the layer below shows through
    // them.
    KLRGBA8Image patch = KLRGBA8Image::make(rect.width(), rect.height(), after.colorSpace);
    for (int64_t y = rect.y0; y < rect.y1; ++y)
        for (int64_t x = rect.x0; x < rect.x1; ++x) {
            const uint8_t *from = after.pixel(x, y);
            if (!std::equal(from, from + 4, before.pixel(x, y)))
                std::copy_n(from, 4, patch.pixel(x - rect.x0, y - rect.y0));
        }
    return KLCreateCGImageFromRGBA8(patch);
}

bool insertRepairLayer(GVBitmapLayer &layer, const cg::ImageRef &pixels, QPointF origin, int blendMode) {
    const std::shared_ptr<GVGroupLayer> parent = layer.parentGroup();
    // A layer without a parent group has no place for a sibling, and the repair fails.
    if (!parent || !pixels) return false;
    // The origin is relative to the source layer: a layer at (20, 30) with a change starting at
    // (5, 6) puts the new layer at (25, 36).
    auto repaired = GVBitmapLayer::layerWithImage(pixels, layer.drawDelta() + origin, layer.document());
    if (!repaired) return false;
    repaired->setLayerName(KLLocalizedString("Repair of %1").arg(layer.layerName()));
    repaired->setCompositingMode(blendMode);
    const auto &children = parent->layers();
    const auto found =
        std::find_if(children.begin(), children.end(),
                     [&layer](const std::shared_ptr<GVLayer> &child) { return child.get() == &layer; });
    // Directly after the source layer: found at index 2, the repair goes in at 3. If the layer is
    // not among the children, it goes at the end.
    const size_t index = found == children.end() ? children.size() : size_t(found - children.begin()) + 1;
    return parent->addAndSelectLayer(repaired, index);
}

} // namespace

QString GVBitmapLayerMLAdditions::repairActionName() {
    return KLLocalizedString("Repair");
}

void GVBitmapLayerMLAdditions::install() {
    GVBitmapLayer::registerToolEntry(kRepairTool, &beginRepairBrushingWithEvent);
    GVBitmapLayer::registerToolEntry(kSynthFillTool, &beginGenerativeFillBrushingWithEvent);
    // The selection commands reach the current bitmap layer (not a mask or the selection itself).
    auto repairable = [](const GVLayer &layer) {
        // A cast to GVBitmapLayer alone would let the selection mask through, so it is ruled out
        // by its own test.
        return dynamic_cast<const GVBitmapLayer *>(&layer) &&
               !dynamic_cast<const GVSelectionMask *>(&layer) && !layer.isMask();
    };
    // The static_cast relies on repairable having accepted the layer; loosening that test would
    // make the cast invalid.
    GVLayer::registerCanvasAction(QStringLiteral("repairSelection:"), repairable, [](GVLayer &layer) {
        repairSelection(static_cast<GVBitmapLayer &>(layer));
    });
    GVLayer::registerCanvasAction(QStringLiteral("generativeFillSelection:"), repairable, [](GVLayer &layer) {
        generativeFillSelection(static_cast<GVBitmapLayer &>(layer));
    });
}

// Fills the masked pixels from the rest of the image, then either puts the changed pixels on a new
// layer or writes them into this one as a single undo step. Image and mask must cover the same
// pixels. False means that nothing was written: no inpainter, a failed fill, no change, or no
// buffer or layer to take the result.
bool GVBitmapLayerMLAdditions::patchMatchUsingSelf(GVBitmapLayer &layer, const cg::ImageRef &image,
                                                   const cg::ImageRef &mask, const QRectF &brushBounds,
                                                   bool makingNewLayer, int blendMode) {
    (void)brushBounds; // the written area is what the fill changed
    ns::Error error;
    std::unique_ptr<KLPatchMatchInpainter> inpainter = KLPatchMatchInpainter::create(&error);
    // Failing to create the inpainter is logged without an alert, while a failed fill below shows
    // one.
    if (!inpainter) {
        GVLogUp(QStringLiteral("Error creating inpainter: %1").arg(error.localizedDescription()));
        return false;
    }
    KLRGBA8Image before, after;
    if (!inpainter->inpaintPictures(image, mask, KLInpaintOptions::defaultOptions(), &before, &after,
                                    &error)) {
        reportFailure(error);
        return false;
    }
    const KLInpaintRect changed = inpainter->changedRect();
    // Returning before the undo accumulator is prepared means a fill without effect leaves no undo
    // step.
    if (changed.isEmpty()) return false;
    // The same area in two forms: the integer rectangle indexes the pixel pictures, and these
    // bounds place the change for the accumulator, the new layer and the commit.
    const QRectF bounds = inpainter->changedBounds();

    // This layer's pixels stay untouched; the blend mode becomes the new layer's compositing mode
    // instead of being worked into the pixels.
    if (makingNewLayer)
        return insertRepairLayer(layer, changedPixelsImage(before, after, changed), bounds.topLeft(),
                                 blendMode);

    // Must come before any write, because the blend below reads the old pixels from the undo
    // context.
    layer.willUseUndoAccumulator();
    GVImageAccumulator::Ptr buffer = layer.drawableAccumulator();
    if (!buffer) return false;
    // Mode 0, or a mode without a filter, replaces the old pixels directly.
    const ci::CIFilterPtr blend = blendMode ? GVCIFilterForCGBlendMode(blendMode) : nullptr;
    if (blend) {
        // The fill blended over the old pixels, written over the changed rectangle.
        const ci::CIImagePtr fill = ci::CIImage::imageWithCGImage(changedPixelsImage(before, after, changed))
                                        ->imageByTranslating(bounds.x(), bounds.y());
        blend->setValue(QVariant::fromValue(fill), ci::kCIInputImageKey);
        // The background comes from the undo context, not from the buffer being written, so the
        // blend does not read its own output.
        blend->setValue(QVariant::fromValue(layer.CIImageFromUndoContext()), ci::kCIInputBackgroundImageKey);
        if (const ci::CIImagePtr blended = blend->outputImage()) buffer->setImage(blended, bounds);
    } else if (!writeChangedPixels(*buffer, before, after, changed)) {
        buffer->setImage(ci::CIImage::imageWithCGImage(KLCreateCGImageFromRGBA8(after)), bounds);
    }
    // writeChangedPixels writes into the memory behind the accumulator's back, so images cached
    // from the old pixels have to go before the commit.
    buffer->discardCaches();
    layer.commitFrameOfDrawableAccumulator(bounds, repairActionName());
    return true;
}

void GVBitmapLayerMLAdditions::beginRepairBrushingWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                                            GVLayerCanvasServices &services) {
    // The blend mode is the one chosen when the stroke begins.
    const int blendMode = int(
        ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("repairBrushCompositeMode")));
    // The target and the worker are locals and the callback captures by reference, so the whole
    // stroke has to run before beginVelocityDrawingWithEvent returns.
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker worker;
    worker.isForLayerMaskingOperation = true;
    worker.strokeColor = cg::Color::rgb(1, 1, 1);
    worker.willCommitVelocityBrushing = [&](KLVelocityBrushWorker &, const QRectF &dirty) {
        GVImageAccumulator::Ptr pixels = layer.readOnlyAccumulator();
        GVImageAccumulator::Ptr pad = layer.scratchAccumulator();
        // Without painted pixels there is no mask, and the layer is left alone.
        if (!pixels || !pad || dirty.isEmpty()) return;
        // Option is read at the end of the stroke, unlike the blend mode: holding it at the
        // release puts the repair on a new layer.
        const bool option = target.modifierFlagsNow(event) & ns::Event::OptionKeyMask;
        patchMatchUsingSelf(layer, pixels->CGImage(), pad->CGImage(), dirty, option, blendMode);
    };
    worker.beginVelocityDrawingWithEvent(event, repairBrush(), target);
}

// Turns the canvas selection into a mask in the layer's own pixel grid and runs the same fill as
// the brush. False without a document or a selection, with a layer that stays locked, or when the
// fill changes nothing.
bool GVBitmapLayerMLAdditions::repairSelection(GVBitmapLayer &layer) {
    GVBitmapLayerDocument *document = layer.bitmapDocument();
    const ci::CIImagePtr selection = document ? document->canvasSelectionMaskImage() : nullptr;
    if (!selection) return false;
    // Asked before the first change, so declining to unlock leaves the layer as it was.
    if (layer.checkIfLockedAndStopIfUnlockDeclined()) return false;
    // The layer covers the canvas first, so that the whole selection lies on its pixels.
    layer.commitDelta();
    layer.placeFloatImageAndDestroyCache(true);
    // Taken after the two calls above, since they can change the layer's pixels and position; the
    // frame below is read afterwards for the same reason.
    GVImageAccumulator::Ptr pixels = layer.readOnlyAccumulator();
    if (!pixels) return false;
    const cg::ImageRef image = pixels->CGImage();
    if (!image) return false;
    // The selection over the layer's frame, as coverage in an opaque grey picture.
    const QRectF frame(layer.drawDelta(), layer.bounds().size());
    // Sized from the image, so each mask pixel belongs to the image pixel at the same place.
    QImage coverage(int(image->width()), int(image->height()), QImage::Format_RGBA8888_Premultiplied);
    // A new QImage has uninitialised memory, so it is cleared before the render.
    coverage.fill(Qt::transparent);
    GVSharedCIContext()->render(selection, coverage.bits(), coverage.bytesPerLine(), frame,
                                ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    const cg::ImageRef mask = cg::Image::createFromQImage(coverage, cg::ColorSpace::sRGB());
    // Repairs this layer itself with plain replacement; the brush's Option key and blend setting
    // do not apply to the command.
    return patchMatchUsingSelf(layer, image, mask, frame, false, 0);
}

void GVBitmapLayerMLAdditions::generativeFillSelection(GVBitmapLayer &) {
    GVRunAlertPanel(KLLocalizedString("Synth Fill Error"),
                    KLLocalizedString("Synthetic fill needs an image model that Orvia cannot run on this "
                                      "system. Use Repair instead."));
}

void GVBitmapLayerMLAdditions::beginGenerativeFillBrushingWithEvent(GVBitmapLayer &layer, const ns::Event &,
                                                                    GVLayerCanvasServices &) {
    // The tool answers with the same alert as the menu command; no stroke is started and the layer
    // stays unchanged.
    generativeFillSelection(layer);
}
