// The paint and erase road of the stroke worker (brush, eraser, pencil) and what every stroke
// shares: the dabber for a layer, the start state, the Shift line and constraint, the tracking loop.

#include "brushes/KLVelocityBrushWorker.h"

#include "brushes/GVBrushDesignerController.h"
#include "brushes/KLCGBrushDabber.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <cfloat>
#include <cmath>

namespace {

// Input events become dabs here: trackStroke passes each point through the Shift constraint to a
// sampler, and the sampler's callback lays dabs in a target buffer and widens the stroke's dirty
// rectangle. The target is either the layer's own pixels or the scratch pad, which is merged over
// the image from before the stroke once tracking ends. The mask drive draws through a batched
// dabber that is flushed after each event, while the pixel drive fills squares directly in the
// buffer's context. Both take the start state first, and clip the dirty rectangle only after the
// last dab is written.
constexpr int kEraseMode = 23;

// The loop's fetch and the test for waiting input share this mask, so flushAfterEvent reacts only
// to event types that the loop itself takes next.
quint64 trackingMask() {
    return ns::Event::maskForType(ns::Event::LeftMouseDragged) |
           ns::Event::maskForType(ns::Event::LeftMouseUp);
}

bool preference(const char *key) {
    return ns::UserDefaults::standardUserDefaults().boolForKey(QLatin1String(key));
}

double clampToPositiveAngle(double degrees) {
    // fmod keeps the sign of its argument, hence the correction: -90 becomes 270, and 450 becomes
    // 90.
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360;
    return a;
}

} // namespace

// Stands for "no previous point". trackStroke compares the layer's last point with it before
// drawing a Shift line.
QPointF GVMaxPoint() {
    return QPointF(FLT_MAX, FLT_MAX);
}

QPointF KLVelocityBrushTarget::lastDrawDownPoint() const {
    return GVMaxPoint();
}

// ---- parts ----

cg::ImageRef KLVelocityBrushWorker::preparedBrushMask(GVBrushState &brush) {
    // The fixed rotation is already part of the brush's mask.
    return brush.brushMask();
}

QRectF KLVelocityBrushWorker::unite(const QRectF &a, const QRectF &b) {
    // QRectF's own union ignores only null rectangles, those with both sides zero. One with a
    // width of 0 and a height of 5 would still stretch the result, so emptiness is tested here
    // first.
    if (b.isEmpty()) return a;
    if (a.isEmpty()) return b;
    return a.united(b);
}

void KLVelocityBrushWorker::addLastFlush(KLMetalBrushDabber &dabber, StrokeState &state) {
    const QRectF last = dabber.flushAndWait();
    if (!last.isEmpty()) state.dirty = unite(state.dirty, layerRectOfFlush(dabber, last));
}

void KLVelocityBrushWorker::mergeScratchPad(KLVelocityBrushTarget &layer, const QRectF &dirty) {
    const QPointF origin = layer.translateLayerPointToCanvasPoint(QPointF(0, 0));
    // The blended image is moved by the negated layer origin: for a layer at (100, 50) on the
    // canvas the shift is (-100, -50), which brings it to layer coordinates. If no image comes
    // back, the layer's pixels stay as they are.
    if (ci::CIImagePtr merged = layer.applyScratchPadBlendings(layer.translatedCIImageFromUndoContext()))
        layer.drawableAccumulator()->setImage(merged->imageByTranslating(-origin.x(), -origin.y()), dirty);
}

void KLVelocityBrushWorker::resetScratchPad(KLVelocityBrushTarget &layer) {
    layer.setScrachPadOpactiy(1);
    layer.setDrawWithScrachPad(false);
    layer.setScratchPadBlendFilter(nullptr);
}

