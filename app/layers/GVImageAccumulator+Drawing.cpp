/*
 * Writes images and drawings into an accumulator's pixels by two routes. Engine images are masked,
 * composited and rendered through setImage(), on the render queue or, with double buffering, into
 * the back buffer. Graphics-layer drawing locks the accumulator, asks bufferForWriting() for the
 * target, draws and unlocks. Both routes drop cached images afterwards, so readers see the new
 * pixels. With double buffering, writes collect in the back buffer until duoImage() swaps it to
 * the front; a dirty union records where the buffers differ, and the last-called state tells
 * whether the back one is newer.
 */
#include "layers/GVImageAccumulator.h"

#include "ci/CIBlendKernel.h"
#include "ci/CIRect.h"
#include "foundation/GVGeometry.h"
#include "layers/GVIOSurfaceHelpers.h"
#include "layers/GVImageAccumulatorPrivate.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// A compositing filter over one of the engine's blend kernels, for the blend modes that have no
// filter of their own name (destination-out erases).
class GVBlendKernelFilter : public ci::CIFilter {
public:
    // Declares the two input keys that compositeOverImage() sets, so this filter can be used there
    // like a built-in compositing filter.
    GVBlendKernelFilter(const QString &name, std::shared_ptr<const ci::CIBlendKernel> kernel)
        : ci::CIFilter(
              QVariantMap{
                  {ci::kCIAttributeFilterName, name},
                  {ci::kCIAttributeFilterCategories, QStringList{ci::kCICategoryCompositeOperation}},
                  {ci::kCIInputImageKey,
                   ci::CIFilterInputAttributes(QStringLiteral("CIImage"), ci::kCIAttributeTypeImage)},
                  {ci::kCIInputBackgroundImageKey,
                   ci::CIFilterInputAttributes(QStringLiteral("CIImage"), ci::kCIAttributeTypeImage)}},
              QStringList{ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}),
          kernel_(std::move(kernel)) {}

    ci::CIImagePtr outputImage() const override {
        return kernel_->applyWithForeground(imageValue(ci::kCIInputImageKey),
                                            imageValue(ci::kCIInputBackgroundImageKey));
    }

private:
    std::shared_ptr<const ci::CIBlendKernel> kernel_;
};

// Makes a new filter per call because a filter holds its input images; a shared one would mix the
// inputs of several accumulators.
ci::CIFilterPtr destinationOutFilter() {
    return std::make_shared<GVBlendKernelFilter>(QStringLiteral("GVDestinationOutCompositing"),
                                                 ci::CIBlendKernel::destinationOut());
}

// One transparent image for every clear.
const ci::CIImagePtr &clearImage() {
    static const ci::CIImagePtr image = ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 0));
    return image;
}

} // namespace

QRect GVImageAccumulator::integralInExtent(const QRectF &dirty) const {
    // Infinite and NaN sides are turned away before toRect() converts to int, which has no defined
    // result for them.
    if (!std::isfinite(dirty.x()) || !std::isfinite(dirty.y()) || !std::isfinite(dirty.width()) ||
        !std::isfinite(dirty.height()) || dirty.width() <= 0 || dirty.height() <= 0)
        return {};
    // With an extent of (0, 0, 100, 100), a dirty area of (90, 90, 20, 20) becomes (90, 90, 10,
    // 10). One that lies outside comes back empty, which callers take as nothing to write.
    const QRectF r = GVIntegralRect(dirty).intersected(extent());
    if (r.width() < 1 || r.height() < 1) return {};
    return r.toRect();
}

