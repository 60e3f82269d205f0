// The screen image: how changes reach the canvas, and the document's composite at the current zoom
// over a checkerboard, cached until something changes. Only the dirty canvas rectangle is rendered
// again, into a screen-resolution buffer (the blit buffer); the rest comes from that buffer. Also the
// backdrop behind the image, and the overlay content drawn into the overlay surface.

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVSurfaceRuler.h"

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvasGrid.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "filters/GVCanvasZoomFilter.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLGraphicsState.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVRenderFarm.h"
#include "layers/GVSelectionMask.h"
#include "shell/GVUI.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

bool pref(const QString &key, bool fallback) {
    const QVariant value = ns::UserDefaults::standardUserDefaults().objectForKey(key);
    // A key with nothing stored comes back as an invalid variant and takes the fallback, so a
    // stored false still switches off a preference that is on by default.
    return value.isValid() ? value.toBool() : fallback;
}

// The blit buffer is used while "preCanvasBlit" (on by default) or "canvasSWBlit" is on.
bool blitRoad() {
    return pref(QStringLiteral("preCanvasBlit"), true) || pref(QStringLiteral("canvasSWBlit"), false);
}

// Origin floored and far edge raised, after cutting the values to 11 decimal places (so that
// 2.00000000000001 stays 2).
QRectF integralCut(const QRectF &rect) {
    auto cut = [](double v) { return std::round(v * 1e11) / 1e11; };
    const double x0 = std::floor(cut(rect.x())), y0 = std::floor(cut(rect.y()));
    // The far edges are worked out from the unrounded origin, not from x0 and y0. With x 1.2 and
    // width 2.5 the result runs from 1 to 4: the edge 3.7 is raised to 4 and the width becomes 3.
    const double x1 = std::ceil(cut(rect.x() + rect.width())), y1 = std::ceil(cut(rect.y() + rect.height()));
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// The smallest rectangle around both. Unlike QRectF::united it does not skip a null rectangle: the
// position of an empty one still stretches the result, so callers that gather a union start from
// the first real rectangle.
QRectF unite(const QRectF &a, const QRectF &b) {
    const double x0 = std::min(a.x(), b.x()), y0 = std::min(a.y(), b.y());
    const double x1 = std::max(a.x() + a.width(), b.x() + b.width());
    const double y1 = std::max(a.y() + a.height(), b.y() + b.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// How many screen pixels a change reaches when the composite is reduced below 100 %: the lobes of the
// reduction filter (three output pixels on each side).
constexpr double ScreenReduceReach = 3;

// A rectangle contains itself, so repeats count as held. A negative outer width, which
// canvasDirtyRect_ has while nothing is pending, contains nothing.
bool containsRect(const QRectF &outer, const QRectF &inner) {
    return outer.width() >= 0 && inner.x() >= outer.x() && inner.y() >= outer.y() &&
           inner.x() + inner.width() <= outer.x() + outer.width() &&
           inner.y() + inner.height() <= outer.y() + outer.height();
}

double area(const QRectF &r) {
    return r.width() * r.height();
}

// Adds a dirty rectangle to the few kept: one that another holds adds nothing, one that holds others
// replaces them, and two that overlap or touch so much that their union is no larger than both are
// merged; beyond GVCanvas::MaxDirtyRects everything becomes one union.
void addDirtyRect(std::vector<QRectF> &rects, QRectF r) {
    for (const QRectF &q : rects)
        if (containsRect(q, r)) return;
    bool merged = true;
    // Each merge makes r larger, so it may now swallow or touch rectangles that were passed over
    // before; the scan therefore starts again from the front. It ends because each round that
    // merges also removes one entry. The erase invalidates the iterator, hence the break right
    // after it.
    while (merged) {
        merged = false;
        for (auto it = rects.begin(); it != rects.end(); ++it) {
            const QRectF u = unite(*it, r);
            // Two 10 by 10 squares side by side have a union of 200, equal to their areas
            // together, and are merged. With a gap of 10 between them the union is 300 against
            // 200, so they stay apart and the gap is not drawn again.
            if (containsRect(r, *it) || area(u) <= area(*it) + area(r)) {
                r = u;
                rects.erase(it);
                merged = true;
                break;
            }
        }
    }
    rects.push_back(r);
    if (rects.size() > GVCanvas::MaxDirtyRects) {
        QRectF all = rects.front();
        for (const QRectF &q : rects)
            all = unite(all, q);
        rects.assign(1, all);
    }
}

} // namespace

// ---- Invalidation ----

void GVCanvas::setCanvasNeedsDisplayInChangeOfRect(const QRectF &before, const QRectF &after, double grow) {
    // Marks only what differs between two states of a rectangle, so it suits content whose common
    // interior looks the same before and after. If one side is empty the other is the whole
    // change; if both are, nothing is marked.
    const bool hadBefore = before.width() > 0 && before.height() > 0;
    if (!hadBefore || !(after.width() > 0 && after.height() > 0)) {
        const QRectF only = hadBefore ? before : after;
        if (only.width() > 0 && only.height() > 0)
            setCanvasNeedsDisplayInRect(GVExpandRect(only, grow), false);
        return;
    }
    // Whole pixels outwards: the parts of each that the other leaves out (an L when a rectangle grows
    // from one corner), each grown so that what is drawn along their edges is redrawn too.
    const QRegion changed = QRegion(before.toAlignedRect()).xored(QRegion(after.toAlignedRect()));
    // Growing from 100 by 100 to 120 by 110 at the same origin leaves two parts: 20 by 100 on the
    // right and 120 by 10 along the other edge. More parts than the dirty list can hold would be
    // united there anyway, so the union is marked at once.
    if (changed.rectCount() > int(MaxDirtyRects)) {
        setCanvasNeedsDisplayInRect(GVExpandRect(GVUnionRect(before, after), grow), false);
        return;
    }
    for (const QRect &part : changed)
        setCanvasNeedsDisplayInRect(GVExpandRect(QRectF(part), grow), false);
}

// Records a change given in canvas pixels and marks the part of the view that shows it. What is
// pending is held twice: canvasDirtyRect_ is the union, and canvasDirtyRects_ the few separate
// rectangles that let CIImageForScreen leave out the space between them. Nothing is rendered here.
void GVCanvas::setCanvasNeedsDisplayInRect(const QRectF &rect, bool shouldDestroyCache) {
    QRectF r = rect;
    if (!pref(QStringLiteral("preCanvasBlit"), true))
        r = r.intersected(translateViewRectToCanvas(visibleRect()));
    // This comes before the size test below, so a call with an empty rectangle can still drop the
    // cached screen image and the farm's caches.
    if (shouldDestroyCache) {
        screenImageCache_.reset();
        if (renderFarm_) renderFarm_->clearCaches();
    }
    // Sub-pixel, empty, NaN and already pending rectangles change nothing pending.
    if (!(r.width() >= 1) || !(r.height() >= 1)) return;
    if (r == canvasDirtyRect_) return;
    // Once there is a list, its members are tested and not their union: a rectangle in the gap
    // between two dirty ones lies within the union but in neither of them, and must still be
    // added.
    if (canvasDirtyRects_.empty() ? containsRect(canvasDirtyRect_, r)
                                  : std::any_of(canvasDirtyRects_.begin(), canvasDirtyRects_.end(),
                                                [&](const QRectF &q) { return containsRect(q, r); }))
        return;
    auto document = this->document();
    // A farm is made here only under "superComposite", but CIImageFromFarm can make one too; one
    // that already exists is told of the change whatever the preference says.
    if (!renderFarm_) {
        if (document && pref(QStringLiteral("superComposite"), false))
            renderFarm_ = GVRenderFarm::renderFarmForDocument(document);
    } else {
        renderFarm_->setCanvasNeedsDisplayInRect(r);
    }
    // A negative width means nothing is pending, so the first rectangle replaces that marker.
    // Uniting with it would drag the marker's own position into the result.
    if (canvasDirtyRect_.width() < 0)
        canvasDirtyRect_ = r;
    else if (!std::isinf(r.width()) && !std::isinf(r.height()))
        canvasDirtyRect_ = unite(canvasDirtyRect_, r);
    if (!std::isinf(r.width()) && !std::isinf(r.height())) addDirtyRect(canvasDirtyRects_, r);

    // The view rectangle: the zoomed rectangle made integral, moved by the gutter, grown by one point.
    QRectF view = integralCut(QRectF(r.x() / retinaScale_ * scale_, r.y() / retinaScale_ * scale_,
                                     r.width() / retinaScale_ * scale_, r.height() / retinaScale_ * scale_));
    // At zoom 2 and retina scale 1, a change of 5 by 5 at (10, 10) becomes 10 by 10 at (20, 20);
    // with a gutter of 8 it moves to (28, 28) and the extra point makes it 12 by 12 at (27, 27).
    view = view.translated(gutter_).adjusted(-1, -1, 1, 1).intersected(frame_);
    // A change outside the frame marks no view, but it has been recorded above and is still
    // pending for the next composite.
    if (std::abs(view.width()) < 1e-6) return;
    markViewRectForDisplay(view);
}

void GVCanvas::markViewRectForDisplay(const QRectF &viewRect) {
    if (!swView_) return;
    const QRectF visible = visibleRect();
    // swView_ has its origin at the corner of the visible part, so the scroll position is taken
    // off first.
    swView_->setNeedsDisplayInRect(viewRect.translated(-visible.topLeft()));
}

void GVCanvas::setCanvasNeedsDisplay() {
    auto document = this->document();
    // Without a document an empty rectangle is passed, which the size test there stops.
    setCanvasNeedsDisplayInRect(document ? document->canvasBounds() : QRectF());
}

void GVCanvas::setNeedsDisplay() {
    // Asked by the layers: the whole canvas is drawn again.
    setCanvasNeedsDisplay();
    // The views are marked directly as well, because the call above returns early when the whole
    // canvas is already pending.
    markViewsForDisplay();
}

void GVCanvas::markViewsForDisplay() {
    update();
    if (swView_) swView_->update();
}

void GVCanvas::setNeedsDisplayInRect(const QRectF &viewRect) {
    QRectF rect = viewRect;
    // A rectangle that is infinite either way stands for the whole frame. Only the view is marked
    // here; no canvas pixels become dirty.
    if (std::isinf(rect.width()) || std::isinf(rect.height())) rect = frame_;
    markViewRectForDisplay(rect);
}

// ---- The screen image ----

ci::CIImagePtr GVCanvas::scaleImageForScreen(const ci::CIImagePtr &image, bool imageScaledAtLayers) {
    // Brings an image to the current zoom: enlarged by the pixel zoom filter above 100 %, reduced
    // below it unless the layers already rendered at the reduced size, which would otherwise be
    // reduced twice, and returned as it is at exactly 100 %.
    if (!image) return image;
    if (scale_ > 1) {
        if (!pixelZoomFilter_) pixelZoomFilter_ = std::make_shared<GVCanvasZoomFilter>();
        pixelZoomFilter_->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
        // The zoom is rounded to single precision on its way in, so 1.1 arrives as about
        // 1.10000002.
        pixelZoomFilter_->setInputScale(double(float(scale_)));
        return pixelZoomFilter_->outputImage();
    }
    if (scale_ < 1 && !imageScaledAtLayers) {
        // Reduced with a filter over each screen pixel's whole footprint: a plain affine transform
        // samples only a few image pixels per screen pixel and turns fine detail into moiré.
        if (!screenReduceFilter_)
            screenReduceFilter_ = ci::CIFilter::filterWithName(QStringLiteral("CILanczosScaleTransform"));
        if (!screenReduceFilter_)
            return image->imageByApplyingTransform(QTransform::fromScale(scale_, scale_));
        screenReduceFilter_->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
        screenReduceFilter_->setValue(scale_, ci::kCIInputScaleKey);
        screenReduceFilter_->setValue(1.0, ci::kCIInputAspectRatioKey);
        ci::CIImagePtr reduced = screenReduceFilter_->outputImage();
        // The filter is kept between calls, so its input is cleared to stop it holding on to the
        // image. The output has to be taken before that, while the input is set.
        screenReduceFilter_->setValue(QVariant(), ci::kCIInputImageKey);
        return reduced ? reduced : image->imageByApplyingTransform(QTransform::fromScale(scale_, scale_));
    }
    return image;
}

QColor GVCanvas::checkerboardColor0() {
    return KLIsDarkMode() ? QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1) : QColor::fromRgbF(1, 1, 1, 1);
}

QColor GVCanvas::checkerboardColor1() {
    return KLIsDarkMode() ? QColor::fromRgbF(0.149020f, 0.149020f, 0.149020f, 1)
                          : QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1);
}

