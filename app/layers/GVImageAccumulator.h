#pragma once

#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIFormat.h"
#include "ci/CIImage.h"
#include "layers/GVIOSurface.h"
#include "ns/Dispatch.h"
#include "ns/Error.h"

#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>

class GVImageAccumulator;

// Answers the rendering context of surface accumulators (the document shares one among its layers).
class GVImageAccumulatorContextProvider {
public:
    virtual ~GVImageAccumulatorContextProvider() = default;
    virtual ci::CIContextPtr contextForAccumulator(GVImageAccumulator *accumulator) = 0;
};

// Which per-thread lock count GVGetLockCount and GVSetLockCount address.
enum GVLockCountsKey { GVReadLockCountsKey, GVWriteLockCountsKey };
// The calling thread's count of the given lock kind on the accumulator (0 when none).
int GVGetLockCount(GVLockCountsKey key, const GVImageAccumulator *accumulator);
// Stores the count for the calling thread; 0 or less removes the entry.
void GVSetLockCount(GVLockCountsKey key, const GVImageAccumulator *accumulator, int count);

// Process-wide: clear surface rectangles through the graphics layer instead of an image render.
// Off by default.
void GVImageAccumulatorSetSurfaceUseCGToClear(bool on);
bool GVImageAccumulatorSurfaceUseCGToClear();

// The pixel buffer of layers, masks, thumbnails and composites: a rectangle of pixels (the extent,
// whole pixels, at least 1 × 1) in one premultiplied RGBA format (8-bit, 16-bit half float, 32-bit
// float; 16-bit integers and the other 8-bit orders as well) and one colour space, in zeroed aligned
// memory. The memory is either a shared pixel buffer ("surface", GVIOSurface) or plain bitmap memory
// ("CG memory"); both offer graphics-layer drawing through a bitmap context over the pixels and
// image-engine rendering into them.
//
// Coordinates: images and dirty rectangles are in the extent's coordinates. Graphics-layer drawing
// (the drawing blocks, setCGImage, setTSImage's frame) uses the bitmap context's, whose origin is its
// lower-left pixel.
//
// Threads: every render into the pixels and every cache change is ordered on the accumulator's serial
// queue. On a surface, graphics-layer writes hold the write lock and CPU reads the read lock; both
// locks count re-entry per thread. CG memory has no locking: callers order their own use.
class GVImageAccumulator : public std::enable_shared_from_this<GVImageAccumulator> {
public:
    using Ptr = std::shared_ptr<GVImageAccumulator>;
    using ContextBlock = std::function<void(const cg::BitmapContextRef &context)>;
    using BandBlock = std::function<void(const cg::BitmapContextRef &context, const QRectF &band)>;

    static const QString ErrorDomain; // "GVImageAccumulatorErrorDomain"
    enum ErrorCode { InvalidExtent = 1, UnsupportedFormat = 2, NoMemory = 3, NoLock = 4 };

    // A new accumulator over extent made integral. A surface that is asked for but larger than the
    // buffer limits, or in 16-bit integer RGBA, falls back to CG memory. Empty options mean the
    // default CPU options (output in the default colour space). nullptr (logged, error filled) for an
    // extent under one pixel, a format other than the RGBA formats, or when the memory or the lock
    // cannot be made.
    static Ptr initWithExtent(const QRectF &extent, ci::CIFormat format, const cg::ColorSpaceRef &colorSpace,
                              const QVariantMap &options = {}, bool useSurface = false,
                              ns::Error *error = nullptr);
    // A new accumulator (a surface or CG memory, as initWithExtent) that takes over the pixel memory of
    // an image instead of copying it: for a freshly decoded picture, which then never needs a second
    // buffer of its size. Only when the image's pixels are exactly what the accumulator would hold
    // (8-bit premultiplied RGBA in the colour space, the extent's size, rows laid out and aligned as
    // its own) and nothing else shares them (the image is the only owner of its memory and the caller's
    // reference the only one to the image); nullptr otherwise, and the caller keeps its image.
    static Ptr initTakingPixelsOfImage(cg::ImageRef &&image, const QRectF &extent, ci::CIFormat format,
                                       const cg::ColorSpaceRef &colorSpace, const QVariantMap &options = {},
                                       bool useSurface = false);
    ~GVImageAccumulator();
    GVImageAccumulator(const GVImageAccumulator &) = delete;
    GVImageAccumulator &operator=(const GVImageAccumulator &) = delete;