void GVImageAccumulator::renderInto(const Buffer &buffer, const ci::CIImagePtr &image, const QRect &r,
                                    bool colorManaged) {
    if (!buffer.memory || r.isEmpty()) return;
    const QRectF e = extent();
    const ci::CIFormat fmt = format();
    // The extent counts y upwards while memory starts with the top row. In an extent of height 100
    // at y 0, a rectangle with y 10 and height 20 starts at row 100 - 30 = 70. The rectangle must
    // lie inside the extent, as integralInExtent() makes it, or the unsigned subtraction wraps.
    const size_t row = size_t(e.height()) - size_t(r.y() - int(e.y()) + r.height());
    uint8_t *dst = buffer.memory.get() + row * buffer.bytesPerRow +
                   size_t(r.x() - int(e.x())) * ci::CIFormatBytesPerPixel(fmt);
    const ci::CIImagePtr cropped = image ? image->imageByCroppingToRect(QRectF(r)) : nullptr;
    context()->render(cropped, dst, ptrdiff_t(buffer.bytesPerRow), QRectF(r), fmt,
                      colorManaged ? colorSpace() : nullptr);
}

// ---- writing images

void GVImageAccumulator::setImage(const ci::CIImagePtr &image) {
    setImage(image, extent());
}

void GVImageAccumulator::setImage(const ci::CIImagePtr &image, const QRectF &dirty) {
    const QRect r = integralInExtent(dirty);
    if (r.isEmpty()) return;
    // The double-buffered route is ordered by q() and doesn't look at asynchronousRendering_.
    if (duo_) {
        duoSetImage(image, QRectF(r));
        return;
    }
    // The task may run after this call has returned: self keeps the accumulator alive until then,
    // and image and r are captured by value.
    auto self = shared_from_this();
    auto render = [self, image, r] {
        ++GVImageAccumulatorQueueDepth();
        // The color space is left out only when the accumulator uses a surface and its
        // ignore-profile flag is set.
        const bool managed = !(self->useSurface_ && self->surfaceImageShouldIgnoreColorProfile_);
        self->renderInto(self->main_, image, r, managed);
        // Every write drops the cached images, so that no reader keeps the pixels of before.
        self->dropCaches();
        --GVImageAccumulatorQueueDepth();
    };
    // A write made from the queue itself takes the sync() path even in asynchronous mode.
    if (asynchronousRendering_ && !queue_->isCurrent())
        queue_->async(render);
    else
        queue_->sync(render);
}

void GVImageAccumulator::fastCopyImage(const ci::CIImagePtr &image, const QRectF &dirty) {
    // Both storages are plain memory: the render goes straight into the pixels either way, and the
    // caches are dropped as for every other write.
    setImage(image, dirty);
}

ci::CIImagePtr GVImageAccumulator::maskImage(const ci::CIImagePtr &image, bool maskOutInput) {
    // mask() and backgroundImage() take propertyMutex_ themselves, so they are called before the
    // guard below.
    const ci::CIImagePtr m = mask();
    if (!m) return image;
    // Decides what shows where the mask is off: nothing with maskOutInput, otherwise the
    // background image or, without one, the present pixels.
    ci::CIImagePtr background = maskOutInput ? ci::CIImage::emptyImage() : backgroundImage();
    if (!background) background = this->image();
    // The filter is kept between calls, so setting its three inputs and taking the output happen
    // under one lock; otherwise two threads could mix their images.
    std::lock_guard guard(propertyMutex_);
    if (!blendWithMaskFilter_)
        blendWithMaskFilter_ = ci::CIFilter::filterWithName(QStringLiteral("CIBlendWithMask"));
    blendWithMaskFilter_->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    blendWithMaskFilter_->setValue(QVariant::fromValue(m), ci::kCIInputMaskImageKey);
    blendWithMaskFilter_->setValue(QVariant::fromValue(background), ci::kCIInputBackgroundImageKey);
    return blendWithMaskFilter_->outputImage();
}

// No composite filter takes part: inside the mask the image replaces the pixels, outside it the
// background is written.
void GVImageAccumulator::copyOverImage(const ci::CIImagePtr &image, const QRectF &dirty) {
    setImage(maskImage(image, false), dirty);
}

