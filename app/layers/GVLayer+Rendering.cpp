// A layer as an image: its source image, its mask, its style chain (from the last filter to the
// first), its opacity and its blend mode against the image below, always in that order.

#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayer.h"
#include "layers/GVMaskLayer.h"

#include <QTransform>
#include <cmath>
#include <cstring>

// Passes one image along a chain of methods: CIImage gives the source, maskImage cuts it,
// CIImageWithLayerStylesAppliedFromCIImage runs the filters, and the blending methods add opacity
// and lay the result on a background. The screen path looks at the filters to decide whether
// scaling comes before or after these steps; the plain blending path scales first. Filters learn
// their layer, input and scale from a stack of drawing contexts, so each push here needs its pop
// before the method returns. The accumulator methods draw the finished image into a pixel buffer,
// and the context methods hand out a copy that outlives that buffer.
const QString GVLayerBackgroundFillCIColorKey = QStringLiteral("backgroundColor");
const QString GVLayerCompositeTopImageKey = QStringLiteral("compositeTopImage");
const QString GVLayerShouldRenderAtCanvasSizeKey = QStringLiteral("renderCanvasSize");

namespace {

// The filters that must see the layer at full size: they are never run on a scaled-down image.
const QStringList &filtersThatForbidScaling() {
    // Compared with a filter's name() exactly, case included. Adding a name here makes the screen
    // path run the whole chain at full size whenever that filter is enabled, which costs more
    // pixels at small zooms.
    static const QStringList names{"GVTiltShiftFilter",
                                   "GVHistogramZaredaFilter",
                                   "CIDepthOfField",
                                   "CICMYKHalftone",
                                   "CISharpenLuminance",
                                   "CIDotScreen",
                                   "CILineScreen",
                                   "CIVortexDistortion",
                                   "CIEdges",
                                   "GVCIBevelFilter",
                                   "CIShadedMaterial",
                                   "CIPointillize",
                                   "CICrystallize",
                                   "GVPerlinNoise",
                                   "GVRandomNoise",
                                   "CIRandomGenerator",
                                   "GVFuzzStrokeFilter",
                                   "CINoiseReduction",
                                   "CIEdgeWork",
                                   "CIHeightFieldFromMask",
                                   "CIGlassDistortion",
                                   "CILenticularHaloGenerator",
                                   "GVConvolutionFilter",
                                   "GVRadialMultistopGradient",
                                   "VignetteFilter"};
    return names;
}

// One opaque white image of infinite extent, shared by every mask.
const ci::CIImagePtr &whiteImage() {
    static const ci::CIImagePtr white = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
    return white;
}

bool isUnitScale(double scale) {
    return std::fabs(scale - 1) <= 1e-6;
}

// Scales about the coordinate origin, so the position shrinks with the size: an image at (10, 20)
// lands at (5, 10) for scale 0.5. Masks and selections must go through the same scale to stay
// aligned with their layer. A null image comes back null, and at unit scale the same image object
// is returned.
ci::CIImagePtr scaled(const ci::CIImagePtr &image, double scale) {
    if (!image || isUnitScale(scale)) return image;
    return image->imageByApplyingTransform(QTransform::fromScale(scale, scale));
}

// `image` where the mask is white, `background` where it is black.
ci::CIImagePtr blendWithMask(const ci::CIImagePtr &image, const ci::CIImagePtr &background,
                             const ci::CIImagePtr &mask) {
    // Grey mask values mix the two pictures in proportion: at 0.25 the result takes a quarter of
    // the image and three quarters of the background.
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(QStringLiteral("CIBlendWithMask"));
    filter->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    filter->setValue(QVariant::fromValue(background), ci::kCIInputBackgroundImageKey);
    filter->setValue(QVariant::fromValue(mask), ci::kCIInputMaskImageKey);
    return filter->outputImage();
}

// The image blended onto the background with the filter of the blend-mode table (every mode, the
// platform's and the system's own), as the bitmap and group layers blend.
ci::CIImagePtr blendOnto(const ci::CIImagePtr &image, const ci::CIImagePtr &background, int mode) {
    ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(mode);
    filter->setValue(QVariant::fromValue(background), ci::kCIInputBackgroundImageKey);
    filter->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    ci::CIImagePtr output = filter->outputImage();
    // When the filter yields nothing, the background survives, so one failed blend drops this
    // layer but not what lies below it.
    return output ? output : background;
}

// The extent is infinite, as for any plain colour image; crop it wherever a finite picture is
// needed.
ci::CIImagePtr clearImage() {
    return ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 0));
}

