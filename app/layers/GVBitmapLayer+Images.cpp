/*
 * Builds the images that show a bitmap layer, from its bare pixels to the finished blend with the
 * layers below. The pixel getters take an accumulator's image, else the pixel-backed image, else
 * an empty base, and the draw delta moves layer coordinates to canvas coordinates. The screen path
 * starts from a preview or the current pixels and adds gradient, floating pixels, mask, filters
 * and opacity before blending; CIImageByBlendingOntoImage is the shorter path without previews.
 * The setters near the end store what the screen path reads. propertyMutex_ guards the preview
 * block, the pixel-backed image and the scaled-input cache.
 */
#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "layers/GVBitmapLayer.h"

#include "filters/GVBlendMode.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "ns/UserDefaults.h"

#include <QTransform>
#include <cmath>

namespace {

bool isNearZero(QPointF p) {
    // The tolerance absorbs rounding left by summed offsets: 0.1 + 0.2 - 0.3 is about 5.6e-17 in
    // doubles, not 0.
    return std::abs(p.x()) <= 1e-6 && std::abs(p.y()) <= 1e-6;
}

ci::CIImagePtr translated(const ci::CIImagePtr &image, QPointF delta) {
    return image ? image->imageByTranslating(delta.x(), delta.y()) : nullptr;
}

// The image blended onto the background with the filter of the blend-mode table, the same filter the
// group layers and the render farm use, so that every path shows a mode alike.
ci::CIImagePtr blendOnto(const ci::CIImagePtr &image, const ci::CIImagePtr &background, int mode) {
    // With one side missing the other is returned unblended; with both missing the result is null.
    if (!background || !image) return image ? image : background;
    ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(mode);
    filter->setValue(QVariant::fromValue(background), ci::kCIInputBackgroundImageKey);
    filter->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    ci::CIImagePtr output = filter->outputImage();
    return output ? output : background;
}

ci::CIImagePtr scaled(const ci::CIImagePtr &image, double scale) {
    // Scaling is about the origin, so positions shrink too: at 0.5 an image starting at (10, 20)
    // starts at (5, 10). Images that are to be stacked must therefore share one scale.
    return image->imageByApplyingTransform(QTransform::fromScale(scale, scale));
}

} // namespace

ci::CIImagePtr GVBitmapLayer::CIImageFromAccumulator(const GVImageAccumulator::Ptr &accumulator) {
    const QPointF delta = drawDelta();
    ci::CIImagePtr image = accumulator ? accumulator->image() : nullptr;
    if (!image) image = pixelBackedCIImage();
    if (!image) return emptyBaseImage();
    return isNearZero(delta) ? image : translated(image, delta);
}

ci::CIImagePtr GVBitmapLayer::CIImage() {
    // While an undo accumulator is set, it is read instead of the one being drawn into.
    return CIImageFromAccumulator(undoAccumulator_ ? undoAccumulator_ : acc_);
}

ci::CIImagePtr GVBitmapLayer::realtimeCIImage() {
    // Reads acc_ even while an undo accumulator is set, so current drawing is included.
    return CIImageFromAccumulator(acc_);
}

ci::CIImagePtr GVBitmapLayer::untrimmedCIImage() {
    GVImageAccumulator::Ptr source = undoAccumulator_ ? undoAccumulator_ : acc_;
    ci::CIImagePtr image = source ? source->image() : nullptr;
    if (!image) image = pixelBackedCIImage();
    if (!image) return emptyBaseImage();
    return translated(image, drawDelta());
}

ci::CIImagePtr GVBitmapLayer::nontranslatedCIImage() {
    GVImageAccumulator::Ptr source = undoAccumulator_ ? undoAccumulator_ : acc_;
    ci::CIImagePtr image = source ? source->image() : nullptr;
    if (!image) image = pixelBackedCIImage();
    // Stays in layer coordinates: the draw delta is left out.
    return image ? image : emptyBaseImage();
}

