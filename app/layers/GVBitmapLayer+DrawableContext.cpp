/*
 * Lends the layer's main buffer to outside drawing code through a movable handle, and blends the
 * scratch pad over the layer's picture. A checkout locks the buffer and stamps one token into both
 * the layer and the handle. Ending it by commitFrame, by assigning over the handle or by
 * destroying it unlocks the buffer, drops its caches and commits, as long as the token still
 * matches. The scratch part picks a buffer big enough for layer and canvas, then shifts, tints and
 * composites its picture over the image it is given.
 */
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"

#include <atomic>

namespace {

// Starts at 1 because a token of 0 marks a handle that holds nothing. One counter serves all
// layers, so two checkouts don't share a number.
std::atomic<uint64_t> nextCheckoutToken{1};

// Multiplies alpha through the matrix's alpha row alone, so an alpha of 0.8 at opacity 0.5 becomes
// 0.4 while the other rows keep their defaults.
ci::CIImagePtr withOpacity(const ci::CIImagePtr &image, double opacity) {
    return image->imageByApplyingFilter(
        QStringLiteral("CIColorMatrix"),
        {{QStringLiteral("inputAVector"), QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, 0, opacity))}});
}

} // namespace

// ---- Drawable context lent to outside code ----------------------------------------------------------

GVBitmapLayer::DrawableContext::DrawableContext(DrawableContext &&other) noexcept
    : layer_(std::move(other.layer_)), context_(std::move(other.context_)), token_(other.token_) {
    // Without this the moved-from handle's destructor would give back the checkout that the new
    // handle now owns.
    other.token_ = 0;
}

GVBitmapLayer::DrawableContext &GVBitmapLayer::DrawableContext::operator=(DrawableContext &&other) noexcept {
    if (this != &other) {
        // The checkout held so far ends, with a full commit, before its token is overwritten.
        // Otherwise the buffer would stay locked with no handle able to release it.
        giveBack();
        layer_ = std::move(other.layer_);
        context_ = std::move(other.context_);
        token_ = other.token_;
        other.token_ = 0;
    }
    return *this;
}

GVBitmapLayer::DrawableContext::~DrawableContext() {
    giveBack();
}

// A handle goes stale when its layer dies or lends the buffer again. If it holds token 5 and a
// second call hands out 6, it reports false from then on.
bool GVBitmapLayer::DrawableContext::isCheckedOut() const {
    auto layer = layer_.lock();
    return token_ != 0 && layer && layer->drawableContextCheckedOut_ &&
           layer->drawableContextToken_ == token_;
}

void GVBitmapLayer::DrawableContext::commitFrame(const QRectF &layerRect) {
    auto layer = layer_.lock();
    // The check keeps a stale handle from unlocking a buffer that is now lent to someone else.
    if (layer && isCheckedOut()) layer->commitFrameOfDrawableContext(layerRect);
    // Cleared even when nothing was committed, so the destructor's giveBack returns at once and
    // doesn't commit a second time.
    token_ = 0;
    context_.reset();
}

void GVBitmapLayer::DrawableContext::giveBack() {
    if (token_ == 0) return;
    if (auto layer = layer_.lock()) layer->giveBackDrawableContext(token_, true);
    token_ = 0;
    context_.reset();
}

GVBitmapLayer::DrawableContext GVBitmapLayer::drawableContext() {
    DrawableContext handle;
    willUseUndoAccumulator();
    willUseAccumulator();
    if (!acc_) return handle;
    // Outside code draws with ordinary blending; killDrawableContext puts the buffer back to Copy
    // when the lending ends in a commit.
    acc_->setBlendMode(cg::BlendMode::Normal);
    static std::atomic<bool> logged{false};
    // The exchange lets one caller per process log, even when several arrive at once. Under test
    // it isn't reached, so the flag stays unset.
    if (!GVIsTesting() && !logged.exchange(true))
        GVLog(QStringLiteral("-[GVBitmapLayer drawableContext] is deprecated in Orvia 6.1."));
    // A context still lent out is given back first: one lender at a time holds the lock.
    if (drawableContextCheckedOut_) giveBackDrawableContext(drawableContextToken_, true);
    // The checkout is recorded only once the lock is held, because giving it back calls unlock.
    if (!acc_->lock()) return handle;
    drawableContextCheckedOut_ = true;
    drawableContextToken_ = nextCheckoutToken++;
    handle.layer_ = std::static_pointer_cast<GVBitmapLayer>(shared_from_this());
    handle.context_ = acc_->drawableContext();
    handle.token_ = drawableContextToken_;
    return handle;
}

void GVBitmapLayer::giveBackDrawableContext(uint64_t token, bool commitEverything) {
    // A token from an earlier checkout is ignored, so the current borrower keeps its lock.
    if (!drawableContextCheckedOut_ || token != drawableContextToken_) return;
    drawableContextCheckedOut_ = false;
    if (acc_) {
        acc_->unlock();
        // The lender drew past the buffer's own operations: its cached images are stale.
        acc_->discardCaches();
    }
    if (commitEverything) {
        // The lender ended without committing: what it drew is committed, so that the screen, the
        // committed copy and the saved file agree.
        GVLog(QStringLiteral("The drawable context of %1 was given back without a commit").arg(layerName()));
        killDrawableContext();
        commitFrameOfDrawableAccumulator(bounds());
    }
}

