/*
 * Converts between canvas and layer coordinates and extracts the selected pixels as contexts,
 * images or Core Image pictures. The conversions rest on one relation, canvas point = layer point
 * + drawDelta(). The image getters prefer a floating image where they check for one and otherwise
 * build on newContextRefFromSelectionWithOptions(), which crops to the selection and returns
 * pixels that start at the origin. Callers that need them in place must translate them back.
 */
#include "foundation/GVGeometry.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVLayerCanvasServices.h"

#include <cmath>
#include <cstring>

namespace {

// Pushes a drawing context for the document and pops it when the scope ends, on every path.
class DrawingContextScope {
public:
    explicit DrawingContextScope(const std::shared_ptr<GVDocumentInterface> &document) {
        GVDrawingContext::push()->setCurrentDocument(document);
    }
    ~DrawingContextScope() { GVDrawingContext::pop(); }
    // A copy would pop the context a second time.
    DrawingContextScope(const DrawingContextScope &) = delete;
    DrawingContextScope &operator=(const DrawingContextScope &) = delete;
};

// A context over its own copy of the pixels, independent of the buffer the source belongs to.
cg::BitmapContextRef ownedCopy(const cg::BitmapContextRef &context) {
    if (!context) return nullptr;
    cg::BitmapContextRef copy = cg::BitmapContext::create(context->format(), nullptr);
    // The copy is created with the same format, so both buffers share row length and byte count
    // and can be copied in one block.
    if (copy) std::memcpy(copy->data(), context->constData(), context->format().byteCount());
    return copy;
}

} // namespace

QPointF GVBitmapLayer::translateCanvasPointToLayerPoint(QPointF point) const {
    return point - drawDelta();
}

QPointF GVBitmapLayer::translateLayerPointToCanvasPoint(QPointF point) const {
    return point + drawDelta();
}

QRectF GVBitmapLayer::translateCanvasRectToLayerRect(const QRectF &rect) const {
    return rect.translated(-drawDelta());
}

QRectF GVBitmapLayer::translateLayerRectToCanvasRect(const QRectF &rect) const {
    return rect.translated(drawDelta());
}

QPointF GVBitmapLayer::translateLayerPointToCanvasViewPoint(QPointF point) const {
    // Without a canvas the scale counts as 1.
    auto canvas = this->canvas();
    return GVScalePoint(translateLayerPointToCanvasPoint(point), canvas ? canvas->scale() : 1.0);
}

QPointF GVBitmapLayer::flooredLayerPointFromCanvasPoint(QPointF canvasPoint) const {
    const QPointF p = translateCanvasPointToLayerPoint(canvasPoint);
    // Floored after the translation, so -0.2 becomes -1 and stays outside the layer instead of
    // landing on pixel 0.
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

void GVBitmapLayer::appendToNeedsDisplayLayerRect(const QRectF &layerRect) {
    appendToNeedsDisplayInCanvasRect(translateLayerRectToCanvasRect(layerRect));
}

QRectF GVBitmapLayer::translatedCanvasSelectionRectForLayer() {
    if (!services().canvasSelectionMaskImage()) return bounds();
    return translateCanvasRectToLayerRect(services().canvasSelectionBounds());
}

ci::CIImagePtr GVBitmapLayer::translatedSelectionMaskForLayer() {
    const ci::CIImagePtr mask = services().canvasSelectionMaskImage();
    const QPointF delta = drawDelta();
    return mask ? mask->imageByTranslating(-delta.x(), -delta.y()) : nullptr;
}

// The size of the result depends on the selection: without one it is the whole committed layer,
// with one a buffer as large as the selection's bounds, whose origin is the selection's corner.
// Returns null when no buffer can be had.
cg::BitmapContextRef GVBitmapLayer::newContextRefFromSelectionWithOptions(const QVariantMap &) {
    willUseUndoAccumulator();
    GVImageAccumulator::Ptr committed = readOnlyAccumulator();
    if (!committed) return nullptr;
    const ci::CIImagePtr selection = services().canvasSelectionMaskImage();
    if (!selection) {
        // The whole committed layer; the layer's mask and filters are not applied here.
        cg::BitmapContextRef copy;
        committed->readCGContextWithBlock(
            [&](const cg::BitmapContextRef &context) { copy = ownedCopy(context); });
        return copy;
    }
    const QRectF selected = services().canvasSelectionBounds();
    // Rounded up so that a fractional edge keeps its last pixel: a width of 10.2 gives 11.
    GVImageAccumulator::Ptr buffer = emptyAccumulatorWithExtent(
        QRectF(0, 0, std::ceil(selected.width()), std::ceil(selected.height())), useIOSurface());
    if (!buffer) return nullptr;
    ci::CIImagePtr picture;
    {
        DrawingContextScope scope(document());
        picture = CIImage();
    }
    // Picture and mask are blended while both are in canvas coordinates; only then is the result
    // shifted to the buffer's origin. Shifting the picture first would cut out the wrong region.
    picture = picture->imageByApplyingFilter(
        QStringLiteral("CIBlendWithMask"),
        {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(ci::CIImage::emptyImage())},
         {ci::kCIInputMaskImageKey, QVariant::fromValue(selection)}});
    picture = picture->imageByTranslating(-selected.x(), -selected.y());
    buffer->setImage(picture, GVExpandRect(buffer->extent(), 1));
    // The temporary buffer's own context shares its memory, which goes away with the buffer.
    cg::BitmapContextRef copy;
    buffer->readCGContextWithBlock([&](const cg::BitmapContextRef &context) { copy = ownedCopy(context); });
    return copy;
}

