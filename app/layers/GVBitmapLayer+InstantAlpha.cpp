// Instant alpha: the region of similar colour around the pressed pixel, found by the seed fill,
// becomes transparent. The distance dragged away from the press is the tolerance; the cleared region
// shows live as the layer's preview and the pixels change once, at the release, as one undo step
// "Instant Alpha". A transparent pixel cannot be picked; with a selection only selected pixels change.

#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerTools.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSeedFill.h"
#include "layers/GVToleranceDrag.h"

#include <cmath>

void GVBitmapLayer::beginInstantAlphaWithEvent(const ns::Event &event, GVLayerCanvasServices &tools) {
    if (!warnAboutMultipleLayersSelected(
            KLLocalizedString("Sorry, but you can't use Instant Alpha on multiple layers at once.")))
        return;
    placeFloatImageAndDestroyCache(true);

    const QPointF press = tools.canvasViewPointForEvent(event);
    const QPointF point = flooredLayerPointFromEvent(event, tools);
    if (!bounds().contains(point)) return;
    const QPointF canvasPoint = translateLayerPointToCanvasPoint(point);
    const std::optional<QColor> picked = colorAtCanvasPoint(canvasPoint);
    if (!picked || picked->alphaF() <= 0.000001) return;
    if (!unionWithCanvasFrame().contains(canvasPoint)) return;
    std::unique_ptr<GVSeedFill> seedFill = GVSeedFill::make();
    if (!seedFill) return;

    seedFill->setStartLocationInSourceLayer(point);
    seedFill->setSourceLayer(std::static_pointer_cast<GVBitmapLayer>(shared_from_this()));
    seedFill->setSmoothEdges(
        GVBitmapLayerTools::boolPreference(QStringLiteral("smoothInstantAlphaEdges"), true));
    seedFill->setNonContiguous(
        !GVBitmapLayerTools::boolPreference(QStringLiteral("instantAlphaContiguous"), true));

    const ci::CIImagePtr source = CIImageWithNoFaults();
    const ci::CIImagePtr empty = emptyBaseImage();
    const ci::CIImagePtr selection = services().canvasSelectionMaskImage();
    if (!source) return;

    ci::CIImagePtr result;
    QRectF changed;
    bool shown = false;
    {
        GVToleranceDrag drag(tools, canvas(), press, tools.canvasViewPointForCanvasPoint(canvasPoint));
        drag.run(
            &event, tools.handlingSyntheticMouseDown(),
            [](double distance) { return std::min(int(std::trunc(distance)), 255); },
            [&](int tolerance) {
                seedFill->setTolerance(tolerance);
                const QRectF before = seedFill->changeBounds();
                ci::CIImagePtr mask = seedFill->outputImage();
                changed = shown ? GVUnionRect(before, seedFill->changeBounds()) : seedFill->changeBounds();
                // Only selected pixels change: the region is limited to the selection.
                if (selection) mask = imageByApplyingMask(mask, selection);
                // Transparent where the mask is white, the layer elsewhere.
                result = empty->imageByApplyingFilter(
                    QStringLiteral("CIBlendWithMask"),
                    {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(source)},
                     {ci::kCIInputMaskImageKey, QVariant::fromValue(mask)}});
                setPreviewCIImage(result, changed);
                shown = true;
            },
            nullptr);
    }

    if (result) commitToolResult(result, changed, KLLocalizedString("Instant Alpha"));
    setPreviewCIImage(nullptr);
    setActionName(KLLocalizedString("Instant Alpha"));
}
