// Strokes no mouse makes: the sample S-stroke of brush previews (a rising and falling pressure along
// a smoothed path) and the replay of a recorded stroke with another brush and colour. Neither takes
// an undo step.

#include "brushes/KLVelocityBrushWorker.h"

#include "bezier/KLBezierPath.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "ns/Log.h"

#include <cmath>

// Drives KLVelocityBrush without a mouse, once along a made-up path and once over
// recordedBrushingStrokes. Both ways load the brush state, prepare its mask, install a dab
// callback through maskedDabs and then feed the points in as begin, continue and end. The preview
// composites each dab into the given buffer as an image, while the replay collects dabs in a
// KLMetalBrushDabber and flushes it after each recorded event. StrokeState belongs to one run and
// is shared between the callback and the angle calculation.
std::vector<std::pair<QPointF, double>> KLVelocityBrushWorker::previewStrokePoints(QSizeF size) {
    const double w = size.width(), h = size.height();
    const double e = w / 6;
    // A height of 75 gives a swing of 20 above and below mid, which is 39.5.
    const double mid = h / 2 + 2, swing = h / 3.75;
    KLBezierPathRef path = KLBezierPath::bezierPath();
    path->moveToPoint(QPointF(e, mid));
    path->lineToPoint(QPointF(2 * e, mid + swing));
    path->lineToPoint(QPointF(3 * e, mid - swing));
    path->lineToPoint(QPointF(4 * e, mid + swing));
    path->lineToPoint(QPointF(5 * e, mid));
    path->smoothWithBias(0.25);
    std::vector<std::pair<QPointF, double>> points;
    path->enumeratePathWithFidelty(3, [&](const KLBezierBucketLocation &at, uint64_t, bool *) {
        const double x = at.location.x();
        // The pressure follows x, not the distance along the path: with e = 100 it is 0.25 at x =
        // 150, nears 1 at x = 300 and is back to 0.75 at x = 350.
        double q = 1;
        if (x < 2 * e)
            q = (x - e) / e * 0.5;
        else if (x < 3 * e)
            q = 0.5 + (x - 2 * e) / e * 0.5;
        else if (x < 4 * e)
            q = 1 - (x - 3 * e) / e * 0.5;
        else if (x < 5 * e)
            q = (1 - (x - 4 * e) / e) * 0.5;
        points.emplace_back(at.location, q);
    });
    return points;
}

void KLVelocityBrushWorker::drawVelocityPreviewInImageAccumulator(const GVImageAccumulator::Ptr &buffer,
                                                                  const GVBrushState &given) {
    if (!buffer) return;
    // Thinning is switched off on a copy, so the caller's brush keeps its setting. Left on, the
    // made-up timestamps below would decide the width of the stroke.
    GVBrushStatePtr brush = given.copy();
    brush->setVelocityCausesWidth(false);
    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);
    const cg::ImageRef mask = preparedBrushMask(*brush);
    if (!mask) return;
    // Black seen through the mask over a clear image.
    const ci::CIImagePtr maskImage = ci::CIImage::imageWithCGImage(mask);
    const QRectF maskExtent = maskImage->extent();
    // The colour image has no bounds of its own, so the result is cropped to the mask to give the
    // dab a finite extent.
    const ci::CIImagePtr dabImage =
        imageByBlendingOnImage(ci::CIImage::emptyImage(),
                               ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1)), maskImage)
            ->imageByCroppingToRect(maskExtent);
    const double brushSize = brush->brushSize();
    const bool pressureOpacity = brush->pressureCausesOpacity();
    StrokeState state;
    state.skipFirst = brush->brushRotateDeg() > 0;
    KLVelocityBrushWorker angles;
    sampler.dabCallback = maskedDabs(state, [&](QPointF p, double r, double q) {
        const double opacity = pressureOpacity ? q : 1;
        const double angle = angles.dabAngle(*brush, state, p);
        ci::CIImagePtr dab = dabImage;
        if (std::fabs(angle) > 1.1920928955078125e-07) dab = imageByRotatingAroundCenterWithAngle(dab, angle);
        dab = imageWithOpacity(dab, opacity);
        // dabImage stands for a dab of the full brush size: with a size of 20, a radius of 5
        // scales it by 0.5.
        if (std::fabs(r - brushSize / 2) > 1.1920928955078125e-07)
            dab = dab->imageByApplyingTransform(
                QTransform::fromScale(r / (brushSize / 2), r / (brushSize / 2)));
        // Read after rotating and scaling, because both change the extent; the shift then puts its
        // lower corner at p - r.
        const QRectF extent = dab->extent();
        dab = dab->imageByTranslating(p.x() - r - extent.x(), p.y() - r - extent.y());
        buffer->compositeOverImage(dab, GVIntegralRect(squareAround(p, r)));
    });
    double t = 0;
    const auto points = previewStrokePoints(buffer->extent().size());
    for (size_t i = 0; i < points.size(); ++i) {
        const auto &[point, pressure] = points[i];
        if (i == 0)
            sampler.beginStrokeAtPoint(point, pressure, t);
        else if (i + 1 == points.size())
            sampler.endStrokeAtPoint(point, pressure, t);
        else
            sampler.continueStrokeAtPoint(point, pressure, t);
        t += 0.016;
    }
}

