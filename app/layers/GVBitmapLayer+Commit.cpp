/*
 * Keeps a bitmap layer's drawing apart from its committed pixels and moves changes between the
 * two. Drawing goes into acc_; a commit saves the old pixels of the rectangle from
 * undoAccumulator_ for undo, copies the new ones across and reports the change. Reading methods
 * prefer the committed copy, so unfinished drawing does not show in them. Both buffers are made on
 * first use, and the committed copy has to exist before drawing starts, or it would already
 * contain the new strokes.
 */
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "ns/Dispatch.h"
#include "ns/UserDefaults.h"

// An image left pending by changeGVImage is drawn into the new buffer once and then let go. If the
// buffer cannot be made, the image stays pending for the next attempt.
void GVBitmapLayer::willUseAccumulator() {
    if (acc_) return;
    acc_ = emptyAccumulatorWithExtent(bounds(), useIOSurface());
    const ci::CIImagePtr pending = pixelBackedCIImage();
    if (acc_ && pending) {
        acc_->fastCopyImage(pending, bounds());
        setPixelBackedCIImage(nullptr);
    }
}

GVImageAccumulator::Ptr GVBitmapLayer::drawableAccumulator() {
    // The committed copy is made before anyone draws, so that it holds the pixels from before the
    // first drawing when that drawing is committed.
    willUseUndoAccumulator();
    willUseAccumulator();
    return acc_;
}

// A layer without a document gets no committed copy, and then this call does not make acc_ either.
// Callers must allow for both being null.
void GVBitmapLayer::willUseUndoAccumulator() {
    if (!document()) return;
    willUseAccumulator();
    if (undoAccumulator_ || !acc_) return;
    undoAccumulator_ = emptyAccumulatorWithExtent(bounds(), useIOSurface());
    if (!undoAccumulator_) return;
    undoAccumulator_->setBlendMode(cg::BlendMode::Copy);
    // An empty trim extent means there is nothing to copy, and the new buffer is already empty.
    if (acc_->trimExtent().width() > 0) {
        if (acc_->useSurface())
            undoAccumulator_->fastCopyImage(acc_->image(), bounds());
        else
            undoAccumulator_->setCGImage(acc_->CGImage());
    }
}

void GVBitmapLayer::willUseUndoAccumulatorAfterSaving() {
    if (!document() || undoAccumulator_) return;
    // A copy of a large layer costs about as much as encoding it, and the copies of a save's layers
    // would otherwise be made one after the other while the user waits for the file.
    const std::weak_ptr<GVLayer> weak = weak_from_this();
    // The weak pointer lets the layer be deleted before the block runs. If something else has made
    // the copy by then, willUseUndoAccumulator finds it and does nothing.
    ns::dispatchAsyncMain([weak] {
        if (const std::shared_ptr<GVLayer> layer = weak.lock())
            std::static_pointer_cast<GVBitmapLayer>(layer)->willUseUndoAccumulator();
    });
}

GVImageAccumulator::Ptr GVBitmapLayer::readOnlyAccumulator() {
    willUseUndoAccumulator();
    // Without a document the drawing buffer stands in, and the result is null if that has not been
    // made.
    return undoAccumulator_ ? undoAccumulator_ : acc_;
}

cg::BitmapContextRef GVBitmapLayer::readOnlyContext() {
    GVLog(QStringLiteral(
        "readOnlyContext support was removed in Orvia 6.1, please use readOnlyAccumulator instead"));
    return nullptr;
}

// Drops all pixels without saving them. The next willUseAccumulator builds at bounds(), so a new
// size has to be set before the buffers are used again.
void GVBitmapLayer::killContexts() {
    killDrawableContext();
    if (drawableContextCheckedOut_ && acc_) {
        // The lent context dies with its buffer; its lock must not outlive it.
        acc_->unlock();
        drawableContextCheckedOut_ = false;
    }
    acc_.reset();
    undoAccumulator_.reset();
    hitTestAcc_.reset();
    scratchAccumulator_.reset();
}

