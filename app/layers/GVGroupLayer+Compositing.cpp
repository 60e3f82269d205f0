/*
 * Turns a group and its children into one image, by two routes. The direct route blends the
 * visible children in list order, each onto the result so far, and recurses into nested groups;
 * the render-farm route registers the layers with compositor nodes and finishes a group's image in
 * postProcessImageForCompositor. Both apply mask, then style chain, then opacity, and both ask
 * needsSubComposite whether the group must be rendered apart from what lies below it. The
 * flattening methods at the end run the direct route under a pushed drawing context and draw the
 * result into an accumulator to get a bitmap.
 */
#include "filters/GVBlendMode.h"
#include "foundation/GVCIImageAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVRFComposite.h"
#include "layers/GVRenderFarm.h"

#include <QTransform>
#include <cmath>

namespace {

// One applier serves all groups; it stays empty until setStyleChainApplier is called, and style
// chains are then skipped. Being a local static, it is constructed on first use, whatever the
// order of static initialisation.
GVGroupLayer::StyleChainApplier &styleChainApplier() {
    static GVGroupLayer::StyleChainApplier applier;
    return applier;
}

// The image blended onto the background with the blend-mode filter of the mode.
ci::CIImagePtr blendOnto(const ci::CIImagePtr &image, const ci::CIImagePtr &background, int mode) {
    ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(mode);
    filter->setValue(QVariant::fromValue(background), ci::kCIInputBackgroundImageKey);
    filter->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    ci::CIImagePtr output = filter->outputImage();
    // Without a filter result the background is kept, so what was accumulated so far is not lost.
    return output ? output : background;
}

int currentDrawingMode() {
    auto context = GVDrawingContext::currentContext();
    // No context on this thread counts as mode 0, raster drawing.
    return context ? context->drawingMode() : 0;
}

// Pushes a drawing context for the document on the calling thread and pops it at the end of the scope.
class ScopedDrawingContext {
public:
    ScopedDrawingContext(const std::shared_ptr<GVDocumentInterface> &document, bool ignoreUndo) {
        auto context = GVDrawingContext::push();
        context->setCurrentDocument(document);
        // The pushed entry is a copy of the enclosing one, which may be drawing in the canvas, so
        // the flag is cleared here.
        context->setDrawingInCanvas(false);
        // Only ever switched on: passing false keeps an ignoreUndo inherited from the enclosing
        // context.
        if (ignoreUndo) context->setIgnoreUndo(true);
    }
    ~ScopedDrawingContext() { GVDrawingContext::pop(); }
    ScopedDrawingContext(const ScopedDrawingContext &) = delete;
    ScopedDrawingContext &operator=(const ScopedDrawingContext &) = delete;
};

} // namespace

// Collects what rendering needs from the document. A null document, or one without the bitmap
// services, still yields a usable colour space and base image through the fallbacks at the end.
GVGroupLayer::DocumentFacts
GVGroupLayer::documentFacts(const std::shared_ptr<GVDocumentInterface> &document) {
    DocumentFacts facts;
    if (document) facts.canvasBounds = document->canvasBounds();
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(document.get());
    if (services) {
        facts.format = services->bitDepthMode() == 1   ? ci::CIFormat::RGBAh
                       : services->bitDepthMode() == 2 ? ci::CIFormat::RGBAf
                                                       : ci::CIFormat::RGBA8;
        facts.colorSpace = services->colorSpace();
        facts.contextOptions = services->contextOptions();
        facts.useSurface = services->useIOSurface();
        facts.emptyBaseImage = services->emptyBaseImage();
    }
    if (!facts.colorSpace) facts.colorSpace = cg::ColorSpace::sRGB();
    // A plain colour image has no bounds, so it is cropped to a single clear pixel.
    if (!facts.emptyBaseImage)
        facts.emptyBaseImage =
            ci::CIImage::imageWithColor(ci::CIColor::clearColor())->imageByCroppingToRect(QRectF(0, 0, 1, 1));
    return facts;
}

ci::CIImagePtr GVGroupLayer::emptyBaseImage() const {
    return documentFacts(document()).emptyBaseImage;
}

void GVGroupLayer::setStyleChainApplier(StyleChainApplier applier) {
    styleChainApplier() = std::move(applier);
}

// True when the children must first be combined among themselves. A negative mode lets them blend
// straight onto what lies below, but a mask, styles, a preview filter or an opacity under 1 still
// force a separate image. The base group is exempt only from the mode test: with mode 0, opacity 1
// and nothing else set it answers false, where another group answers true.
bool GVGroupLayer::needsSubComposite() const {
    if (compositingMode() >= 0 && !isBaseGroup_) return true;
    if (maskIsEnabled()) return true;
    if (showStyleChain() && !styleChain().empty()) return true;
    if (hasPreviewFilter_) return true;
    return opacity() < 1.0f;
}

