// Scaling the whole image to a new pixel size, the super-resolution upscale as a cancellable job with
// progress, the image-size sheet's result, quarter and free rotation, flips and the zoom command. The
// layers scale, turn and mirror their own content; the document moves the selection, the guides and
// the canvas size with them, so one undo restores the whole step.

#include "document/GVDocument.h"

#include "document/GVActionContext.h"
#include "document/GVCanvasGuide.h"
#include "document/GVProgressSheet.h"
#include "document/GVSuperRes.h"
#include "document/GVUndoManager.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVPixelScan.h"
#include "foundation/GVRotation.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"

#include <cmath>

namespace {

// The hook is a function-local static, built on first use, and one value serves the whole process,
// not a single document. It stays empty until setScaleImageSheetHook fills it, so it must be
// tested before a call.
GVDocument::DocumentSheetHook &scaleImageSheetHook() {
    static GVDocument::DocumentSheetHook hook;
    return hook;
}

GVDocument::ProgressSheetMaker &progressSheetMaker() {
    static GVDocument::ProgressSheetMaker maker;
    return maker;
}

// Gives null both when the document has no canvas and when its canvas does not implement the
// services, so callers have to test the result.
GVLayerCanvasServices *servicesOf(const GVDocument &document) {
    return dynamic_cast<GVLayerCanvasServices *>(document.canvas().get());
}

} // namespace

// ---- Scaling -------------------------------------------------------------------------------------

void GVDocument::scaleCanvasToSize(QSizeF size, int algorithm) {
    if (size == canvasSize_) return;
    if (canvasSize_.width() <= 0 || canvasSize_.height() <= 0 || size.width() <= 0 || size.height() <= 0)
        return;
    setVacuumNextSave(true);
    // The factors come from the old canvas size, so they have to be worked out before
    // setCanvasSize replaces it. Going from 800 x 600 to 400 x 150 gives sx 0.5 and sy 0.25.
    const double sx = double(float(size.width() / canvasSize_.width()));
    const double sy = double(float(size.height() / canvasSize_.height()));
    baseGroup_->scaleXBy(sx, sy, size, algorithm);
    GVLayerCanvasServices *services = servicesOf(*this);
    if (services && services->hasSelection())
        if (auto mask = services->selectionMaskLayerIfExists()) {
            // The super-resolution job prepares images for the base group's layers and their masks
            // only, so the selection mask is scaled with algorithm 2, the one the log messages
            // below call lanczos.
            mask->scaleXBy(sx, sy, size, algorithm == GVImageResizeAlgorithmSuperRes_v1 ? 2 : algorithm);
            mask->resetSelectionBounds();
            ns::NotificationCenter::defaultCenter().postNotificationName(
                GVCanvasSelectionDidChangeNotification, nullptr);
        }
    setCanvasSize(size, 6);
    for (const auto &guide : guides_)
        guide->scaleXBy(sx, sy);
    if (services) services->documentDidScaleXBy(sx, sy);
    if (auto view = canvas()) view->setCanvasNeedsDisplayInRect(canvasBounds());
    setUndoActionName(KLLocalizedString("Resize"));
}

// The fraction is a factor, not a number out of 100: 0.5 halves the image. Both sides round up, so
// half of a 101 x 75 canvas (50.5 x 37.5) becomes 51 x 38.
void GVDocument::scaleImageWithPercentage(double fraction, int algorithm) {
    const QSizeF size(std::ceil(float(fraction) * float(canvasSize_.width())),
                      std::ceil(float(canvasSize_.height()) * float(fraction)));
    if (algorithm == GVImageResizeAlgorithmSuperRes_v1)
        superResScaleCanvasToSize(size, DPI(), false);
    else
        scaleCanvasToSize(size, algorithm);
}

