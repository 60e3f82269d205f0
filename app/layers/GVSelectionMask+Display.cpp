// How the canvas shows the selection: marching ants along the mask's edge or the outside dimmed by a
// dark checkerboard, the quick-mask overlay, and eight resize handles around the bounds with their
// cursor regions. The overlay is cut to the (scaled) selection bounds before the ants or the dimming
// are computed, so its cost follows the selection's size rather than the canvas's.

#include "filters/GVCanvasZoomFilter.h"
#include "filters/GVMarchingAntsFilter.h"
#include "filters/GVQuickMaskFilter.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLGlobalColors.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVCanvasSurfaceInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/UserDefaults.h"

#include <cmath>

namespace {

// The dark, half-transparent checkerboard that dims the outside of the selection; made once.
ci::CIImagePtr dimmingCheckerboard() {
    // If the generator filter can't be made on the first call, the null image is what stays
    // cached, so each later call returns null too and the dimming branch is skipped.
    static const ci::CIImagePtr board = [] {
        ci::CIFilterPtr filter = ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"));
        if (!filter) return ci::CIImagePtr();
        filter->setValue(10.0, ci::kCIInputWidthKey);
        filter->setValue(QVariant::fromValue(ci::CIColor(0.1, 0.1, 0.1, 0.5)), QStringLiteral("inputColor1"));
        filter->setValue(QVariant::fromValue(ci::CIColor(0.15, 0.15, 0.15, 0.5)),
                         QStringLiteral("inputColor0"));
        return filter->outputImage();
    }();
    return board;
}

// Falls back to the unscaled image when the zoom filter gives no output, so callers can use the
// result without a null check.
ci::CIImagePtr zoomed(const ci::CIImagePtr &image, double scale) {
    GVCanvasZoomFilter zoom;
    zoom.setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    zoom.setInputScale(scale);
    ci::CIImagePtr output = zoom.outputImage();
    return output ? output : image;
}

} // namespace

QRectF GVSelectionMask::expandUpdateRectForLayerOrnaments(const QRectF &rect) const {
    return GVExpandRect(rect, 8);
}