ci::CIImagePtr GVGroupLayer::layerCIImageByBlendingOntoImage(GVLayer &layer, const ci::CIImagePtr &background,
                                                             double scale, bool isForScreen) {
    // Groups are tested first because they recurse with their own children. A layer of a kind not
    // handled here adds nothing and the background passes through.
    if (auto *group = dynamic_cast<GVGroupLayer *>(&layer))
        return group->CIImageByBlendingOntoImage(background, scale, isForScreen, nullptr);
    if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(&layer))
        return isForScreen ? bitmap->CIImageForScreenByBlendingOntoImage(background, scale)
                           : bitmap->CIImageByBlendingOntoImage(background, scale);
    // Shape layers come from a folder above this one and draw through their own rendering.
    if (layer.isShape())
        return isForScreen ? layer.CIImageForScreenByBlendingOntoImage(background, scale)
                           : layer.CIImageByBlendingOntoImage(background, scale);
    return background;
}

ci::CIImagePtr GVGroupLayer::CIImageByBlendingOntoImage(const ci::CIImagePtr &background, double scale,
                                                        bool isForScreen, const GVLayer *stopAtLayer) {
    // A copy of the list: a child's rendering must not see the list change under it.
    const auto children = childrenSnapshot();
    if (children.empty()) return background;
    const bool subComposite = needsSubComposite();
    // Starting from nothing keeps the children from seeing the background. Take two overlapping
    // opaque children in a group at opacity 0.5: the upper one hides the lower, then the pair
    // fades once. Fading each child separately would let the lower one show through.
    ci::CIImagePtr accumulated = subComposite ? nullptr : background;
    for (const auto &child : children) {
        // The stop layer itself is left out, along with the children after it. Only direct
        // children are compared, as nested groups are rendered without a stop layer.
        if (child.get() == stopAtLayer) break;
        if (!child->visible()) continue;
        accumulated = layerCIImageByBlendingOntoImage(*child, accumulated, scale, isForScreen);
    }
    // The document renderings of other kinds draw the children only: no mask, filters, fade or blend.
    if (currentDrawingMode() != 0) return accumulated;
    if (!accumulated) return background;
    // Here the children were blended onto the background already, so blending again would apply it
    // twice.
    if (!subComposite) return accumulated;

    // The order matters: styles work on the masked shape, and the opacity fades the styles
    // together with the content.
    ci::CIImagePtr image = maskImage(accumulated, scale);
    image = CIImageWithLayerStylesAppliedFromCIImage(image, background, scale);
    image = imageWithOpacity(image, opacity());
    // A parent being combined apart has no image yet when its first visible child is drawn, so
    // there is nothing to blend with and the mode has no effect.
    if (!background) return image;
    return blendOnto(image, background, compositingMode());
}

ci::CIImagePtr GVGroupLayer::CIImageByBlendingOntoImage(const ci::CIImagePtr &background, double scale) {
    return CIImageByBlendingOntoImage(background, scale, false, nullptr);
}

ci::CIImagePtr GVGroupLayer::CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &background,
                                                                 double scale) {
    return CIImageByBlendingOntoImage(background, scale, true, nullptr);
}

ci::CIImagePtr GVGroupLayer::CIImageByBlendingOntoImage(const ci::CIImagePtr &background,
                                                        const GVLayer *stopAtLayer, double scale) {
    return CIImageByBlendingOntoImage(background, scale, false, stopAtLayer);
}

ci::CIImagePtr GVGroupLayer::CIImage() {
    return CIImageByBlendingOntoImage(emptyBaseImage(), 1.0, false, nullptr);
}

// Returns the image unchanged when the mask is off or is not a bitmap layer. The mask picture is
// built in canvas pixels and scaled only afterwards, because the crop uses the unscaled canvas
// bounds.
ci::CIImagePtr GVGroupLayer::maskImage(const ci::CIImagePtr &image, double scale) {
    if (!image || !maskIsEnabled()) return image;
    auto *mask = dynamic_cast<GVBitmapLayer *>(this->mask().get());
    if (!mask) return image;
    const DocumentFacts facts = documentFacts(document());
    // The mask's picture over white: where the mask has no pixels the group shows.
    const ci::CIImagePtr white =
        ci::CIImage::imageWithColor(ci::CIColor::whiteColor())->imageByCroppingToRect(facts.canvasBounds);
    ci::CIImagePtr maskPicture =
        mask->CIImage()->imageByCompositingOverImage(white)->imageByCroppingToRect(facts.canvasBounds);
    // The mask's values are coverage: they reach the blend as stored, not colour-matched.
    maskPicture = mask->coverageFromCIImage(maskPicture);
    // The image handed in is already at the requested scale, so the mask has to follow; at 0.5 a
    // mask 1000 wide becomes 500.
    if (std::abs(scale - 1) > 1e-6)
        maskPicture = maskPicture->imageByApplyingTransform(QTransform::fromScale(scale, scale));
    // Fading the mask over white weakens it: a mask value of 0 at opacity 0.25 becomes 0.75, so
    // the group shows at three quarters there instead of being hidden.
    if (mask->opacity() < 1.0f)
        maskPicture = imageWithOpacity(maskPicture, mask->opacity())->imageByCompositingOverImage(white);
    return image->imageByApplyingFilter(
        QStringLiteral("CIBlendWithMask"),
        {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(facts.emptyBaseImage)},
         {ci::kCIInputMaskImageKey, QVariant::fromValue(maskPicture)}});
}