void GVImageAccumulator::compositeOverImage(const ci::CIImagePtr &image, const QRectF &dirty,
                                            bool maskOutInput) {
    ci::CIFilterPtr filter = compositeFilter();
    // Source-over is stored once made and serves later calls until another filter is set or
    // clearMask() drops it.
    if (!filter) {
        filter = ci::CIFilter::filterWithName(QStringLiteral("CISourceOverCompositing"));
        setCompositeFilter(filter);
    }
    const ci::CIImagePtr foreground = maskImage(image, maskOutInput);
    ci::CIImagePtr background = backgroundImage();
    // Without a background image the accumulator's own pixels are the backdrop, limited to dirty
    // because setImage() writes nothing outside it.
    if (!background) {
        if (useSurface_ || format() == ci::CIFormat::RGBA16)
            background = this->image()->imageByCroppingToRect(dirty);
        else
            background = imageWithExtent(dirty);
    }
    ci::CIImagePtr output;
    {
        // Covers just the inputs and the output of the filter. The accessors above lock the same
        // mutex, and setImage() runs after it is free again.
        std::lock_guard guard(propertyMutex_);
        filter->setValue(QVariant::fromValue(background), ci::kCIInputBackgroundImageKey);
        filter->setValue(QVariant::fromValue(foreground), ci::kCIInputImageKey);
        output = filter->outputImage();
    }
    setImage(output, dirty);
}

void GVImageAccumulator::compositeOverImage(const ci::CIImagePtr &image, const QRectF &dirty) {
    if (!renderDestinationErasing_) {
        compositeOverImage(image, dirty, false);
        return;
    }
    // Erasing: the masked image takes its coverage out of the pixels (destination-out), whatever
    // composite filter is set.
    const ci::CIImagePtr foreground = maskImage(image, true);
    // The foreground is empty outside the mask, so the pixels there lose nothing.
    const ci::CIImagePtr background = backgroundImage() ? backgroundImage() : this->image();
    const ci::CIImagePtr erased = ci::CIBlendKernel::destinationOut()->applyWithForeground(
        foreground, background->imageByCroppingToRect(dirty));
    setImage(erased, dirty);
}

// The input is cut away outside the mask, so source-over leaves the pixels there as they are.
void GVImageAccumulator::drawOverImage(const ci::CIImagePtr &image, const QRectF &dirty) {
    compositeOverImage(image, dirty, true);
}

bool GVImageAccumulator::setCGImage(const cg::ImageRef &image) {
    if (!image) return false;
    const QRectF r(0, 0, double(image->width()), double(image->height()));
    return drawWithBlock(r, [&](const cg::BitmapContextRef &ctx) {
        // An image of the buffer's own size and layout replaces it row by row: no drawing needed.
        const cg::BitmapFormat &own = ctx->format(), &theirs = image->format();
        // Row lengths aren't compared, since copyPixels() is given the context's own format to
        // write in. When it returns false, the image is drawn like any other.
        if (!image->isMask() && own.width == theirs.width && own.height == theirs.height &&
            own.bitsPerComponent == theirs.bitsPerComponent && own.bitsPerPixel == theirs.bitsPerPixel &&
            own.bitmapInfo == theirs.bitmapInfo && own.colorSpace && theirs.colorSpace &&
            cg::ColorSpace::equal(own.colorSpace, theirs.colorSpace) && image->copyPixels(own, ctx->data()))
            return;
        // Copy makes the image replace the pixels, transparent parts included, instead of blending
        // over them.
        ctx->setBlendMode(cg::BlendMode::Copy);
        ctx->drawImage(r, image);
    });
}

