// Whole-layer geometry of a bitmap layer: scaling with a choice of resampling, the document's crop and
// the layer-only crop, quarter turns with the canvas, free rotation of the layer or of the selected
// pixels, and flips of the layer, the canvas or the selection. Each ends by replacing the layer's
// image or committing a rectangle, so each is one undo step.

#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "filters/GVNNScaleFilter.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/UserDefaults.h"

#include <QTransform>
#include <cmath>

// When true in the options of rotate, the whole layer turns about the given point even if there is
// a selection.
const QString GVBitmapLayerShouldIgnoreSelectionOnRotateKey = QStringLiteral("ignoreSelectionOnRotate");

namespace {

using bitmap_editing::DocumentContextScope;

// The preference "resizeAlgorithm"; Lanczos (2) when it is not set.
int preferredResizeAlgorithm() {
    // Read as an object because an integer read could not tell an unset preference from a stored
    // 0.
    const QVariant value =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("resizeAlgorithm"));
    return value.isValid() ? value.toInt() : 2;
}

ci::CIImagePtr applyFilter(const QString &name, const QVariantMap &parameters) {
    // The result is null when there is no filter of that name; the caller then leaves the layer's
    // image as it is.
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name, parameters);
    return filter ? filter->outputImage() : nullptr;
}

QVariant imageValue(const ci::CIImagePtr &image) {
    return QVariant::fromValue(image);
}

} // namespace

// ---- Scaling ----

void GVBitmapLayer::scaleXBy(double x, double y, QSizeF target, int algorithm) {
    if (size().width() < 1 || size().height() < 1) return;
    willUseUndoAccumulator();
    GVLayer::scaleXBy(x, y, target, algorithm);
    // Algorithm 0 means "use the preference" and 3 means nearest neighbour. With algorithm 0, a
    // preference of 3 comes here, 2 gives Lanczos in ciscaleXBy, and any other value gives the
    // plain transform there.
    const bool nearest = algorithm == 3 || (algorithm == 0 && preferredResizeAlgorithm() == 3);
    if (!nearest) {
        ciscaleXBy(x, y, target, algorithm);
        return;
    }
    ci::CIImagePtr image = untrimmedCIImage();
    if (!image) return;
    const QRectF extent = image->extent();
    if (ci::CIRectIsInfinite(extent) || extent.width() < 1 || extent.height() < 1) return;
    ci::CIImagePtr scaled;
    {
        DocumentContextScope scope(document());
        auto filter = GVNNScaleFilter::filterWithName();
        filter->setValue(imageValue(image), ci::kCIInputImageKey);
        filter->setValue(double(float(x)), QStringLiteral("inputXScale"));
        filter->setValue(double(float(y)), QStringLiteral("inputYScale"));
        scaled = filter->outputImage();
    }
    if (!scaled) return;
    // The scaled extent is rounded to whole pixels, so the new image has no partly covered edge.
    setCIImage(scaled->imageByCroppingToRect(GVNearByIntRect(KLScaleRectXY(extent, x, y))));
}