ci::CIImagePtr GVCanvas::checkerboardImage() {
    ensureCheckerboard();
    // Without the generator the caller gets an empty image, so compositing over it adds no
    // squares.
    return backgroundCheckerFilter_ ? backgroundCheckerFilter_->outputImage() : ci::CIImage::emptyImage();
}

void GVCanvas::ensureCheckerboard() {
    // The colours are set only when the filter is made, so a change of appearance shows once
    // viewDidChangeEffectiveAppearance has dropped the filter. The square width is set again on
    // each call and follows the retina scale: 20 pixels at a scale of 2.
    if (!backgroundCheckerFilter_) {
        backgroundCheckerFilter_ = ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"));
        if (!backgroundCheckerFilter_) return;
        backgroundCheckerFilter_->setDefaults();
        const QColor c0 = checkerboardColor0(), c1 = checkerboardColor1();
        backgroundCheckerFilter_->setValue(
            QVariant::fromValue(ci::CIColor(c0.redF(), c0.greenF(), c0.blueF(), 1)),
            QStringLiteral("inputColor0"));
        backgroundCheckerFilter_->setValue(
            QVariant::fromValue(ci::CIColor(c1.redF(), c1.greenF(), c1.blueF(), 1)),
            QStringLiteral("inputColor1"));
        backgroundCheckerFilter_->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)),
                                           ci::kCIInputCenterKey);
    }
    // Squares 10 points wide on screen.
    backgroundCheckerFilter_->setValue(retinaScale_ * 10, ci::kCIInputWidthKey);
}

