// The rectangles a bitmap layer can be trimmed to, in canvas coordinates: the bounds of its
// non-transparent pixels, the largest rectangle opaque inside, and the bounds of everything that
// differs from its border colour (through its shown filters when it has them). A layer whose pixels
// all equal its border colour has nothing to trim to and is left as it is. The canvas asks what differs
// from the layer's surroundings on the canvas: its border colour only where it covers the canvas.

#include "foundation/GVPixelScan.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLOpaqueInnerBounds.h"
#include "foundation/KLPixelTrim.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVSnapShapeInterface.h"

#include <algorithm>

QRectF GVBitmapLayer::opaqueInnerFrame() {
    GVImageAccumulator::Ptr main = drawableAccumulator();
    if (!main) return {};
    QRectF inner;
    main->readCGContextWithBlock([&](const cg::BitmapContextRef &context) {
        const QRectF opaque = GVOpaqueBoundsForBitmapContext2(context);
        if (!opaque.isEmpty()) inner = KLOpaqueInnerBoundsForBitmapContext(context, opaque);
    });
    return inner.isEmpty() ? QRectF() : translateLayerRectToCanvasRect(inner);
}

QRectF GVBitmapLayer::trimableFrameWithTolerance(int tolerance) {
    return trimableFrameAgainstEdge(tolerance, false);
}

QRectF GVBitmapLayer::canvasTrimableFrameWithTolerance(int tolerance) {
    // Where the canvas reaches beyond the layer it shows transparency, so the layer stands apart from
    // that and not from its own border colour (a red square layer on a larger canvas keeps the square).
    const bool coversCanvas = frame().contains(QRectF(QPointF(0, 0), canvasSize()));
    return trimableFrameAgainstEdge(tolerance, !coversCanvas);
}

QRectF GVBitmapLayer::trimableFrameAgainstEdge(int tolerance, bool transparentEdge) {
    willUseUndoAccumulator();
    if (showStyleChain() && !styleChain().empty()) {
        // The filters may draw beyond the pixels (a shadow): trim the filtered picture of the canvas.
        cg::BitmapContextRef filtered = newCGContextWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}});
        if (filtered) {
            const std::optional<KLPixelValue> edge = GVEdgePixelInBitmapContext(filtered);
            if (!edge) return {};
            return GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(filtered, *edge, tolerance,
                                                                     filtered->width(), filtered->height());
        }
    }
    GVImageAccumulator::Ptr committed = readOnlyAccumulator();
    if (!committed) return {};
    QRectF trim;
    committed->readCGContextWithBlock([&](const cg::BitmapContextRef &context) {
        const std::optional<KLPixelValue> edge = transparentEdge ? std::optional<KLPixelValue>(KLPixelValue())
                                                                 : GVEdgePixelInBitmapContext(context);
        if (!edge) return;
        // Nothing beyond the canvas's right and top edges counts.
        const QSizeF far = canvasSize() - QSizeF(drawDelta().x(), drawDelta().y());
        const size_t w = size_t(std::max(0.0, far.width()));
        const size_t h = size_t(std::max(0.0, far.height()));
        trim = GVTrimBoundsForBitmapContextUsingPixelBoundedByWH(context, *edge, tolerance, w, h);
    });
    return trim.isEmpty() ? QRectF() : translateLayerRectToCanvasRect(trim);
}

void GVBitmapLayer::trim() {
    willUseUndoAccumulator();
    const QRectF r = trimableFrame();
    // Every pixel equals the border colour: there is nothing to keep apart, so nothing changes.
    if (r.isEmpty()) return;
    cropToRect(r, false);
    setDrawDelta(r.topLeft());
    setActionName(KLLocalizedString("Trim"));
}

void GVBitmapLayer::trimToOpaqueFrame() {
    const QRectF opaque = opaqueFrame();
    if (!opaque.isEmpty() && (opaque != frame() || drawDelta() != QPointF(0, 0))) {
        cropToRect(opaque, false);
        setDrawDelta(opaque.topLeft());
        setActionName(KLLocalizedString("Trim to Opaque Bounds"));
    }
    if (mask() && maskIsLinked())
        if (auto maskLayer = std::dynamic_pointer_cast<GVBitmapLayer>(mask())) maskLayer->trimToOpaqueFrame();
}

void GVBitmapLayer::trimToInnerOpaqueFrame() {
    const QRectF inner = opaqueInnerFrame();
    if (!inner.isEmpty() && (inner != bounds() || drawDelta() != QPointF(0, 0))) {
        cropToRect(inner, false);
        setDrawDelta(inner.topLeft());
        setActionName(KLLocalizedString("Trim to Inner Opaque Bounds"));
        if (mask() && maskIsLinked())
            if (auto maskLayer = std::dynamic_pointer_cast<GVBitmapLayer>(mask())) {
                maskLayer->cropToRect(inner);
                maskLayer->setDrawDelta(inner.topLeft());
            }
    }
}

quint64 GVBitmapLayer::countOfPixels() {
    quint64 count = quint64(std::max(0, width())) * quint64(std::max(0, height()));
    if (mask()) count += mask()->countOfPixels();
    return count;
}

void GVBitmapLayer::addRectsToSnapShape(GVSnapShapeInterface &shape) {
    const QRectF opaque = opaqueFrame();
    if (!opaque.isEmpty()) shape.addSnapRect(opaque);
}