void GVBitmapLayer::ciscaleXBy(double x, double y, QSizeF, int algorithm) {
    ci::CIImagePtr image = CIImage();
    if (!image) return;
    QRectF extent = image->extent();
    // An unbounded image has no size to scale, so the layer's frame stands in for its extent.
    if (ci::CIRectIsInfinite(extent)) {
        extent = frame();
        image = image->imageByCroppingToRect(extent);
    }
    // Edge pixels repeat beyond the extent so that the resampling kernels see no transparent border;
    // the crop below removes the extension.
    const ci::CIImagePtr clamped = image->imageByClampingToExtent();
    const int preference = preferredResizeAlgorithm();
    ci::CIImagePtr scaled;
    if ((algorithm == 0 && preference == 2) || algorithm == 2 || algorithm == 4) {
        // The filters scale by inputScale vertically and inputScale × inputAspectRatio horizontally:
        // a non-proportional factor pair keeps the whole picture.
        QVariantMap parameters{{ci::kCIInputImageKey, imageValue(clamped)},
                               {ci::kCIInputScaleKey, double(float(y))},
                               {ci::kCIInputAspectRatioKey, double(float(x / y))}};
        // Only the bicubic filter takes inputB and inputC, the coefficients of its cubic kernel.
        if (algorithm == 4) {
            parameters.insert(QStringLiteral("inputB"), 0.0);
            parameters.insert(QStringLiteral("inputC"), 0.75);
        }
        scaled = applyFilter(algorithm == 4 ? QStringLiteral("CIBicubicScaleTransform")
                                            : QStringLiteral("CILanczosScaleTransform"),
                             parameters);
    } else if (algorithm == 5) {
        // This picture has to be prepared before scaling starts. Without it the method logs and
        // leaves the pixels unscaled instead of falling back to another algorithm.
        ci::CIImagePtr prepared = services().superResolutionImageForLayer(*this);
        if (!prepared) {
            GVLog(QStringLiteral("No super-resolution image was prepared for layer %1").arg(layerId()));
            return;
        }
        const QPointF origin = GVScalePoint(drawDelta(), x);
        scaled = prepared->imageByTranslating(origin.x(), origin.y());
    } else {
        scaled = clamped->imageByApplyingTransform(QTransform::fromScale(x, y));
    }
    if (!scaled) return;
    // The sizes are multiplied as floats so that tiny double errors do not add a pixel: 0.07 × 100
    // is slightly above 7 in double and would round up to 8, while in float it is exactly 7.
    const QRectF cropRect(std::floor(extent.x() * x), std::floor(extent.y() * y),
                          std::ceil(float(x) * float(extent.width())),
                          std::ceil(float(y) * float(extent.height())));
    setCIImage(scaled->imageByCroppingToRect(cropRect));
}

// ---- Cropping ----

void GVBitmapLayer::cropToRect(const QRectF &canvasRect, bool shouldCropMask) {
    // The trimming methods pass false here because they deal with a linked mask themselves or
    // leave it alone.
    if (shouldCropMask) GVLayer::cropToRect(canvasRect);
    // The thumbnail is dropped before the early returns, so this also happens when the pixels stay
    // the same.
    setThumbnail(nullptr);
    if (canvasRect == bounds() && drawDelta() == QPointF(0, 0)) return;
    // No pixel is lost, so only the position changes: a layer at (50, 60) cropped to a rectangle
    // starting at (20, 10) ends up at (30, 50).
    if (canvasRect.contains(frame())) {
        setDrawDelta(drawDelta() - canvasRect.topLeft());
        return;
    }
    willUseUndoAccumulator();
    ci::CIImagePtr image = untrimmedCIImage();
    if (!image) return;
    // The corner of the crop becomes the new canvas origin. A caller that keeps the canvas, such
    // as trim, sets the draw delta to the rectangle's corner afterwards to put the pixels back
    // where they were.
    setCIImage(
        image->imageByCroppingToRect(canvasRect)->imageByTranslating(-canvasRect.x(), -canvasRect.y()));
}

// Crops the layer while the canvas stays, so the remaining pixels are not moved, unlike in
// cropToRect. A rectangle that contains the whole frame changes no pixels.
void GVBitmapLayer::cropLayerToRect(const QRectF &canvasRect) {
    GVLayer::cropLayerToRect(canvasRect);
    if ((canvasRect == bounds() && drawDelta() == QPointF(0, 0)) || canvasRect.contains(frame())) return;
    willUseUndoAccumulator();
    ci::CIImagePtr image = CIImage();
    if (image) setCIImage(image->imageByCroppingToRect(canvasRect));
}

void GVBitmapLayer::cropBitmapLayer() {
    GVLayerCanvasServices *canvas = canvasServices();
    // The frame is read before the accessory is removed. A crop accessory takes precedence over a
    // selection.
    QRectF crop = canvas ? canvas->cropAccessoryFrame() : QRectF();
    const bool cropAccessory = canvas && !crop.isNull();
    if (cropAccessory) {
        canvas->removeCropAccessory();
        cropLayerToRect(crop);
        return;
    }
    if (!hasCanvasSelection()) return;
    // Everything outside the selection goes: the selection is inverted and that is deleted.
    if (canvas) canvas->invertSelection();
    deleteAction(this, true);
}

// ---- Rotation ----