// Composites the layers, brings the changed parts into the blit buffer and returns that buffer
// over the checkerboard, cut to the zoomed canvas. The place of the zoom depends on its direction.
// Below 100 % the image is reduced first and the buffer holds screen pixels; above it the buffer
// holds canvas pixels and is enlarged afterwards, so zooming further in needs no new composite of
// the buffer's pixels.
ci::CIImagePtr GVCanvas::CIImageForScreen() {
    auto document = this->document();
    if (!document) return ci::CIImage::emptyImage();
    // The view of a mask alone neither reads nor fills screenImageCache_, so the cached composite
    // is left as it was for when the mask view ends. A layer without a mask shows the empty base
    // image.
    if (auto maskLayer = layerToDrawMaskOnlyOf()) {
        screenFromBlit_ = false;
        ci::CIImagePtr mask =
            maskLayer->mask() ? maskLayer->mask()->CIImageForScreenByBlendingOntoImage(nullptr, 1) : nullptr;
        if (!mask) mask = document->emptyBaseImage();
        return scaleImageForScreen(mask->imageByCroppingToRect(document->canvasBounds()), false);
    }
    if (screenImageCache_) return screenImageCache_;
    screenFromBlit_ = false;

    const auto accessory = currentAccessory();
    const bool scaledAtLayers = pref(QStringLiteral("scaleAtLayersForDisplay"), false) ||
                                (accessory && accessory->scalesLayersForScreen());
    ci::CIImagePtr image;
    {
        // The layers read how to draw from the pushed context. It is popped as soon as the image
        // is built, and push and pop must stay paired: a return between them would leave this
        // canvas's settings on the stack.
        auto context = GVDrawingContext::push();
        context->setDrawingInCanvas(true);
        context->setCurrentDocument(document);
        context->setDrawingMode(document->drawMode());
        // Layers that scale themselves only ever reduce: zoom 0.5 passes 0.5, while zoom 3 passes
        // 1 and leaves the enlarging to the pixel zoom filter below.
        image = scaledAtLayers ? document->baseGroup()->CIImageForScreenByBlendingOntoImage(
                                     ci::CIImage::emptyImage(), std::min(1.0, scale_))
                               : document->baseGroup()->CIImageForScreenByBlendingOntoImage(nullptr, 1);
        GVDrawingContext::pop();
    }
    if (!image) image = document->emptyBaseImage();
    if (accessory && !accessory->shouldDrawLayers()) image = document->emptyBaseImage();
    // This comes before the accessory's change, so the accessory gets an image at screen
    // resolution below 100 % and at canvas resolution above it.
    if (scale_ < 1) image = scaleImageForScreen(image, scaledAtLayers);
    // A running accessory may change what the screen shows (the crop's straightening turns it).
    if (accessory) image = accessory->alterScreenImage(image);

    ensureCheckerboard();
    const ci::CIImagePtr checker =
        backgroundCheckerFilter_ ? backgroundCheckerFilter_->outputImage() : ci::CIImage::emptyImage();
    // Stays true until the checkerboard has been blended into the buffer's own pixels; the end of
    // the method adds it if it is still due.
    checkerStillToAdd_ = true;
    if (blitRoad()) {
        const QRectF extent = scale_ < 1 ? scaledCanvasBoundsPX() : document->canvasBounds();
        // Each dirty rectangle at the buffer's resolution.
        const auto toBuffer = [&](QRectF d) {
            // At zoom 0.5 a change of 5 by 5 at (11, 11) spans 5.5 to 8, is rounded out to 5 to 8
            // and then grown by the filter's reach to 2 to 11. The size test keeps an empty
            // rectangle from being grown into a real one.
            if (scale_ < 1) {
                // Rounded outwards so that no stale pixels stay along its far edges.
                d = integralCut(
                    QRectF(d.x() * scale_, d.y() * scale_, d.width() * scale_, d.height() * scale_));
                // The reduction filter reaches ScreenReduceReach buffer pixels beyond the changed area.
                if (d.width() > 0 && d.height() > 0)
                    d = d.adjusted(-ScreenReduceReach, -ScreenReduceReach, ScreenReduceReach,
                                   ScreenReduceReach);
            }
            return d.intersected(extent);
        };
        std::vector<QRectF> parts;
        // Two or more separate changes are kept apart, so small ones in opposite corners do not
        // redraw everything between them. With fewer, canvasDirtyRect_ alone says what is due.
        if (canvasDirtyRects_.size() > 1) {
            for (const QRectF &r : canvasDirtyRects_)
                if (const QRectF d = toBuffer(r); d.width() > 0 && d.height() > 0) parts.push_back(d);
        } else if (const QRectF d = toBuffer(canvasDirtyRect_); d.width() > 0 && d.height() > 0) {
            parts.push_back(d);
        }
        bool fresh = false;
        auto accumulator = blitAccumulatorForExtent(extent, &fresh);
        // A new buffer has none of the picture yet, so its whole extent is due. The stale region
        // was counted in the old buffer's pixels and means nothing in this one.
        if (fresh) {
            parts.assign(1, extent);
            staleBlitPixels_ = QRegion();
        }
        // Only what the view shows is drawn now (a change over a large picture at 100 % and more reaches
        // far beyond it); the rest of the change waits until it scrolls or zooms into view.
        if (accumulator) {
            const QRect shown = visibleBlitRect(extent);
            const bool inView = std::all_of(parts.begin(), parts.end(),
                                            [&](const QRectF &d) { return containsRect(QRectF(shown), d); });
            // With columns 0 to 400 in view and a change over 300 to 600, 300 to 400 is drawn now
            // and 400 to 600 stays in staleBlitPixels_. When nothing is stale and all changes are
            // in view, the parts are used as they are, without the detour through a region.
            if (!staleBlitPixels_.isEmpty() || !inView) {
                QRegion due = staleBlitPixels_;
                for (const QRectF &d : parts)
                    due += integralCut(d).toRect();
                staleBlitPixels_ = due.subtracted(shown);
                const QRegion now = due.intersected(shown);
                parts.clear();
                // The bounding rectangle may take in pixels that are not due. Drawing those again
                // costs time but changes nothing, and it stays within the shown rectangle.
                if (now.rectCount() > int(MaxDirtyRects))
                    parts.emplace_back(now.boundingRect());
                else
                    for (const QRect &r : now)
                        parts.emplace_back(r);
            }
        }
        lastBlitRect_ = QRectF();
        if (accumulator) {
            if (!parts.empty()) {
                // Up to 100 % a buffer pixel is a screen pixel, so the checkerboard can be blended
                // in here. Above that the buffer is enlarged later and the squares would grow with
                // it: 10 points would become 40 at 400 %. The image then keeps its transparency
                // and the squares are added after the zoom.
                const ci::CIImagePtr over = scale_ > 1 ? image : image->imageByCompositingOverImage(checker);
                for (const QRectF &d : parts) {
                    accumulator->setImage(over, d);
                    lastBlitRect_ = lastBlitRect_.isEmpty() ? d : unite(lastBlitRect_, d);
                }
                checkerStillToAdd_ = scale_ > 1;
            }
            // From here on the buffer is the image, drawn to in this call or not; pixels outside
            // the parts are those of earlier calls.
            image = accumulator->image();
            screenFromBlit_ = true;
        }
    }
    if (scale_ > 1) image = scaleImageForScreen(image, scaledAtLayers);
    if (checkerStillToAdd_) image = image->imageByCompositingOverImage(checker);
    // The checkerboard generator has no bounds, so after blending over it the image has none
    // either; this cuts it back to the canvas.
    image = image->imageByCroppingToRect(scaledCanvasBoundsPX());
    screenImageCache_ = image;
    return image;
}