// Mode 1 gives half floats and mode 2 full floats; any other number, 0 included, falls back to 8
// bits per channel.
ci::CIFormat formatOfDepth(int mode) {
    return mode == 1 ? ci::CIFormat::RGBAh : mode == 2 ? ci::CIFormat::RGBAf : ci::CIFormat::RGBA8;
}

// Pushes a drawing context for the document and pops it when it goes out of scope.
struct ScopedDrawingContext {
    // Use it as a named local: a temporary would pop the context at the end of its own statement,
    // and a copied object would pop a second time. Scopes must nest, since pop() takes no argument
    // saying which context to remove.
    explicit ScopedDrawingContext(const std::shared_ptr<GVDocumentInterface> &document) {
        context = GVDrawingContext::push();
        context->setCurrentDocument(document);
    }
    ~ScopedDrawingContext() { GVDrawingContext::pop(); }
    std::shared_ptr<GVDrawingContext> context;
};

// Takes depth, colour space and context options from the document, so the buffer matches the
// canvas. A document without the bitmap services, or no document at all, gives an 8-bit sRGB
// buffer with no options; a document whose colour space is null also gets sRGB.
GVImageAccumulator::Ptr canvasAccumulator(const GVLayer &layer, const QRectF &extent) {
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(layer.document().get());
    const int depth = services ? services->bitDepthMode() : 0;
    cg::ColorSpaceRef space = services ? services->colorSpace() : nullptr;
    if (!space) space = cg::ColorSpace::sRGB();
    const QVariantMap options = services ? services->contextOptions() : QVariantMap();
    return GVImageAccumulator::initWithExtent(extent, formatOfDepth(depth), space, options, false);
}

// A context that owns a copy of the buffer's pixels: the buffer's own drawing context points into
// memory the buffer frees with itself, so it must not outlive the buffer.
std::shared_ptr<cg::BitmapContext> ownedContextOf(const GVImageAccumulator::Ptr &accumulator) {
    const cg::BitmapContextRef source = accumulator ? accumulator->drawableContext() : nullptr;
    if (!source) return nullptr;
    auto copy = cg::BitmapContext::create(source->format(), nullptr);
    if (!copy) return nullptr;
    // The two contexts may pad their rows differently, so rows are copied one by one, each from
    // its own stride, and the shorter length keeps the copy within both buffers.
    const size_t rowBytes = std::min(copy->bytesPerRow(), source->bytesPerRow());
    for (size_t row = 0; row < source->height(); ++row)
        std::memcpy(copy->scanLine(row), source->constData() + row * source->bytesPerRow(), rowBytes);
    return copy;
}

} // namespace

// The fallback is a single transparent pixel instead of the bare clear image, so that the result
// keeps a finite extent.
ci::CIImagePtr GVLayer::emptyBaseImageOfDocument() const {
    if (auto *services = dynamic_cast<GVBitmapLayerDocument *>(document_.get()))
        return services->emptyBaseImage();
    return clearImage()->imageByCroppingToRect(QRectF(0, 0, 1, 1));
}

// The base answer is an empty picture, which lets the mask, filter and blend steps run on a layer
// that supplies no pixels.
ci::CIImagePtr GVLayer::CIImage() {
    return emptyBaseImageOfDocument();
}

ci::CIImagePtr GVLayer::CIImageAtScale(double scale) {
    return scaled(CIImage(), scale);
}