void GVBitmapLayer::canvasRotate(int direction) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    GVLayer::canvasRotate(direction);
    willUseUndoAccumulator();
    // This must still be the canvas as it was before the turn. A canvas of 100 × 60 has its centre
    // at (50, 30); the turned one is 60 × 100 with its centre at (30, 50), which is why the last
    // translation takes cy and cx in swapped order.
    const QPointF centre = canvasBounds().center();
    const double cx = float(centre.x()), cy = float(centre.y());
    ci::CIImagePtr image = CIImage();
    if (!image) return;
    QTransform turn;
    turn.rotate(90.0 * direction);
    image = image->imageByTranslating(-cx, -cy)->imageByApplyingTransform(turn)->imageByTranslating(cy, cx);
    setCIImage(image);
}

void GVBitmapLayer::rotateRight() {
    // Positive angles turn to the left, so a right turn is negative.
    GVLayer::rotate(-90);
}

void GVBitmapLayer::rotateLeft() {
    GVLayer::rotate(90);
}

// Turns the whole layer, or lifts the selected pixels into the float image and turns those. The
// selected pixels are taken before the main buffer is cut, and the mask follows at the end about
// the same centre.
void GVBitmapLayer::rotate(double degrees, QPointF point, const QVariantMap &options) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    willUseUndoAccumulator();
    ci::CIImagePtr image = CIImage();
    const bool selection = hasCanvasSelection();
    const bool ignore = options.value(GVBitmapLayerShouldIgnoreSelectionOnRotateKey).toBool();
    // Taken before any pixels change, because it is the rectangle redrawn or committed further
    // down.
    const QRectF layerSelection = translatedCanvasSelectionRectForLayer();
    QPointF centre = point;
    bool selectedPixels = false;
    if (!ignore && selection) {
        centre = services().canvasSelectionBounds().center();
        // A selection mask is itself turned as a whole, though about the centre of the selection.
        if (!isSelectionMask()) {
            selectedPixels = true;
            image = newCIImageRefFromSelectionShouldAttachLayerStyles(false);
        }
    }
    if (!image) return;

    // The centre is rounded so that whole pixels land on whole pixels after a quarter turn.
    const double cx = centre.x(), cy = centre.y();
    // Both translations end up as whole numbers. For a centre of (10.5, 20), ox is 0.5 and oy is
    // 0, so ax is -0.5 and ay is 1: the image moves by (-11, -20) before the turn and by (11, 19)
    // after it.
    const double ox = std::ceil(float(cx)) - cx;
    const double oy = std::ceil(float(cy)) - cy;
    const double ax = ox > 0 ? ox - 1 : ox;
    const double ay = ox > 0 ? (oy > 0 ? oy : oy + 1) : (oy > 0 ? oy - 1 : oy);
    QTransform turn;
    turn.rotateRadians(degrees * M_PI / 180.0);
    ci::CIImagePtr turned = image->imageByTranslating(-std::rint(cx + ox), -std::rint(cy + oy))
                                ->imageByApplyingTransform(turn)
                                ->imageByTranslating(std::rint(cx - ax), std::rint(cy - ay));

    if (!selectedPixels) {
        setCIImage(turned);
        // The turned mask is trimmed to its opaque pixels, so no transparent border is kept.
        if (isSelectionMask()) trimToOpaqueFrame();
    } else {
        // Pixels that already float have left the main buffer, so there is nothing to cut out and
        // a redraw is enough.
        if (floatImage()) {
            setNeedsDisplayInRect(layerSelection);
        } else {
            ci::CIImagePtr cutOut = CIImageWithSelectionCutOut();
            if (cutOut) {
                // The cut-out picture is in canvas coordinates and the buffer in layer
                // coordinates, hence the shift by the draw delta.
                const QPointF delta = drawDelta();
                drawableAccumulator()->setImage(cutOut->imageByTranslating(-delta.x(), -delta.y()),
                                                layerSelection);
                commitFrameOfDrawableAccumulator(layerSelection);
            }
        }
        // The turned pixels are rendered from (0, 0), and their place on the canvas is kept apart
        // as the float image's frame. If rendering fails, the float image and its frame stay as
        // they were.
        const QRectF extent = GVIntegralRect(turned->extent());
        ci::CIImagePtr atOrigin = turned->imageByTranslating(-extent.x(), -extent.y());
        cg::ImageRef pixels =
            services().metalContext()->createCGImage(atOrigin, QRectF(QPointF(0, 0), extent.size()));
        if (pixels) {
            setFloatImage(services().undoSnapshot(pixels, QRectF(QPointF(0, 0), extent.size())));
            setFloatImageFrame(extent);
        }
    }
    if (auto maskLayer = mask()) maskLayer->rotate(degrees, centre, options);
}

