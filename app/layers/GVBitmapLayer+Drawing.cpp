// The pictures a bitmap layer gives besides its screen compositing: itself drawn as one raster into a
// surface (vector export), a rectangle of its committed pixels, its pixels with options (filters,
// mask, canvas size, an image on top) and encoded data. The common path (no filters, no mask, not
// canvas-sized) hands out the main buffer's own image without copying pixels.

#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVImageConversions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVCanvasSurfaceInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/UserDefaults.h"

namespace {

using bitmap_editing::DocumentContextScope;

// The drawing mode of a vector export's mixed (raster inside vector) representation.
constexpr int mixedPDFDrawingMode = 3;

// The cast relies on the layer's mode numbers running in the same order as the enum, with
// PlusLighter as the highest. Negative or larger numbers fall back to Normal.
cg::BlendMode cgBlendModeOf(int compositingMode) {
    if (compositingMode < 0 || compositingMode > int(cg::BlendMode::PlusLighter))
        return cg::BlendMode::Normal;
    return cg::BlendMode(compositingMode);
}

} // namespace

// Takes over only in the mixed export mode and otherwise leaves the drawing to the base class.
// Filters, mask and opacity are applied in that order, then the result becomes one canvas-sized
// raster. The blend mode isn't baked in: the target context applies it as the raster is drawn.
// False means nothing was drawn.
bool GVBitmapLayer::drawSCTMRect(const QRectF &rect, GVCanvasSurfaceInterface &surface) {
    auto current = GVDrawingContext::currentContext();
    if (!current || current->drawingMode() != mixedPDFDrawingMode)
        return GVLayer::drawSCTMRect(rect, surface);
    ci::CIImagePtr image;
    {
        DocumentContextScope scope(document());
        image = CIImage();
        if (image) image = CIImageWithLayerStylesAppliedFromCIImage(image, nullptr, 1);
        if (image) image = maskImage(image, 1);
        if (image) image = imageWithOpacity(image, opacity());
    }
    if (!image) return false;
    GVImageAccumulator::Ptr buffer = emptyAccumulatorWithExtent(canvasBounds(), false);
    if (!buffer) return false;
    buffer->fastCopyImage(image, buffer->extent());
    cg::ImageRef pixels = buffer->CGImage();
    if (!pixels) return false;
    cg::Context &context = surface.CGContext();
    // Saved and restored so that this layer's blend mode doesn't carry over to whatever is drawn
    // into the surface next.
    context.saveGState();
    context.setBlendMode(cgBlendModeOf(compositingMode()));
    context.drawImage(buffer->extent(), pixels);
    context.restoreGState();
    return true;
}

cg::ImageRef GVBitmapLayer::newImageRefFromFrame(const QRectF &layerRect) {
    commitDelta();
    GVImageAccumulator::Ptr committed = readOnlyAccumulator();
    if (!committed) return nullptr;
    cg::ImageRef whole = committed->CGImage();
    // A request for the full extent gets the whole image without a crop. For a part, the flip
    // turns y = 10, height 20 in a buffer 100 high into row 70 from the top (100 - 10 - 20).
    if (!whole || layerRect == committed->extent()) return whole;
    // The image's rows run from the top; the rectangle counts from the bottom-left pixel.
    return cg::Image::createWithImageInRect(whole, KLFlipRectInRect(layerRect, committed->extent()));
}