ci::CIImagePtr GVBitmapLayer::CIImageWithFullCopy() {
    // Has to run before acc_ is tested and read. A missing accumulator or a failed copy gives null
    // here, not the empty base image.
    willUseAccumulator();
    if (!acc_) return nullptr;
    cg::ImageRef copy = acc_->CGImageFullCopyFromRect(acc_->extent());
    return copy ? translated(ci::CIImage::imageWithCGImage(copy, CIImageOptions()), drawDelta()) : nullptr;
}

ci::CIImagePtr GVBitmapLayer::CIImageWithNoFaults() {
    willUseAccumulator();
    if (!acc_) return nullptr;
    // A surface-backed accumulator hands over its image directly; otherwise the pixels are copied
    // first.
    if (acc_->useSurface()) return translated(acc_->image(), drawDelta());
    cg::ImageRef copy = acc_->CGImageFullCopyFromRect(acc_->extent());
    return copy ? translated(ci::CIImage::imageWithCGImage(copy, CIImageOptions()), drawDelta()) : nullptr;
}

ci::CIImagePtr GVBitmapLayer::CIImageWithSelectionCutOut() {
    const ci::CIImagePtr selection = services().canvasSelectionMaskImage();
    if (!selection) return nullptr;
    // CIBlendWithMask keeps the image where the mask is white, so the selection is inverted to
    // keep what lies outside it. A pixel selected at 0.25 keeps 0.75 of its coverage, and a fully
    // selected one becomes clear.
    const ci::CIImagePtr inverse = selection->imageByApplyingFilter(QStringLiteral("CIColorInvert"));
    return CIImage()->imageByApplyingFilter(
        QStringLiteral("CIBlendWithMask"),
        {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(ci::CIImage::emptyImage())},
         {ci::kCIInputMaskImageKey, QVariant::fromValue(inverse)}});
}

ci::CIImagePtr GVBitmapLayer::CIImageAtScale(double scale) {
    ci::CIImagePtr image = CIImage();
    return std::abs(scale - 1) > 1e-6 ? scaled(image, scale) : image;
}

ci::CIImagePtr GVBitmapLayer::extraImageForThumbnailAtScale(double scale) {
    // CIImageAtScale does not contain the floating pixels, so a thumbnail needs them as this extra
    // image; null means that nothing floats.
    ci::CIImagePtr floating = placedFloatImage();
    return floating ? scaled(floating, scale) : nullptr;
}

ci::CIImagePtr GVBitmapLayer::layerStylesApplied(const ci::CIImagePtr &image,
                                                 const ci::CIImagePtr &background, double scale) {
    return CIImageWithLayerStylesAppliedFromCIImage(image, background, scale);
}

// The floating pixels placed at their frame, or nullptr when nothing floats.
ci::CIImagePtr GVBitmapLayer::placedFloatImage() const {
    if (!floatImage_) return nullptr;
    ci::CIImagePtr floating = floatImage_->CIImage();
    if (!floating) return nullptr;
    // Subtracting the image's own origin puts its corner exactly at the frame's corner.
    return floating->imageByTranslating(floatImageFrame_.x() - floating->extent().x(),
                                        floatImageFrame_.y() - floating->extent().y());
}

// The layer's filter chain acts on the floating pixels alone while they are moved inside a selection
// that the chain is limited to.
bool GVBitmapLayer::stylesFloatingPixelsOnly() const {
    return floatImage_ && shouldApplyStyleChainToSelection();
}