bool GVImageAccumulator::setCGImage(const cg::ImageRef &image, const QRectF &clipRect) {
    if (!image) return false;
    const QRectF r(0, 0, double(image->width()), double(image->height()));
    // Only the part of the image inside the clip is reported as changed, which keeps the copy
    // between the two buffers small.
    return drawWithBlock(r.intersected(clipRect), [&](const cg::BitmapContextRef &ctx) {
        ctx->setBlendMode(cg::BlendMode::Copy);
        ctx->saveGState();
        ctx->clipToRect(clipRect);
        ctx->drawImage(r, image);
        ctx->restoreGState();
    });
}

bool GVImageAccumulator::setTSImage(const ci::CIImagePtr &image, const cg::ImageRef &cgImage,
                                    const QRectF &frame) {
    // The bitmap image wins when both are given; image is used only without one.
    if (!cgImage) {
        if (!image) return false;
        setImage(image, frame);
        return true;
    }
    return drawWithBlock(frame, [&](const cg::BitmapContextRef &ctx) {
        ctx->setBlendMode(cg::BlendMode::Copy);
        ctx->drawImage(frame, cgImage);
    });
}

void GVImageAccumulator::clear() {
    clearRect(extent());
}

void GVImageAccumulator::clearRect(const QRectF &rect) {
    if (!useSurface_ || GVImageAccumulatorSurfaceUseCGToClear()) {
        const QRectF e = extent();
        // Contexts start at (0, 0) whatever the extent's origin: with an origin of (10, 20), a
        // rectangle at (15, 25) is cleared at (5, 5).
        const QRectF inContext = rect.translated(-e.x(), -e.y());
        drawWithBlock(inContext, [&](const cg::BitmapContextRef &ctx) { ctx->clearRect(inContext); });
    } else {
        // Going through setImage() keeps the clear in order with queued renders and sends it to
        // the back buffer when there is one.
        setImage(clearImage(), rect);
    }
    discardCaches();
}

// ---- filters and mask

ci::CIImagePtr GVImageAccumulator::mask() const {
    // The pointer is copied under the lock, so the caller's image stays valid when another thread
    // sets a new mask. The accessors below work the same way.
    std::lock_guard guard(propertyMutex_);
    return mask_;
}

void GVImageAccumulator::setMask(const ci::CIImagePtr &mask) {
    std::lock_guard guard(propertyMutex_);
    mask_ = mask;
}

ci::CIImagePtr GVImageAccumulator::backgroundImage() const {
    std::lock_guard guard(propertyMutex_);
    return backgroundImage_;
}

void GVImageAccumulator::setBackgroundImage(const ci::CIImagePtr &image) {
    std::lock_guard guard(propertyMutex_);
    backgroundImage_ = image;
}

ci::CIFilterPtr GVImageAccumulator::compositeFilter() const {
    std::lock_guard guard(propertyMutex_);
    return compositeFilter_;
}

void GVImageAccumulator::setCompositeFilter(const ci::CIFilterPtr &filter) {
    std::lock_guard guard(propertyMutex_);
    compositeFilter_ = filter;
}

// Dropping the filters also lets go of the images they hold as inputs. maskImage() and
// compositeOverImage() make them again when needed, the latter starting from source-over.
void GVImageAccumulator::clearMask() {
    std::lock_guard guard(propertyMutex_);
    mask_.reset();
    blendWithMaskFilter_.reset();
    compositeFilter_.reset();
    backgroundImage_.reset();
}

// Both settings are needed: the flag sends the two-argument compositeOverImage() down its erasing
// path, while drawOverImage() calls the three-argument form, which looks only at the filter.
void GVImageAccumulator::setRenderDestinationErasing() {
    setCompositeFilter(destinationOutFilter());
    renderDestinationErasing_ = true;
}

void GVImageAccumulator::setRenderDestinationNormal() {
    renderDestinationErasing_ = false;
}

// ---- graphics-layer drawing

