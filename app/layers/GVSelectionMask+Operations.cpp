// Operations on the whole selection and the masks other code asks for. The live feather and expansion
// shape every mask handed out (expansion first, then feather) without touching the pixels; baking
// writes them into the pixels as an undoable change and sets the radius back to 0. Clearing an empty
// selection only drops the outline and the filters: feather and expansion are kept.

#include "filters/GVSelectionExpandFilter.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/UndoManager.h"

#include <cmath>

// Names the step being recorded; nothing while undo registration is off (reading a file), so that no
// stale name waits for the user's next step.
void GVSelectionMask::nameUndoStep(const QString &name) {
    ns::UndoManager *manager = undoManager();
    if (document() && manager && manager->isUndoRegistrationEnabled()) document()->setUndoActionName(name);
}

ci::CIImagePtr GVSelectionMask::CIImageForMaskingShouldCropToCanvas(bool crop,
                                                                    bool applyFeatherAndExpansion) {
    // A colour image has no edges, so laying the mask on it makes each pixel opaque: unselected
    // becomes black, half selected becomes mid grey. The crop at the end gives the result a finite
    // extent.
    const ci::CIImagePtr black = ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1));
    ci::CIImagePtr m = CIImageWithLayerStylesAppliedFromCIImage(realtimeCIImage(), nullptr, 1);
    // invertMask passes false here, since the live amounts would otherwise be baked into the
    // pixels and then applied a second time.
    if (applyFeatherAndExpansion) {
        if (expansionAmount_ > 0) m = expandSelectionForImage(m, expansionAmount_);
        if (featherAmount_ > 0) m = featherImage(m, featherAmount_);
    }
    m = imageByApplyingImageSourceAtop(black, m);
    return m->imageByCroppingToRect(crop ? canvasBounds() : frame());
}

ci::CIImagePtr GVSelectionMask::featherImage(const ci::CIImagePtr &image, double radius) {
    if (!image) return nullptr;
    // A blur reaches past the image's edges, so the result is larger than the input and callers
    // crop it where the extent matters. The radius is rounded to single precision first.
    return image->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"),
                                        {{ci::kCIInputRadiusKey, double(float(radius))}});
}

ci::CIImagePtr GVSelectionMask::expandSelectionForImage(const ci::CIImagePtr &image, double radius) {
    if (!image) return nullptr;
    GVSelectionExpandFilter filter;
    filter.setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    filter.setValue(double(float(radius)), ci::kCIInputRadiusKey);
    ci::CIImagePtr output = filter.outputImage();
    // Without filter output the image comes back unexpanded rather than null; only a null input
    // gives null.
    return output ? output : image;
}

cg::ImageRef GVSelectionMask::selectionMask() {
    // Built from the accumulator alone, so the live feather and expansion are not in it. If there
    // is no accumulator the cache stays empty and the next call tries again.
    if (!selectionMaskCache_) {
        willUseUndoAccumulator();
        if (GVImageAccumulator::Ptr accumulator = drawableAccumulator())
            selectionMaskCache_ = accumulator->newCGMask();
    }
    return selectionMaskCache_;
}

void GVSelectionMask::clipInContext(cg::Context &context) {
    // The mask image is placed at the draw delta, as its pixels don't include the position.
    // Without a mask the context stays unclipped.
    if (cg::ImageRef mask = selectionMask()) context.clipToMask(QRectF(drawDelta(), size()), mask);
}

void GVSelectionMask::setFeatherWidth(double width) {
    // An unchanged width leaves no undo step and sends no notification, so calls such as
    // setFeatherWidth(0) on an unfeathered mask cost nothing.
    if (std::abs(featherAmount_ - width) <= 1e-6) return;
    const double old = featherAmount_;
    // Undo goes through this same setter, which registers the opposite change and so provides the
    // redo.
    registerUndo([old](GVLayer &layer) { static_cast<GVSelectionMask &>(layer).setFeatherWidth(old); });
    nameUndoStep(KLLocalizedString("Feather Amount"));
    // Measured on both sides of the assignment because the bounds grow with the amount. Going from
    // 10 to 4 shrinks the margin from 20 to 8, and only the union also repaints the outer ring
    // that has just become empty. The cached pixel bounds stay valid, since the margin is added on
    // each call.
    const QRectF before = selectionBounds();
    featherAmount_ = width;
    const QRectF after = selectionBounds();
    didChangeInRect(GVUnionRectAdd(before, after));
}

void GVSelectionMask::setExpansionWidth(double width) {
    if (std::abs(expansionAmount_ - width) <= 1e-6) return;
    const double old = expansionAmount_;
    registerUndo([old](GVLayer &layer) { static_cast<GVSelectionMask &>(layer).setExpansionWidth(old); });
    nameUndoStep(KLLocalizedString("Selection Expansion"));
    // As with the feather, the old and the new bounds are both redrawn, so a smaller expansion
    // leaves no remains on screen.
    const QRectF before = selectionBounds();
    expansionAmount_ = width;
    const QRectF after = selectionBounds();
    didChangeInRect(GVUnionRectAdd(before, after));
}

// The pixels must be blurred before the width goes to 0, as the blur reads featherAmount_. When an
// expansion is live too, bake that first: the live mask expands before it feathers, and the other
// order gives a different shape.
void GVSelectionMask::bakeFeatherWidth() {
    if (ci::CIImagePtr pixels = translatedCIImageFromUndoContext())
        setCIImage(featherImage(pixels, featherAmount_));
    setFeatherWidth(0);
}

void GVSelectionMask::bakeExpansionWidth() {
    if (ci::CIImagePtr pixels = translatedCIImageFromUndoContext())
        setCIImage(expandSelectionForImage(pixels, expansionAmount_));
    setExpansionWidth(0);
}