// The part of the blit buffer that the view shows, in the buffer's own pixels: canvas pixels from
// 100 % up, reduced ones below. At 50 % a visible canvas range of 200 to 400 becomes 100 to 200
// and is grown by 4 to 96 to 204, then clipped to the extent.
QRect GVCanvas::visibleBlitRect(const QRectF &extent) const {
    const QRectF v = translateViewRectToCanvas(visibleRect());
    const double k = scale_ < 1 ? scale_ : 1;
    // A pixel more for rounding, and below 100 % the reach of the reduction filter.
    const double grow = 1 + (scale_ < 1 ? ScreenReduceReach : 0);
    const QRectF r = integralCut(QRectF(v.x() * k, v.y() * k, v.width() * k, v.height() * k))
                         .adjusted(-grow, -grow, grow, grow)
                         .intersected(extent);
    // Written so that NaN sizes fail as well; an empty result means that nothing of the buffer is
    // in view.
    if (!(r.width() > 0) || !(r.height() > 0)) return QRect();
    return integralCut(r).toRect();
}

// Marks as dirty those pixels that CIImageForScreen put off and that the view now shows; the next
// composite draws them and takes them off the stale region. It has to run after the scroll or zoom
// has changed, since it goes by the current visible rectangle.
void GVCanvas::revealStaleBlitPixels() {
    if (staleBlitPixels_.isEmpty() || !localBlitAccumulator_) return;
    const QRect due =
        staleBlitPixels_.intersected(visibleBlitRect(localBlitAccumulator_->extent())).boundingRect();
    if (due.isEmpty()) return;
    // Back from buffer pixels to canvas pixels: at 50 % a due pixel at 60 lies at 120 and is 2
    // wide, so it passes the one-pixel minimum of setCanvasNeedsDisplayInRect.
    const double k = scale_ < 1 ? scale_ : 1;
    setCanvasNeedsDisplayInRect(QRectF(due.x() / k, due.y() / k, due.width() / k, due.height() / k));
}

