// The door from the bitmap layer to the brush engine: the ten painting tools' entries (each makes a
// fresh stroke worker, hands it the event and the layer and returns after the mouse-up) and the
// adapter through which a worker reaches the layer, its canvas and its document.

#include "brushes/GVBitmapLayer+VelocityBrushing.h"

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

double floatPreference(const char *key) {
    return ns::UserDefaults::standardUserDefaults().doubleForKey(QLatin1String(key));
}

// The worker's view of a bitmap layer on its canvas.
class BitmapLayerBrushTarget : public KLVelocityBrushTarget {
public:
    BitmapLayerBrushTarget(GVBitmapLayer &layer, GVLayerCanvasServices &services)
        : layer_(layer), services_(services), canvas_(dynamic_cast<GVCanvas *>(&services)) {}

    void commitDelta() override { layer_.commitDelta(); }
    void placeFloatImageAndDestroyCache(bool destroy) override {
        layer_.placeFloatImageAndDestroyCache(destroy);
    }
    QPointF translateCanvasPointToLayerPoint(QPointF p) const override {
        return layer_.translateCanvasPointToLayerPoint(p);
    }
    QPointF translateLayerPointToCanvasPoint(QPointF p) const override {
        return layer_.translateLayerPointToCanvasPoint(p);
    }
    GVImageAccumulator::Ptr drawableAccumulator() override { return layer_.drawableAccumulator(); }
    GVImageAccumulator::Ptr scratchAccumulator() override { return layer_.scratchAccumulator(); }
    void setScrachPadOpactiy(double opacity) override { layer_.setScrachPadOpactiy(opacity); }
    void setDrawWithScrachPad(bool on) override { layer_.setDrawWithScrachPad(on); }
    void setScratchPadBlendFilter(const ci::CIFilterPtr &filter) override {
        layer_.setScratchPadBlendFilter(filter);
    }
    void appendToNeedsDisplayLayerRect(const QRectF &rect) override {
        layer_.appendToNeedsDisplayLayerRect(rect);
    }
    void commitNeedsDisplayInCanvas() override { layer_.commitNeedsDisplayInCanvas(); }
    ci::CIImagePtr translatedCIImageFromUndoContext() override {
        return layer_.translatedCIImageFromUndoContext();
    }
    ci::CIImagePtr CIImageFromUndoContext() override { return layer_.CIImageFromUndoContext(); }
    ci::CIImagePtr applyScratchPadBlendings(const ci::CIImagePtr &image) override {
        return layer_.applyScratchPadBlendings(image);
    }
    void commitFrameOfDrawableAccumulator(const QRectF &rect, const QString &name) override {
        layer_.commitFrameOfDrawableAccumulator(rect, name);
        if (!name.isEmpty())
            if (const auto &document = layer_.document()) document->setUndoActionName(name);
    }
    QRectF bounds() const override { return layer_.bounds(); }
    cg::Color paletteFillColor() const override {
        return cg::Color::fromQColor(services_.paletteFillColor());
    }

    cg::ImageRef selectionMaskForBrushing() override {
        if (!services_.shouldRestrictToSelection()) return nullptr;
        const std::shared_ptr<GVSelectionMask> selection = services_.selectionMaskLayer();
        if (!selection) return nullptr;
        if (cg::ImageRef cached = selection->cachedBrushSelectionTextureForLayer(layer_)) return cached;
        const ci::CIImagePtr mask = layer_.translatedSelectionMaskForLayer();
        const QRectF all = layer_.bounds();
        if (!mask || all.isEmpty()) return nullptr;
        QImage grey(int(all.width()), int(all.height()), QImage::Format_Grayscale8);
        ci::CIContext::context()->render(mask, grey.bits(), grey.bytesPerLine(), all, ci::CIFormat::L8,
                                         nullptr);
        cg::ImageRef image = cg::Image::createFromQImage(grey);
        if (image) selection->cacheBrushSelectionTexture(image, layer_);
        return image;
    }

    QPointF canvasLocationFromEvent(const ns::Event &event) const override {
        return services_.canvasPointForEvent(event);
    }
    std::optional<ns::Event> nextEventMatchingMask(quint64 mask, QPointF *canvasPoint) override {
        // A synthetic press (a script's) is one click: there is no drag to track.
        if (services_.handlingSyntheticMouseDown()) return std::nullopt;
        return services_.nextTrackingEventMatchingMask(mask, canvasPoint, 0);
    }
    bool shouldEraseWithBrush() const override { return GVCanvas::shouldEraseWithBrush(); }
    quint64 modifierFlagsNow(const ns::Event &event) const override {
        return event.modifierFlags() |
               ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers()) |
               ns::Event::modifierFlagsForQt(services_.currentEventModifierFlags());
    }
    QPointF lastDrawDownPoint() const override {
        return canvas_ ? canvas_->lastDrawDownPoint() : KLVelocityBrushTarget::lastDrawDownPoint();
    }
    void setLastDrawDownPoint(QPointF point) override {
        if (canvas_) canvas_->setLastDrawDownPoint(point);
    }
    std::shared_ptr<ns::SerialQueue> metalCommandQueue() override {
        return KLBrushCommandQueueForDocument(std::static_pointer_cast<void>(layer_.document()));
    }
    cg::ColorSpaceRef colorSpace() const override {
        if (GVImageAccumulator::Ptr acc = layer_.drawableAccumulator()) return acc->colorSpace();
        return KLVelocityBrushTarget::colorSpace();
    }