GVImageAccumulator::Buffer GVImageAccumulator::bufferForWriting(const QRectF &changed) {
    if (!duo_) return main_;
    Buffer result = main_;
    q([&] {
        // Tested again because disableDuo() may have run in between; result then stays main_.
        if (!duo_) return;
        // Levels before the union grows: the copy uses the old union and then empties it, so an
        // area added earlier would be lost from the record.
        duoLevelBackBuffer();
        const QRectF e = extent();
        // The changed area comes in context coordinates from (0, 0), but the union is kept in
        // extent coordinates.
        const QRectF inExtent = GVIntegralRect(changed.translated(e.x(), e.y())).intersected(e);
        if (inExtent.width() >= 1 && inExtent.height() >= 1)
            duoUnionOfDirtyRects_ =
                duoUnionOfDirtyRects_ ? duoUnionOfDirtyRects_->united(inExtent) : inExtent;
        // State 2 marks the back buffer as the newer one until duoImage() swaps.
        duoLastCalledState_ = 2;
        result = duoBack();
    });
    return result;
}

GVImageAccumulator::Buffer GVImageAccumulator::newestBuffer() {
    if (!duo_) return main_;
    Buffer result = main_;
    q([&] {
        // Picks the newer buffer without swapping, so reading doesn't disturb the order of writes
        // and swaps.
        if (duo_) result = duoLastCalledState_ == 2 ? duoBack() : duoFront();
    });
    return result;
}

// Returns false without calling draw when the lock can't be had. The changed area only feeds the
// dirty union and doesn't clip, so the block must stay inside it, or the other buffer misses the
// rest at the next leveling.
bool GVImageAccumulator::drawWithBlock(const QRectF &changed,
                                       const std::function<void(const cg::BitmapContextRef &)> &draw) {
    if (!lock()) return false;
    const Buffer buffer = bufferForWriting(changed);
    buffer.context->saveGState();
    draw(buffer.context);
    buffer.context->restoreGState();
    unlock();
    discardCaches();
    return true;
}

bool GVImageAccumulator::drawCGInContextWithBlock(const ContextBlock &block) {
    const QRectF e = extent();
    // The block may draw anywhere, so the whole buffer counts as changed.
    return drawWithBlock(QRectF(0, 0, e.width(), e.height()), block);
}

bool GVImageAccumulator::drawFlippedNS(bool, const ContextBlock &block) {
    const QRectF e = extent();
    return drawWithBlock(QRectF(0, 0, e.width(), e.height()), block);
}

// Makes a separate context over the same memory, so that bands drawn at once share no graphics
// state. The clip keeps a band's drawing in its own rows.
void GVImageAccumulator::drawBand(const Buffer &buffer, const cg::BitmapFormat &layout, const QRectF &rect,
                                  const BandBlock &block) {
    cg::BitmapContextRef band = cg::BitmapContext::create(layout, buffer.memory.get());
    if (!band) return;
    band->saveGState();
    band->clipToRect(rect);
    block(band, rect);
    band->restoreGState();
}

bool GVImageAccumulator::drawCGParallelInContextWithBlock(const BandBlock &block,
                                                          const std::optional<QRectF> &area) {
    if (!lock()) return false;
    const QRectF e = extent();
    const Buffer buffer = bufferForWriting(QRectF(0, 0, e.width(), e.height()));
    const cg::BitmapFormat layout = buffer.context->format();
    // Rounds up: 250 rows make 3 bands, the last of which reaches past the end of the buffer.
    const size_t bands = (layout.height + 99) / 100;
    // The bands meeting the area, a row more on each side.
    size_t first = 0, count = bands;
    if (area) {
        // Leaves before the clamps below, which need at least one band for bands - 1.
        if (area->isEmpty() || bands == 0) {
            unlock();
            return true;
        }
        // An area from 150 to 199.5 gives floor(149 / 100) = 1 here and floor(200.5 / 100) = 2
        // below, so bands 1 and 2 are drawn. The clamp holds an area outside the buffer to an
        // existing band.
        const double top = std::clamp(std::floor((area->top() - 1) / 100), 0.0, double(bands - 1));
        const double bottom = std::clamp(std::floor((area->bottom() + 1) / 100), 0.0, double(bands - 1));
        first = size_t(top);
        count = size_t(bottom) - first + 1;
    }
    // The bands are already drawn at once: each fills on its own thread.
    ns::dispatchApplyForPainting(count, [&](size_t n) {
        const size_t i = first + n;
        drawBand(buffer, layout, QRectF(0, 100.0 * double(i), double(layout.width), 100), block);
    });
    // The bands must be finished by here: they draw under this lock and refer to locals of this
    // method.
    unlock();
    discardCaches();
    return true;
}