// Returns the kept buffer, or makes another when the extent has changed. At 100 % and above the
// extent is the canvas itself, so going from 200 % to 400 % keeps the buffer, while a zoom below
// 100 % that alters the reduced extent replaces it. On null the caller goes on with the composite
// itself.
std::shared_ptr<GVImageAccumulator> GVCanvas::blitAccumulatorForExtent(const QRectF &extent, bool *fresh) {
    *fresh = false;
    if (localBlitAccumulator_ && localBlitAccumulator_->extent() != extent) localBlitAccumulator_.reset();
    // The window shows 8-bit sRGB: whatever the document's depth, the buffer holds the window's pixels
    // (a half-float buffer would only pay off on a wide-gamut window).
    const ci::CIFormat format = ci::CIFormat::RGBA8;
    if (localBlitAccumulator_ && localBlitAccumulator_->format() != format) localBlitAccumulator_.reset();
    if (!localBlitAccumulator_) {
        localBlitAccumulator_ = GVImageAccumulator::initWithExtent(extent, format, cg::ColorSpace::sRGB());
        if (!localBlitAccumulator_) return nullptr;
        localBlitAccumulator_->setName(QStringLiteral("Canvas Blit Accumulator"));
        *fresh = true;
    }
    return localBlitAccumulator_;
}

