// The door from the bitmap layer to the brush engine: the ten painting tools' entries (each makes a
// fresh stroke worker, hands it the event and the layer and returns after the mouse-up) and the
// adapter through which a worker reaches the layer, its canvas and its document.

#include "brushes/GVBitmapLayer+VelocityBrushing.h"

#include "brushes/GVBitmapLayerBrushTarget.h"
#include "brushes/GVBrushDesignerController.h"
#include "brushes/KLVelocityBrushWorker.h"
#include "canvas/GVCanvas.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "filters/GVRedEyeFilter.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/UserDefaults.h"
#include "tools/GVCloneSource.h"

#include <QGuiApplication>
#include <QImage>
#include <cmath>

namespace {

// Read again at each stroke, so a changed preference counts from the next stroke on.
double floatPreference(const char *key) {
    return ns::UserDefaults::standardUserDefaults().doubleForKey(QLatin1String(key));
}

// The settled pixels of the layer: the filtered copies are taken from them.
ci::CIImagePtr settledImage(GVBitmapLayer &layer) {
    // The pending move and the floating image are settled before the image is read, so the copy
    // includes them.
    layer.commitDelta();
    layer.placeFloatImageAndDestroyCache(true);
    return layer.CIImageFromUndoContext();
}

// Builds the picture that the clone brush paints from, shifted so that the source point falls on
// the destination point. With the source at (100, 50) and the destination at (300, 80), the image
// moves by (200, 30). A null result means there is nothing to clone.
ci::CIImagePtr cloneSourceImage(GVBitmapLayer &layer, const ns::Event &event,
                                GVBitmapLayerBrushTarget &target) {
    GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    const std::shared_ptr<GVLayer> source = clone.sourceLayer();
    if (!source) return nullptr;
    ci::CIImagePtr image;
    // When a layer clones from itself, its settled pixels are used and shifted by its draw delta.
    // For another layer, that layer supplies the image, but the painted layer is still settled
    // first.
    if (source.get() == &layer) {
        const ci::CIImagePtr own = settledImage(layer);
        const QPointF delta = layer.drawDelta();
        image = own ? own->imageByTranslating(delta.x(), delta.y()) : nullptr;
    } else {
        layer.commitDelta();
        layer.placeFloatImageAndDestroyCache(true);
        // The cast only drops const to fit the pointer type; the translations below make new
        // images and leave this one alone.
        image = std::const_pointer_cast<ci::CIImage>(source->CIImage());
    }
    if (!image) return nullptr;
    const QPointF from = clone.sourceLocation();
    image = image->imageByTranslating(-from.x(), -from.y());
    // True for Shift on its own among these four keys. Shift with Option is not enough, and
    // modifiers outside the four are ignored.
    const bool shiftOnly = (target.modifierFlagsNow(event) &
                            (ns::Event::ShiftKeyMask | ns::Event::CommandKeyMask | ns::Event::OptionKeyMask |
                             ns::Event::ControlKeyMask)) == ns::Event::ShiftKeyMask;
    // Without a new destination the stored one stays, so later strokes keep the same offset
    // between source and copy. The first stroke, or a click with Shift alone, sets it anew.
    if (!clone.hasDestLocation() || shiftOnly) {
        // This click starts a series: no Shift line from the previous stroke.
        target.setLastDrawDownPoint(GVMaxPoint());
        const QPointF p = layer.translateCanvasPointToLayerPoint(target.canvasLocationFromEvent(event));
        // Rounded to whole pixels, (12.6, 7.3) becoming (13, 7), so that with a whole source
        // location the shift adds no fraction of a pixel.
        clone.setDestLocation(QPointF(std::round(p.x()), std::round(p.y())));
        clone.setHasDestLocation(true);
    }
    const QPointF to = clone.destLocation();
    return image->imageByTranslating(to.x(), to.y());
}

} // namespace

// Pairs each tool tag with its entry and registers them on the layer class. The tags have to match
// the ones used elsewhere for the tools, and a new painting tool needs a line in this table.
void GVBitmapLayerVelocityBrushing::install() {
    using Entry = void (*)(GVBitmapLayer &, const ns::Event &, GVLayerCanvasServices &);
    const std::pair<int, Entry> entries[] = {
        {26, &beginVelocityBrushingWithEvent},     {15, &beginVelocityErasingWithEvent},
        {17, &beginVelocityPixelDrawingWithEvent}, {27, &beginVelocitySmudgingWithEvent},
        {28, &beginVelocityDodgingWithEvent},      {29, &beginVelocityBurningWithEvent},
        {37, &beginVelocityBlurWithEvent},         {38, &beginVelocitySharpenWithEvent},
        {36, &beginVelocityRedEyeWithEvent},       {30, &beginVelocityCloningWithEvent},
    };
    for (const auto &[tag, entry] : entries)
        GVBitmapLayer::registerToolEntry(tag, entry);
}