void GVSelectionMask::clearSelection() {
    setSelectionPathBuildup(nullptr);
    setStyleChain({});
    // Taken after the style chain is emptied, so styles no longer widen it, and moved into mask
    // coordinates: with a delta of 5, a selection at canvas x 25 is cleared at x 20. Setting the
    // delta to 0 below therefore doesn't affect it.
    const QRectF r = selectionBounds().translated(-drawDelta());
    if (r.width() < 1 || r.height() < 1) return;
    // While this is set, resetSelectionBounds records empty bounds instead of scanning the pixels
    // after the commit.
    isClearingSelection_ = true;
    if (hasAccumulator()) {
        setDrawDelta(QPointF(0, 0));
        // The bounds cover every selected pixel: only they are cleared and kept for the undo.
        if (GVImageAccumulator::Ptr accumulator = drawableAccumulator()) accumulator->clearRect(r);
        commitFrameOfDrawableAccumulator(r);
    }
    invalidateMaskCache();
    setFeatherWidth(0);
    setExpansionWidth(0);
    isClearingSelection_ = false;
    // invalidateMaskCache left the bounds stale; the mask is known to be empty, so this saves the
    // next caller a scan.
    selectionBoundsCache_ = QRectF();
}

void GVSelectionMask::clearCanvasSelection() {
    const QRectF bounds = selectionBounds();
    if (bounds.width() < 1 || bounds.height() < 1) return;
    if (ns::UndoManager *manager = undoManager()) manager->setActionIsDiscardable(true);
    if (document()) document()->setUndoActionName(KLLocalizedString("Clear Selection"));
    std::vector<std::shared_ptr<GVLayer>> layers;
    if (document())
        if (auto base = document()->baseGroup()) layers = base->allLayers();
    // Layers are told before the mask is cleared, while they can still read the selection, and
    // again afterwards. Both passes use the same list.
    for (const auto &layer : layers)
        layer->canvasSelectionWillClear();
    clearSelection();
    for (const auto &layer : layers)
        layer->canvasSelectionDidClear();
}

void GVSelectionMask::invertMask() {
    commitDelta();
    // Feather and expansion stay out and remain live, so they apply to the inverted mask. The
    // image is opaque grey, which lets a colour inversion swap selected and unselected.
    ci::CIImagePtr m = CIImageForMaskingShouldCropToCanvas(false, false);
    const QPointF d = drawDelta();
    // CIMaskToAlpha turns grey back into white with alpha: a pixel selected by a quarter is 0.25,
    // becomes 0.75 when inverted and ends as white at alpha 0.75. The last step undoes the draw
    // delta, because the accumulator holds mask coordinates.
    m = imageByInvertingColors(m)
            ->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha"))
            ->imageByTranslating(-d.x(), -d.y());
    if (GVImageAccumulator::Ptr accumulator = drawableAccumulator()) {
        // The whole extent is replaced, since an inversion also changes pixels far from the old
        // selection.
        accumulator->setImage(m, accumulator->extent());
        commitFrameOfDrawableAccumulator(accumulator->extent());
    }
    invalidateMaskCache();
    if (auto c = canvas()) c->setNeedsDisplay();
    postSelectionDidChange();
    if (document()) document()->setUndoActionName(KLLocalizedString("Selection Invert"));
}

void GVSelectionMask::commitBlackToAlpha() {
    // Black turns transparent and white stays opaque, the form in which the mask stores its
    // pixels.
    ci::CIImagePtr alpha = realtimeCIImage()->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha"));
    setCIImage(alpha);
}

void GVSelectionMask::copySelectionByDelta(QPointF delta) {
    commitDelta();
    GVImageAccumulator::Ptr accumulator = drawableAccumulator();
    if (!accumulator) return;
    const ci::CIImagePtr i = accumulator->image();
    const ci::CIImagePtr c = imageByApplyingImageSourceOver(i, i->imageByTranslating(delta.x(), delta.y()));
    // Only the area the copy lands on changes: pixels from x 10 to 30 copied by 50 touch x 60 to
    // 80. The original stays where it is.
    const QRectF r = accumulator->trimExtent().translated(delta);
    accumulator->setImage(c, r);
    commitFrameOfDrawableAccumulator(r);
    setSurfaceNeedsDisplayInCanvasRect(selectionBounds());
}

cg::ImageRef GVSelectionMask::cachedBrushSelectionTextureForLayer(const GVBitmapLayer &layer) {
    // Only geometry is compared, so two layers with equal bounds and delta share the texture.
    // Pixel changes are covered elsewhere: didChangeInRect and invalidateMaskCache drop it.
    if (brushSelectionTexture_ && layer.bounds() == brushSelectionLayerBounds_ &&
        layer.drawDelta() == brushSelectionLayerDelta_ && drawDelta() == brushSelectionMaskDelta_ &&
        canvasBounds() == brushSelectionCanvasBounds_)
        return brushSelectionTexture_;
    // A texture that no longer fits is released at once; the caller has to build a new one and
    // hand it to cacheBrushSelectionTexture.
    brushSelectionTexture_.reset();
    return nullptr;
}

void GVSelectionMask::cacheBrushSelectionTexture(const cg::ImageRef &texture, const GVBitmapLayer &layer) {
    // These four values are the key that cachedBrushSelectionTextureForLayer compares; a value
    // added to one method must be added to the other.
    brushSelectionTexture_ = texture;
    brushSelectionLayerBounds_ = layer.bounds();
    brushSelectionLayerDelta_ = layer.drawDelta();
    brushSelectionMaskDelta_ = drawDelta();
    brushSelectionCanvasBounds_ = canvasBounds();
}