// Takes the composite from the render farm, making one whatever "superComposite" says, and skips
// both screenImageCache_ and the blit buffer. The result is zoomed but not yet laid over the
// checkerboard.
ci::CIImagePtr GVCanvas::CIImageFromFarm() {
    auto document = this->document();
    if (!document) return ci::CIImage::emptyImage();
    if (!renderFarm_) renderFarm_ = GVRenderFarm::renderFarmForDocument(document);
    ci::CIImagePtr image = renderFarm_ ? renderFarm_->screenImageAtScale(scale_, retinaScale_) : nullptr;
    if (!image) image = document->emptyBaseImage();
    ensureCheckerboard();
    return scaleImageForScreen(image, pref(QStringLiteral("scaleAtLayersForDisplay"), false));
}

// ---- Backdrop and appearance ----

namespace {

QColor gutterColor() {
    if (auto theme = GVUI::currentTheme()) return theme->canvasGutterColorAD();
    return KLIsDarkMode() ? QColor::fromRgbF(0.16f, 0.16f, 0.16f) : QColor::fromRgbF(0.82f, 0.82f, 0.82f);
}

// Alpha is fixed at 1, so the picture blended over the backdrop comes out opaque.
ci::CIImagePtr colorImage(const QColor &color) {
    return ci::CIImage::imageWithColor(ci::CIColor(color.redF(), color.greenF(), color.blueF(), 1));
}

// A missing, unreadable or invalid colour gives nullopt, which lets each caller choose its own
// fallback. A stored alpha is replaced by 1, so a half-transparent colour is used at full
// strength.
std::optional<QColor> archivedColor(const QString &key) {
    const QByteArray data = ns::UserDefaults::standardUserDefaults().dataForKey(key);
    if (data.isEmpty()) return std::nullopt;
    const QVariant value = GVUnarchiveDataOfClasses(data, {QMetaType::fromType<cg::Color>()});
    if (value.metaType() != QMetaType::fromType<cg::Color>()) return std::nullopt;
    QColor color = value.value<cg::Color>().toQColor();
    if (!color.isValid()) return std::nullopt;
    color.setAlphaF(1);
    return color;
}

} // namespace

ci::CIImagePtr GVCanvas::standardCanvasBackground() {
    return colorImage(gutterColor());
}

// In full screen, with "fullScreenChangesColor" on, the stored full-screen colour or else black
// comes before everything. Otherwise bgColor_ is used if set, and the gutter colour if not.
QColor GVCanvas::backdropColor() const {
    if (window_ && window_->isInFullScreen() && pref(QStringLiteral("fullScreenChangesColor"), false))
        return archivedColor(QStringLiteral("fullScreenBackgroundColor")).value_or(QColor(0, 0, 0));
    return bgColor_.value_or(gutterColor());
}

ci::CIImagePtr GVCanvas::canvasBackground() {
    // The image is kept, so whatever changes the answer of backdropColor must also reset
    // backgroundColorImage_, as the methods below do.
    if (!backgroundColorImage_) backgroundColorImage_ = colorImage(backdropColor());
    return backgroundColorImage_;
}

