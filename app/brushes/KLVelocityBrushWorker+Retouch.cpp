// The retouch strokes: the smudge drive drags the layer's own pixels along the stroke, the dodge and
// burn drive lightens or darkens them, and the filter brush paints a filtered copy of the layer (blur,
// sharpen, red eye) or a displaced image (clone) through the brush mask. They share the worker's start
// state, Shift line and constraint, tracking loop, dirty rectangle and commit.

#include "brushes/KLVelocityBrushWorker.h"

#include "brushes/GVBrushDesignerController.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <cmath>

// Smudge, dodge and burn hand their brush, batch opening and dab call to one routine that writes
// straight into the layer's drawable accumulator. The start state and the floating image are
// settled first, then the batch is opened, and trackStroke feeds events to the sampler, whose
// callback lays dabs and grows the dirty rectangle in StrokeState. The last flush must be waited
// for before that rectangle is clipped and committed. The filter brush uses no dabber: it
// composites one image per dab and, below full layer blend opacity, gathers them in the scratch
// pad and lays the pad over the layer at the end.
void KLVelocityBrushWorker::retouchLayerPixels(const ns::Event &event, KLVelocityBrushTarget &layer,
                                               const GVBrushStatePtr &brush, bool alwaysSkipFirst,
                                               const BeginRetouchBatch &begin, const QString &failure,
                                               const LayRetouchDab &lay) {
    takeStartStateFromEvent(event, layer);
    layer.commitDelta();
    layer.placeFloatImageAndDestroyCache(true);
    const QPointF start = startPoint_;
    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);

    const cg::ImageRef mask = preparedBrushMask(*brush);
    GVImageAccumulator::Ptr target = layer.drawableAccumulator();
    std::unique_ptr<KLMetalBrushDabber> dabber = target ? dabberForLayer(layer, target) : nullptr;
    ns::Error error;
    // The checks run left to right, so `begin` is reached only with both a dabber and a mask; if
    // either is absent the error is still blank when it is logged. No scratch pad state has been
    // set by now, so there is none to reset.
    if (!dabber || !mask || !begin(*dabber, mask, &error)) {
        ns::log(failure.arg(error.localizedDescription()));
        return;
    }
    const double brushSize = brush->brushSize();
    const QSizeF maskSize(double(mask->width()), double(mask->height()));
    StrokeState state;
    // The half-side is the whole brush size, not the radius: a size of 40 gives an 80 by 80 square
    // around the start. Dabs only ever enlarge it.
    state.dirty = squareAround(start, sampler.brushSize);
    state.skipFirst = alwaysSkipFirst || brush->brushRotateDeg() > 0 || sampler.velocityThinningEnabled;
    sampler.dabCallback = maskedDabs(state, [&](QPointF p, double r, double) {
        // The mask is scaled by radius over half the brush size: with brush size 40 and a mask 80
        // wide, a radius of 10 gives 0.5 and a dab 40 wide. The last argument is the step from the
        // previous dab, which is still in the state because maskedDabs updates it after this call.
        lay(*dabber, p, maskSize * (r / (brushSize / 2)), dabAngle(*brush, state, p), p - state.lastDabPoint);
        markDab(layer, state, squareAround(p, r));
    });
    trackStroke(event, layer, sampler, start, state, false, false,
                [&] { flushAfterEvent(*dabber, layer, target); });
    // This has to precede the clipping below, because the final pass can still add a written area
    // to the dirty rectangle.
    addLastFlush(*dabber, state);
    layer.commitNeedsDisplayInCanvas();
    const QRectF dirty = GVIntegralRect(state.dirty).intersected(layer.bounds());
    target->discardCaches();
    // The point is kept in canvas coordinates; trackStroke converts it back to layer coordinates
    // when the next stroke starts with Shift held.
    layer.setLastDrawDownPoint(layer.translateLayerPointToCanvasPoint(state.lastInputPoint));
    if (!dirty.isEmpty()) layer.commitFrameOfDrawableAccumulator(dirty, QString());
}

void KLVelocityBrushWorker::beginVelocitySmudgingWithEvent(const ns::Event &event,
                                                           KLVelocityBrushTarget &layer) {
    GVBrushStatePtr brush = GVBrushDesignerController::sharedBrushDesigner()->brush()->copy();
    // The spacing is changed on a copy, so the designer's shared brush keeps its own.
    brush->setSpacing(0);
    // Every dab drags the pixels under the last one along to it, so the first only marks the start.
    retouchLayerPixels(
        event, layer, brush, true,
        [](KLMetalBrushDabber &dabber, const cg::ImageRef &mask, ns::Error *error) {
            return dabber.beginSmudgeBatchWithMask(mask, error);
        },
        QStringLiteral("KLMetalBrushDabber beginSmudgeBatch failed: %1"),
        [](KLMetalBrushDabber &dabber, QPointF p, QSizeF size, double angle, QPointF offset) {
            // Smudging is the one retouch dab that uses the offset, since that tells the dabber
            // how far the pixels are dragged. The opacity is fixed at 1.
            dabber.addSmudgeDabAtPoint(p, size, angle, 1, offset);
        });
}