    // ---- properties
    QRectF extent() const;
    void setExtent(const QRectF &extent); // records the value only; the pixel memory stays
    ci::CIFormat format() const { return format_.load(); }
    void setFormat(ci::CIFormat format) { format_ = format; }
    cg::ColorSpaceRef colorSpace() const;
    void setColorSpace(const cg::ColorSpaceRef &colorSpace);
    size_t bitsPerComponent() const { return bitsPerComponent_.load(); }
    void setBitsPerComponent(size_t bits) { bitsPerComponent_ = bits; }
    bool useSurface() const { return useSurface_; }
    QString name() const;
    void setName(const QString &name);
    QVariantMap imageOptions() const;
    void setImageOptions(const QVariantMap &options);
    QVariantMap contextOptions() const;
    void setContextOptions(const QVariantMap &options);
    std::weak_ptr<GVImageAccumulatorContextProvider> contextProvider() const;
    void setContextProvider(const std::weak_ptr<GVImageAccumulatorContextProvider> &provider);
    bool ignoreTrimOpts() const { return ignoreTrimOpts_; }
    void setIgnoreTrimOpts(bool on) { ignoreTrimOpts_ = on; }
    bool asynchronousRendering() const { return asynchronousRendering_; }
    bool renderDestinationErasing() const { return renderDestinationErasing_; }
    void setRenderDestinationErasing(bool on) { renderDestinationErasing_ = on; }
    bool surfaceImageShouldIgnoreColorProfile() const { return surfaceImageShouldIgnoreColorProfile_; }
    void setSurfaceImageShouldIgnoreColorProfile(bool on) { surfaceImageShouldIgnoreColorProfile_ = on; }
    bool threadSync() const { return threadSync_; }
    void setThreadSync(bool on) { threadSync_ = on; }
    bool hasSetupReadWriteLocks() const { return hasSetupReadWriteLocks_; }

    // ---- storage and context
    // The context that renders into the accumulator: the provider's for a surface when it answers one,
    // else a cached context made with the context options.
    ci::CIContextPtr context();
    // Drops the cached context, stores the options and drops the caches.
    void updateContextOptions(const QVariantMap &options);
    // The bitmap context over the main pixels.
    cg::BitmapContextRef drawableContext() const { return main_.context; }
    GVIOSurfaceRef surface() const { return main_.surface; }
    // CG memory: the pixel memory, shared by images made of it (they keep it alive); null for a surface.
    cg::PixelStorage bitmapData() const { return useSurface_ ? nullptr : main_.memory; }
    // "<GVImageAccumulator 'name' (x, y, w, h) (address)>".
    QString description() const;
    // The serial queue's label: "com.kestrelloom.Orvia.ImageAccumulator.<address>".
    QString queueLabel() const;

    // ---- queue
    // Runs the block synchronously: under the object's own lock on the calling thread when threadSync
    // is set; inline when already on any accumulator's queue; else on this accumulator's queue.
    void q(const std::function<void()> &block);
    void qd(const std::function<void()> &block) { q(block); }
    // Runs the block under the write lock; false (block not run) when the lock fails.
    bool ql(const std::function<void()> &block) { return readWriteLock(block); }
    // Drops the cached images and opaque bounds on the queue, after every render submitted before.
    void discardCaches();

    // ---- locks (surface only; on CG memory they succeed at once and do nothing)
    // The write lock, re-entrant per thread. False, logged, when it cannot be had: the lock or the
    // buffer lock failed, or the thread holds the read lock (upgrading would dead-lock).
    bool lock();
    void unlock();
    // The read lock, re-entrant per thread. A thread that holds the write lock reads without it.
    bool readOnlyLock();
    void readOnlyUnlock();
    bool readWriteLock(const std::function<void()> &block);
    bool readLock(const std::function<void()> &block);

    // ---- writing images (accumulator coordinates)
    void setImage(const ci::CIImagePtr &image);
    // Replaces the pixels of dirty made integral (and clipped to the extent) by the image's there,
    // transparent ones included.
    void setImage(const ci::CIImagePtr &image, const QRectF &dirty);
    // The same result by the quickest path.
    void fastCopyImage(const ci::CIImagePtr &image, const QRectF &dirty);
    // setImage through the mask when one is set.
    void copyOverImage(const ci::CIImagePtr &image, const QRectF &dirty);
    // The image through the mask (itself without one), over an empty background when maskOutInput is
    // set, else over the background image or the accumulator's own image.
    ci::CIImagePtr maskImage(const ci::CIImagePtr &image, bool maskOutInput);
    // The image composited over the pixels with the composite filter (source-over unless set).
    void compositeOverImage(const ci::CIImagePtr &image, const QRectF &dirty, bool maskOutInput);
    // As above, or a masked replacement when destination erasing is on.
    void compositeOverImage(const ci::CIImagePtr &image, const QRectF &dirty);
    // Composite with only the masked part of the image landing.
    void drawOverImage(const ci::CIImagePtr &image, const QRectF &dirty);
    // Graphics-layer copies of an image at the context origin (the copy blend mode stays set).
    bool setCGImage(const cg::ImageRef &image);
    bool setCGImage(const cg::ImageRef &image, const QRectF &clipRect);
    // Restores an undo snapshot (its image, its bitmap image and its frame).
    bool setTSImage(const ci::CIImagePtr &image, const cg::ImageRef &cgImage, const QRectF &frame);
    void clear();
    void clearRect(const QRectF &rect);