void GVCanvas::viewDidChangeEffectiveAppearance() {
    drawnForDarkAppearance_ = KLIsDarkMode();
    // All three hold colours of the old appearance. They are dropped before the redraw is asked
    // for at the end, so that the next drawing makes them anew.
    backgroundColorImage_.reset();
    backgroundCheckerFilter_.reset();
    checkerTile_ = QImage();
    if (window_) window_->viewDidChangeEffectiveAppearance(this);
    if (scrollView_) scrollView_->update();
    if (rulerController_) rulerController_->canvasDidChangeEffectiveAppearance(this);
    setCanvasNeedsDisplay();
}

void GVCanvas::windowWillEnterFullScreen() {
    if (window_ && window_->isInFullScreen())
        setBackgroundColor(
            archivedColor(QStringLiteral("fullScreenBackgroundColor")).value_or(QColor(0, 0, 0)));
    fullScreenCenterPoint_ = canvasLocationInCenterOfScrollView();
    backgroundColorImage_.reset();
}

void GVCanvas::windowWillExitFullScreen() {
    // Taken while the view still has its full-screen size; windowDidExitFullScreen scrolls back to
    // this point.
    fullScreenCenterPoint_ = canvasLocationInCenterOfScrollView();
    // Cleared before the preference is read, because updateBackdropColorFromPrefs keeps the
    // present colour when the stored data cannot be read, and the full-screen colour would then
    // stay.
    setBackgroundColor(std::nullopt);
    updateBackdropColorFromPrefs();
}

void GVCanvas::windowDidExitFullScreen() {
    fitToScrollView();
    // The scroll follows the fit, so the saved centre has the last word on the position.
    scrollCanvasPointToCenterOfView(fullScreenCenterPoint_);
    setBackgroundColor(std::nullopt);
    updateBackdropColorFromPrefs();
}

void GVCanvas::setBackgroundColor(const std::optional<QColor> &color) {
    backgroundColorImage_.reset();
    bgColor_ = color;
    // The backdrop lies around the canvas too, so the views are marked whole and not just the
    // canvas rectangle.
    markViewsForDisplay();
    setCanvasNeedsDisplay();
}

void GVCanvas::updateBackdropColorFromPrefs() {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // Nothing stored means the gutter colour. That is kept apart from stored data that does not
    // read, which archivedColor would report in the same way.
    if (!defaults.objectForKey(QStringLiteral("canvasBackdropColor")).isValid()) {
        setBackgroundColor(std::nullopt);
        return;
    }
    // Data that does not read as a colour leaves the backdrop as it was.
    if (auto color = archivedColor(QStringLiteral("canvasBackdropColor"))) setBackgroundColor(*color);
}

// ---- Overlay content ----

bool GVCanvas::drawGuides(const QRectF &, GVCanvasSurface &surface) {
    auto document = this->document();
    if (!document || !document->showGuides()) return false;
    const QRectF visibleCanvas = translateViewRectToCanvas(visibleRect());
    // The visible part in zoomed pixels: each guide is drawn only across what is in view, not
    // along the whole canvas.
    const QRectF v(visibleCanvas.x() * scale_, visibleCanvas.y() * scale_, visibleCanvas.width() * scale_,
                   visibleCanvas.height() * scale_);
    if (!guidesColor_.isValid()) guidesColor_ = QColor(0, 0, 255);
    cg::Context &context = surface.CGContext();
    for (const auto &guide : document->guides()) {
        QColor color = guide->isHit() ? QColor(255, 255, 0) : guidesColor_;
        if (!guide->isHit()) color.setAlphaF(0.5f);
        context.setFillColor(cg::Color::fromQColor(color));
        // Only the position follows the zoom. A vertical guide at 100 covers 200 to 202 at 200 %
        // and 50 to 52 at 50 %.
        const double at = double(guide->location()) * scale_;
        if (guide->isVertical())
            context.fillRect(QRectF(at, v.y(), 2, v.height()));
        else
            context.fillRect(QRectF(v.x(), at, v.width(), 2));
    }
    return !document->guides().empty();
}