private:
    GVBitmapLayer &layer_;
    GVLayerCanvasServices &services_;
    GVCanvas *canvas_;
};

// The settled pixels of the layer: the filtered copies are taken from them.
ci::CIImagePtr settledImage(GVBitmapLayer &layer) {
    layer.commitDelta();
    layer.placeFloatImageAndDestroyCache(true);
    return layer.CIImageFromUndoContext();
}

ci::CIImagePtr cloneSourceImage(GVBitmapLayer &layer, const ns::Event &event,
                                BitmapLayerBrushTarget &target) {
    GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    const std::shared_ptr<GVLayer> source = clone.sourceLayer();
    if (!source) return nullptr;
    ci::CIImagePtr image;
    if (source.get() == &layer) {
        const ci::CIImagePtr own = settledImage(layer);
        const QPointF delta = layer.drawDelta();
        image = own ? own->imageByTranslating(delta.x(), delta.y()) : nullptr;
    } else {
        layer.commitDelta();
        layer.placeFloatImageAndDestroyCache(true);
        image = std::const_pointer_cast<ci::CIImage>(source->CIImage());
    }
    if (!image) return nullptr;
    const QPointF from = clone.sourceLocation();
    image = image->imageByTranslating(-from.x(), -from.y());
    const bool shiftOnly = (target.modifierFlagsNow(event) &
                            (ns::Event::ShiftKeyMask | ns::Event::CommandKeyMask | ns::Event::OptionKeyMask |
                             ns::Event::ControlKeyMask)) == ns::Event::ShiftKeyMask;
    if (!clone.hasDestLocation() || shiftOnly) {
        // This click starts a series: no Shift line from the previous stroke.
        target.setLastDrawDownPoint(GVMaxPoint());
        const QPointF p = layer.translateCanvasPointToLayerPoint(target.canvasLocationFromEvent(event));
        clone.setDestLocation(QPointF(std::round(p.x()), std::round(p.y())));
        clone.setHasDestLocation(true);
    }
    const QPointF to = clone.destLocation();
    return image->imageByTranslating(to.x(), to.y());
}

} // namespace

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
    GVBrushDesignerController::sharedBrushDesigner()->switchBrushToToolTag(26);
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityBrushingWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityErasingWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityErasingWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityPixelDrawingWithEvent(GVBitmapLayer &layer,
                                                                       const ns::Event &event,
                                                                       GVLayerCanvasServices &services) {
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityPixelDrawingWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocitySmudgingWithEvent(GVBitmapLayer &layer,
                                                                   const ns::Event &event,
                                                                   GVLayerCanvasServices &services) {
    GVBrushDesignerController::sharedBrushDesigner()->switchBrushToToolTag(27);
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocitySmudgingWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityDodgingWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityDodgingWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityBurningWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityBurningWithEvent(event, target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityBlurWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                                               GVLayerCanvasServices &services) {
    const ci::CIImagePtr source = settledImage(layer);
    if (!source) return;
    const ci::CIImagePtr blurred = source->imageByApplyingFilter(
        QStringLiteral("CIGaussianBlur"), {{ci::kCIInputRadiusKey, floatPreference("blurBrushRadius")}});
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(
        event, blurred, GVBrushDesignerController::sharedBrushDesigner()->blurBrush(), target);
}

void GVBitmapLayerVelocityBrushing::beginVelocitySharpenWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    const ci::CIImagePtr source = settledImage(layer);
    if (!source) return;
    const ci::CIImagePtr sharpened = source->imageByApplyingFilter(
        QStringLiteral("CIUnsharpMask"), {{ci::kCIInputRadiusKey, floatPreference("blurBrushRadius")}});
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(
        event, sharpened, GVBrushDesignerController::sharedBrushDesigner()->sharpenBrush(), target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityRedEyeWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                                                 GVLayerCanvasServices &services) {
    const ci::CIImagePtr source = settledImage(layer);
    if (!source) return;
    auto filter = std::make_shared<GVRedEyeFilter>();
    filter->setValue(QVariant::fromValue(source), ci::kCIInputImageKey);
    filter->setValue(floatPreference("redEyeBrushIntensity") / 100, QStringLiteral("inputIntensity"));
    const ci::CIImagePtr corrected = filter->outputImage();
    BitmapLayerBrushTarget target(layer, services);
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(
        event, corrected, GVBrushDesignerController::sharedBrushDesigner()->redEyeBrush(), target);
}

void GVBitmapLayerVelocityBrushing::beginVelocityCloningWithEvent(GVBitmapLayer &layer,
                                                                  const ns::Event &event,
                                                                  GVLayerCanvasServices &services) {
    BitmapLayerBrushTarget target(layer, services);
    const ci::CIImagePtr source = cloneSourceImage(layer, event, target);
    if (!source) return;
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(
        event, source, GVBrushDesignerController::sharedBrushDesigner()->cloneBrush(), target);
}

ci::CIImagePtr GVBitmapLayerVelocityBrushing::imageByCompositingOverImage(const ci::CIImagePtr &image,
                                                                          const ci::CIImagePtr &other,
                                                                          const ci::CIFilterPtr &filter) {
    if (!image) return other;
    if (!filter) return image->imageByCompositingOverImage(other);
    filter->setValue(QVariant::fromValue(other), ci::kCIInputImageKey);
    filter->setValue(QVariant::fromValue(image), ci::kCIInputBackgroundImageKey);
    return filter->outputImage();
}