cg::ImageRef GVBitmapLayer::newImageRefFromSelectionWithOptions(const QVariantMap &options) {
    // A floating image wins over the selection, and the options have no effect on it.
    if (floatImage_) return floatImage_->CGImage();
    cg::BitmapContextRef context = newContextRefFromSelectionWithOptions(options);
    return context ? context->createImage() : nullptr;
}

cg::ImageRef GVBitmapLayer::newImageRefFromSelectionShouldAttachLayerStyles(bool attach) {
    return newImageRefFromSelectionWithOptions({{GVLayerShouldApplyLayerFiltersKey, attach}});
}

ci::CIImagePtr GVBitmapLayer::newCIImageRefFromSelectionShouldAttachLayerStyles(bool attach) {
    if (floatImage_) {
        ci::CIImagePtr floating = floatImage_->CIImage();
        // Moves the picture from wherever its extent starts to the floating frame: an extent at
        // (2, 3) and a frame at (40, 50) give a shift of (38, 47).
        return floating ? floating->imageByTranslating(floatImageFrame_.x() - floating->extent().x(),
                                                       floatImageFrame_.y() - floating->extent().y())
                        : nullptr;
    }
    cg::BitmapContextRef context =
        newContextRefFromSelectionWithOptions({{GVLayerShouldApplyLayerFiltersKey, attach}});
    if (!context) return nullptr;
    ci::CIImagePtr image = ci::CIImage::imageWithCGImage(context->createImage(), CIImageOptions());
    if (services().canvasSelectionMaskImage()) {
        // The cropped pixels start at zero, so they go to the selection's corner in the layer
        // first and then by the delta to the canvas. For a selection at (50, 60) and a delta of
        // (10, 20) that is (40, 40), then (50, 60). Without a selection only the delta applies.
        const QPointF origin = translatedCanvasSelectionRectForLayer().topLeft();
        image = image->imageByTranslating(origin.x(), origin.y());
    }
    const QPointF delta = drawDelta();
    return image->imageByTranslating(delta.x(), delta.y());
}

// With a selection the picture starts at the origin, not at the selection's place;
// translatedCIImageFromSelection() adds the offset. Without one it is the layer's ordinary
// CIImage().
ci::CIImagePtr GVBitmapLayer::CIImageFromSelection() {
    if (!services().canvasSelectionMaskImage()) return CIImage();
    DrawingContextScope scope(document());
    cg::ImageRef pixels = newImageRefFromSelectionShouldAttachLayerStyles(true);
    return pixels ? ci::CIImage::imageWithCGImage(pixels, CIImageOptions()) : nullptr;
}

ci::CIImagePtr GVBitmapLayer::translatedCIImageFromSelection() {
    ci::CIImagePtr image = CIImageFromSelection();
    // This corner is in layer coordinates, so the moved picture lies where the selection is within
    // the layer, not on the canvas.
    const QPointF origin = translatedCanvasSelectionRectForLayer().topLeft();
    if (!services().canvasSelectionMaskImage()) return image;
    return image ? image->imageByTranslating(origin.x(), origin.y()) : nullptr;
}

void GVBitmapLayer::selectAll() {
    // Selects the canvas area, not the layer's bounds, and does nothing while the layer has no
    // canvas services.
    if (GVLayerCanvasServices *canvas = canvasServices())
        canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(canvasBounds()), 0, false);
}