// Makes the committed copy equal to acc_ within the rectangle. The old pixels there are gone
// afterwards, so an undo snapshot has to be taken first.
void GVBitmapLayer::refreshUndoAccumulatorInRect(const QRect &rect) {
    willUseUndoAccumulator();
    if (!undoAccumulator_ || !acc_) return;
    if (undoAccumulator_->useSurface())
        undoAccumulator_->fastCopyImage(acc_->image(), QRectF(rect));
    else
        undoAccumulator_->setCGImage(acc_->CGImage(), QRectF(rect));
}

void GVBitmapLayer::commitFrameOfDrawableAccumulator(const QRectF &layerRect, const QString &actionName) {
    GVImageAccumulator::Ptr accumulator = drawableAccumulator();
    if (accumulator) accumulator->clearMask();
    const QRectF extent = accumulator ? accumulator->extent() : QRectF();
    // The rectangle is clipped to the buffer. One lying wholly outside ends here, with no undo
    // step and no change notice.
    const QRect rect = GVIntegralRect(layerRect).intersected(extent).toAlignedRect();
    if (rect.width() < 1 || rect.height() < 1) return;
    // New pixels replace whatever the stored row held.
    damaged_ = false;

    // "skipUndo" leaves out the undo step only: the committed copy is still brought level, so that
    // saving, copies and filters see every stroke.
    const bool skipUndo = ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("skipUndo"));
    const auto context = GVDrawingContext::currentContext();
    if (!skipUndo && !(context && context->ignoreUndo())) {
        // The snapshot reads the committed copy, which still holds the pixels from before the
        // drawing; after the refresh below it would hold the new ones. The action name is set just
        // when a step was registered, so that it cannot rename an earlier step.
        if (GVBitmapSnapshotPtr old = undoImageFromFrame(QRectF(rect))) {
            registerUndo(
                [old](GVLayer &layer) { static_cast<GVBitmapLayer &>(layer).copyUndoImageToAcc(old); });
            if (!actionName.isEmpty() && document()) document()->setUndoActionName(actionName);
        }
    }
    refreshUndoAccumulatorInRect(rect);
    didChangeInRect(translateLayerRectToCanvasRect(QRectF(rect)));
}

void GVBitmapLayer::commitFrameOfDrawableAccumulator(const QRectF &layerRect,
                                                     const ci::CIImagePtr &placeImage) {
    // Getting the drawable buffer first makes the committed copy, so the pixels under the placed
    // image can still be undone. A null image simply commits what has been drawn.
    if (GVImageAccumulator::Ptr accumulator = drawableAccumulator())
        if (placeImage) accumulator->setImage(placeImage, layerRect);
    commitFrameOfDrawableAccumulator(layerRect);
}

GVBitmapSnapshotPtr GVBitmapLayer::undoImageFromFrame(const QRectF &layerRect) {
    willUseUndoAccumulator();
    // A layer outside a document has no committed copy; its main buffer stands in.
    GVImageAccumulator::Ptr source = undoAccumulator_ ? undoAccumulator_ : acc_;
    if (!source) return nullptr;
    cg::ImageRef pixels = source->CGImageFullCopyFromRect(layerRect);
    if (!pixels) return nullptr;
    return services().undoSnapshot(pixels, layerRect);
}

cg::ImageRef GVBitmapLayer::newCGImageFromUndoContextWithFrame(const QRectF &layerRect) {
    GVImageAccumulator::Ptr source = readOnlyAccumulator();
    if (!source) return nullptr;
    const QRectF extent = source->extent();
    // The whole extent needs no crop. Otherwise the rectangle is flipped within the extent,
    // because the image's rows are not counted from the same edge as the layer's.
    if (layerRect == extent) return source->CGImage();
    return cg::Image::createWithImageInRect(source->CGImage(), KLFlipRectInRect(layerRect, extent));
}

ci::CIImagePtr GVBitmapLayer::CIImageFromUndoContext() {
    GVImageAccumulator::Ptr source = readOnlyAccumulator();
    return source ? source->image() : nullptr;
}

ci::CIImagePtr GVBitmapLayer::translatedCIImageFromUndoContext() {
    ci::CIImagePtr image = CIImageFromUndoContext();
    const QPointF delta = drawDelta();
    return image ? image->imageByTranslating(delta.x(), delta.y()) : nullptr;
}

