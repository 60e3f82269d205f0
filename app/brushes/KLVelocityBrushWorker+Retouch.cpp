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

namespace {

QRectF unite(const QRectF &a, const QRectF &b) {
    if (b.isEmpty()) return a;
    if (a.isEmpty()) return b;
    return a.united(b);
}

} // namespace

void KLVelocityBrushWorker::beginVelocitySmudgingWithEvent(const ns::Event &event,
                                                           KLVelocityBrushTarget &layer) {
    takeStartStateFromEvent(event, layer);
    layer.commitDelta();
    layer.placeFloatImageAndDestroyCache(true);
    const QPointF start = startPoint_;
    GVBrushStatePtr brush = GVBrushDesignerController::sharedBrushDesigner()->brush()->copy();
    brush->setSpacing(0);
    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);

    const cg::ImageRef mask = preparedBrushMask(*brush);
    GVImageAccumulator::Ptr target = layer.drawableAccumulator();
    std::unique_ptr<KLMetalBrushDabber> dabber = target ? dabberForLayer(layer, target) : nullptr;
    ns::Error error;
    if (!dabber || !mask || !dabber->beginSmudgeBatchWithMask(mask, &error)) {
        ns::log(QStringLiteral("KLMetalBrushDabber beginSmudgeBatch failed: %1")
                    .arg(error.localizedDescription()));
        return;
    }
    const double brushSize = brush->brushSize();
    const QSizeF maskSize(double(mask->width()), double(mask->height()));
    StrokeState state;
    state.dirty = QRectF(start.x() - sampler.brushSize, start.y() - sampler.brushSize, 2 * sampler.brushSize,
                         2 * sampler.brushSize);
    state.skipFirst = true;
    sampler.dabCallback = [&](QPointF p, double r, double, double) {
        if (state.skipFirst) {
            state.skipFirst = false;
            state.hasDrawn = true;
            state.lastDabPoint = p;
            return;
        }
        if (!(r > 0)) {
            state.lastDabPoint = p;
            return;
        }
        const QPointF offset = p - state.lastDabPoint;
        dabber->addSmudgeDabAtPoint(p, maskSize * (r / (brushSize / 2)), dabAngle(*brush, state, p), 1,
                                    offset);
        const QRectF rect(p.x() - r, p.y() - r, 2 * r, 2 * r);
        layer.appendToNeedsDisplayLayerRect(rect);
        state.dirty = unite(state.dirty, rect);
        state.lastDabPoint = p;
        state.hasDrawn = true;
    };
    trackStroke(event, layer, sampler, start, state, false, false,
                [&] { flushAfterEvent(*dabber, layer, target); });
    const QRectF last = dabber->flushAndWait();
    if (!last.isEmpty()) state.dirty = unite(state.dirty, layerRectOfFlush(*dabber, last));
    layer.commitNeedsDisplayInCanvas();
    const QRectF dirty = GVIntegralRect(state.dirty).intersected(layer.bounds());
    target->discardCaches();
    layer.setLastDrawDownPoint(layer.translateLayerPointToCanvasPoint(state.lastInputPoint));
    if (!dirty.isEmpty()) layer.commitFrameOfDrawableAccumulator(dirty, QString());
}

void KLVelocityBrushWorker::beginVelocityDodgeOrBurnWithEvent(const ns::Event &event, bool isDodge,
                                                              KLVelocityBrushTarget &layer) {
    takeStartStateFromEvent(event, layer);
    layer.commitDelta();
    layer.placeFloatImageAndDestroyCache(true);
    const QPointF start = startPoint_;
    const ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const qint64 range = defaults.integerForKey(QStringLiteral("dodgeBurnRangeTag"));
    const double exposure = defaults.doubleForKey(QStringLiteral("dodgeBurnExposure")) / 100;
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    GVBrushStatePtr brush = isDodge ? designer->dodgeBrush() : designer->burnBrush();
    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);

    const cg::ImageRef mask = preparedBrushMask(*brush);
    GVImageAccumulator::Ptr target = layer.drawableAccumulator();
    std::unique_ptr<KLMetalBrushDabber> dabber = target ? dabberForLayer(layer, target) : nullptr;
    ns::Error error;
    const unsigned tonalRange = unsigned(std::max<qint64>(range, 0));
    const bool begun = dabber && mask &&
                       (isDodge ? dabber->beginDodgeBatchWithMask(mask, exposure, tonalRange, true, &error)
                                : dabber->beginBurnBatchWithMask(mask, exposure, tonalRange, true, &error));
    if (!begun) {
        ns::log(QString::fromLatin1(isDodge ? "KLMetalBrushDabber beginDodgeBatchWithMask failed: %1"
                                            : "KLMetalBrushDabber beginBurnBatchWithMask failed: %1")
                    .arg(error.localizedDescription()));
        return;
    }
    const double brushSize = brush->brushSize();
    const QSizeF maskSize(double(mask->width()), double(mask->height()));
    StrokeState state;
    state.dirty = QRectF(start.x() - sampler.brushSize, start.y() - sampler.brushSize, 2 * sampler.brushSize,
                         2 * sampler.brushSize);
    state.skipFirst = brush->brushRotateDeg() > 0 || sampler.velocityThinningEnabled;
    sampler.dabCallback = [&](QPointF p, double r, double, double) {
        if (state.skipFirst) {
            state.skipFirst = false;
            state.hasDrawn = true;
            state.lastDabPoint = p;
            return;
        }
        if (!(r > 0)) {
            state.lastDabPoint = p;
            return;
        }
        const QSizeF size = maskSize * (r / (brushSize / 2));
        const double angle = dabAngle(*brush, state, p);
        if (isDodge)
            dabber->addDodgeDabAtPoint(p, size, angle, 1);
        else
            dabber->addBurnDabAtPoint(p, size, angle, 1);
        const QRectF rect(p.x() - r, p.y() - r, 2 * r, 2 * r);
        layer.appendToNeedsDisplayLayerRect(rect);
        state.dirty = unite(state.dirty, rect);
        state.lastDabPoint = p;
        state.hasDrawn = true;
    };
    trackStroke(event, layer, sampler, start, state, false, false,
                [&] { flushAfterEvent(*dabber, layer, target); });
    const QRectF last = dabber->flushAndWait();
    if (!last.isEmpty()) state.dirty = unite(state.dirty, layerRectOfFlush(*dabber, last));
    layer.commitNeedsDisplayInCanvas();
    const QRectF dirty = GVIntegralRect(state.dirty).intersected(layer.bounds());
    target->discardCaches();
    layer.setLastDrawDownPoint(layer.translateLayerPointToCanvasPoint(state.lastInputPoint));
    if (!dirty.isEmpty()) layer.commitFrameOfDrawableAccumulator(dirty, QString());
}

