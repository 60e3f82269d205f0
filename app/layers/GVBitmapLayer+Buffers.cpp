/*
 * Builds, resizes and converts the pixel buffers of a bitmap layer: acc_, which is drawn into, and
 * undoAccumulator_, the committed copy. A resize saves the committed pixels, drops both buffers,
 * makes new ones at the new size and puts the given pixels in place. commitDelta uses it to grow a
 * layer that does not cover the canvas, turning a positive draw delta into an offset inside the
 * buffer. The frame methods work in canvas coordinates, with the draw delta as the layer's origin.
 * Whatever is still needed from a buffer must be copied out before killContexts.
 */
#include "foundation/GVGeometry.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "ns/Dispatch.h"

#include <cmath>

namespace {

// This must agree with bitsPerComponentForMode: setBitDepthMode compares by bits and then builds
// by format, so a mismatch would rebuild the buffer on every call or skip a needed change. Modes
// other than 1 and 2 mean 8 bits in both.
ci::CIFormat formatForMode(int mode) {
    switch (mode) {
    case 1:
        return ci::CIFormat::RGBAh;
    case 2:
        return ci::CIFormat::RGBAf;
    default:
        return ci::CIFormat::RGBA8;
    }
}

size_t bitsPerComponentForMode(int mode) {
    return mode == 1 ? 16 : mode == 2 ? 32 : 8;
}

} // namespace

// Returns null when no buffer can be made, which callers have to check. The context provider is
// set for surface buffers alone.
GVImageAccumulator::Ptr GVBitmapLayer::emptyAccumulatorWithExtent(const QRectF &extent, bool useSurface) {
    auto accumulator = GVImageAccumulator::initWithExtent(extent, ciFormat(), colorSpace(),
                                                          services().contextOptions(), useSurface);
    if (!accumulator) return nullptr;
    if (useSurface) accumulator->setContextProvider(services().accumulatorContextProvider());
    accumulator->setName(layerName());
    accumulator->setImageOptions(CIImageOptions());
    return accumulator;
}

GVImageAccumulator::Ptr GVBitmapLayer::accumulatorTakingPixelsOfImage(cg::ImageRef &&image) {
    // The image's pixels are shown as they are only where the image options add no conversion.
    const QVariantMap options = CIImageOptions();
    // A missing colour space option, or one equal to the layer's own, lets the pixels be taken. On
    // this early return the image has not been moved from, so the caller can still use it another
    // way.
    if (options.contains(ci::kCIImageColorSpace) &&
        !cg::ColorSpace::equal(options.value(ci::kCIImageColorSpace).value<cg::ColorSpaceRef>(),
                               colorSpace()))
        return nullptr;
    const bool surface = useIOSurface();
    auto accumulator = GVImageAccumulator::initTakingPixelsOfImage(
        std::move(image), bounds(), ciFormat(), colorSpace(), services().contextOptions(), surface);
    if (!accumulator) return nullptr;
    if (surface) accumulator->setContextProvider(services().accumulatorContextProvider());
    accumulator->setName(layerName());
    accumulator->setImageOptions(options);
    return accumulator;
}

cg::BitmapContextRef GVBitmapLayer::newContextOfSize(QSizeF size) const {
    // Fractions round up so that the last partial pixel has room: 10.2 by 5 gives 11 by 5. A zero
    // side gives null.
    const size_t width = size_t(std::ceil(size.width()));
    const size_t height = size_t(std::ceil(size.height()));
    if (width < 1 || height < 1) return nullptr;
    return cg::BitmapContext::create(
        ci::CIBitmapFormatForFormat(ciFormat(), width, height, true, colorSpace()), nullptr);
}

// The old pixels are read before the size changes and the buffers go. The undo step calls this
// same method with the old size and snapshot, and that call registers the reverse step, so undo
// and redo share one path.
void GVBitmapLayer::resizeContextToSize(QSizeF newSize, const GVBitmapSnapshotPtr &image,
                                        const QRectF &place) {
    const QSizeF oldSize = size();
    // The committed pixels of the whole old layer, for the undo of this resize.
    GVBitmapSnapshotPtr old = undoImageFromFrame(QRectF(QPointF(0, 0), oldSize));
    setSize(newSize);
    if (old)
        registerUndo([oldSize, old](GVLayer &layer) {
            static_cast<GVBitmapLayer &>(layer).resizeContextToSize(oldSize, old, old->frame());
        });

    killContexts();
    const QRectF extent(QPointF(0, 0), newSize);
    undoAccumulator_ = emptyAccumulatorWithExtent(extent, useIOSurface());
    // Copy mode replaces pixels instead of blending them, so transparent areas reach the committed
    // copy too.
    if (undoAccumulator_) undoAccumulator_->setBlendMode(cg::BlendMode::Copy);
    acc_ = emptyAccumulatorWithExtent(extent, useIOSurface());

    if (image && acc_) {
        // A snapshot made from a CIImage goes through the normal commit, which brings the
        // committed copy level. Plain pixels are written into both buffers directly, so they are
        // equal without a commit.
        if (image->createdWithCIImage()) {
            commitFrameOfDrawableAccumulator(place, image->CIImage());
        } else if (cg::ImageRef pixels = image->CGImage()) {
            const ci::CIImagePtr placed = ci::CIImage::imageWithCGImage(pixels, CIImageOptions())
                                              ->imageByTranslating(place.x(), place.y());
            if (undoAccumulator_) undoAccumulator_->fastCopyImage(placed, placed->extent());
            acc_->fastCopyImage(placed, placed->extent());
        }
    }
    didChange();
}