// Prepares the mask picture in canvas coordinates at full size, scales it, then cuts the image
// with it. `image` must already be at `scale`, since only the mask is scaled here. With no enabled
// mask, or no mask picture, the image comes back untouched.
ci::CIImagePtr GVLayer::maskImage(const ci::CIImagePtr &image, double scale) {
    // mask_ is dereferenced below without a test of its own, so maskIsEnabled() has to imply that
    // a mask is set.
    if (!maskIsEnabled() || !image) return image;
    const QRectF canvasBounds = document_ ? document_->canvasBounds() : QRectF();
    ci::CIImagePtr maskPicture = mask_->CIImage();
    // A linked mask follows the operation that draws the layer (it moves and turns with it).
    if (auto handler = accessoryDrawHandler(); handler && maskPicture && maskIsLinked_)
        maskPicture = handler->transformMaskForLayerPreview(maskPicture, *this);
    // Tested after the handler has run, because the handler's result replaces the picture and is
    // dereferenced next.
    if (!maskPicture) return image;
    // Outside the mask's own pixels the host shows fully.
    maskPicture = maskPicture->imageByCroppingToRect(mask_->frame().intersected(canvasBounds))
                      ->imageByCompositingOverImage(whiteImage())
                      ->imageByCroppingToRect(canvasBounds);
    const auto bitmapMask = std::dynamic_pointer_cast<GVBitmapLayer>(mask_);
    // The mask's values are coverage: they reach the blend as stored, not colour-matched.
    if (bitmapMask) maskPicture = bitmapMask->coverageFromCIImage(maskPicture);
    maskPicture = scaled(maskPicture, scale);
    // The preview block runs after scaling and receives the scale, so it works on the picture at
    // its final size. The mask's own filters and opacity follow, which means they act on the
    // previewed mask.
    if (bitmapMask)
        if (auto block = bitmapMask->previewBlock()) maskPicture = block(maskPicture, scale);
    maskPicture = mask_->CIImageWithLayerStylesAppliedFromCIImage(maskPicture, nullptr, scale);
    maskPicture = imageWithOpacity(maskPicture, mask_->opacity());
    return blendWithMask(image, emptyBaseImageOfDocument(), maskPicture);
}

// Runs the enabled filters from the last in styleChain_ to the first, each one fed with the output
// of the one before, and the preview filter after them. A preview filter brings the whole chain in
// even when showStyleChain_ is off. If the document has a selection and the layer limits its
// styles to it, the masked variant takes over.
ci::CIImagePtr GVLayer::CIImageWithLayerStylesAppliedFromCIImage(const ci::CIImagePtr &image,
                                                                 const ci::CIImagePtr &background,
                                                                 double scale) {
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(document_.get());
    // The flags first: the selection mask's own pictures must not ask for the selection again.
    if (shouldApplyStyleChainToSelection_ && styleChainSelectionBlendMode_ != 2 && services &&
        services->canvasSelectionMaskImage())
        return CIImageWithLayerStylesAppliedFromCIImageMaskToSelection(image, background, scale);
    if (!showStyleChain_ && !zaredaPreviewFilter_) return image;
    if (!image) return image;

    ci::CIImagePtr running = image;
    const QRectF canvasBounds = document_ ? document_->canvasBounds() : QRectF();
    const QRectF extent = image->extent();
    // Compares all four edges: for a canvas of 0 to 100, a layer spanning 10 to 60 does not cover
    // it, while one spanning -5 to 120 in both directions does.
    const bool coversCanvas = extent.left() <= canvasBounds.left() &&
                              extent.right() >= canvasBounds.right() && extent.top() <= canvasBounds.top() &&
                              extent.bottom() >= canvasBounds.bottom();
    // A generator makes pixels of its own instead of only changing its input, so a layer smaller
    // than the canvas is given the union of both extents: a layer at 10 to 60 on a canvas of 0 to
    // 100 becomes 0 to 100. This must come before chainInput is taken, so that the context reports
    // the widened image.
    if (!coversCanvas && hasGeneratorInStyleChain())
        running = imageByReassigningExtent(running, extent.united(canvasBounds));

    // The chain's input image, the layer and the scale reach the filters (the redraw-layer filter,
    // the masked blur) through a drawing context of the walk's own; the context holds the image
    // weakly, so it is kept here until the walk is done.
    const ci::CIImagePtr chainInput = running;
    // Keep the code up to the matching pop free of early returns, or later drawing would find this
    // layer's context still on the stack.
    auto context = GVDrawingContext::push();
    context->setCurrentZaredaInputImage(chainInput);
    context->setCurrentCompositingLayer(shared_from_this());
    context->setCurrentCompositingScale(scale);
    auto apply = [&](const std::shared_ptr<GVLayerFilterInterface> &filter) {
        filter->setCanvasBounds(canvasBounds);
        filter->setInputImage(running);
        filter->setInputBackgroundCompositeImage(background);
        // A filter that returns nothing is skipped: the next filter receives the last good image.
        if (ci::CIImagePtr output = filter->outputImageAtScale(scale)) running = output;
    };
    if (showStyleChain_ || zaredaPreviewFilter_)
        for (auto it = styleChain_.rbegin(); it != styleChain_.rend(); ++it)
            if (*it && (*it)->isEnabled()) apply(*it);
    if (zaredaPreviewFilter_) apply(zaredaPreviewFilter_);
    GVDrawingContext::pop();
    return running;
}