bool GVImageAccumulator::drawCGBandWithBlock(const BandBlock &block, const QRectF &area) {
    if (area.isEmpty()) return true;
    if (!lock()) return false;
    const QRectF e = extent();
    const Buffer buffer = bufferForWriting(QRectF(0, 0, e.width(), e.height()));
    const cg::BitmapFormat layout = buffer.context->format();
    // Widens to whole rows: an area from 10.4 to 20.2 gives 10 to 21. Using top as the lower bound
    // for bottom keeps the height from going negative when the area lies outside. The band spans
    // the full width, whatever the area's sides.
    const double top = std::clamp(std::floor(area.top()), 0.0, double(layout.height));
    const double bottom = std::clamp(std::ceil(area.bottom()), top, double(layout.height));
    ns::dispatchApplyForPainting(1, [&](size_t) {
        drawBand(buffer, layout, QRectF(0, top, double(layout.width), bottom - top), block);
    });
    unlock();
    discardCaches();
    return true;
}

bool GVImageAccumulator::readCGContextWithBlock(const ContextBlock &block) {
    // Queued renders finish first, so the block sees their pixels. It must only read: no changed
    // area is recorded and the cached images stay.
    waitForRenders();
    return readLock([&] { block(newestBuffer().context); });
}

void GVImageAccumulator::setBlendMode(cg::BlendMode mode) {
    // Writes alternate between the two contexts, so both need the mode. A second buffer made later
    // takes it over in enableDuo().
    main_.context->setBlendMode(mode);
    q([&] {
        if (duoBuffer_.context) duoBuffer_.context->setBlendMode(mode);
    });
}

// The new handle owns nothing yet, so the release() inside the assignment does nothing.
GVImageAccumulator::ScopedBuffer::ScopedBuffer(ScopedBuffer &&other) noexcept {
    *this = std::move(other);
}

GVImageAccumulator::ScopedBuffer &GVImageAccumulator::ScopedBuffer::operator=(ScopedBuffer &&other) noexcept {
    if (this != &other) {
        // Gives up this handle's own lock before taking over the other's. The move leaves other
        // without an owner, so the lock is undone once.
        release();
        data = std::exchange(other.data, nullptr);
        height = std::exchange(other.height, 0);
        width = std::exchange(other.width, 0);
        rowBytes = std::exchange(other.rowBytes, 0);
        memory_ = std::move(other.memory_);
        owner_ = std::move(other.owner_);
    }
    return *this;
}

void GVImageAccumulator::ScopedBuffer::release() {
    if (!owner_) return;
    // Taking the owner out first makes a second release() return at once, and the local reference
    // keeps the accumulator alive through the unlock and the cache drop.
    auto owner = std::move(owner_);
    data = nullptr;
    height = width = rowBytes = 0;
    owner->unlock();
    // The holder may have written anything.
    owner->discardCaches();
    memory_.reset();
}

