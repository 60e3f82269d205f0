/*
 * Turns the content of each document first, then fits the canvas to the turned outline and saves.
 */
#include "intents/GVRotateImage.h"

#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"

GVIntentResult GVRotateImage::perform() {
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        if (!inputDegrees) return;
        // The layers count degrees counter-clockwise with y up.
        const double angle = -*inputDegrees;
        if (const auto base = document.baseGroup()) base->rotate(angle);
        // The selection mask is turned separately from the base group, and only when the canvas
        // offers the layer services and a mask already exists.
        if (auto *canvas = dynamic_cast<GVLayerCanvasServices *>(document.canvas().get()))
            if (const auto mask = canvas->selectionMaskLayerIfExists()) mask->rotate(angle);
        const QRectF bounds = document.canvasBounds();
        // The outline comes from the canvas size before the change: 200 × 100 turned by 90 degrees
        // needs 100 × 200.
        const QRectF turned =
            GVBoundsForRotatedRectAroundPointWithAngle(bounds, GVMidPointInRect(bounds), angle);
        document.setCanvasSize(GVNearByIntSize(turned.size()), 10);
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