ci::CIImagePtr GVSelectionMask::CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &base,
                                                                    double scale) {
    // May be null. The code below then goes without the accessory checks and uses 1.0 for both the
    // retina and the backing scale.
    GVLayerCanvasServices *services = selectionCanvas();
    const QPointF d = drawDelta();
    // A lambda, so that the accumulator is only prepared when no preview image is used. Its pixels
    // lie in mask coordinates; the translation by the draw delta puts them in canvas coordinates.
    auto accImage = [&] {
        willUseAccumulator();
        ci::CIImagePtr image = hasAccumulator() ? drawableAccumulator()->image() : emptyBaseImage();
        return image->imageByTranslating(d.x(), d.y());
    };
    // A preview image stands in for the pixels, except while the accessory is a scale-and-rotate
    // one: then the accumulator is shown even if a preview exists.
    ci::CIImagePtr m = previewCIImage() && !(services && services->accessoryIsScaleAndRotate())
                           ? previewCIImage()
                           : accImage();
    // Combines the shape or image still being made with the mask for display only; nothing is
    // written to the accumulator here. A moving image takes precedence over the scratch buffer.
    if (lastSelectionPathBounds_.width() != 0 || movingSelectionImage_) {
        ci::CIImagePtr s = movingSelectionImage_;
        if (!s)
            if (GVImageAccumulator::Ptr scratch = scratchBuffer()) s = scratch->image();
        if (s) {
            // The same operators as in mergeLastSelectionPath, so the drag looks like what the
            // merge will commit: 3 intersects, 2 subtracts, and 0 and 1 both lay the shape over
            // the mask.
            if (selectionMode_ == 3)
                m = imageByApplyingDestinationIn(s, m);
            else if (selectionMode_ == 2)
                m = imageByApplyingImageSourceOut(s, m);
            else
                m = imageByApplyingImageSourceOver(s, m);
        }
    }
    // Styles, then expansion, then feather, the order CIImageForMaskingShouldCropToCanvas uses.
    // Feathering first would make the expansion work on an already softened edge, and the screen
    // would differ from the mask handed out.
    m = CIImageWithLayerStylesAppliedFromCIImage(m, nullptr, 1);
    if (expansionAmount_ > 0) m = expandSelectionForImage(m, expansionAmount_);
    if (featherAmount_ > 0) m = featherImage(m, featherAmount_);
    // Already includes the drag shape and the room for feather and expansion. A layer preview
    // below replaces it with the transformed image's extent, because the transform may carry the
    // mask outside these bounds.
    QRectF b = selectionBounds();
    if (auto handler = accessoryDrawHandler(); handler && handler->providesLayerPreview()) {
        m = handler->transformImage(m);
        b = m->extent();
    } else if (services && services->accessoryProvidesLayerPreview()) {
        m = services->accessoryTransformImage(m);
        b = m->extent();
    }
    if (std::abs(scale - 1) > 1e-6) m = zoomed(m, scale);
    // The crop comes after zooming, so the bounds are scaled as well: at scale 2, bounds of 30 by
    // 40 at (10, 20) become 60 by 80 at (20, 40). Cropping to the unscaled rectangle would cut the
    // selection off.
    m = m->imageByCroppingToRect(GVIntegralRect(KLScaleRect(b, scale)));

    ci::CIImagePtr overlay;
    if (ns::UserDefaults::standardUserDefaults().boolForKey(GVDrawMarchingAntsSelectionPreference)) {
        // Made on first use and then kept by the mask; the inputs are set anew on each call.
        if (!antsFilter_) antsFilter_ = GVMarchingAntsFilter::filterWithName();
        const double retina = services ? services->retinaScale() : 1.0;
        // The phase comes from the clock, so each redraw moves the ants on. At a retina scale of 1
        // the divisor is 0.01, which gives 12.5 phase units per unit of KLGlobalTime; at 2 it is
        // 0.005, which gives 25.
        const double t = (KLGlobalTime() / (0.6 / retina / 60)) * 0.125;
        antsFilter_->setValue(QVariant::fromValue(m), ci::kCIInputImageKey);
        antsFilter_->setValue(t, QStringLiteral("timeDelta"));
        antsFilter_->setValue(services ? services->backingScaleFactor() : 1.0, ci::kCIInputScaleKey);
        overlay = antsFilter_->outputImage();
    } else if (ci::CIImagePtr board = dimmingCheckerboard()) {
        // Inside the selection the empty base image lets the canvas show; outside, the board dims it.
        overlay = emptyBaseImage()->imageByApplyingFilter(
            QStringLiteral("CIBlendWithMask"), {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(board)},
                                                {ci::kCIInputMaskImageKey, QVariant::fromValue(m)}});
    }
    // Reached without an overlay when the ants filter gives no output or the checkerboard couldn't
    // be made; the canvas is then shown without a selection.
    if (!overlay) return base;
    return overlay->imageByCompositingOverImage(base);
}

ci::CIImagePtr GVSelectionMask::CIImageForScreenByBlendingOntoImageForQuickMask(const ci::CIImagePtr &base) {
    ci::CIImagePtr m = previewCIImage() ? previewCIImage() : CIImageForMasking();
    m = applyScratchPadBlendings(m);
    // A gradient being dragged on the quick mask shows live: the mask as it will be on release.
    // Laid on black and cut to the canvas like the mask outside a drag, so that the tint reads the
    // same levels the release commits.
    if (hasLiveGradient() && hasAccumulator())
        if (ci::CIImagePtr pixels = drawableAccumulator()->image()) {
            const QPointF delta = drawDelta();
            const ci::CIImagePtr live = imageWithLiveGradient(
                pixels->imageByTranslating(delta.x(), delta.y()), LiveGradient::OnQuickMask);
            m = imageByApplyingImageSourceAtop(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1)), live)
                    ->imageByCroppingToRect(canvasBounds());
        }
    // Remembered before the styles and the tint run, since filters may enlarge the image. Both
    // results are cut back to this extent, so the overlay keeps the mask's area.
    const QRectF e = m->extent();
    if ((!styleChain().empty() && showStyleChain()) || zaredaPreviewFilter())
        m = CIImageWithLayerStylesAppliedFromCIImage(m, nullptr, 1)->imageByCroppingToRect(e);
    if (!ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("quickmaskShowOriginal"))) {
        static const std::shared_ptr<GVQuickMaskFilter> tint = GVQuickMaskFilter::filterWithName();
        tint->setValue(QVariant::fromValue(m), QStringLiteral("inputMask"));
        if (ci::CIImagePtr tinted = tint->outputImage()) m = tinted->imageByCroppingToRect(e);
    }
    // Enlarging goes through the canvas zoom filter, reducing through a plain transform, and a
    // scale of 1 leaves the image as it is. The preview block runs afterwards and so receives an
    // already scaled image along with the scale.
    const double scale = canvas() ? canvas()->scale() : 1.0;
    if (scale > 1)
        m = zoomed(m, scale);
    else if (scale < 1)
        m = m->imageByApplyingTransform(QTransform::fromScale(scale, scale));
    if (PreviewBlock block = previewBlock()) m = block(m, scale);
    return m->imageByApplyingFilter(QStringLiteral("CISourceOverCompositing"),
                                    {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(base)}});
}