// Styles the whole image first and cuts the result to the selection afterwards, so filters that
// read neighbouring pixels, such as blurs, also see those outside the selection. Pixels outside
// the selection keep their unstyled look.
ci::CIImagePtr GVLayer::CIImageWithLayerStylesAppliedFromCIImageMaskToSelection(
    const ci::CIImagePtr &image, const ci::CIImagePtr &background, double scale) {
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(document_.get());
    ci::CIImagePtr selection = services ? services->canvasSelectionMaskImage() : nullptr;
    if (!image || !selection) return image;
    if (styleChain_.empty() && !zaredaPreviewFilter_) return image;

    const QRectF canvasBounds = document_ ? document_->canvasBounds() : QRectF();
    auto context = GVDrawingContext::push();
    // No extra reference is needed for the weakly held input here: the caller's `image` stays
    // alive for the whole walk.
    context->setCurrentZaredaInputImage(image);
    context->setCurrentCompositingLayer(shared_from_this());
    context->setCurrentCompositingScale(scale);
    ci::CIImagePtr styled = image;
    auto apply = [&](const std::shared_ptr<GVLayerFilterInterface> &filter) {
        filter->setCanvasBounds(canvasBounds);
        filter->setInputImage(styled);
        filter->setInputBackgroundCompositeImage(background);
        if (ci::CIImagePtr output = filter->outputImageAtScale(scale)) styled = output;
    };
    for (auto it = styleChain_.rbegin(); it != styleChain_.rend(); ++it)
        if (*it && (*it)->isEnabled()) apply(*it);
    if (zaredaPreviewFilter_) apply(zaredaPreviewFilter_);
    GVDrawingContext::pop();

    // The selection picture comes at canvas size, whereas the styled image is already at `scale`.
    const ci::CIImagePtr mask = scaled(selection, scale);
    const ci::CIImagePtr styledInside = blendWithMask(styled, clearImage(), mask);
    // Mode 1 replaces the unstyled pixels inside the selection; every other mode (0, and values
    // that no menu offers, as from a damaged file) lays the styled pixels over them.
    if (styleChainSelectionBlendMode_ == 1) {
        // The difference shows where a filter makes pixels transparent. If a selected opaque pixel
        // is styled to alpha 0, mode 1 leaves a hole there, while the other modes let the original
        // pixel show through.
        const ci::CIImagePtr cutOut = blendWithMask(clearImage(), image, mask);
        return styledInside->imageByCompositingOverImage(cutOut);
    }
    return styledInside->imageByCompositingOverImage(image);
}