void GVBitmapLayer::commitDelta() {
    ns::dispatchSyncMain([this] {
        willUseUndoAccumulator();
        const QRectF canvas = canvasBounds();
        // A layer that already covers the canvas keeps its buffers and its delta.
        if (frame().contains(canvas)) return;
        const QRectF all = unionWithCanvasFrame();
        double dx = drawDelta_.x();
        double dy = drawDelta_.y();
        GVImageAccumulator::Ptr committed = undoAccumulator_ ? undoAccumulator_ : acc_;
        QRectF place = committed ? committed->extent() : QRectF();
        // Take a 100 by 80 layer without styles at (30, -10) on a 100 by 80 canvas. The union is
        // 130 by 90. The positive 30 moves into the pixels' place and dx becomes 0, while dy stays
        // -10. The new frame runs from (0, -10) to (130, 80), and each old pixel keeps its canvas
        // position.
        if (dx > 0) {
            place.moveLeft(dx);
            dx = 0;
        }
        if (dy > 0) {
            place.moveTop(dy);
            dy = 0;
        }
        setDrawDelta(QPointF(dx, dy));
        GVBitmapSnapshotPtr pixels = committed ? undoImageFromFrame(committed->extent()) : nullptr;
        resizeContextToSize(all.size(), pixels, place);
    });
}

QRectF GVBitmapLayer::frame() const {
    return QRectF(drawDelta_, size());
}

QRectF GVBitmapLayer::unionWithCanvasFrame() {
    // A y that is NaN or infinite would spoil the union, so the layer is put back at the origin
    // first. Asking for the rectangle can therefore move the layer.
    if (!std::isfinite(drawDelta_.y())) drawDelta_ = QPointF(0, 0);
    QRectF rect = GVUnionRect(frame(), canvasBounds());
    if (!styleChain().empty()) rect = GVUnionRect(rect, expandUpdateRectToCoverLayerStyles(frame()));
    return rect;
}

QRectF GVBitmapLayer::intersectionWithCanvasFrame() {
    if (!std::isfinite(drawDelta_.y())) drawDelta_ = QPointF(0, 0);
    QRectF rect = frame();
    // The reach of the styles is added before the cut, so a layer just off the canvas still counts
    // where its styles extend onto it.
    if (!styleChain().empty()) rect = GVUnionRect(rect, expandUpdateRectToCoverLayerStyles(frame()));
    return rect.intersected(canvasBounds());
}

QRectF GVBitmapLayer::expansionFrame() {
    QRectF rect = unionWithCanvasFrame();
    if (floatImage_) rect = GVUnionRect(rect, floatImageFrame_);
    return rect;
}

void GVBitmapLayer::canvasDidResize() {
    const QSizeF canvas = canvasSize();
    // Just a layer smaller than the canvas in width or height has to grow; shrinking the canvas
    // cuts no pixels here.
    if (size().width() < canvas.width() || size().height() < canvas.height()) commitDelta();
}

// Pending drawing is committed while the committed copy still exists, since setBitDepthMode drops
// that copy and with it the old pixels an undo step needs.
void GVBitmapLayer::willChangeBitDepthModeTo(int) {
    if (auto accumulator = drawableAccumulator()) commitFrameOfDrawableAccumulator(accumulator->extent());
}

void GVBitmapLayer::setBitDepthMode(int mode) {
    if (!acc_ || acc_->bitsPerComponent() == bitsPerComponentForMode(mode)) return;
    // The copy has to be taken before killContexts releases the buffer. The undo buffer is not
    // rebuilt here; willUseUndoAccumulator makes it from acc_ when next needed.
    const cg::ImageRef copy = acc_->CGImageFullCopyFromRect(acc_->extent());
    killContexts();
    acc_ = GVImageAccumulator::initWithExtent(bounds(), formatForMode(mode), colorSpace(),
                                              services().contextOptions(), useIOSurface());
    if (!acc_) return;
    if (useIOSurface()) acc_->setContextProvider(services().accumulatorContextProvider());
    acc_->setName(layerName());
    acc_->setImageOptions(CIImageOptions());
    if (copy) acc_->setImage(ci::CIImage::imageWithCGImage(copy, CIImageOptions()));
}