void KLVelocityBrushWorker::beginVelocityDodgeOrBurnWithEvent(const ns::Event &event, bool isDodge,
                                                              KLVelocityBrushTarget &layer) {
    const ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const qint64 range = defaults.integerForKey(QStringLiteral("dodgeBurnRangeTag"));
    const double exposure = defaults.doubleForKey(QStringLiteral("dodgeBurnExposure")) / 100;
    // A negative stored range is raised to 0 before the cast; -1 would otherwise wrap to a huge
    // unsigned value.
    const unsigned tonalRange = unsigned(std::max<qint64>(range, 0));
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    GVBrushStatePtr brush = isDodge ? designer->dodgeBrush() : designer->burnBrush();
    retouchLayerPixels(
        event, layer, brush, false,
        [&](KLMetalBrushDabber &dabber, const cg::ImageRef &mask, ns::Error *error) {
            return isDodge ? dabber.beginDodgeBatchWithMask(mask, exposure, tonalRange, true, error)
                           : dabber.beginBurnBatchWithMask(mask, exposure, tonalRange, true, error);
        },
        QString::fromLatin1(isDodge ? "KLMetalBrushDabber beginDodgeBatchWithMask failed: %1"
                                    : "KLMetalBrushDabber beginBurnBatchWithMask failed: %1"),
        [isDodge](KLMetalBrushDabber &dabber, QPointF p, QSizeF size, double angle, QPointF) {
            if (isDodge)
                dabber.addDodgeDabAtPoint(p, size, angle, 1);
            else
                dabber.addBurnDabAtPoint(p, size, angle, 1);
        });
}

void KLVelocityBrushWorker::beginVelocityCIBrushWithEvent(const ns::Event &event, const ci::CIImagePtr &image,
                                                          const GVBrushStatePtr &brush,
                                                          KLVelocityBrushTarget &layer) {
    // A null image or brush ends the stroke before the layer or the worker's state is touched.
    if (!image || !brush) return;
    takeStartStateFromEvent(event, layer);
    const QPointF start = startPoint_;
    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);
    const cg::ImageRef mask = preparedBrushMask(*brush);
    if (!mask) return;
    const ci::CIImagePtr dabImage = ci::CIImage::imageWithCGImage(mask);
    // An opacity of 60 sends the dabs to the scratch pad, shown at 0.6 during the stroke and laid
    // down at 0.6 after it. At 100 they go directly into the layer's buffer.
    const bool scratch = brush->layerBlendOpacity() < 100;
    GVImageAccumulator::Ptr target = scratch ? layer.scratchAccumulator() : layer.drawableAccumulator();
    if (!target) return;
    if (scratch) {
        layer.setScrachPadOpactiy(brush->layerBlendOpacity() / 100);
        layer.setDrawWithScrachPad(true);
    }
    // Asynchronous rendering begins only after the last early return, so each start is paired with
    // the stop after tracking.
    target->beginAsyncRendering();
    const double brushSize = brush->brushSize();
    StrokeState state;
    state.dirty = squareAround(start, sampler.brushSize);
    state.skipFirst = brush->brushRotateDeg() > 0 || sampler.velocityThinningEnabled;
    sampler.dabCallback = maskedDabs(state, [&](QPointF p, double r, double) {
        ci::CIImagePtr dab = dabImage;
        const double angle = dabAngle(*brush, state, p);
        // The angle and scale tests leave out transforms that would change nothing, which keeps
        // the image chain built for each dab shorter.
        if (std::fabs(angle) > 1.1920928955078125e-07) dab = imageByRotatingAroundCenterWithAngle(dab, angle);
        if (std::fabs(r - brushSize / 2) > 1.1920928955078125e-07)
            dab = dab->imageByApplyingTransform(
                QTransform::fromScale(r / (brushSize / 2), r / (brushSize / 2)));
        const QRectF extent = dab->extent();
        // Rotating or scaling can move the extent's origin, so it is subtracted: with the origin
        // at -3, a point at 50 and a radius of 10, the shift is 43 and the image's edge lands on
        // 40.
        dab = dab->imageByTranslating(p.x() - r - extent.x(), p.y() - r - extent.y());
        const QRectF rect = squareAround(p, r);
        const QRectF integral = GVIntegralRect(rect);
        // Every dab takes its pixels from the source as it was before the stroke, so a stroke that
        // crosses itself does not filter twice: the source seen through the dab, over the buffer.
        const ci::CIImagePtr laid = imageByBlendingOnImage(target->image(), image, dab);
        if (laid) target->setImage(laid, integral);
        layer.appendToNeedsDisplayLayerRect(integral);
        state.dirty = unite(state.dirty, rect);
    });
    trackStroke(event, layer, sampler, start, state, false, false,
                [&] { layer.commitNeedsDisplayInCanvas(); });
    QRectF dirty = GVIntegralRect(state.dirty).intersected(layer.bounds());
    target->stopAsyncRendering();
    target->discardCaches();
    layer.setLastDrawDownPoint(layer.translateLayerPointToCanvasPoint(state.lastInputPoint));
    if (scratch) {
        // The pad is cropped to the dirty area, laid over the layer at the brush's opacity, then
        // cleared so that the next stroke finds no remains of this one.
        const ci::CIImagePtr pad = target->image()->imageByCroppingToRect(dirty);
        layer.drawableAccumulator()->drawOverImage(imageWithOpacity(pad, brush->layerBlendOpacity() / 100),
                                                   dirty);
        target->clearRect(dirty);
    }
    layer.setScrachPadOpactiy(1);
    layer.setDrawWithScrachPad(false);
    layer.commitNeedsDisplayInCanvas();
    if (!dirty.isEmpty()) layer.commitFrameOfDrawableAccumulator(dirty, QString());
}