    // ---- filters and mask
    ci::CIImagePtr mask() const;
    void setMask(const ci::CIImagePtr &mask);
    ci::CIImagePtr backgroundImage() const;
    void setBackgroundImage(const ci::CIImagePtr &image);
    ci::CIFilterPtr compositeFilter() const;
    void setCompositeFilter(const ci::CIFilterPtr &filter);
    void clearMask();
    // Composites erase (destination-out).
    void setRenderDestinationErasing();
    void setRenderDestinationNormal();

    // ---- graphics-layer drawing (context coordinates). Each write returns false, drawing nothing,
    // when the write lock cannot be had. While the double buffer is on, writes land in the buffer
    // that receives writes and are kept when the buffers swap.
    bool drawCGInContextWithBlock(const ContextBlock &block);
    bool drawNSInContextWithBlock(const ContextBlock &block) { return drawFlippedNS(false, block); }
    bool drawNSInFlippedContextWithBlock(const ContextBlock &block) { return drawFlippedNS(true, block); }
    // As drawCGInContextWithBlock. `flipped` tells the block's drawing code which way y runs, as a
    // flipped platform graphics context does; the context's transform is not changed by it, so a
    // caller that draws y-down sets its own flip.
    bool drawFlippedNS(bool flipped, const ContextBlock &block);
    // The context in 100-row bands drawn in parallel, each clipped to its band; with an area (context
    // coordinates), only the bands meeting it, so that a small redraw wakes no more threads than it
    // needs.
    bool drawCGParallelInContextWithBlock(const BandBlock &block, const std::optional<QRectF> &area = {});
    // The rows of the context meeting the area (context coordinates) as one band, drawn on a thread of
    // the painting pool (ns::dispatchApplyForPainting), so that the toolkit fills its spans there
    // instead of spreading them over other threads.
    bool drawCGBandWithBlock(const BandBlock &block, const QRectF &area);
    // Reads the newest pixels under the read lock.
    bool readCGContextWithBlock(const ContextBlock &block);
    void setBlendMode(cg::BlendMode mode);

    // Raw pixel access: holds the write lock (and keeps the pixels where writes land) until released
    // or destroyed, then drops the caches. Release it on the thread that took it.
    class ScopedBuffer {
    public:
        ScopedBuffer() = default;
        ScopedBuffer(ScopedBuffer &&other) noexcept;
        ScopedBuffer &operator=(ScopedBuffer &&other) noexcept;
        ~ScopedBuffer() { release(); }
        bool isValid() const { return data != nullptr; }
        void release();

        uint8_t *data = nullptr;
        size_t height = 0;
        size_t width = 0;
        size_t rowBytes = 0;

    private:
        friend class GVImageAccumulator;
        cg::PixelStorage memory_;
        std::shared_ptr<GVImageAccumulator> owner_;
    };
    ScopedBuffer getvImageBuffer();

    // ---- render tasks: while asynchronous, setImage returns once its render is queued.
    void beginAsyncRendering();
    // Waits for every queued render.
    void completeRender();
    void stopAsyncRendering();

    // ---- double buffer (surfaces): reads come from the front buffer while writes go to the back one.
    void enableDuo();
    void disableDuo();
    bool duo() const { return duo_; }
    void duoSetImage(const ci::CIImagePtr &image, const QRectF &dirty);
    ci::CIImagePtr duoImage();
    ci::CIImagePtr duoCurrentImage();
    // The front buffer, or the main one without the double buffer.
    GVIOSurfaceRef currentSurface();