QRectF KLVelocityBrushWorker::layerRectOfFlush(const KLMetalBrushDabber &dabber, const QRectF &rect) {
    if (!dabber.rectanglesAreTopDown()) return rect;
    const double height = double(dabber.surfaceHeight());
    // Flips a top-down rectangle: on a surface 1000 high, y 100 with height 50 becomes y 850. The
    // height is subtracted as well because the origin moves from the top edge to the bottom one.
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

std::unique_ptr<KLMetalBrushDabber>
KLVelocityBrushWorker::dabberForLayer(KLVelocityBrushTarget &layer,
                                      const GVImageAccumulator::Ptr &accumulator) {
    std::unique_ptr<KLMetalBrushDabber> dabber;
    // The preference picks the dabber with no fallback between the two kinds: with it set and no
    // drawable context, the result is null. Callers must therefore check for null before opening a
    // batch.
    if (preference("cgvbrush")) {
        if (accumulator && accumulator->drawableContext())
            dabber = std::make_unique<KLCGBrushDabber>(accumulator->drawableContext());
    } else {
        dabber = KLMetalBrushDabber::create(KLBrushComputeDevice::systemDefaultDevice(),
                                            layer.metalCommandQueue(), accumulator);
    }
    if (!dabber) return nullptr;
    // The selection is rendered once per layer and handed to every stroke's dabber.
    if (const cg::ImageRef selection = layer.selectionMaskForBrushing()) dabber->setSelectionMask(selection);
    return dabber;
}

void KLVelocityBrushWorker::takeStartStateFromEvent(const ns::Event &event, KLVelocityBrushTarget &layer) {
    layer.commitDelta();
    startPoint_ = layer.translateCanvasPointToLayerPoint(layer.canvasLocationFromEvent(event));
    // The constraint is cleared for each stroke, so a worker that is used again does not carry
    // over the axis of an earlier one.
    constrainPointCount_ = 0;
    constrainPointDirection_ = 0;
    constrainPoint_ = startPoint_;
}

// Holds a stroke to one axis while Shift is down. Without Shift the anchor follows the pointer and
// the axis is forgotten, so pressing Shift again later in the stroke chooses afresh from the last
// free point.
QPointF KLVelocityBrushWorker::constrainPoint(QPointF point, bool shiftHeld) {
    if (!shiftHeld) {
        constrainPointDirection_ = 0;
        constrainPoint_ = point;
        return point;
    }
    // If the stroke's first constrained event already has Shift held, its point becomes the anchor
    // and is returned unchanged, as there is no movement yet to choose an axis from.
    if (constrainPointCount_ == 0) {
        ++constrainPointCount_;
        constrainPoint_ = point;
        return point;
    }
    ++constrainPointCount_;
    if (constrainPointDirection_ == 0) {
        const double dx = std::fabs(point.x() - constrainPoint_.x()),
                     dy = std::fabs(point.y() - constrainPoint_.y());
        // From an anchor of (10, 10), a point of (18, 13) moves 8 across and 3 up, so direction 1
        // is chosen and (18, 10) returned. A tie gives 2, which holds x. The choice stays until
        // Shift is released.
        constrainPointDirection_ = dx > dy ? 1 : 2;
    }
    return constrainPointDirection_ == 1 ? QPointF(point.x(), constrainPoint_.y())
                                         : QPointF(constrainPoint_.x(), point.y());
}

void KLVelocityBrushWorker::appendToBrushingRecorder(const ns::Event &event, QPointF location) {
    if (!recordBrushingStrokes) return;
    recordedBrushingStrokes.push_back({location, double(float(event.pressure())), event.timestamp()});
}

cg::Color KLVelocityBrushWorker::paintColor(KLVelocityBrushTarget &layer) const {
    // An explicit stroke colour takes precedence over the layer's palette colour. Conversion needs
    // both a colour space and a valid colour; otherwise the colour is passed on unconverted.
    const cg::Color color = strokeColor ? *strokeColor : layer.paletteFillColor();
    const cg::ColorSpaceRef space = layer.colorSpace();
    return space && color.isValid() ? color.convertedTo(space) : color;
}

void KLVelocityBrushWorker::flushAfterEvent(KLMetalBrushDabber &dabber, KLVelocityBrushTarget &layer,
                                            const GVImageAccumulator::Ptr &target) {
    if (layer.inputIsWaiting(trackingMask()))
        dabber.flushWithoutWaiting();
    else
        dabber.flush();
    // The graphics-layer dabber wrote the buffer's memory itself: its pictures are stale.
    if (!dabber.rectanglesAreTopDown()) target->discardCaches();
    layer.commitNeedsDisplayInCanvas();
}

double KLVelocityBrushWorker::dabAngle(const GVBrushState &brush, StrokeState &state, QPointF point) const {
    double angle = brush.brushRotateDeg() > 0 ? brush.brushRotateDeg() : 0;
    // The direction runs from the previous dab to this one, so it needs an earlier point and must
    // be read before lastDabPoint moves on. With no fixed rotation, a step from (0, 0) to (0, -10)
    // gives -90, returned as 270.
    if (brush.rotateBrush() && state.hasDrawn)
        angle +=
            std::atan2(point.y() - state.lastDabPoint.y(), point.x() - state.lastDabPoint.x()) * 180 / M_PI;
    return clampToPositiveAngle(angle);
}

void KLVelocityBrushWorker::trackStroke(const ns::Event &event, KLVelocityBrushTarget &layer,
                                        KLVelocityBrush &sampler, QPointF start, StrokeState &state,
                                        bool record, bool requestEarlyDab,
                                        const std::function<void()> &perEvent) {
    state.lastInputPoint = start;
    const bool shift = layer.modifierFlagsNow(event) & ns::Event::ShiftKeyMask;
    const QPointF last = layer.lastDrawDownPoint();
    // With Shift held at the press and an earlier end point known, the whole stroke is one
    // straight line from there to the press. The function returns without entering the loop, so
    // later drags are not read here and nothing is recorded.
    if (shift && last != GVMaxPoint()) {
        sampler.strokeFromPoint(layer.translateCanvasPointToLayerPoint(last), start);
        perEvent();
        return;
    }
    sampler.beginStrokeWithEvent(event, start);
    if (record) appendToBrushingRecorder(event, start);
    perEvent();
    int count = 0;
    for (;;) {
        QPointF canvasPoint;
        const std::optional<ns::Event> next = layer.nextEventMatchingMask(trackingMask(), &canvasPoint);
        if (!next) {
            // The input ended without a release: the stroke ends at the last point it was given.
            sampler.endStrokeAtPoint(state.lastInputPoint, sampler.livePressure(),
                                     sampler.samples().empty() ? 0 : sampler.samples().back().timestamp);
            perEvent();
            break;
        }
        const bool up = next->type() == ns::Event::LeftMouseUp;
        // Only drags are counted, so the early dab below is asked for on the second drag and not
        // on a release.
        if (!up) ++count;
        // The modifiers are read for each event, so Shift can be pressed or released in the middle
        // of a stroke.
        const bool held = layer.modifierFlagsNow(*next) & ns::Event::ShiftKeyMask;
        const QPointF point = constrainPoint(layer.translateCanvasPointToLayerPoint(canvasPoint), held);
        if (count == 2 && requestEarlyDab && !up) sampler.requestNextDabRegardlessOfSpacing();
        if (up)
            sampler.endStrokeWithEvent(*next, point);
        else
            sampler.continueStrokeWithEvent(*next, point);
        // The constrained point is recorded, not the raw pointer position, so the recording holds
        // the path that was actually sampled.
        if (record) appendToBrushingRecorder(*next, point);
        state.lastInputPoint = point;
        perEvent();
        if (up) break;
    }
}

// ---- the entries ----

void KLVelocityBrushWorker::beginVelocityBrushingWithEvent(const ns::Event &event,
                                                           KLVelocityBrushTarget &layer) {
    beginVelocityDrawingWithEvent(event, GVBrushDesignerController::sharedBrushDesigner()->brush(), layer);
}

void KLVelocityBrushWorker::beginVelocityErasingWithEvent(const ns::Event &event,
                                                          KLVelocityBrushTarget &layer) {
    if (preference("squareEraser")) {
        beginVelocityCGBlockDrawingWithEvent(event, layer, true);
        return;
    }
    // The eraser is copied because setting the mode on the shared one would alter the designer's
    // brush.
    GVBrushStatePtr brush = GVBrushDesignerController::sharedBrushDesigner()->eraseBrush()->copy();
    brush->setCompositeMode(kEraseMode);
    beginVelocityDrawingWithEvent(event, brush, layer);
}

void KLVelocityBrushWorker::beginVelocityPixelDrawingWithEvent(const ns::Event &event,
                                                               KLVelocityBrushTarget &layer) {
    beginVelocityCGBlockDrawingWithEvent(event, layer, false);
}

// ---- the main drive ----

void KLVelocityBrushWorker::beginVelocityDrawingWithEvent(const ns::Event &event,
                                                          const GVBrushStatePtr &given,
                                                          KLVelocityBrushTarget &layer) {
    if (!given) return;
    GVBrushStatePtr brush = given;
    // A layer can turn a paint brush into an eraser. The mode is set on a copy, so the caller's
    // brush stays a paint brush.
    if (layer.shouldEraseWithBrush()) {
        brush = given->copy();
        brush->setCompositeMode(kEraseMode);
    }
    takeStartStateFromEvent(event, layer);
    if (recordBrushingStrokes) recordedBrushingStrokes.clear();
    layer.commitDelta();
    layer.placeFloatImageAndDestroyCache(true);
    const QPointF start = layer.translateCanvasPointToLayerPoint(layer.canvasLocationFromEvent(event));

    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);

    const int mode = brush->compositeMode();
    // Erasing works on the layer's own pixels. Painting takes the scratch pad if the opacity is
    // below 100, if dabs must not accumulate, or for a masking operation; a normal brush at 100
    // with accumulating dabs paints directly.
    const bool scratch = mode != kEraseMode && (brush->layerBlendOpacity() < 100 ||
                                                !brush->accumulativeDabs() || isForLayerMaskingOperation);
    GVImageAccumulator::Ptr target = scratch ? layer.scratchAccumulator() : layer.drawableAccumulator();
    if (!target) {
        resetScratchPad(layer);
        return;
    }
    if (scratch) {
        // The opacity applies to the pad as a whole, not to each dab: 60 becomes 0.6 for the
        // entire stroke.
        layer.setScrachPadOpactiy(brush->layerBlendOpacity() / 100);
        layer.setDrawWithScrachPad(true);
        if (mode != 0) layer.setScratchPadBlendFilter(GVCIFilterForCGBlendMode(mode));
    }

    const cg::ImageRef mask = preparedBrushMask(*brush);
    const bool rotate = brush->rotateBrush();
    const bool pressureOpacity = brush->pressureCausesOpacity();
    const double brushSize = brush->brushSize();
    const cg::Color color = paintColor(layer);

    std::unique_ptr<KLMetalBrushDabber> dabber = dabberForLayer(layer, target);
    ns::Error error;
    if (dabber) {
        // A colour batch paints in the brush's mode, whether into the layer or into the scratch pad
        // (whose own blend applies at the merge).
        dabber->setBlendMode(scratch ? 0 : mode);
    }
    if (!dabber || !dabber->beginBatchWithMask(mask, &color, &error)) {
        ns::log(QStringLiteral("KLMetalBrushDabber beginBatch failed: %1").arg(error.localizedDescription()));
        // The pad may already be switched on with an opacity and a blend filter, so a failed batch
        // has to undo that before leaving.
        resetScratchPad(layer);
        return;
    }

    StrokeState state;
    state.dirty = squareAround(start, sampler.brushSize);
    // A rotating brush has no direction at its first point, so that dab only marks the place and
    // the second one can be turned along the stroke.
    state.skipFirst = rotate || sampler.velocityThinningEnabled;
    const QSizeF maskSize(double(mask->width()), double(mask->height()));
    sampler.dabCallback = maskedDabs(state, [&](QPointF p, double r, double q) {
        const double opacity = pressureOpacity ? q : 1;
        const double angle = dabAngle(*brush, state, p);
        // Pressure reaches the size through the radius: with a brush size of 40, a radius of 20
        // lays the mask at full size and a radius of 5 at a quarter. Opacity follows pressure only
        // if the brush asks for it.
        const double scale = r / (brushSize / 2);
        dabber->addDabAtPoint(p, maskSize * scale, angle, opacity);
        markDab(layer, state, squareAround(p, r));
    });

    // A rotating brush also asks for the early dab, since its first one is skipped and the stroke
    // could otherwise show nothing until the spacing is covered.
    trackStroke(event, layer, sampler, start, state, recordBrushingStrokes, rotate,
                [&] { flushAfterEvent(*dabber, layer, target); });

    // The wait comes before the caches are dropped and the dirty rectangle is clipped, so both
    // steps take the final pass into account.
    addLastFlush(*dabber, state);
    target->discardCaches();
    layer.commitNeedsDisplayInCanvas();
    const QRectF dirty = GVIntegralRect(state.dirty).intersected(layer.bounds());
    layer.setLastDrawDownPoint(layer.translateLayerPointToCanvasPoint(state.lastInputPoint));
    // The callback runs while the scratch pad still holds the stroke. A masking operation on a
    // bitmap layer clears the pad below without merging it, so its pixels must be taken here.
    if (willCommitVelocityBrushing) willCommitVelocityBrushing(*this, dirty);

    if (scratch && layer.isBitmapLayer()) {
        if (!isForLayerMaskingOperation) mergeScratchPad(layer, dirty);
        target->clearRect(dirty);
        resetScratchPad(layer);
    }
    if (!isForLayerMaskingOperation && !dirty.isEmpty())
        layer.commitFrameOfDrawableAccumulator(dirty, KLLocalizedString("Brushing"));
}