// Rounds the width down and derives the height in proportion, rounded up: on an 800 x 600 canvas a
// width of 333.7 gives 333, then 249.75, so 333 x 250. Widths below 1 are refused first, because
// the floor would turn them into 0.
void GVDocument::scaleImageToWidth(double width, int algorithm) {
    if (width < 1) {
        GVLog(QStringLiteral("scaleImageToWidth: invalid width: %1").arg(width, 0, 'f', 6));
        return;
    }
    const float w = std::floor(float(width));
    const QSizeF size(w, std::ceil(w / float(canvasSize_.width()) * float(canvasSize_.height())));
    if (algorithm == GVImageResizeAlgorithmSuperRes_v1)
        superResScaleCanvasToSize(size, DPI(), false);
    else
        scaleCanvasToSize(size, algorithm);
}

// Mirror of scaleImageToWidth: on 800 x 600 a height of 250.9 gives 250, then a width of 333.3, so
// 334 x 250.
void GVDocument::scaleImageToHeight(double height, int algorithm) {
    if (height < 1) {
        GVLog(QStringLiteral("scaleImageToHeight: invalid height: %1").arg(height, 0, 'f', 6));
        return;
    }
    const float h = std::floor(float(height));
    const QSizeF size(std::ceil(h / float(canvasSize_.height()) * float(canvasSize_.width())), h);
    if (algorithm == GVImageResizeAlgorithmSuperRes_v1)
        superResScaleCanvasToSize(size, DPI(), false);
    else
        scaleCanvasToSize(size, algorithm);
}

// ---- Super resolution ----------------------------------------------------------------------------

void GVDocument::setProgressSheetMaker(ProgressSheetMaker maker) {
    progressSheetMaker() = std::move(maker);
}

std::shared_ptr<GVProgressSheet> GVDocument::newProgressSheet() {
    auto sheet = progressSheetMaker() ? progressSheetMaker()(*this) : nullptr;
    return sheet ? sheet : std::make_shared<GVProgressSheet>();
}

// Looks up, by layer id, the image that the job in superResScaleCanvasToSize stored in the
// resizer. It gives null outside such a job. The static cast relies on the context holding a
// GVSuperRes, which is what that method puts there.
ci::CIImagePtr GVDocument::superResolutionImageForLayer(const GVBitmapLayer &layer) const {
    auto context = GVActionContext::currentContext();
    if (!context) return nullptr;
    auto resizer = std::static_pointer_cast<GVSuperRes>(context->currentSuperResolutionResizer());
    return resizer ? resizer->userInfoImage(layer.layerId()) : nullptr;
}