void GVBitmapLayer::commitFrameOfDrawableContext(const QRectF &layerRect) {
    // Remembered before the flag is cleared, so that unlock runs only for a lock that was taken. A
    // rectangle that misses the layer still ends the lending, but commits nothing.
    const bool wasCheckedOut = drawableContextCheckedOut_;
    drawableContextCheckedOut_ = false;
    if (acc_ && wasCheckedOut) {
        acc_->unlock();
        acc_->discardCaches();
    }
    if (!GVIntersectsRect(layerRect, bounds())) return;
    killDrawableContext();
    commitFrameOfDrawableAccumulator(layerRect);
}

void GVBitmapLayer::killDrawableContext() {
    if (acc_) acc_->setBlendMode(cg::BlendMode::Copy);
    gradientAccumulator_.reset();
}

// ---- Scratch pad -----------------------------------------------------------------------------------

GVImageAccumulator::Ptr GVBitmapLayer::scratchAccumulator() {
    if (!canvas()) return nullptr;
    const QRectF all = unionWithCanvasFrame();
    // Sizes alone are compared: when layer and canvas together are no larger than the canvas, one
    // shared buffer can serve. Otherwise the layer keeps its own and replaces it with an empty one
    // when the size changes.
    if (all.size() == canvasSize())
        if (auto shared = services().canvasSizedScratchAccumulator()) return shared;
    if (scratchAccumulator_ && scratchAccumulator_->extent().size() == all.size()) return scratchAccumulator_;
    scratchAccumulator_ = emptyAccumulatorWithExtent(QRectF(QPointF(0, 0), all.size()), useIOSurface());
    return scratchAccumulator_;
}

ci::CIFilterPtr GVBitmapLayer::scratchPadBlendFilter() const {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    return scratchPadBlendFilter_;
}

void GVBitmapLayer::setScratchPadBlendFilter(const ci::CIFilterPtr &filter) {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    scratchPadBlendFilter_ = filter;
}

ci::CIImagePtr GVBitmapLayer::applyScratchPadBlendings(const ci::CIImagePtr &layerImage) {
    // The pad is skipped only when it is fully opaque and no drawing goes through it; a reduced
    // opacity alone is enough to blend it.
    if (!(scrachPadOpactiy_ < 0.999999999999) && !drawWithScrachPad_) return layerImage;
    GVImageAccumulator::Ptr scratch = scratchAccumulator();
    if (!scratch) return layerImage;
    ci::CIImagePtr pad = scratch->image();
    if (!pad) return layerImage;
    if (scrachPadOpactiy_ < 1) pad = withOpacity(pad, scrachPadOpactiy_);
    const QPointF delta = drawDelta();
    // The pad starts at (0, 0) but stands for the union of layer and canvas, whose corner moves
    // only for negative offsets. A delta of (-30, 20) shifts it by (-30, 0), (40, -10) by (0,
    // -10), and (40, 20) not at all.
    if (delta.x() < 0)
        pad = pad->imageByTranslating(delta.x(), std::min(delta.y(), 0.0));
    else if (delta.y() < 0)
        pad = pad->imageByTranslating(0, delta.y());
    // The repair and generative-fill brushes show their stroke as a coloured overlay, not as paint.
    const int tool = services().selectedToolTag();
    if (tool == 49 || tool == 50) {
        const double red = tool == 49 ? 1 : 0;
        const double green = tool == 50 ? 1 : 0;
        // A monotone tint: every painted pixel takes the colour, its coverage kept.
        const QRectF padExtent = pad->extent();
        // A plain colour image has no bounds, which is why the pad's extent is saved first and
        // cropped back to afterwards.
        const ci::CIImagePtr colour = ci::CIImage::imageWithColor(ci::CIColor(red, green, 0, 1));
        pad = colour->imageByApplyingFilter(QStringLiteral("CISourceInCompositing"),
                                            {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(pad)}});
        pad = withOpacity(pad->imageByCroppingToRect(padExtent), 0.85);
    }
    if (ci::CIFilterPtr filter = scratchPadBlendFilter()) {
        filter->setValue(QVariant::fromValue(layerImage), ci::kCIInputBackgroundImageKey);
        filter->setValue(QVariant::fromValue(pad), ci::kCIInputImageKey);
        return filter->outputImage();
    }
    return pad->imageByCompositingOverImage(layerImage);
}

void GVBitmapLayer::updateWorkingColorSpace() {
    const QVariantMap options = services().contextOptions();
    // Buffers not yet created are skipped. A shared canvas-sized scratch buffer isn't in this
    // list, so it isn't updated from here.
    for (const auto &accumulator : {acc_, undoAccumulator_, scratchAccumulator_, gradientAccumulator_})
        if (accumulator) accumulator->updateContextOptions(options);
}