ci::CIImagePtr GVGroupLayer::CIImageWithLayerStylesAppliedFromCIImage(const ci::CIImagePtr &image,
                                                                      const ci::CIImagePtr &background,
                                                                      double scale) {
    if (!image || !showStyleChain() || styleChain().empty()) return image;
    const StyleChainApplier &applier = styleChainApplier();
    if (!applier) return image;
    // The applier gets its own copy of the drawing state, so the fields it sets are gone after the
    // pop.
    auto context = GVDrawingContext::push();
    ci::CIImagePtr result = applier(*this, image, background, scale);
    GVDrawingContext::pop();
    return result ? result : image;
}

// ---- Render farm ------------------------------------------------------------------------------------

void GVGroupLayer::layerAddToCompositorInRenderer(GVLayer &layer, GVRenderFarm &farm) {
    // A nested group adds its own children, or a sub-composite of them, instead of being added as
    // a layer.
    if (auto *group = dynamic_cast<GVGroupLayer *>(&layer)) {
        group->addToCompositorInRenderer(farm);
        return;
    }
    if (auto node = farm.currentCompositor()) node->addLayer(layer.shared_from_this());
}

void GVGroupLayer::addToCompositorInRenderer(GVRenderFarm &farm) {
    std::shared_ptr<GVRFComposite> node;
    // The group must be owned by a shared_ptr, since nodes are handed shared pointers.
    auto self = std::static_pointer_cast<GVGroupLayer>(shared_from_this());
    if (needsSubComposite())
        if (auto current = farm.currentCompositor()) {
            current->startSubCompositeForGroupIfNeeded(self);
            // Asked for again because starting the sub-composite may have changed the current
            // compositor. The children added below go to that one, and the stop is sent to the
            // same node.
            node = farm.currentCompositor();
        }
    const auto children = childrenSnapshot();
    for (const auto &child : children)
        if (child->visible()) layerAddToCompositorInRenderer(*child, farm);
    if (needsSubComposite() && node) node->stopSubCompositeForGroupIfNeeded(self);
}

// The same steps as in the direct route, without the final blend; the style chain gets no
// background here.
ci::CIImagePtr GVGroupLayer::postProcessImageForCompositor(const ci::CIImagePtr &image, double scale) {
    ci::CIImagePtr result = maskImage(image, scale);
    result = CIImageWithLayerStylesAppliedFromCIImage(result, nullptr, scale);
    return imageWithOpacity(result, opacity());
}

// ---- Flattened bitmaps ------------------------------------------------------------------------------

cg::ImageRef GVGroupLayer::newCGImageRefWithOptions(const QVariantMap &) {
    const DocumentFacts facts = documentFacts(document());
    // Filters find the document through the current context, so the scope must be open before the
    // image is built and last until the accumulator has drawn it.
    ScopedDrawingContext scope(document(), false);
    auto accumulator = GVImageAccumulator::initWithExtent(facts.canvasBounds, facts.format, facts.colorSpace,
                                                          facts.contextOptions, facts.useSurface);
    if (!accumulator) return nullptr;
    const ci::CIImagePtr image = CIImageByBlendingOntoImage(facts.emptyBaseImage, 1.0, false, nullptr);
    accumulator->fastCopyImage(image, accumulator->extent());
    return accumulator->CGImage();
}

cg::ImageRef GVGroupLayer::newCGImageRefFromSelection() {
    const DocumentFacts facts = documentFacts(document());
    ScopedDrawingContext scope(document(), true);
    // Rendered through the layers' for-screen path, unlike newCGImageRefWithOptions.
    ci::CIImagePtr image = CIImageByBlendingOntoImage(facts.emptyBaseImage, 1.0, true, nullptr);
    QRectF extent = facts.canvasBounds;
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(document().get());
    // Without a selection mask the whole canvas is returned.
    if (ci::CIImagePtr selection = services ? services->canvasSelectionMaskImage() : nullptr) {
        extent = services->canvasSelectionBounds();
        image = image->imageByApplyingFilter(
            QStringLiteral("CIBlendWithMask"),
            {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(facts.emptyBaseImage)},
             {ci::kCIInputMaskImageKey, QVariant::fromValue(selection)}});
        // Moved only after masking, as the mask lies in canvas coordinates. A selection of 100 by
        // 50 at (30, 40) is shifted by (-30, -40), and the extent becomes (0, 0, 100, 50).
        image = image->imageByTranslating(-extent.x(), -extent.y());
        extent.moveTo(0, 0);
    }
    auto accumulator =
        GVImageAccumulator::initWithExtent(extent, facts.format, facts.colorSpace, facts.contextOptions);
    if (!accumulator) return nullptr;
    accumulator->setImage(image);
    return accumulator->CGImage();
}

bool GVGroupLayer::canDrawDirectToScreen() const {
    // One layer with a mode other than 0 is enough to refuse. The modes of groups are not looked
    // at.
    for (const auto &layer : allLayers())
        if (!layer->isGroup() && layer->compositingMode() != 0) return false;
    return true;
}