    // ---- reading (accumulator coordinates)
    // The whole accumulator as an image, cached; live over the pixels.
    ci::CIImagePtr image();
    // A bitmap image of the extent, cached. CG memory: shares the pixels; surface: rendered.
    cg::ImageRef CGImage();
    // A bitmap image over the pixel memory (CG memory only; nullptr for a surface).
    cg::ImageRef createCGImageWithNoFaults();
    // The pixels of the extent as an image over the buffer's own memory, for either kind of buffer:
    // no copy is made, so later drawing shows in it. For reading at once (a save encodes it before
    // anything draws again); a double-buffered surface is rendered as CGImage() does.
    cg::ImageRef CGImageSharingPixels();
    cg::ImageRef CGImageFromRect(const QRectF &rect);
    ci::CIImagePtr CIImageWithExtent(const QRectF &rect);
    // A copy of the rectangle's pixels as an image placed at its origin; the empty image when the
    // rectangle fitted into the extent is under one pixel.
    ci::CIImagePtr imageWithExtent(const QRectF &rect);
    // A bitmap image with its own copy of the rectangle (clipped to the extent); nullptr when empty.
    cg::ImageRef CGImageFullCopyFromRect(const QRectF &rect);
    cg::ImageRef createCGImageFullCopyTrimmed();
    // A bitmap context the caller may keep: CG memory: the accumulator's own; surface: a copy.
    cg::BitmapContextRef CGContextSafeCopied();
    // An 8-bit image mask of each pixel's first component (1 paints, 0 masks out).
    cg::ImageRef newCGMask();
    // An 8-bit image mask, one byte per pixel: the alpha byte of 32-bit pixels, else the first byte or
    // the mean of the first three.
    cg::ImageRef new8BPPCGMask();
    // The bounds of the pixels that are not fully transparent (the zero rectangle when none), cached;
    // the extent when ignoreTrimOpts is set.
    QRectF trimExtent();

private:
    // One pixel buffer: the main one, or the second one of the double buffer.
    struct Buffer {
        GVIOSurfaceRef surface;
        cg::PixelStorage memory;
        size_t bytesPerRow = 0;
        cg::BitmapContextRef context;
        void reset() { *this = Buffer(); }
    };

    GVImageAccumulator();
    bool setupInitialReadWriteLocks();
    bool makeBuffer(Buffer *buffer, ns::Error *error);
    ci::CIContextPtr cachedContext();
    // Renders the image cropped to r (whole pixels inside the extent) into a buffer.
    void renderInto(const Buffer &buffer, const ci::CIImagePtr &image, const QRect &r, bool colorManaged);
    ci::CIImagePtr imageOfBuffer(const Buffer &buffer, bool colorManaged) const;
    void dropCaches();
    // Double buffer steps, run inside q().
    Buffer &duoBack();
    Buffer &duoFront();
    void duoLevelBackBuffer();
    // The buffer graphics-layer writes go to (the back buffer while the double buffer is on, brought
    // level first); the rectangle (context coordinates) is what the write may change.
    Buffer bufferForWriting(const QRectF &changed);
    // The buffer holding the newest pixels, for reads.
    Buffer newestBuffer();
    // Copies the pixels of r (accumulator coordinates) between buffers of the same layout.
    void copyPixels(const Buffer &from, const Buffer &to, const QRect &r);
    // Waits for queued renders while rendering is asynchronous (before reading the memory directly).
    void waitForRenders();
    bool drawWithBlock(const QRectF &changed, const std::function<void(const cg::BitmapContextRef &)> &draw);
    // One band of the buffer's pixels: a bitmap context of its own (so that bands may be drawn on
    // several threads at once), clipped to the rectangle (context coordinates) the block is given.
    static void drawBand(const Buffer &buffer, const cg::BitmapFormat &layout, const QRectF &rect,
                         const BandBlock &block);
    QRect integralInExtent(const QRectF &dirty) const;
    cg::ImageRef copyOfRect(const Buffer &buffer, const QRect &r) const;

    mutable std::mutex propertyMutex_;
    QRectF extent_;
    cg::ColorSpaceRef colorSpace_;
    QString name_;
    QVariantMap imageOptions_;
    QVariantMap contextOptions_;
    std::weak_ptr<GVImageAccumulatorContextProvider> contextProvider_;
    ci::CIContextPtr cicontext_;
    ci::CIFilterPtr compositeFilter_;
    ci::CIFilterPtr blendWithMaskFilter_;
    ci::CIImagePtr mask_;
    ci::CIImagePtr backgroundImage_;

    std::atomic<ci::CIFormat> format_{ci::CIFormat::RGBA8};
    std::atomic<size_t> bitsPerComponent_{0};
    bool useSurface_ = false;
    std::atomic<bool> ignoreTrimOpts_{false};
    std::atomic<bool> asynchronousRendering_{false};
    std::atomic<bool> renderDestinationErasing_{false};
    std::atomic<bool> surfaceImageShouldIgnoreColorProfile_{false};
    std::atomic<bool> threadSync_{false};
    bool hasSetupReadWriteLocks_ = false;

    Buffer main_;
    pthread_rwlock_t surfaceLockCoordinator_;
    std::unique_ptr<ns::SerialQueue> queue_;
    std::recursive_mutex syncMutex_;

    // Caches, guarded by cacheMutex_; a value computed while the generation changed is not kept.
    std::mutex cacheMutex_;
    uint64_t cacheGeneration_ = 0;
    cg::ImageRef cachedCGImage_;
    ci::CIImagePtr lastImage_;
    std::optional<QRectF> trimExtent_;

    // Double buffer state, changed inside q().
    std::atomic<bool> duo_{false};
    Buffer duoBuffer_;
    uint8_t duoCurrentContextIndex_ = 0;
    int duoLastCalledState_ = 0;
    std::optional<QRectF> duoUnionOfDirtyRects_;
};