void GVCanvas::drawCurrentLayerOutsideCanvasInRect(cg::Context &context, const QRectF &rect) {
    auto document = this->document();
    const auto layer = document ? document->currentLayer() : nullptr;
    if (!layer) return;
    // The canvas frame grown by 1 (the border line stays), in canvas-origin coordinates, and the whole
    // view around it: the four strips are the view less the frame.
    const QPointF gutter = gutter_ * retinaScale_;
    const QRectF frame = scaledCanvasBoundsPX().adjusted(-1, -1, 1, 1);
    const QRectF view(-gutter.x(), -gutter.y(),
                      std::max(double(width()) * retinaScale_, frame.right() + 2 * gutter.x()),
                      std::max(double(height()) * retinaScale_, frame.bottom() + 2 * gutter.y()));
    QPainterPath strips;
    strips.setFillRule(Qt::OddEvenFill);
    // Under the odd-even rule the frame, covered by both rectangles, is left out and only the
    // surroundings remain. The view is united with the frame because any part of the frame beyond
    // it would be covered once and so count as surroundings.
    strips.addRect(view.united(frame));
    strips.addRect(frame);
    context.saveGState();
    context.clipToPath(strips, Qt::OddEvenFill);
    layer->drawOutsideCanvas(context, rect);
    context.restoreGState();
}

bool GVCanvas::drawSCTMRect(const QRectF &rect, GVCanvasSurface &surface) {
    auto document = this->document();
    if (!document) return false;
    // The layers draw on the overlay for this canvas, by the document's viewing mode.
    auto drawing = GVDrawingContext::push();
    drawing->setDrawingInCanvas(true);
    drawing->setCurrentDocument(document);
    drawing->setDrawingMode(document->drawMode());
    // Pops the drawing context when the method returns, by whatever way, so that the push above
    // stays paired even if a return is added later.
    struct PopDrawing {
        ~PopDrawing() { GVDrawingContext::pop(); }
    } popDrawing;
    cg::Context &context = surface.CGContext();
    context.saveGState();
    bool drew = false;
    const bool flipped = pref(QStringLiteral("flippedYAxisPenPosition"), false);
    if (document->showsGrid()) {
        const QRectF bounds = scaledCanvasBoundsPX();
        GVDrawGridWithSettingsInRect(context, document->gridColor(), document->gridBlendMode(),
                                     document->gridDrawsDots(), float(document->gridSpacing()), 0,
                                     flipped ? bounds.height() + 1 : 0,
                                     float(document->scalesGrid() ? scale_ : 1), retinaScale_, bounds);
        drew = true;
    }
    // The |= calls each drawer whatever has been drawn before; a short-circuiting || would skip
    // the later ones. The result tells the caller whether the overlay has any content.
    drew |= drawGuides(rect, surface);
    if (rulerController_) drew |= rulerController_->drawSCTMRect(rect, context, this);
    const int tool = selectedToolTag();
    const bool selectingTool = window_ && window_->selectedToolTagIsSelectingTool();
    // A running accessory draws after the guides; the selection's handles and the shape highlight
    // stay away while it runs.
    const auto accessory = currentAccessory();
    if (accessory) {
        // Saved around the accessory so that a clip, transform or colour it sets does not reach
        // what is drawn after it.
        context.saveGState();
        drew |= accessory->drawRect(rect, surface, this);
        context.restoreGState();
    }
    if (!accessory && hasSelection_ && (tool == 16 || selectingTool) && selectionMaskLayer_)
        drew |= selectionMaskLayer_->drawSCTMRect(rect, surface);
    drew |= document->baseGroup()->drawSCTMRect(rect, surface);
    if (!accessory) drew |= drawHighlightGraphic(surface);
    if (window_) drew |= window_->drawPaletteRect(rect, surface, this);
    if (pref(QStringLiteral("drawCursorRects"), false)) drew |= drawCursorRects(surface);
    if (!zoomRect_.isEmpty()) {
        // The half pixel keeps the one-pixel outline sharp: a line centred on 20 would cover 19.5
        // to 20.5 and blur over two pixels, while one centred on 20.5 fills 20 to 21.
        const QRectF zoom =
            integralCut(QRectF(zoomRectForDrawing_.x() * scale_, zoomRectForDrawing_.y() * scale_,
                               zoomRectForDrawing_.width() * scale_, zoomRectForDrawing_.height() * scale_))
                .translated(0.5, 0.5);
        context.setFillColor(cg::Color::gray(1, 0.15));
        context.fillRect(zoom);
        context.setStrokeColor(cg::Color::gray(0.5, 1));
        context.setLineWidth(1);
        context.strokeRect(zoom);
        drew = true;
    }
    // A copy: a handler may remove its own ornament.
    const auto ornaments = ornaments_;
    for (const auto &ornament : ornaments) {
        if (!ornament->drawRect(rect, surface, this)) continue;
        drew = true;
        // The areas of the ornaments that drew are gathered in ornamentCleanupRect_, on top of
        // what it already holds; empty ones are left out because unite would count their position.
        const QRectF area = ornament->canvasUpdateRect();
        if (area.width() > 0 && area.height() > 0)
            ornamentCleanupRect_ = ornamentCleanupRect_.isEmpty() ? area : unite(ornamentCleanupRect_, area);
    }
    context.restoreGState();
    return drew;
}