// At scale 0.5 with only scalable filters, the source is halved first and everything else runs at
// 0.5. With one forbidding filter in the chain, mask, filters and opacity run at scale 1 and the
// finished image is halved at the end. innerScale keeps the mask and filters in step with
// whichever order was chosen.
ci::CIImagePtr GVLayer::CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &background, double scale) {
    ci::CIImagePtr image = CIImage();
    const bool scaleFirst = canScaleBeforeStyleChainApplied();
    const double innerScale = scaleFirst ? scale : 1;
    if (scaleFirst) image = scaled(image, scale);
    image = maskImage(image, innerScale);
    image = CIImageWithLayerStylesAppliedFromCIImage(image, background, innerScale);
    image = imageWithOpacity(image, opacity_);
    if (!scaleFirst) image = scaled(image, scale);
    // Without a background the blend mode is not applied: the caller gets the masked, styled
    // picture with its opacity and has to blend it itself.
    if (!background || !image) return image;
    return blendOnto(image, background, compositingMode_);
}

// Scales before the mask and the filters whatever the chain holds; it does not ask
// canScaleBeforeStyleChainApplied().
ci::CIImagePtr GVLayer::CIImageByBlendingOntoImage(const ci::CIImagePtr &background, double scale) {
    ci::CIImagePtr image = CIImageAtScale(scale);
    image = maskImage(image, scale);
    image = CIImageWithLayerStylesAppliedFromCIImage(image, background, scale);
    image = imageWithOpacity(image, opacity_);
    if (!background || !image) return image;
    return blendOnto(image, background, compositingMode_);
}

ci::CIImagePtr GVLayer::renderedCIImage() {
    return CIImageByBlendingOntoImage(emptyBaseImageOfDocument(), 1);
}

// Passing no background leaves the blend mode to the caller, unlike renderedCIImage(), which
// blends onto the empty base.
ci::CIImagePtr GVLayer::CIImageForCompositorAtScale(double scale) {
    return CIImageForScreenByBlendingOntoImage(nullptr, scale);
}

bool GVLayer::canScaleBeforeStyleChainApplied() const {
    auto forbids = [](const std::shared_ptr<GVLayerFilterInterface> &filter) {
        if (!filter || !filter->isEnabled()) return false;
        const QString name = filter->name();
        // A filter without a name cannot be looked up in the list, so it is treated as one that
        // needs full size.
        return name.isEmpty() || filtersThatForbidScaling().contains(name);
    };
    for (const auto &filter : styleChain_)
        if (forbids(filter)) return false;
    return !forbids(zaredaPreviewFilter_);
}

bool GVLayer::hasGeneratorInStyleChain() const {
    for (const auto &filter : styleChain_)
        if (filter && filter->isEnabled() && filter->categories().contains(ci::kCICategoryGenerator))
            return true;
    // The preview filter counts even when disabled, in line with the style walk, which applies it
    // without asking isEnabled().
    return zaredaPreviewFilter_ && zaredaPreviewFilter_->categories().contains(ci::kCICategoryGenerator);
}

bool GVLayer::hasFilterWhichHatesCroppedImages() const {
    return containsFilterWithName(QStringLiteral("CICircularWrap"));
}

// Disabled filters count too, since only the name is compared.
bool GVLayer::containsFilterWithName(const QString &name) const {
    for (const auto &filter : styleChain_)
        if (filter && filter->name() == name) return true;
    return false;
}

// Cropping is left out when filters may still run, because they could need pixels beyond `rect`.
// The test reads showStyleChain_ itself, so an empty chain with the flag on also leaves the image
// uncropped.
ci::CIImagePtr GVLayer::cropImage(const ci::CIImagePtr &image, const QRectF &rect) const {
    if (!image || showStyleChain_ || zaredaPreviewFilter_ || hasFilterWhichHatesCroppedImages()) return image;
    return image->imageByCroppingToRect(rect);
}