// The handle carries the lock with it until release(). When lock() fails it comes back without an
// owner, and releasing it does nothing.
GVImageAccumulator::ScopedBuffer GVImageAccumulator::getvImageBuffer() {
    ScopedBuffer handle;
    if (!lock()) return handle;
    waitForRenders();
    const QRectF e = extent();
    // The holder may write anywhere, so the whole buffer is marked as changed in advance.
    const Buffer buffer = bufferForWriting(QRectF(0, 0, e.width(), e.height()));
    handle.owner_ = shared_from_this();
    // Keeps the pixels alive even if disableDuo() drops the second buffer while the handle is in
    // use.
    handle.memory_ = buffer.memory;
    handle.data = buffer.memory.get();
    handle.height = buffer.context->height();
    handle.width = buffer.context->width();
    handle.rowBytes = buffer.bytesPerRow;
    return handle;
}

// ---- render tasks

void GVImageAccumulator::beginAsyncRendering() {
    if (useSurface_) asynchronousRendering_ = true;
}

void GVImageAccumulator::completeRender() {
    queue_->waitUntilEmpty();
}

void GVImageAccumulator::stopAsyncRendering() {
    // Waits before the flag falls, because waitForRenders() stops waiting once it is false and a
    // reader could miss renders still queued.
    completeRender();
    asynchronousRendering_ = false;
}

void GVImageAccumulator::waitForRenders() {
    // Outside asynchronous mode setImage() has already waited for its render.
    if (asynchronousRendering_) queue_->waitUntilEmpty();
}

// ---- double buffer

GVImageAccumulator::Buffer &GVImageAccumulator::duoBack() {
    // Index 0 puts main_ in front and the second buffer at the back. Flipping the index swaps the
    // roles without moving pixels.
    return duoCurrentContextIndex_ == 0 ? duoBuffer_ : main_;
}

GVImageAccumulator::Buffer &GVImageAccumulator::duoFront() {
    return duoCurrentContextIndex_ == 0 ? main_ : duoBuffer_;
}

void GVImageAccumulator::copyPixels(const Buffer &from, const Buffer &to, const QRect &r) {
    if (!from.memory || !to.memory || r.isEmpty()) return;
    const QRectF e = extent();
    const size_t bpp = ci::CIFormatBytesPerPixel(format());
    // Turns y around as renderInto() does: y 10 and height 20 in an extent of height 100 copy rows
    // 70 to 89. Both buffers must have the same pixel format and size, though their row lengths
    // may differ.
    const size_t top = size_t(e.height()) - size_t(r.y() - int(e.y()) + r.height());
    const size_t left = size_t(r.x() - int(e.x())) * bpp;
    for (size_t row = top; row < top + size_t(r.height()); ++row)
        std::memcpy(to.memory.get() + row * to.bytesPerRow + left,
                    from.memory.get() + row * from.bytesPerRow + left, size_t(r.width()) * bpp);
}

void GVImageAccumulator::duoLevelBackBuffer() {
    // In state 2 the back buffer already holds newer pixels, and a copy from the front would
    // overwrite them.
    if (duoLastCalledState_ == 2) return;
    // The back buffer gets every pixel written since the buffers were last level (the same layout, so
    // a plain copy).
    if (duoUnionOfDirtyRects_) copyPixels(duoFront(), duoBack(), duoUnionOfDirtyRects_->toRect());
    duoUnionOfDirtyRects_.reset();
}

void GVImageAccumulator::enableDuo() {
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("disableDuoSurface"))) return;
    if (!useSurface_ || duo_) return;
    q([&] {
        if (duo_) return;
        ns::Error error;
        // On failure duo_ stays false and the accumulator goes on with one buffer.
        if (!makeBuffer(&duoBuffer_, &error)) {
            ns::log(QStringLiteral("No second buffer for %1: %2")
                        .arg(description(), error.localizedDescription()));
            return;
        }
        duoBuffer_.context->setBlendMode(main_.context->blendMode());
        duoLastCalledState_ = 0;
        // The new buffer holds none of main_'s pixels yet, so a first partial write copies the
        // whole extent into it.
        duoUnionOfDirtyRects_ = extent();
        duoCurrentContextIndex_ = 0;
        duo_ = true;
    });
}