// ---- Flips ----

void GVBitmapLayer::flipIsVertical(bool vertical, bool isCanvasFlip) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    // Selection filters have to be flattened first; if the user declines, this method flips
    // nothing.
    if (!flattenSelectionFiltersAfterAsking()) return;
    willUseUndoAccumulator();
    const auto maskLayer = std::dynamic_pointer_cast<GVBitmapLayer>(mask());
    if (hasCanvasSelection()) {
        commitDelta();
        const QRectF selected = translatedCanvasSelectionRectForLayer();
        // The pixels must be taken before deleteAction clears them from the layer.
        ci::CIImagePtr pixels = CIImageFromSelection();
        ci::CIImagePtr flipped;
        if (pixels) {
            // Mirrors about the middle of the extent, so the extent itself stays the same: with y
            // 10 and height 20, the edge at 10 goes to 40 - 10 = 30 and the edge at 30 goes to 10.
            const QRectF e = pixels->extent();
            const QTransform flip = vertical ? QTransform(1, 0, 0, -1, 0, 2 * e.y() + e.height())
                                             : QTransform(-1, 0, 0, 1, 2 * e.x() + e.width(), 0);
            flipped = pixels->imageByApplyingTransform(flip);
        }
        deleteAction(this, true);
        // This is what remains in the rectangle after the deletion. The flipped pixels go over it,
        // so unselected pixels inside the rectangle survive.
        ci::CIImagePtr committed = CIImageFromUndoContextWithFrame(selected);
        if (committed && flipped) {
            const QRectF committedExtent = committed->extent();
            // The two images are lined up by their corners before compositing, and the result is
            // then moved to the selection's corner.
            ci::CIImagePtr combined = flipped
                                          ->imageByTranslating(committedExtent.x() - flipped->extent().x(),
                                                               committedExtent.y() - flipped->extent().y())
                                          ->imageByCompositingOverImage(committed);
            combined = combined->imageByTranslating(selected.x() - committedExtent.x(),
                                                    selected.y() - committedExtent.y());
            drawableAccumulator()->setImage(combined, selected);
            commitFrameOfDrawableAccumulator(selected);
        }
        if (maskLayer && maskIsLinked()) maskLayer->flipIsVertical(vertical, isCanvasFlip);
    } else {
        // A layer flip keeps the visible pixels in their place, while a canvas flip mirrors the
        // position too: on a canvas 100 wide, x 10 goes to 90. A fully transparent layer has an
        // empty rectangle in a layer flip and is skipped.
        const QRectF r = isCanvasFlip ? canvasBounds() : opaqueFrame();
        if (!r.isEmpty()) {
            const QTransform flip = vertical ? QTransform(1, 0, 0, -1, 0, 2 * r.y() + r.height())
                                             : QTransform(-1, 0, 0, 1, 2 * r.x() + r.width(), 0);
            ci::CIImagePtr image = CIImage();
            if (image) setCIImage(image->imageByApplyingTransform(flip));
            if (maskLayer && maskIsLinked()) {
                // The linked mask gets the layer's transform and not one about its own frame, so
                // it keeps covering the same pixels.
                ci::CIImagePtr maskImage = maskLayer->translatedCIImageFromUndoContext();
                if (maskImage) maskLayer->setCIImage(maskImage->imageByApplyingTransform(flip));
            }
        }
    }
    setActionName(vertical ? KLLocalizedString("Flip Layer Vertical")
                           : KLLocalizedString("Flip Layer Horizontal"));
}

void GVBitmapLayer::flipVertical() {
    // The second argument separates the two kinds of flip: false mirrors about the layer's own
    // opaque frame, true, in the canvas methods below, about the canvas.
    flipIsVertical(true, false);
    GVLayer::flipVertical();
}

void GVBitmapLayer::flipHorizontal() {
    flipIsVertical(false, false);
    GVLayer::flipHorizontal();
}

void GVBitmapLayer::flipCanvasVertical() {
    GVLayer::flipCanvasVertical();
    flipIsVertical(true, true);
}

void GVBitmapLayer::flipCanvasHorizontal() {
    flipIsVertical(false, true);
    GVLayer::flipCanvasHorizontal();
}