// Runs in two stages: the layers' images are enlarged first and only kept in the resizer, then one
// block on the main thread applies them through scaleCanvasToSize. Until that block runs, the
// document's size and DPI are unchanged.
void GVDocument::superResScaleCanvasToSize(QSizeF size, double dpi, bool async) {
    // Only the widths decide the ratio: 1000 to 1500 gives 1.5. An empty canvas gives 0 and is
    // turned away together with downsizing.
    const double ratio = canvasSize_.width() > 0 ? size.width() / canvasSize_.width() : 0;
    if (ratio <= 1) {
        GVLog(QStringLiteral("Ignoring super resolution resize because we're downsizing."));
        return;
    }
    if (!GVSuperRes::hasSuperResModel()) {
        GVSuperRes::downloadSuperResolutionModelForDocument(*this);
        return;
    }
    auto resizer = GVSuperRes::create();
    if (!resizer) return;
    // The context has to stay pushed until the final block on the main thread, because
    // superResolutionImageForLayer finds the resizer through the current context.
    auto context = GVActionContext::push();
    context->setCurrentSuperResolutionResizer(resizer);
    resizer->setContextOptions(contextOptions());
    resizer->setScale(ratio);

    auto sheet = progressSheetMaker() ? progressSheetMaker()(*this) : nullptr;
    if (!sheet) sheet = std::make_shared<GVProgressSheet>();
    sheet->setMaximum(double(GVSuperRes::totalScaleStepsInDocument(*this)));
    // The counter is shared with the progress handler, which outlives this call, and is atomic so
    // that steps may be reported from another thread.
    auto steps = std::make_shared<std::atomic<qint64>>(0);
    resizer->setProgressHandler([sheet, steps] { sheet->setCurrentProgress(double(++*steps)); });
    // The resizer already holds the sheet through its progress handler. A strong pointer back from
    // the cancel handler would form a cycle, and neither would be freed.
    std::weak_ptr<GVSuperRes> weakResizer = resizer;
    sheet->setCancelHandler([weakResizer] {
        if (auto running = weakResizer.lock()) running->setCancel(true);
    });
    sheet->beginSheetProgressInDocument(*this);

    // The layers' pixels are read by the job; the layer list is taken now, on the main thread.
    std::vector<std::shared_ptr<GVBitmapLayer>> layers;
    baseGroup_->enumerateLayersUsingBlock([&layers](const std::shared_ptr<GVLayer> &layer, size_t, bool *) {
        if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer)) layers.push_back(bitmap);
        if (auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(layer->mask())) layers.push_back(mask);
    });
    auto document = sharedDocument();
    KLDispatchInBackgroundWithFlag(async, [document, resizer, sheet, layers, size, dpi] {
        for (const auto &layer : layers) {
            // Cancelling is noticed between layers. The break still leads to the main-thread
            // block, which closes the sheet and pops the context.
            if (sheet->canceled() || resizer->cancel()) break;
            sheet->setLabel(QStringLiteral("Resizing layer: %1").arg(layer->layerName()));
            const ci::CIImagePtr image = layer->nontranslatedCIImage();
            if (!image) continue;
            bool hasAlpha = false;
            if (auto accumulator = layer->readOnlyAccumulator())
                accumulator->readCGContextWithBlock([&hasAlpha](const cg::BitmapContextRef &context) {
                    hasAlpha = GVCGContextHasAlphaPixels(context);
                });
            if (ci::CIImagePtr scaled = resizer->scaleImage(image, hasAlpha))
                resizer->setUserInfoImage(layer->layerId(), scaled);
        }
        KJSDispatchSyncOnMainThread([document, resizer, sheet, size, dpi] {
            // Checked again because the user may cancel while the last layer is being scaled; the
            // document then keeps its size and DPI.
            if (!sheet->canceled() && !resizer->cancel()) {
                document->setDpi(QSizeF(dpi, dpi));
                document->scaleCanvasToSize(size, GVImageResizeAlgorithmSuperRes_v1);
            }
            sheet->closeSheetOrWindow();
            // Balances the push above, on the cancelled path too.
            GVActionContext::pop();
        });
    });
}

// ---- The image-size sheet ------------------------------------------------------------------------

void GVDocument::setScaleImageSheetHook(DocumentSheetHook hook) {
    scaleImageSheetHook() = std::move(hook);
}

void GVDocument::scaleImage() {
    askCanvasToCommitCurrentAccessory();
    if (scaleImageSheetHook())
        scaleImageSheetHook()(*this);
    else
        GVLog(QStringLiteral("The image size sheet is not available."));
}

// A return code of 0 leaves the document untouched. With ignoreResample set the pixels stay as
// they are and only the DPI changes.
void GVDocument::imageSizeControllerDidFinish(const ImageSizeResult &result) {
    if (result.returnCode == 0) return;
    if (!result.ignoreResample) {
        int algorithm = result.resizeAlgorithm > 5 ? 0 : result.resizeAlgorithm;
        const QSizeF size(result.pixelWidth, result.pixelHeight);
        if (algorithm == GVImageResizeAlgorithmSuperRes_v1) {
            // superResScaleCanvasToSize ignores a request that does not widen the image, so an
            // equal or smaller width is switched to algorithm 2 here and the resize still happens.
            if (result.pixelWidth <= canvasSize_.width()) {
                GVLog(QStringLiteral("Switching from super resolution to lanczos because we're downsizing."));
                algorithm = 2;
            } else if (!GVSuperRes::superResIsAvaialble()) {
                GVLog(QStringLiteral(
                    "Switching from super resolution to lanczos because our system is unable to "
                    "use super resolution."));
                algorithm = 2;
            } else {
                // The job sets the DPI itself when it applies the result, hence the return before
                // the code below.
                superResScaleCanvasToSize(size, result.dpi);
                return;
            }
        }
        scaleCanvasToSize(size, algorithm);
    }
    setDpi(QSizeF(result.dpi, result.dpi));
    if (auto controller = windowController()) controller->documentUpdate();
}