ci::CIImagePtr GVBitmapLayer::CIImageFromUndoContextWithDrawDeltaApplied() {
    return CIImageFromAccumulator(readOnlyAccumulator());
}

ci::CIImagePtr GVBitmapLayer::CIImageFromUndoContextWithFrame(const QRectF &layerRect) {
    cg::ImageRef pixels = newCGImageFromUndoContextWithFrame(layerRect);
    return pixels ? ci::CIImage::imageWithCGImage(pixels, CIImageOptions()) : nullptr;
}

// The undo side of a commit. The present pixels are kept for redo, then the snapshot goes into
// both buffers, which leaves them equal without another commit.
void GVBitmapLayer::copyUndoImageToAcc(const GVBitmapSnapshotPtr &snapshot) {
    if (!snapshot) return;
    willUseUndoAccumulator();
    if (GVBitmapSnapshotPtr now = redoImageFromFrame(snapshot->frame()))
        registerUndo(
            [now](GVLayer &layer) { static_cast<GVBitmapLayer &>(layer).drawAndCommitUndoImageToMain(now); });
    const cg::ImageRef pixels = snapshot->CGImage();
    if (pixels) {
        const ci::CIImagePtr image = snapshot->CIImage();
        if (acc_) acc_->setTSImage(image, pixels, snapshot->frame());
        if (undoAccumulator_) undoAccumulator_->setTSImage(image, pixels, snapshot->frame());
    }
    didChangeInRect(translateLayerRectToCanvasRect(snapshot->frame()));
}

// The redo side. It writes to acc_ alone and lets the commit read the old pixels from the
// committed copy, which registers copyUndoImageToAcc again; the two methods thus alternate as the
// user undoes and redoes.
void GVBitmapLayer::drawAndCommitUndoImageToMain(const GVBitmapSnapshotPtr &snapshot) {
    if (!snapshot) return;
    willUseAccumulator();
    if (const cg::ImageRef pixels = snapshot->CGImage())
        if (acc_) acc_->setTSImage(snapshot->CIImage(), pixels, snapshot->frame());
    commitFrameOfDrawableAccumulator(snapshot->frame());
}

void GVBitmapLayer::changeGVImage(const GVBitmapSnapshotPtr &snapshot) {
    // A snapshot that cannot be read back changes nothing rather than leaving the layer empty.
    const cg::ImageRef pixels = snapshot ? snapshot->CGImage() : nullptr;
    if (!pixels) return;
    willUseAccumulator();
    if (!acc_) return;
    const QRectF extent = acc_->extent();
    // The undo step calls this method with the former image, so each run registers its own
    // reverse.
    if (cg::ImageRef copy = acc_->CGImageFullCopyFromRect(extent))
        if (GVBitmapSnapshotPtr old = services().undoSnapshot(copy, extent))
            registerUndo([old](GVLayer &layer) { static_cast<GVBitmapLayer &>(layer).changeGVImage(old); });
    // The buffers must go before the image is set as pending: willUseAccumulator returns at once
    // while acc_ exists and would not draw it.
    killContexts();
    setPixelBackedCIImage(ci::CIImage::imageWithCGImage(pixels, CIImageOptions()));
    didChange();
}

// The buffer takes the image's size with its origin at zero. acc_ is replaced once the new buffer
// exists, so a failure keeps the old pixels. No undo step is registered.
void GVBitmapLayer::replaceAccumulatorWithImage(const ci::CIImagePtr &image) {
    if (!image) return;
    const QRectF extent(0, 0, image->extent().width(), image->extent().height());
    if (auto accumulator = emptyAccumulatorWithExtent(extent, useIOSurface())) {
        acc_ = accumulator;
        acc_->setImage(image);
    }
}

void GVBitmapLayer::didChangeInRect(const QRectF &canvasRect) {
    QRectF rect = canvasRect;
    // Below full scale one screen pixel covers several canvas pixels, so the redrawn area grows by
    // 1 to take in the pixels along its edge.
    if (auto canvas = this->canvas())
        if (canvas->scale() < 1) rect = GVExpandRect(rect, 1);
    GVLayer::didChangeInRect(rect);
}