// Applies the options in a fixed order: mask, filters, fill colour below, extra image on top. The
// layer's own opacity and blend mode take no part. An absent option skips its step, and with no
// image the buffer is returned without anything copied into it.
std::shared_ptr<GVImageAccumulator> GVLayer::imageAccumulatorWithOptions(const QVariantMap &options) {
    const QRectF canvasBounds = document_ ? document_->canvasBounds() : QRectF();
    ci::CIImagePtr image;
    {
        ScopedDrawingContext scope(document_);
        image = CIImage();
        if (options.value(QStringLiteral("applyMask")).toBool()) image = maskImage(image, 1);
        if (options.value(GVLayerShouldApplyLayerFiltersKey).toBool())
            image = CIImageWithLayerStylesAppliedFromCIImage(image, nullptr, 1);
        const QVariant fill = options.value(GVLayerBackgroundFillCIColorKey);
        // The fill is cropped to the canvas because a plain colour image is infinite and would
        // otherwise make the result infinite too.
        if (fill.canConvert<ci::CIColor>() && image)
            image = image->imageByCompositingOverImage(
                ci::CIImage::imageWithColor(fill.value<ci::CIColor>())->imageByCroppingToRect(canvasBounds));
        const QVariant top = options.value(GVLayerCompositeTopImageKey);
        if (top.canConvert<ci::CIImagePtr>() && image)
            if (ci::CIImagePtr topImage = top.value<ci::CIImagePtr>())
                image = topImage->imageByCompositingOverImage(image);
    }
    auto accumulator = canvasAccumulator(*this, canvasBounds);
    if (accumulator && image) accumulator->fastCopyImage(image, accumulator->extent());
    return accumulator;
}

std::shared_ptr<cg::BitmapContext> GVLayer::newCGContextWithOptions(const QVariantMap &options) {
    return ownedContextOf(imageAccumulatorWithOptions(options));
}

std::shared_ptr<cg::BitmapContext> GVLayer::newCGContextRenderedAtScale(double scale) {
    const QRectF canvasBounds = document_ ? document_->canvasBounds() : QRectF();
    QRectF extent = GVIntegralRect(QRectF(canvasBounds.x() * scale, canvasBounds.y() * scale,
                                          canvasBounds.width() * scale, canvasBounds.height() * scale));
    // However small the scale, the buffer keeps at least one pixel in each direction.
    extent.setWidth(std::max(1.0, extent.width()));
    extent.setHeight(std::max(1.0, extent.height()));
    auto accumulator = canvasAccumulator(*this, extent);
    if (!accumulator) return nullptr;
    {
        ScopedDrawingContext scope(document_);
        scope.context->setDrawingInCanvas(false);
        ci::CIImagePtr image = CIImageByBlendingOntoImage(emptyBaseImageOfDocument(), scale);
        if (image && isBitmap()) {
            const QRectF f = frame();
            // Limits a bitmap layer to its scaled frame: a frame at (10, 20) of 100 by 50 becomes
            // (5, 10) of 50 by 25 at scale 0.5. Anything a filter draws beyond the frame is cut
            // off here.
            image = image->imageByCroppingToRect(
                QRectF(f.x() * scale, f.y() * scale, f.width() * scale, f.height() * scale));
        }
        if (image) accumulator->fastCopyImage(image, accumulator->extent());
    }
    return ownedContextOf(accumulator);
}

// Takes the extent of the rendered image, so effects that reach past the layer are included.
// Masks, layers without filters, and results that are null or infinite fall back to opaqueFrame().
QRectF GVLayer::frameWithLayerStyles() {
    if (!styleChain_.empty() && !isMask()) {
        std::unique_ptr<ScopedDrawingContext> scope;
        // A context that is already current is reused, so a call made in the middle of drawing
        // keeps that drawing's settings.
        if (!GVDrawingContext::currentContext()) scope = std::make_unique<ScopedDrawingContext>(document_);
        ci::CIImagePtr image = renderedCIImage();
        if (image) {
            const QRectF extent = image->extent();
            if (!ci::CIRectIsInfinite(extent)) return extent;
        }
    }
    return opaqueFrame();
}

// One hidden group at any level above hides the layer; without a parent group its own flag
// decides.
bool GVLayer::isVisibleIncludingParentGroups() const {
    if (!visible_) return false;
    for (auto group = parentGroup(); group; group = group->parentGroup())
        if (!group->visible()) return false;
    return true;
}