// ---- Rotation and flips --------------------------------------------------------------------------

void GVDocument::rotateImageDirection(int direction) {
    // Every layer is asked before anything turns, so declining one unlock leaves the whole image
    // as it was.
    for (const auto &layer : baseGroup_->allLayers())
        if (layer->checkIfLockedAndStopIfUnlockDeclined()) return;
    askCanvasToCommitCurrentAccessory();
    // The old sides are kept because the guides below are still measured against them after the
    // canvas has swapped its width and height.
    const double width = canvasSize_.width(), height = canvasSize_.height();
    baseGroup_->canvasRotate(direction);
    GVLayerCanvasServices *services = servicesOf(*this);
    if (services)
        if (auto mask = services->selectionMaskLayerIfExists()) mask->canvasRotate(direction);
    setCanvasSizeWithoutDisturbingLayers(QSizeF(height, width));
    setUndoActionName(KLLocalizedString("Rotate"));
    if (auto view = canvas()) view->setNeedsDisplay();
    if (direction != 1 && direction != -1) return;
    for (const auto &guide : guides_) {
        // On a 400 x 300 canvas, direction 1 takes a horizontal guide at 100 to a vertical one at
        // 300 - 100 = 200, while a vertical guide keeps its number and becomes horizontal.
        // Direction -1 does the reverse, measuring vertical guides from the width.
        if (direction == 1 && !guide->isVertical()) guide->setLocation(qint64(height) - guide->location());
        if (direction == -1 && guide->isVertical()) guide->setLocation(qint64(width) - guide->location());
        guide->setIsVertical(!guide->isVertical());
    }
}

void GVDocument::rotateImageWithAngle(double degrees, bool resizeCanvas) {
    if (std::abs(degrees) <= 1e-6) return;
    setUndoActionName(KLLocalizedString("Rotate"));
    const QPointF centre = canvasBounds().center();
    // The angle is negated here, for the ruler and for the new bounds alike; the three have to
    // keep the same sign and centre to stay aligned.
    baseGroup_->rotate(-degrees, centre, {{GVBitmapLayerShouldIgnoreSelectionOnRotateKey, true}});
    if (GVLayerCanvasServices *services = servicesOf(*this)) services->rulerRotate(-degrees);
    if (resizeCanvas) {
        // The canvas grows to the box around the turned rectangle, rounded to whole pixels: a 100
        // x 100 canvas at 45 degrees measures 141.42 a side and becomes 141 x 141.
        const QRectF turned = GVBoundsForRotatedRectAroundPointWithAngle(canvasBounds(), centre, -degrees);
        setCanvasSize(GVNearByIntSize(turned.size()), 10);
    }
    setUndoActionName(KLLocalizedString("Rotate"));
}

void GVDocument::performFreeRotate() {
    GVLayerCanvasServices *services = servicesOf(*this);
    if (!services || !services->beginFreeRotate())
        GVLog(QStringLiteral("The free rotate tool is not available."));
}

void GVDocument::flipCanvasHorizontalAction() {
    baseGroup_->flipCanvasHorizontal();
}

void GVDocument::flipCanvasVerticalAction() {
    baseGroup_->flipCanvasVertical();
}

void GVDocument::zoomToFit(bool commandKeyHeld) {
    GVLayerCanvasServices *services = servicesOf(*this);
    if (!services) return;
    if (commandKeyHeld)
        services->zoomToFit();
    else
        services->zoomToActualSize();
}
