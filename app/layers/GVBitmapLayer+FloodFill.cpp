// The paint bucket: the region of similar colour around a pixel, found by the seed fill, is blended
// with the palette's colour. While the user drags, the distance dragged is added to the stored
// tolerance and the result shows live as the layer's preview; the pixels change once, at the end, as
// one undo step "Flood Fill". The stored tolerance ("fillTolerance") follows the drag and has its old
// value again afterwards. With a selection only selected pixels change.

#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerTools.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSeedFill.h"
#include "layers/GVToleranceDrag.h"
#include "ns/UserDefaults.h"

#include <cmath>

void GVBitmapLayer::floodFillAtPoint(QPointF point, const ns::Event *usingEvent) {
    GVLayerCanvasServices &tools = GVBitmapLayerTools::servicesOrNone(canvasServices());
    const bool shift =
        (usingEvent && (usingEvent->modifierFlags() & ns::Event::ShiftKeyMask)) || shiftKeyDownForCanvas();
    const QColor color = shift ? tools.paletteStrokeColor() : tools.paletteFillColor();

    // An empty layer is filled whole (or its selection): there is no region to find.
    const QRectF opaque = opaqueFrame();
    if (opaque.width() <= 0 || opaque.height() <= 0) {
        fillWithColor(color, true);
        return;
    }
    const QPointF press = usingEvent
                              ? tools.canvasViewPointForEvent(*usingEvent)
                              : tools.canvasViewPointForCanvasPoint(translateLayerPointToCanvasPoint(point));
    if (!unionWithCanvasFrame().contains(translateLayerPointToCanvasPoint(point))) return;
    std::unique_ptr<GVSeedFill> seedFill = GVSeedFill::make();
    if (!seedFill) return;

    placeFloatImageAndDestroyCache(true);
    commitDelta();

    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const int baseTolerance = int(GVBitmapLayerTools::integerPreference(QStringLiteral("fillTolerance"), 20));
    const int mode = int(GVBitmapLayerTools::integerPreference(QStringLiteral("floodFillBlendMode"), 0));
    seedFill->setNonContiguous(
        !GVBitmapLayerTools::boolPreference(QStringLiteral("floodFillContiguous"), true));
    seedFill->setStartLocationInSourceLayer(point);
    seedFill->setSourceLayer(std::static_pointer_cast<GVBitmapLayer>(shared_from_this()));
    seedFill->setSmoothEdges(GVBitmapLayerTools::boolPreference(QStringLiteral("antiAliasFloodFill"), false));
    seedFill->setTolerance(baseTolerance);

    const ci::CIImagePtr source = CIImageWithNoFaults();
    const ci::CIImagePtr selection = services().canvasSelectionMaskImage();
    const ci::CIImagePtr paintColor = ci::CIImage::imageWithColor(GVBitmapLayerTools::ciColor(color));

    ci::CIImagePtr result;
    QRectF changed;
    bool shown = false;
    {
        GVToleranceDrag drag(tools, this->canvas(), press,
                             tools.canvasViewPointForCanvasPoint(translateLayerPointToCanvasPoint(point)));
        const bool onePass = !usingEvent || tools.handlingSyntheticMouseDown();
        drag.run(
            usingEvent, onePass,
            [&](double distance) {
                const int tolerance = std::min(int(std::trunc(distance + double(baseTolerance))), 255);
                defaults.setInteger(tolerance, QStringLiteral("fillTolerance"));
                return tolerance;
            },
            [&](int tolerance) {
                seedFill->setTolerance(tolerance);
                const QRectF before = seedFill->changeBounds();
                ci::CIImagePtr mask = seedFill->outputImage();
                changed = shown ? GVUnionRect(before, seedFill->changeBounds()) : seedFill->changeBounds();
                // Only selected pixels change: the region is limited to the selection.
                if (selection) mask = imageByApplyingMask(mask, selection);
                const ci::CIImagePtr paint = imageByApplyingMask(paintColor, mask);
                result = imageByApplyingBlendWithCGBlendMode(source, mode, paint);
                setPreviewCIImage(result, changed);
                shown = true;
            },
            nullptr);
    }

    if (result) commitToolResult(result, changed, KLLocalizedString("Flood Fill"));
    setPreviewCIImage(nullptr);
    defaults.setInteger(baseTolerance, QStringLiteral("fillTolerance"));
    setActionName(KLLocalizedString("Flood Fill"));
    if (isSelectionMask()) setNeedsDisplayInRect(changed);
}
