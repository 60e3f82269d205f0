#include "tools/GVToolsRegistration.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasFrameMove.h"
#include "canvas/GVEvent.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScriptingServices.h"
#include "tools/GVCanvasTransformingBox.h"
#include "tools/GVCropAccessory.h"
#include "tools/GVCropPaletteViewController.h"
#include "tools/GVFillPaletteViewControllers.h"
#include "tools/GVScaleAndRotateAccessory.h"
#include "tools/GVSeedFillCPU.h"
#include "tools/GVSelectionPaletteViewController.h"
#include "tools/GVToolsCanvasOperations.h"
#include "window/GVWindowServices.h"

void GVToolsRegister() {
    // The canvas operations the tools have (hand scroll, zoom, layer drag-out) for every canvas.
    GVCanvas::setSharedToolOperations(std::make_shared<GVToolsCanvasOperations>());
    // The scripting command's magic wand: a synthetic press at the canvas location.
    GVDocumentScriptingServices::shared().magicWandSelect = [](GVDocument &document, QPoint location,
                                                               int mode) {
        auto *canvas = dynamic_cast<GVCanvas *>(document.canvas().get());
        auto *operations =
            canvas ? dynamic_cast<GVToolsCanvasOperations *>(&canvas->toolOperations()) : nullptr;
        if (!operations) return;
        auto event = GVEvent::makeGVEvent();
        event->setCanvasLocation(QPointF(location));
        operations->beginMagicWandSelectionWithEvent(canvas, event, mode);
    };

    GVCanvasFrameMoveHook() =
        [](const QRectF &frame, QPointF downPoint, bool shiftHeld, const GVFrameMoveEventSource &nextEvent,
           const std::function<bool(const GVFrameMoveEvent &, const QRectF &)> &callback) {
            auto box = GVCanvasTransformingBox::transformingBoxWithFrame(frame);
            box->trackFrameMove(downPoint, shiftHeld, nextEvent, [&](const GVFrameMoveEvent &event) {
                return !callback || callback(event, box->transformedFrame());
            });
            return box->transformedFrame();
        };
    // The window's crop keys ("cs" for a square, "cc" for the auto-crop) reach the crop accessory.
    GVWindowServices &services = GVWindowServices::shared();
    services.beginCropWithAspectRatio = [](QSizeF ratio, GVDocument *document) {
        GVCropAccessory::beginCropWithAspectRatio(ratio, document);
    };
    services.placeAutoCropOnCanvas = [](GVDocument *document) {
        if (document) document->placeAutoCropOnCanvas();
    };
    // The canvas's context menu offers the flips of a running scale and rotate.
    GVCanvas::scaleAndRotateAccessoryHook() = [](GVCanvas *canvas) -> QObject * {
        auto accessory = GVScaleAndRotateAccessory::ofCanvas(canvas);
        return accessory ? accessory->palette() : nullptr;
    };
    // The crop tool's option palette.
    GVRegisterCropPaletteClass();
    // The selection tools' option palette, which also answers the window's selection mode.
    GVRegisterSelectionPaletteClass();
    // The flood-fill and gradient tools' option palettes.
    GVRegisterFillPaletteClasses();
    // The region finder of the bitmap layers' flood fill and instant alpha.
    GVSeedFillCPU::install();
}