void GVImageAccumulator::duoSetImage(const ci::CIImagePtr &image, const QRectF &dirty) {
    q([&] {
        // disableDuo() may have run since setImage() tested duo_; the image then goes into main_.
        if (!duo_) {
            renderInto(main_, image, integralInExtent(dirty), !surfaceImageShouldIgnoreColorProfile_);
            return;
        }
        const QRect r = integralInExtent(dirty);
        if (r.isEmpty()) return;
        const bool covers = QRectF(r) == extent();
        Buffer &back = duoBack();
        if (duoLastCalledState_ != 2) {
            // A write over the whole extent replaces all old pixels, so the copy from the front is
            // skipped. A partial write needs it, or the area around it would be out of date after
            // the swap.
            if (covers)
                duoUnionOfDirtyRects_.reset();
            else
                duoLevelBackBuffer();
        }
        // A null or empty image over the whole extent amounts to clearing, which a memory fill
        // does without a render.
        if (covers && (!image || ci::CIRectIsEmpty(image->extent())))
            GVClearSurface(back.surface.get());
        else
            renderInto(back, image, r, !surfaceImageShouldIgnoreColorProfile_);
        // Writes between two swaps add up: (0, 0, 10, 10) and (20, 0, 10, 10) give (0, 0, 30, 10),
        // gap included.
        duoUnionOfDirtyRects_ = duoUnionOfDirtyRects_ ? duoUnionOfDirtyRects_->united(QRectF(r)) : QRectF(r);
        duoLastCalledState_ = 2;
    });
    discardCaches();
}

ci::CIImagePtr GVImageAccumulator::duoImage() {
    ci::CIImagePtr result;
    q([&] {
        // Swaps only when something was written since the last call. The cached image shows the
        // old front, so it has to go before duoCurrentImage() looks for it.
        if (duo_ && duoLastCalledState_ == 2) {
            duoCurrentContextIndex_ ^= 1;
            dropCaches();
        }
        result = duoCurrentImage();
        // Leaving state 2 makes the next partial write level the buffers first.
        if (duo_) duoLastCalledState_ = 1;
    });
    return result;
}

ci::CIImagePtr GVImageAccumulator::duoCurrentImage() {
    ci::CIImagePtr result;
    // duoImage() calls this from inside q(), so q() has to allow nested calls.
    q([&] {
        std::lock_guard guard(cacheMutex_);
        if (!lastImage_)
            lastImage_ = imageOfBuffer(duo_ ? duoFront() : main_, !surfaceImageShouldIgnoreColorProfile_);
        result = lastImage_;
    });
    return result;
}

// Gives the front surface without swapping, so a write waiting in the back buffer isn't in it
// until duoImage() has run.
GVIOSurfaceRef GVImageAccumulator::currentSurface() {
    if (!duo_) return main_.surface;
    GVIOSurfaceRef result;
    q([&] { result = duo_ ? duoFront().surface : main_.surface; });
    return result;
}

void GVImageAccumulator::disableDuo() {
    if (!duo_) return;
    q([&] {
        if (!duo_) return;
        const int state = duoLastCalledState_;
        // The second buffer is the newest in two cases: state 2 with index 0, where it is the back
        // buffer just written, and another state with index 1, where it is the front. In the other
        // cases main_ is already up to date and nothing is copied.
        const bool frontIsMain = duoCurrentContextIndex_ == 0;
        duo_ = false;
        if (duoBuffer_.memory) {
            // The newest pixels are in the second buffer: bring the main one up to date.
            if ((state == 2) == frontIsMain && duoUnionOfDirtyRects_)
                copyPixels(duoBuffer_, main_, duoUnionOfDirtyRects_->toRect());
            duoBuffer_.reset();
        }
        duoCurrentContextIndex_ = 0;
        duoLastCalledState_ = 0;
        duoUnionOfDirtyRects_.reset();
    });
    discardCaches();
}
