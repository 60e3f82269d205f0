/*
 * Adapts a bitmap layer and its canvas services to the interface a brush stroke draws through.
 * Calls about pixels, coordinates, undo and redraws go to the layer, while input, selection and
 * fill colour come from the services. A second pointer to the same services, cast to the concrete
 * canvas, serves what the services interface is not asked for: the window, the script event queue
 * and the last stroke end. The adapter holds no pixels or stroke state of its own.
 */
#pragma once

#include "brushes/KLMetalBrushDabber.h"
#include "brushes/KLVelocityBrushTarget.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "ci/CIContext.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/EventTracker.h"

#include <QGuiApplication>
#include <QImage>

// The stroke worker's view of a bitmap layer on its canvas: the layer's pixel buffers, scratch pad,
// redraws and undo steps, the canvas's tracking loop, keys, selection and last stroke end, and the
// document's dab queue. The selection is rendered once per layer (kept by the selection mask).
// Lives for one stroke, on the main thread.
class GVBitmapLayerBrushTarget : public KLVelocityBrushTarget {
public:
    // The cast gives null when the services object is not a GVCanvas, so the methods that use
    // canvas_ test it first and fall back or do nothing.
    GVBitmapLayerBrushTarget(GVBitmapLayer &layer, GVLayerCanvasServices &services)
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
        // An empty name leaves the document's current undo action name alone, and a layer without
        // a document still gets its undo step.
        if (!name.isEmpty())
            if (const auto &document = layer_.document()) document->setUndoActionName(name);
    }
    QRectF bounds() const override { return layer_.bounds(); }
    cg::Color paletteFillColor() const override {
        return cg::Color::fromQColor(services_.paletteFillColor());
    }

    // Gives null when brushing is not restricted, when there is no selection layer, or when the
    // layer or its translated mask is empty. Otherwise the cached image is used, and only a miss
    // pays for a render.
    cg::ImageRef selectionMaskForBrushing() override {
        if (!services_.shouldRestrictToSelection()) return nullptr;
        const std::shared_ptr<GVSelectionMask> selection = services_.selectionMaskLayer();
        if (!selection) return nullptr;
        if (cg::ImageRef cached = selection->cachedBrushSelectionTextureForLayer(layer_)) return cached;
        const ci::CIImagePtr mask = layer_.translatedSelectionMaskForLayer();
        const QRectF all = layer_.bounds();
        if (!mask || all.isEmpty()) return nullptr;
        QImage grey(int(all.width()), int(all.height()), QImage::Format_Grayscale8);
        // The row stride comes from the image because QImage pads rows to four bytes: a mask 101
        // pixels wide has rows of 104 bytes.
        ci::CIContext::context()->render(mask, grey.bits(), grey.bytesPerLine(), all, ci::CIFormat::L8,
                                         nullptr);
        cg::ImageRef image = cg::Image::createFromQImage(grey);
        // Stored under this layer, so the next call returns at the cache lookup. A failed image is
        // not stored, and the next call renders again.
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
    bool inputIsWaiting(quint64 mask) override {
        // The canvas answers a script's queued events first, then the window's queued input; a look
        // with a deadline already passed turns no event loop.
        if (!canvas_ || services_.handlingSyntheticMouseDown()) return false;
        if (!canvas_->interaction().eventQueue.empty()) return true;
        return ns::EventTracker::shared()
            .nextEventMatchingMask(canvas_->window(), mask, QDeadlineTimer(0), false)
            .has_value();
    }
    bool shouldEraseWithBrush() const override { return GVCanvas::shouldEraseWithBrush(); }
    // A modifier counts if any of three sources reports it: the event, the live keyboard or the
    // canvas's current event. A key pressed after the event was made is therefore seen too.
    quint64 modifierFlagsNow(const ns::Event &event) const override {
        return event.modifierFlags() |
               ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers()) |
               ns::Event::modifierFlagsForQt(services_.currentEventModifierFlags());
    }
    // Without a canvas the base class answers, and the setter below stores nothing.
    QPointF lastDrawDownPoint() const override {
        return canvas_ ? canvas_->lastDrawDownPoint() : KLVelocityBrushTarget::lastDrawDownPoint();
    }
    void setLastDrawDownPoint(QPointF point) override {
        if (canvas_) canvas_->setLastDrawDownPoint(point);
    }
    // The queue is looked up by document, not by layer, and the document is passed as an untyped
    // shared pointer because that is the form handed to the lookup.
    std::shared_ptr<ns::SerialQueue> metalCommandQueue() override {
        return KLBrushCommandQueueForDocument(std::static_pointer_cast<void>(layer_.document()));
    }
    // The drawing buffer's own colour space wins; the base class's answer is used only when the
    // layer has no buffer.
    cg::ColorSpaceRef colorSpace() const override {
        if (GVImageAccumulator::Ptr acc = layer_.drawableAccumulator()) return acc->colorSpace();
        return KLVelocityBrushTarget::colorSpace();
    }

private:
    // Both references are borrowed, so the layer and the services must outlive this object.
    GVBitmapLayer &layer_;
    GVLayerCanvasServices &services_;
    GVCanvas *canvas_;
};