ci::CIImagePtr GVBitmapLayer::CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &background,
                                                                  double scale) {
    // In a context with a nonzero drawing mode the layer adds nothing and the background passes
    // through unchanged.
    if (auto context = GVDrawingContext::currentContext(); context && context->drawingMode() != 0)
        return background;

    // The first source that yields an image wins: the handler's preview, the stored preview, the
    // current accumulator, then CIImage() with its own fallbacks.
    ci::CIImagePtr image;
    // An operation running on the layer may show its own preview in place of the pixels.
    if (auto handler = accessoryDrawHandler(); handler && handler->providesLayerPreview())
        image = handler->imageForLayerPreview(*this);
    if (image) {
    } else if (previewCIImage_) {
        image = previewCIImage_;
    } else if (acc_) {
        // acc_ is read directly because CIImage() would prefer the undo accumulator and hide
        // drawing in progress.
        image = translated(acc_->image(), drawDelta());
    }
    if (!image) image = CIImage();
    // A gradient being dragged onto the layer shows live.
    image = imageWithLiveGradient(image);

    if (ci::CIImagePtr floating = placedFloatImage()) {
        // The chain is applied to the floating pixels alone here, and the step for the whole layer
        // below is skipped. The scale is 1.0 because scaling comes later.
        if (stylesFloatingPixelsOnly() && services().canvasSelectionMaskImage() &&
            styleChainSelectionBlendMode() != 2)
            floating = layerStylesApplied(floating, background, 1.0);
        // Joined before the mask and opacity steps, so both act on the floating pixels as well.
        image = floating->imageByCompositingOverImage(image);
    }

    image = applyScratchPadBlendings(image);

    // A layer whose filters must see it at full size is scaled only after them (and never enlarged).
    const bool scaleFirst = canScaleBeforeStyleChainApplied();
    // If the filters need full size, a scale of 0.5 gives an inner scale of 1: mask, filters and
    // opacity run at full size and the result is halved afterwards.
    const double innerScale = scaleFirst ? scale : 1.0;
    if (std::abs(innerScale - 1) > 1e-6) image = scaledChainInput(image, innerScale);
    if (PreviewBlock block = previewBlock()) image = block(image, innerScale);
    image = maskImage(image, innerScale);
    if (!stylesFloatingPixelsOnly()) image = layerStylesApplied(image, background, innerScale);
    image = imageWithOpacity(image, opacity());
    if (!scaleFirst && scale < 1) image = scaled(image, scale);
    return blendOnto(image, background, compositingMode());
}

ci::CIImagePtr GVBitmapLayer::scaledChainInput(const ci::CIImagePtr &image, double scale) {
    // Worked out before the lock is taken. propertyMutex_ is not recursive, so nothing called
    // while the guard is held may use a getter that locks it, such as previewBlock().
    const bool chain = zaredaPreviewFilter() || (showStyleChain() && !styleChain().empty());
    std::lock_guard<std::mutex> guard(propertyMutex_);
    ScaledChainInput &cache = scaledChainInput_;
    // One entry is kept, matched by image identity and exact scale. The source is held weakly: the
    // cache does not keep it alive, and once it is gone the entry no longer matches.
    if (chain && cache.image && cache.scale == scale && cache.source.lock() == image) return cache.image;
    const QRectF extent = image->extent();
    ci::CIImagePtr result = scaled(image, scale);
    // A scaled extent can be rounded outwards. A width of 101 at 0.5 should be 50.5; if 51 comes
    // back, the image is cropped to the whole 50, which leaves out the partly covered edge.
    // Infinite images have no edge to crop.
    if (std::abs(result->extent().width() - extent.width() * scale) > 1e-6 && !ci::CIRectIsInfinite(extent))
        result = result->imageByCroppingToRect(
            QRectF(result->extent().topLeft(),
                   QSizeF(std::floor(extent.width() * scale), std::floor(extent.height() * scale))));
    // Without a chain the canvas keeps what it drew and renders the layer again only when it changes.
    if (!chain) {
        cache = {};
        return result;
    }
    // The filters get the same image again while source and scale stay the same, so its rendered
    // tiles can be reused.
    result = result->imageKeepingRenderedTiles();
    cache = {image, scale, result};
    return result;
}

ci::CIImagePtr GVBitmapLayer::imageForFusedFlattening() {
    // Null sends the caller to the general path, since floating pixels, a mask or filters need
    // steps that this image does not include. Opacity and blending are not applied here either.
    if (floatImage_ || maskIsEnabled() || zaredaPreviewFilter() ||
        (showStyleChain() && !styleChain().empty()))
        return nullptr;
    // The layer blends through the blend-mode table, as the fused pass does: a mode without a filter
    // there takes the general path.
    if (!GVCIFilterForCGBlendMode(compositingMode())) return nullptr;
    return CIImageAtScale(1);
}