void KLVelocityBrushWorker::beginVelocityCIBrushWithEvent(const ns::Event &event, const ci::CIImagePtr &image,
                                                          const GVBrushStatePtr &brush,
                                                          KLVelocityBrushTarget &layer) {
    if (!image || !brush) return;
    takeStartStateFromEvent(event, layer);
    const QPointF start = startPoint_;
    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);
    const cg::ImageRef mask = preparedBrushMask(*brush);
    if (!mask) return;
    const ci::CIImagePtr dabImage = ci::CIImage::imageWithCGImage(mask);
    const bool scratch = brush->layerBlendOpacity() < 100;
    GVImageAccumulator::Ptr target = scratch ? layer.scratchAccumulator() : layer.drawableAccumulator();
    if (!target) return;
    if (scratch) {
        layer.setScrachPadOpactiy(brush->layerBlendOpacity() / 100);
        layer.setDrawWithScrachPad(true);
    }
    target->beginAsyncRendering();
    const double brushSize = brush->brushSize();
    StrokeState state;
    state.dirty = QRectF(start.x() - sampler.brushSize, start.y() - sampler.brushSize, 2 * sampler.brushSize,
                         2 * sampler.brushSize);
    state.skipFirst = brush->brushRotateDeg() > 0 || sampler.velocityThinningEnabled;
    sampler.dabCallback = [&](QPointF p, double r, double, double) {
        if (state.skipFirst) {
            state.skipFirst = false;
            state.hasDrawn = true;
            state.lastDabPoint = p;
            return;
        }
        if (!(r > 0)) {
            state.lastDabPoint = p;
            return;
        }
        ci::CIImagePtr dab = dabImage;
        const double angle = dabAngle(*brush, state, p);
        if (std::fabs(angle) > 1.1920928955078125e-07) dab = imageByRotatingAroundCenterWithAngle(dab, angle);
        if (std::fabs(r - brushSize / 2) > 1.1920928955078125e-07)
            dab = dab->imageByApplyingTransform(
                QTransform::fromScale(r / (brushSize / 2), r / (brushSize / 2)));
        const QRectF extent = dab->extent();
        dab = dab->imageByTranslating(p.x() - r - extent.x(), p.y() - r - extent.y());
        const QRectF rect(p.x() - r, p.y() - r, 2 * r, 2 * r);
        const QRectF integral = GVIntegralRect(rect);
        // Every dab takes its pixels from the source as it was before the stroke, so a stroke that
        // crosses itself does not filter twice: the source seen through the dab, over the buffer.
        const ci::CIImagePtr laid = imageByBlendingOnImage(target->image(), image, dab);
        if (laid) target->setImage(laid, integral);
        layer.appendToNeedsDisplayLayerRect(integral);
        state.dirty = unite(state.dirty, rect);
        state.lastDabPoint = p;
        state.hasDrawn = true;
    };
    trackStroke(event, layer, sampler, start, state, false, false,
                [&] { layer.commitNeedsDisplayInCanvas(); });
    QRectF dirty = GVIntegralRect(state.dirty).intersected(layer.bounds());
    target->stopAsyncRendering();
    target->discardCaches();
    layer.setLastDrawDownPoint(layer.translateLayerPointToCanvasPoint(state.lastInputPoint));
    if (scratch) {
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