// ---- the pixel drive (pencil and square eraser) ----

void KLVelocityBrushWorker::beginVelocityCGBlockDrawingWithEvent(const ns::Event &event,
                                                                 KLVelocityBrushTarget &layer, bool isErase) {
    takeStartStateFromEvent(event, layer);
    const QPointF start = startPoint_;
    GVBrushStatePtr brush = isErase ? GVBrushDesignerController::sharedBrushDesigner()->eraseBrush()
                                    : GVBrushState::pencilBrush();
    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);
    // Smoothing is turned off and pixel mode turned on in the sampler alone, leaving the brush
    // state, which may be the shared eraser, unchanged.
    sampler.smoothing = 0;
    sampler.pixelMode = true;

    const double padOpacity =
        ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("pencilScrachPadOpactiy"));
    const bool scratch = !isErase && padOpacity < 100;
    const int mode = brush->compositeMode();
    GVImageAccumulator::Ptr target = scratch ? layer.scratchAccumulator() : layer.drawableAccumulator();
    // The pad has not been switched on yet, so this return needs no reset.
    if (!target) return;
    if (scratch) {
        layer.setScrachPadOpactiy(padOpacity / 100);
        layer.setDrawWithScrachPad(true);
        if (mode != 0) layer.setScratchPadBlendFilter(GVCIFilterForCGBlendMode(mode));
    }

    StrokeState state;
    state.dirty = squareAround(start, sampler.brushSize);
    // For the eraser only the alpha matters: DestinationOut removes pixels in proportion to it, so
    // an opacity of 50 gives 0.5 and leaves half of what was there.
    const cg::Color fill = isErase ? cg::Color::gray(0, brush->opacity() / 100) : paintColor(layer);
    const cg::BlendMode blend =
        isErase ? cg::BlendMode::DestinationOut
                : (scratch || mode < 0 || mode > 27 ? cg::BlendMode::Normal : cg::BlendMode(mode));
    sampler.dabCallback = [&](QPointF p, double r, double, double) {
        // Position and size are rounded to whole pixels so that edges stay hard: a centre of
        // (10.3, 20.7) with radius 2 gives a 4 by 4 square at (8, 19).
        const QRectF rect(std::nearbyint(p.x() - r), std::nearbyint(p.y() - r), std::nearbyint(2 * r),
                          std::nearbyint(2 * r));
        target->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
            context->setBlendMode(blend);
            context->setFillColor(fill);
            context->fillRect(rect);
        });
        markDab(layer, state, rect);
    };
    trackStroke(event, layer, sampler, start, state, false, false,
                [&] { layer.commitNeedsDisplayInCanvas(); });

    const QRectF dirty = GVIntegralRect(state.dirty).intersected(layer.bounds());
    // The context belongs to the buffer and outlives the stroke, so the blend mode set by the dabs
    // is put back to Normal for whatever draws there next.
    target->drawCGInContextWithBlock(
        [](const cg::BitmapContextRef &context) { context->setBlendMode(cg::BlendMode::Normal); });
    target->discardCaches();
    layer.setLastDrawDownPoint(layer.translateLayerPointToCanvasPoint(state.lastInputPoint));
    if (scratch && layer.isBitmapLayer()) {
        // The merge reads the pad, so it must come before the clearing, and the reset comes last
        // because the blending depends on the pad's opacity and filter.
        mergeScratchPad(layer, dirty);
        target->clearRect(dirty);
        resetScratchPad(layer);
    }
    layer.commitNeedsDisplayInCanvas();
    // A stroke wholly outside the layer has an empty clipped rectangle and leaves no undo step.
    if (!dirty.isEmpty()) layer.commitFrameOfDrawableAccumulator(dirty, QString());
}