void KLVelocityBrushWorker::replayVelocityDrawingWithBrushState(const GVBrushStatePtr &brush,
                                                                const cg::Color &color,
                                                                KLVelocityBrushTarget &layer,
                                                                const std::function<void()> &finished) {
    auto done = [&finished] {
        if (finished) finished();
    };
    // A recording of one or two events draws nothing, but finished still runs, as it does on the
    // other ways out.
    if (recordedBrushingStrokes.size() <= 2 || !brush) {
        done();
        return;
    }
    KLVelocityBrush sampler;
    sampler.loadBrushState(*brush);
    // An opacity of 60 reaches the scratch pad as 0.6; at 100 the pad's settings are left alone.
    if (brush->layerBlendOpacity() < 100) {
        layer.setScrachPadOpactiy(brush->layerBlendOpacity() / 100);
        layer.setDrawWithScrachPad(true);
    }
    const cg::ImageRef mask = preparedBrushMask(*brush);
    GVImageAccumulator::Ptr target = layer.drawableAccumulator();
    std::unique_ptr<KLMetalBrushDabber> dabber = target ? dabberForLayer(layer, target) : nullptr;
    ns::Error error;
    if (dabber) dabber->setBlendMode(brush->compositeMode());
    // Tested from left to right, so the batch begins only once there are both a dabber and a mask.
    if (!dabber || !mask || !dabber->beginBatchWithMask(mask, &color, &error)) {
        ns::log(QStringLiteral("KLMetalBrushDabber beginBatch failed: %1").arg(error.localizedDescription()));
        done();
        return;
    }
    const QPointF first = recordedBrushingStrokes.front().location;
    StrokeState state;
    // The dirty area starts around the first point, and each dab then widens it by its own square.
    state.dirty = squareAround(first, sampler.brushSize);
    state.skipFirst = brush->brushRotateDeg() > 0 || sampler.velocityThinningEnabled;
    const double brushSize = brush->brushSize();
    const bool pressureOpacity = brush->pressureCausesOpacity();
    const QSizeF maskSize(double(mask->width()), double(mask->height()));
    sampler.dabCallback = maskedDabs(state, [&](QPointF p, double r, double q) {
        // The size passed is the mask's, scaled by the dab: a mask 64 wide with a brush size of 20
        // and a radius of 5 gives 32.
        dabber->addDabAtPoint(p, maskSize * (r / (brushSize / 2)), dabAngle(*brush, state, p),
                              pressureOpacity ? q : 1);
        state.dirty = unite(state.dirty, squareAround(p, r));
    });
    // The last recorded event is the release: the replay ends the stroke there as the live one did.
    for (size_t i = 0; i < recordedBrushingStrokes.size(); ++i) {
        // The recorded timestamps go to the sampler unchanged, so velocity thinning works from the
        // speeds of the recorded stroke.
        const KLVelocityBrushStrokeEvent &recorded = recordedBrushingStrokes[i];
        // A recorded pressure of 0 takes over the pressure of the event before it; on the first
        // event it becomes 1, the value a new sampler starts with.
        const double pressure = sampler.normalizedPressure(recorded.pressure);
        if (i == 0)
            sampler.beginStrokeAtPoint(recorded.location, pressure, recorded.timestamp);
        else if (i + 1 == recordedBrushingStrokes.size())
            sampler.endStrokeAtPoint(recorded.location, pressure, recorded.timestamp);
        else
            sampler.continueStrokeAtPoint(recorded.location, pressure, recorded.timestamp);
        // Nothing reads the buffer before the last flush: each pass runs while the next is sampled.
        dabber->flushWithoutWaiting();
    }
    // Comes after the loop, since the end of the stroke may still add dabs.
    addLastFlush(*dabber, state);
    target->discardCaches();
    // The point kept is where the stroke began, converted because the recording is in layer
    // coordinates.
    layer.setLastDrawDownPoint(layer.translateLayerPointToCanvasPoint(first));
    done();
}
