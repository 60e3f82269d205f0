#pragma once

#include "cg/Color.h"
#include "cg/ColorSpace.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Event.h"

#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>

namespace ns {
class SerialQueue;
}
class KLMetalBrushDabber;

// Everything a stroke worker asks of the layer it paints, of that layer's canvas and of its
// document. A bitmap layer on a canvas answers it (GVBitmapLayer+VelocityBrushing.cpp); the brush
// designer's scratch area answers it for its own strokes. Coordinates are layer pixels (y up) unless
// named canvas. Main thread.
class KLVelocityBrushTarget {
public:
    virtual ~KLVelocityBrushTarget() = default;

    // ---- the layer ----
    virtual void commitDelta() {}
    virtual void placeFloatImageAndDestroyCache(bool) {}
    virtual QPointF translateCanvasPointToLayerPoint(QPointF point) const { return point; }
    virtual QPointF translateLayerPointToCanvasPoint(QPointF point) const { return point; }
    virtual GVImageAccumulator::Ptr drawableAccumulator() = 0;
    virtual GVImageAccumulator::Ptr scratchAccumulator() { return nullptr; }
    virtual void setScrachPadOpactiy(double) {}
    virtual void setDrawWithScrachPad(bool) {}
    virtual void setScratchPadBlendFilter(const ci::CIFilterPtr &) {}
    virtual void appendToNeedsDisplayLayerRect(const QRectF &) {}
    virtual void commitNeedsDisplayInCanvas() {}
    // The committed pixels as an image, and the scratch pad laid over an image as the layer shows it.
    virtual ci::CIImagePtr translatedCIImageFromUndoContext() { return nullptr; }
    virtual ci::CIImagePtr applyScratchPadBlendings(const ci::CIImagePtr &image) { return image; }
    // Takes the stroke's undo step (named when the name is not empty).
    virtual void commitFrameOfDrawableAccumulator(const QRectF &, const QString & /*actionName*/) {}
    virtual QRectF bounds() const = 0;
    // The layer is a bitmap layer of a document (the scratch area is not: it keeps its own pad).
    virtual bool isBitmapLayer() const { return true; }
    // The paint colour when the stroke has none: the tool palette's fill colour.
    virtual cg::Color paletteFillColor() const { return cg::Color::rgb(0, 0, 0); }
    // The selection as an 8-bit grey image of the layer's bounds (rows top-down, white selected),
    // cached per layer; none without a selection in effect.
    virtual cg::ImageRef selectionMaskForBrushing() { return nullptr; }
    // The committed image of the layer in layer coordinates (source of the filter brushes).
    virtual ci::CIImagePtr CIImageFromUndoContext() { return nullptr; }

    // ---- the canvas ----
    virtual QPointF canvasLocationFromEvent(const ns::Event &event) const { return event.locationInWindow(); }
    // The next drag or mouse-up of the stroke's tracking loop with its canvas point; none ends it.
    virtual std::optional<ns::Event> nextEventMatchingMask(quint64 mask, QPointF *canvasPoint) = 0;
    // An event of the mask is already waiting, so that the next nextEventMatchingMask answers it
    // without turning the event loop (no painting, timers or other work of the program meanwhile):
    // the stroke may then leave its dabs' pass running on the queue while it handles that event.
    virtual bool inputIsWaiting(quint64 /*mask*/) { return false; }
    virtual bool shouldEraseWithBrush() const { return false; }
    // Shift (or another modifier) held now, or held with the event.
    virtual quint64 modifierFlagsNow(const ns::Event &event) const { return event.modifierFlags(); }
    virtual QPointF lastDrawDownPoint() const;
    virtual void setLastDrawDownPoint(QPointF) {}

    // ---- the document ----
    virtual std::shared_ptr<ns::SerialQueue> metalCommandQueue() { return nullptr; }
    virtual cg::ColorSpaceRef colorSpace() const { return cg::ColorSpace::sRGB(); }
};

// The marker of "no previous stroke end": both coordinates the largest single-precision value.
QPointF GVMaxPoint();