// Works in two stages: first get the layer's pixels, rendered or straight from the main buffer,
// then place them on the canvas and add the top image if needed. Each stage is skipped when the
// result already fits the request.
cg::ImageRef GVBitmapLayer::newCGImageRefWithOptions(const QVariantMap &options) {
    const bool canvasSized = options.value(GVLayerShouldRenderAtCanvasSizeKey).toBool();
    const bool maskWanted = options.value(GVLayerShouldApplyMaskKey).toBool() && mask();
    // An empty chain counts as no filters, so asking for filters on a plain layer still takes the
    // path without rendering.
    const bool filtersWanted =
        options.value(GVLayerShouldApplyLayerFiltersKey).toBool() && !styleChain().empty();
    const QVariant topValue = options.value(GVLayerCompositeTopImageKey);
    const ci::CIImagePtr top =
        topValue.canConvert<ci::CIImagePtr>() ? topValue.value<ci::CIImagePtr>() : nullptr;

    cg::ImageRef image;
    // Stays zero for a rendered image; only the main buffer's own image needs the layer's offset
    // added later.
    QPointF origin;
    // A plain layer that exactly covers the canvas is its own canvas-sized picture: no rendering.
    const bool coversCanvas = drawDelta() == QPointF(0, 0) && size() == canvasSize();
    if ((canvasSized && !coversCanvas) || maskWanted || filtersWanted) {
        QVariantMap rendering = options;
        // The top image is composited further down, so leaving it in these options could put it on
        // twice.
        rendering.remove(GVLayerCompositeTopImageKey);
        rendering.insert(GVLayerShouldApplyMaskKey, maskWanted);
        GVImageAccumulator::Ptr rendered = imageAccumulatorWithOptions(rendering);
        image = rendered ? rendered->CGImage() : nullptr;
    } else {
        willUseUndoAccumulator();
        willUseAccumulator();
        image = hasAccumulator() ? drawableAccumulator()->CGImage() : nullptr;
        origin = drawDelta();
    }
    if (!image) return nullptr;
    // Here the image keeps the layer's own size, and the caller isn't told its offset on the
    // canvas.
    if (!canvasSized && !top) return image;
    const QSizeF canvas = canvasSize();
    if (canvasSized && origin == QPointF(0, 0) && double(image->width()) == canvas.width() &&
        double(image->height()) == canvas.height() && !top)
        return image;
    // Also reached for a top image without the canvas-size option, so adding one always gives a
    // canvas-sized result, with anything beyond the canvas cut off.
    GVImageAccumulator::Ptr buffer = emptyAccumulatorWithExtent(canvasBounds(), false);
    if (!buffer) return nullptr;
    ci::CIImagePtr picture =
        ci::CIImage::imageWithCGImage(image, CIImageOptions())->imageByTranslating(origin.x(), origin.y());
    if (top) picture = top->imageByCompositingOverImage(picture);
    buffer->fastCopyImage(picture, buffer->extent());
    return buffer->CGImage();
}

QByteArray GVBitmapLayer::layerDataForUTI(const QString &type) {
    // Neither mask nor canvas size is asked for, so the encoded picture is the layer's own pixels
    // at their own size.
    cg::ImageRef pixels = newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
    if (!pixels) return {};
    return KLImageDataFromImageRefWithType(pixels, type, {});
}

void GVBitmapLayer::drawOutsideCanvas(cg::Context &context, const QRectF &) {
    if (hasAccessoryDrawHandler()) return;
    if (!ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("drawBitmapFrame"))) return;
    if (canvasBounds().contains(frame())) return;
    // During a preview the outline follows the preview's extent, which may differ from the stored
    // pixels.
    const QRectF shown = previewCIImage_ ? previewCIImage_->extent() : frame();
    const auto view = canvas();
    const QRectF r = GVIntegralRect(KLScaleRect(shown, view ? view->scale() : 1.0));
    // Smaller rectangles would turn inside out under the half-pixel inset below. That inset
    // centres the one-unit line on whole pixels: an edge at 0 is stroked at 0.5 and covers 0 to 1.
    if (r.width() < 1 || r.height() < 1) return;
    context.saveGState();
    context.setStrokeColor(cg::Color::gray(0.5, 1));
    context.setLineWidth(1);
    context.strokeRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    context.restoreGState();
}

void GVBitmapLayer::layerWasSelected() {
    GVLayer::layerWasSelected();
    // The same test as in drawOutsideCanvas: a layer wholly inside the canvas has no outline to
    // repaint.
    if (!canvasBounds().contains(frame())) setCanvasNeedsDisplayInRect(frame());
    const int tool = services().selectedToolTag();
    const GVLayerCanvasServices *canvas = canvasServices();
    // Painting tools: the committed copy is ready before the first stroke.
    if ((tool == 15 || tool == 26 || tool == 17) && canvas && canvas->isMainWindow())
        willUseUndoAccumulator();
}

void GVBitmapLayer::layerWasUnselected() {
    GVLayer::layerWasUnselected();
    if (!canvasBounds().contains(frame())) setCanvasNeedsDisplayInRect(frame());
}