ci::CIImagePtr GVBitmapLayer::CIImageByBlendingOntoImage(const ci::CIImagePtr &background, double scale) {
    ci::CIImagePtr image = CIImageAtScale(scale);
    if (ci::CIImagePtr floating = placedFloatImage()) {
        // The floating pixels come at canvas size and need the same scale as the layer image
        // before the two are joined.
        if (std::abs(scale - 1) > 1e-6) floating = scaled(floating, scale);
        image = floating->imageByCompositingOverImage(image);
    }
    image = maskImage(image, scale);
    // Here the chain acts on layer and floating pixels together, unlike the screen path, which can
    // limit it to the floating ones.
    image = layerStylesApplied(image, background, scale);
    image = imageWithOpacity(image, opacity());
    return blendOnto(image, background, compositingMode());
}

// ---- Preview -----------------------------------------------------------------------------------------

void GVBitmapLayer::setPreviewCIImage(const ci::CIImagePtr &image) {
    // Without a new image the layer's frame is redrawn, so that the real pixels replace the
    // preview.
    QRectF dirty = image ? image->extent() : frame();
    if (previewCIImage_) {
        if (ci::CIRectIsInfinite(previewCIImage_->extent()))
            dirty = frame();
        else
            dirty = GVUnionRect(previewCIImage_->extent(), dirty);
    }
    setPreviewCIImageCanvasDirtyRect(image, dirty);
}

void GVBitmapLayer::setPreviewCIImage(const ci::CIImagePtr &image, const QRectF &layerDirtyRect) {
    // The old preview's area is not added here, so the caller's rectangle must cover it. The flood
    // fill does this by passing the union of the old and new change bounds.
    setPreviewCIImageCanvasDirtyRect(image, translateLayerRectToCanvasRect(layerDirtyRect));
}

void GVBitmapLayer::setPreviewCIImageCanvasDirtyRect(const ci::CIImagePtr &image,
                                                     const QRectF &canvasDirtyRect) {
    ci::CIImagePtr preview = image;
    QRectF dirty = canvasDirtyRect;
    // An infinite preview is cut to the canvas and the whole canvas is redrawn, whatever rectangle
    // was passed.
    if (preview && ci::CIRectIsInfinite(preview->extent())) {
        dirty = canvasBounds();
        preview = preview->imageByCroppingToRect(dirty);
    }
    previewCIImage_ = preview;
    setCanvasNeedsDisplayInRect(dirty);
}

GVBitmapLayer::PreviewBlock GVBitmapLayer::previewBlock() const {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    // A copy is returned, so the caller runs the block after the lock is released, and the block
    // may be replaced meanwhile.
    return previewBlock_;
}

void GVBitmapLayer::setPreviewBlock(PreviewBlock block) {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    previewBlock_ = std::move(block);
}

ci::CIImagePtr GVBitmapLayer::pixelBackedCIImage() const {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    return pixelBackedCIImage_;
}

void GVBitmapLayer::setPixelBackedCIImage(const ci::CIImagePtr &image) {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    // This does not request a redraw.
    pixelBackedCIImage_ = image;
}

// ---- Masks as coverage ---------------------------------------------------------------------------

cg::ColorSpaceRef GVBitmapLayer::pixelColorSpace() const {
    const QVariantMap options = CIImageOptions();
    // The key decides, not its value: an entry holding a null colour space is returned as it is,
    // without falling back to the layer's space.
    if (options.contains(ci::kCIImageColorSpace))
        return options.value(ci::kCIImageColorSpace).value<cg::ColorSpaceRef>();
    return colorSpace();
}

ci::CIImagePtr GVBitmapLayer::coverageFromCIImage(const ci::CIImagePtr &image) const {
    // Undoes the colour conversion to get back the stored numbers. With an sRGB layer and a linear
    // working space, a stored grey of 0.5 is read as about 0.21, and this makes it 0.5 again, the
    // actual coverage.
    return image ? image->imageByColorMatchingWorkingSpaceToColorSpace(pixelColorSpace()) : image;
}

ci::CIImagePtr GVBitmapLayer::CIImageFromCoverage(const ci::CIImagePtr &coverage) const {
    // The inverse of coverageFromCIImage: coverage becomes a colour that is stored as the same
    // number when written in the layer's pixel space.
    return coverage ? coverage->imageByColorMatchingColorSpaceToWorkingSpace(pixelColorSpace()) : coverage;
}