void GVBitmapLayerVelocityBrushing::beginVelocityBrushingWithEvent(GVBitmapLayer &layer,
                                                                   const ns::Event &event,
                                                                   GVLayerCanvasServices &services) {
    // The brush is switched before the worker starts, so the stroke begins with the one that
    // belongs to tag 26.
    GVBrushDesignerController::sharedBrushDesigner()->switchBrushToToolTag(26);
    // The target and the temporary worker live only for this call. That is enough because the
    // stroke is finished when the worker returns.
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityBrushingWithEvent(event, target);
}

// Unlike brushing and smudging, this entry asks for no brush switch and goes straight to the
// worker.
void GVBitmapLayerVelocityBrushing::beginVelocityErasingWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityErasingWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityPixelDrawingWithEvent(GVBitmapLayer &layer,
                                                                       const ns::Event &event,
                                                                       GVLayerCanvasServices &services) {
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityPixelDrawingWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocitySmudgingWithEvent(GVBitmapLayer &layer,
                                                                   const ns::Event &event,
                                                                   GVLayerCanvasServices &services) {
    // As with brushing, the designer has to hold the brush of this tool before the stroke starts.
    GVBrushDesignerController::sharedBrushDesigner()->switchBrushToToolTag(27);
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocitySmudgingWithEvent(event, target);
}

// Dodging and burning prepare nothing and differ only in the worker method they call.
void GVBitmapLayerVelocityBrushing::beginVelocityDodgingWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityDodgingWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityBurningWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityBurningWithEvent(event, target);
}

// Prepares a blurred copy of the whole layer and lets the worker paint from it with the blur
// brush. The copy is set up once, before the stroke, so the source handed over is the layer as it
// stood at the click.
void GVBitmapLayerVelocityBrushing::beginVelocityBlurWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                                               GVLayerCanvasServices &services) {
    const ci::CIImagePtr source = settledImage(layer);
    // Without an image no stroke is started, although the layer has already been settled.
    if (!source) return;
    const ci::CIImagePtr blurred = source->imageByApplyingFilter(
        QStringLiteral("CIGaussianBlur"), {{ci::kCIInputRadiusKey, floatPreference("blurBrushRadius")}});
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(
        event, blurred, GVBrushDesignerController::sharedBrushDesigner()->blurBrush(), target);
}

void GVBitmapLayerVelocityBrushing::beginVelocitySharpenWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    const ci::CIImagePtr source = settledImage(layer);
    if (!source) return;
    // The radius comes from the same preference as the blur brush, so changing it affects both
    // tools.
    const ci::CIImagePtr sharpened = source->imageByApplyingFilter(
        QStringLiteral("CIUnsharpMask"), {{ci::kCIInputRadiusKey, floatPreference("blurBrushRadius")}});
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(
        event, sharpened, GVBrushDesignerController::sharedBrushDesigner()->sharpenBrush(), target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityRedEyeWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                                                 GVLayerCanvasServices &services) {
    const ci::CIImagePtr source = settledImage(layer);
    if (!source) return;
    auto filter = std::make_shared<GVRedEyeFilter>();
    // The filter gets its image and intensity before outputImage is asked for, since the result is
    // built from the inputs set by then.
    filter->setValue(QVariant::fromValue(source), ci::kCIInputImageKey);
    // The preference is a percentage and the filter takes a fraction: 40 becomes 0.4.
    filter->setValue(floatPreference("redEyeBrushIntensity") / 100, QStringLiteral("inputIntensity"));
    const ci::CIImagePtr corrected = filter->outputImage();
    GVBitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(
        event, corrected, GVBrushDesignerController::sharedBrushDesigner()->redEyeBrush(), target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityCloningWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    // Made before the source image, unlike in the blur, sharpen and red-eye entries, because
    // cloneSourceImage reads the modifier keys through it and may reset its last draw point. The
    // same target then goes on to the worker.
    GVBitmapLayerBrushTarget target(layer, services);
    const ci::CIImagePtr source = cloneSourceImage(layer, event, target);
    // No source layer or no image from it: the click ends here without a stroke.
    if (!source) return;
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(
        event, source, GVBrushDesignerController::sharedBrushDesigner()->cloneBrush(), target);
}

ci::CIImagePtr GVBitmapLayerVelocityBrushing::imageByCompositingOverImage(const ci::CIImagePtr &image,
                                                                          const ci::CIImagePtr &other,
                                                                          const ci::CIFilterPtr &filter) {
    // With nothing to lay on top, the lower image is the result and the filter is not touched.
    if (!image) return other;
    if (!filter) return image->imageByCompositingOverImage(other);
    // The inputs are set on the caller's filter itself and stay there after the call, so a filter
    // that is used again keeps both images until they are replaced.
    filter->setValue(QVariant::fromValue(other), ci::kCIInputImageKey);
    filter->setValue(QVariant::fromValue(image), ci::kCIInputBackgroundImageKey);
    return filter->outputImage();
}