// Canvas coordinates are y-up, so QRectF's top(), the smaller y, is the lower edge. Knobs are
// numbered in rows from the upper edge: 1 to 3 above, 4 and 5 at the sides, 6 to 8 below. For
// bounds from (0, 0) to (100, 50), knob 2 lies at (50, 50) and knob 7 at (50, 0). The list itself
// runs round the edge, starting at the lower left.
std::vector<std::pair<QPointF, int>> GVSelectionMask::handlePoints(const QRectF &b) {
    const double minX = b.left(), maxX = b.right(), minY = b.top(), maxY = b.bottom();
    const double midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
    return {{{minX, minY}, 6}, {{minX, midY}, 4}, {{minX, maxY}, 1}, {{midX, maxY}, 2},
            {{maxX, maxY}, 3}, {{maxX, midY}, 5}, {{maxX, minY}, 8}, {{midX, minY}, 7}};
}

bool GVSelectionMask::drawSCTMRect(const QRectF &, GVCanvasSurfaceInterface &surface) {
    GVLayerCanvasServices *services = selectionCanvas();
    const bool mouseDown = services ? services->isInMouseDown() : KLEventAdditions::mouseIsDown();
    // False tells the caller that no handles were drawn.
    if (mouseDown || !services) return false;
    const double scale = canvas() ? canvas()->scale() : 1.0;
    // The handles are placed on the scaled bounds, while resetCursorRectsInCanvas keeps canvas
    // coordinates and passes the zoom to the region helper instead.
    const QRectF b = GVIntegralRect(KLScaleRect(selectionBounds(), scale));
    for (const auto &[point, knob] : handlePoints(b))
        services->drawHandle(surface.CGContext(), point);
    return true;
}

void GVSelectionMask::resetCursorRectsInCanvas(GVLayerCanvasServices &canvasServices) {
    // With tool 16 selected, a handle resizes the layers; with other tools it resizes the
    // selection itself.
    const bool move = canvasServices.selectedToolTag() == 16;
    const QRectF b = selectionBounds();
    const double zoom = canvas() ? canvas()->scale() : 1.0;
    // The click blocks are handed to the canvas and may outlive the mask, so they hold it weakly.
    // If it is gone by the time of the click, only the trim is skipped.
    std::weak_ptr<GVLayer> weak = weak_from_this();
    for (const auto &[point, knob] : handlePoints(b)) {
        const QRectF region =
            GVHandleRectForPointWithScaleAndZoom(point, canvasServices.retinaScale(), zoom > 0 ? zoom : 1.0);
        // A plain copy for the lambda, because C++17 doesn't allow capturing a structured binding.
        const int k = knob;
        canvasServices.addCanvasCursorRect(
            region, canvasServices.cursorForKnob(knob, point, b),
            [move, k, weak](GVLayerCanvasServices &canvas, const QVariantMap &event) {
                if (move) {
                    canvas.beginResizingLayersWithHandle(k, event);
                    return;
                }
                // Trimming has to come before the resize begins, so that the resize starts from
                // the trimmed mask.
                if (auto layer = std::static_pointer_cast<GVSelectionMask>(weak.lock()))
                    layer->trimToOpaqueFrame();
                canvas.beginResizingSelectionWithHandle(k, event);
            });
    }
}

void GVSelectionMask::updateHandles() {
    // Grows the bounds by 1 and then by the 8 for the handles, the same area setDrawDelta redraws.
    setSurfaceNeedsDisplayInCanvasRect(expandUpdateRectForLayerOrnaments(GVExpandRect(selectionBounds(), 1)));
}
