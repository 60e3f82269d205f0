/*
 * Makes, locks and frees the pixel memory of an image accumulator, which is either an IOSurface or
 * plain bitmap memory. The two factory methods check the request, set up the object and its
 * buffer, and return null on refusal. Four means guard the state: propertyMutex_ for the settings,
 * cacheMutex_ with a generation number for cached images, a serial queue entered through q() for
 * blocks of work, and a read-write lock with per-thread counts for surface memory. Without a
 * surface the lock methods succeed at once and do nothing.
 */
#include "layers/GVImageAccumulator.h"

#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "layers/GVIOSurfaceHelpers.h"
#include "layers/GVImageAccumulatorPrivate.h"
#include "ns/Log.h"

#include <QThread>
#include <cmath>
#include <unordered_map>

const QString GVImageAccumulator::ErrorDomain = QStringLiteral("GVImageAccumulatorErrorDomain");

namespace {

// Per-thread lock counts, keyed by accumulator address. They die with their thread.
thread_local std::unordered_map<const GVImageAccumulator *, int> readLockCounts;
thread_local std::unordered_map<const GVImageAccumulator *, int> writeLockCounts;
// Set while a block runs on any accumulator's queue: q() then runs inline.
thread_local int onAccumulatorQueue = 0;

std::atomic<bool> surfaceUseCGToClear{false};

// Returns the calling thread's own map, so no mutex is needed around the counts. A key other than
// the read key selects the write counts.
std::unordered_map<const GVImageAccumulator *, int> &countsFor(GVLockCountsKey key) {
    return key == GVReadLockCountsKey ? readLockCounts : writeLockCounts;
}

// The largest coordinate an extent may reach, so that whole-pixel rectangles stay in int range.
constexpr double kMaximumCoordinate = 1 << 30;

bool isSupportedFormat(ci::CIFormat format) {
    switch (format) {
    case ci::CIFormat::RGBA8:
    case ci::CIFormat::BGRA8:
    case ci::CIFormat::ARGB8:
    case ci::CIFormat::ABGR8:
    case ci::CIFormat::RGBA16:
    case ci::CIFormat::RGBAh:
    case ci::CIFormat::RGBAf:
        return true;
    default:
        return false;
    }
}

// 1 for 16-bit integer and half float, 2 for float, 0 otherwise (as the log line reports it).
int bitDepthMode(ci::CIFormat format) {
    if (format == ci::CIFormat::RGBA16 || format == ci::CIFormat::RGBAh) return 1;
    return format == ci::CIFormat::RGBAf ? 2 : 0;
}

const QVariantMap &defaultCPUOptions() {
    static const QVariantMap options{
        {ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpace::sRGB())}};
    return options;
}

} // namespace

// The reference is to the calling thread's counter: it dies with that thread, and raising it makes
// q() run blocks inline there.
int &GVImageAccumulatorQueueDepth() {
    return onAccumulatorQueue;
}

QString GVRectText(const QRectF &r) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
             QString::number(r.height()));
}

QString GVSizeText(const QSizeF &s) {
    return QStringLiteral("{%1, %2}").arg(QString::number(s.width()), QString::number(s.height()));
}

// Looks up with find(), so asking does not add an entry; a missing entry means 0.
int GVGetLockCount(GVLockCountsKey key, const GVImageAccumulator *accumulator) {
    const auto &counts = countsFor(key);
    const auto it = counts.find(accumulator);
    return it == counts.end() ? 0 : it->second;
}

// Erases the entry at zero or below, so that a stored count is at least 1 and released
// accumulators take no room in the maps.
void GVSetLockCount(GVLockCountsKey key, const GVImageAccumulator *accumulator, int count) {
    auto &counts = countsFor(key);
    if (count <= 0)
        counts.erase(accumulator);
    else
        counts[accumulator] = count;
}

void GVImageAccumulatorSetSurfaceUseCGToClear(bool on) {
    surfaceUseCGToClear = on;
}

bool GVImageAccumulatorSurfaceUseCGToClear() {
    return surfaceUseCGToClear;
}

GVImageAccumulator::GVImageAccumulator() = default;

// Checks the request, then builds the object and its buffer. A surface that is too large, or asked
// for with RGBA16, falls back to plain memory; a bad extent, format, lock or allocation gives
// null, with the reason in error.
GVImageAccumulator::Ptr GVImageAccumulator::initWithExtent(const QRectF &extentIn, ci::CIFormat format,
                                                           const cg::ColorSpaceRef &colorSpaceIn,
                                                           const QVariantMap &options, bool useSurface,
                                                           ns::Error *error) {
    const bool finite = std::isfinite(extentIn.x()) && std::isfinite(extentIn.y()) &&
                        std::isfinite(extentIn.width()) && std::isfinite(extentIn.height());
    const QRectF extent = finite ? GVIntegralRect(extentIn) : QRectF();

    bool surface = useSurface;
    const GVIOSurfaceLimits limits = gviosurface_limits();
    if (surface && (extent.width() > double(limits.maxWidth) || extent.height() > double(limits.maxHeight))) {
        surface = false;
    } else if (surface && format == ci::CIFormat::RGBA16) {
        ns::log(
            QStringLiteral("Trying to create a 16 bit image accumulator with the surface format for RGBA, "
                           "which isn't supported. Falling back to CG memory"));
        surface = false;
    }

    // The negated comparisons also refuse NaN. The coordinate limit counts the far edge: x of 2^30
    // - 10 with width 20 is refused, as the sum is 2^30 + 10.
    if (!finite || !(extent.width() >= 1) || !(extent.height() >= 1) ||
        std::abs(extent.x()) + extent.width() > kMaximumCoordinate ||
        std::abs(extent.y()) + extent.height() > kMaximumCoordinate) {
        const QString text =
            QStringLiteral("GVImageAccumulator invalid extent: %1").arg(GVRectText(extentIn));
        ns::log(text);
        ns::fail(error, ns::Error(ErrorDomain, InvalidExtent, text));
        return nullptr;
    }
    if (!isSupportedFormat(format)) {
        const QString text =
            QStringLiteral("GVImageAccumulator unsupported pixel format: %1").arg(ci::CIFormatName(format));
        ns::log(text);
        ns::fail(error, ns::Error(ErrorDomain, UnsupportedFormat, text));
        return nullptr;
    }

    cg::ColorSpaceRef colorSpace = colorSpaceIn ? colorSpaceIn : cg::ColorSpace::sRGB();
    // RGBA8 cannot hold components outside 0 to 1, which an extended colour space allows.
    if (format == ci::CIFormat::RGBA8 && colorSpace->isExtended())
        colorSpace = cg::ColorSpace::createNonExtended(colorSpace);

    Ptr acc(new GVImageAccumulator());
    acc->useSurface_ = surface;
    acc->format_ = format;
    acc->contextOptions_ = options.isEmpty() ? defaultCPUOptions() : options;
    acc->queue_ = std::make_unique<ns::SerialQueue>(acc->queueLabel());

    if (!acc->setupInitialReadWriteLocks()) {
        ns::fail(error,
                 ns::Error(ErrorDomain, NoLock, QStringLiteral("The pixel buffer lock cannot be made.")));
        return nullptr;
    }
    // Like useSurface_ and format_ above, these two must be set before makeBuffer(), which reads
    // them to choose the size and layout of the memory.
    acc->extent_ = extent;
    acc->colorSpace_ = colorSpace;

    if (!acc->makeBuffer(&acc->main_, error)) {
        if (!surface) {
            ns::log(QStringLiteral("%1:%2").arg(
                QStringLiteral("-[GVImageAccumulator initWithExtent:format:colorSpace:options:useSurface:]"),
                QString::number(281)));
            ns::log(QStringLiteral("Could not create bitmap context: %1 / %2 / %3")
                        .arg(GVSizeText(extent.size()), colorSpace->debugDescription(),
                             QString::number(bitDepthMode(format))));
        } else {
            ns::log(QStringLiteral("Could not create pixel buffer: %1 / %2 / %3")
                        .arg(GVSizeText(extent.size()), colorSpace->debugDescription(),
                             QString::number(bitDepthMode(format))));
        }
        return nullptr;
    }
    acc->bitsPerComponent_ = surface ? 0 : acc->main_.context->bitsPerComponent();
    return acc;
}

// Adopts the pixels of image without copying. Null means that the memory cannot be used as it
// stands, and the caller then still has its image, since the reference is dropped near the end,
// after the last check.
GVImageAccumulator::Ptr
GVImageAccumulator::initTakingPixelsOfImage(cg::ImageRef &&image, const QRectF &extentIn, ci::CIFormat format,
                                            const cg::ColorSpaceRef &colorSpaceIn, const QVariantMap &options,
                                            bool useSurface) {
    // Counts of 1 for the image and for its storage show that nobody else holds these pixels,
    // which later drawing will change.
    if (!image || format != ci::CIFormat::RGBA8 || image.use_count() != 1 ||
        image->storage().use_count() != 1)
        return nullptr;
    const bool finite = std::isfinite(extentIn.x()) && std::isfinite(extentIn.y()) &&
                        std::isfinite(extentIn.width()) && std::isfinite(extentIn.height());
    if (!finite) return nullptr;
    const QRectF extent = GVIntegralRect(extentIn);
    if (extent != extentIn || !(extent.width() >= 1) || !(extent.height() >= 1) ||
        std::abs(extent.x()) + extent.width() > kMaximumCoordinate ||
        std::abs(extent.y()) + extent.height() > kMaximumCoordinate)
        return nullptr;
    cg::ColorSpaceRef colorSpace = colorSpaceIn ? colorSpaceIn : cg::ColorSpace::sRGB();
    if (colorSpace->isExtended()) colorSpace = cg::ColorSpace::createNonExtended(colorSpace);
    const auto width = size_t(extent.width()), height = size_t(extent.height());
    cg::BitmapFormat f = ci::CIBitmapFormatForFormat(format, width, height, true, colorSpace);
    // Rounds the row up to a multiple of 64 bytes, as makeBuffer() does: 10 pixels need 40 bytes
    // and get 64, 17 need 68 and get 128.
    f.bytesPerRow = (f.minimumBytesPerRow() + 63) / 64 * 64;
    const cg::BitmapFormat &given = image->format();
    const auto rgbaOrder = [](cg::BitmapInfo info) {
        const cg::BitmapInfo order = cg::byteOrderOf(info);
        return order == cg::kBitmapByteOrderDefault || order == cg::kBitmapByteOrder32Big;
    };
    // Nothing is converted, so size, depth, alpha, byte order, row length, 64-byte alignment and
    // colour space must already be what the new context will assume.
    if (image->isMask() || image->width() != width || image->height() != height ||
        given.bitsPerComponent != 8 || given.bitsPerPixel != 32 || given.isFloat() ||
        given.alphaInfo() != cg::AlphaInfo::PremultipliedLast || !rgbaOrder(given.bitmapInfo) ||
        f.bitsPerComponent != 8 || f.bitsPerPixel != 32 ||
        f.alphaInfo() != cg::AlphaInfo::PremultipliedLast || !rgbaOrder(f.bitmapInfo) ||
        given.bytesPerRow != f.bytesPerRow || reinterpret_cast<uintptr_t>(image->constData()) % 64 != 0 ||
        !cg::ColorSpace::equal(image->colorSpace(), colorSpace))
        return nullptr;

    const GVIOSurfaceLimits limits = gviosurface_limits();
    const bool surface = useSurface && extent.width() <= double(limits.maxWidth) &&
                         extent.height() <= double(limits.maxHeight);

    Ptr acc(new GVImageAccumulator());
    acc->useSurface_ = surface;
    acc->format_ = format;
    acc->contextOptions_ = options.isEmpty() ? defaultCPUOptions() : options;
    acc->queue_ = std::make_unique<ns::SerialQueue>(acc->queueLabel());
    if (!acc->setupInitialReadWriteLocks()) return nullptr;
    acc->extent_ = extent;
    acc->colorSpace_ = colorSpace;
    // The memory stays alive through the accumulator alone once the image is gone.
    cg::PixelStorage memory(image->storage(), const_cast<uint8_t *>(image->constData()));
    if (surface) {
        const uint32_t code = GVSurfacePixelFormatForCIFormat(format);
        acc->main_.surface = GVIOSurface::createTakingMemory(width, height, gvbytes_per_element(code), code,
                                                             memory, f.bytesPerRow);
        if (!acc->main_.surface) return nullptr;
        // The context will follow the surface's own bitmap info, so that must describe the same
        // RGBA order as the adopted bytes.
        const cg::BitmapInfo info = GVCGBitmapInfoFromIOSurface(acc->main_.surface.get());
        if (cg::alphaInfoOf(info) != cg::AlphaInfo::PremultipliedLast || !rgbaOrder(info)) return nullptr;
        acc->main_.memory = acc->main_.surface->storage();
        acc->main_.bytesPerRow = acc->main_.surface->bytesPerRow();
        acc->main_.context =
            GVCreateContextFromIOSurfaceWithFormat(acc->main_.surface.get(), colorSpace, info);
    } else {
        acc->main_.memory = memory;
        acc->main_.bytesPerRow = f.bytesPerRow;
        acc->main_.context = cg::BitmapContext::create(f, acc->main_.memory.get());
    }
    // Without a context the caller keeps its image and copies it as usual.
    if (!acc->main_.context) return nullptr;
    image.reset();
    acc->bitsPerComponent_ = surface ? 0 : acc->main_.context->bitsPerComponent();
    return acc;
}

// Allocates one buffer for the current extent, format and colour space, together with its bitmap
// context, as a surface or as plain memory depending on useSurface_. On failure the reason goes
// into error.
bool GVImageAccumulator::makeBuffer(Buffer *buffer, ns::Error *error) {
    const QRectF e = extent();
    const auto width = size_t(e.width());
    const auto height = size_t(e.height());
    const cg::ColorSpaceRef space = colorSpace();
    const ci::CIFormat fmt = format();
    if (useSurface_) {
        const uint32_t code = GVSurfacePixelFormatForCIFormat(fmt);
        ns::Error surfaceError;
        buffer->surface = GVIOSurface::create(width, height, gvbytes_per_element(code), code, &surfaceError);
        if (!buffer->surface)
            return ns::fail(error, ns::Error(ErrorDomain, NoMemory, surfaceError.localizedDescription()));
        // memory shares the surface's storage, so both kinds of buffer are read the same way,
        // through memory and bytesPerRow.
        buffer->memory = buffer->surface->storage();
        buffer->bytesPerRow = buffer->surface->bytesPerRow();
        buffer->context = GVCreateContextFromIOSurfaceWithFormat(
            buffer->surface.get(), space, GVCGBitmapInfoFromIOSurface(buffer->surface.get()));
    } else {
        cg::BitmapFormat f = ci::CIBitmapFormatForFormat(fmt, width, height, true, space);
        f.bytesPerRow = (f.minimumBytesPerRow() + 63) / 64 * 64;
        const size_t bytes = f.byteCount();
        if (width > cg::kMaximumBitmapDimension || height > cg::kMaximumBitmapDimension || bytes == 0 ||
            bytes > cg::kMaximumBitmapBytes)
            return ns::fail(
                error, ns::Error(ErrorDomain, NoMemory,
                                 QStringLiteral("A bitmap of %1 × %2 is too large.").arg(width).arg(height)));
        buffer->memory = GVIOSurface::allocatePixelMemory(bytes);
        if (!buffer->memory)
            return ns::fail(error,
                            ns::Error(ErrorDomain, NoMemory,
                                      QStringLiteral("No memory for a bitmap of %1 bytes.").arg(bytes)));
        buffer->bytesPerRow = f.bytesPerRow;
        // The context gets a bare pointer; buffer->memory has to keep the bytes alive for it.
        buffer->context = cg::BitmapContext::create(f, buffer->memory.get());
    }
    if (!buffer->context) {
        // Drops the memory again, so a failed call does not leave a half-made buffer behind.
        buffer->reset();
        return ns::fail(
            error, ns::Error(ErrorDomain, NoMemory, QStringLiteral("The bitmap context cannot be made.")));
    }
    return true;
}

// Makes the read-write lock once; later calls return true at once. Up to 101 attempts are made
// with 1 ms between them, so a lasting failure holds up the caller for about 0.1 s or more.
bool GVImageAccumulator::setupInitialReadWriteLocks() {
    if (hasSetupReadWriteLocks_) return true;
    for (int attempt = 0; attempt <= 100; ++attempt) {
        if (pthread_rwlock_init(&surfaceLockCoordinator_, nullptr) == 0) {
            hasSetupReadWriteLocks_ = true;
            return true;
        }
        if (attempt < 100) QThread::usleep(1000);
    }
    GVLogUp(QStringLiteral("Accumulator rwlock init failed after 100 tries. Please report this to "
                           "support@kestrelloom.com"));
    return false;
}

// The order matters: blocks still on the queue use the members, so they are waited for first, and
// the read-write lock goes last. No thread may hold that lock by then, as destroying a held one is
// undefined.
GVImageAccumulator::~GVImageAccumulator() {
    if (queue_) queue_->waitUntilEmpty();
    if (cicontext_) cicontext_->clearCaches();
    // Entries of this thread must not outlive the object: a new one at the same address would
    // inherit them.
    GVSetLockCount(GVReadLockCountsKey, this, 0);
    GVSetLockCount(GVWriteLockCountsKey, this, 0);
    if (hasSetupReadWriteLocks_) pthread_rwlock_destroy(&surfaceLockCoordinator_);
}

// ---- properties

QRectF GVImageAccumulator::extent() const {
    // Returns a copy made under the mutex, so the value stays whole while another thread sets it.
    // The getters below work the same way.
    std::lock_guard guard(propertyMutex_);
    return extent_;
}

// Replaces the stored rectangle alone: the buffer keeps its size, and cached images are not
// dropped here.
void GVImageAccumulator::setExtent(const QRectF &extent) {
    std::lock_guard guard(propertyMutex_);
    extent_ = extent;
}

cg::ColorSpaceRef GVImageAccumulator::colorSpace() const {
    std::lock_guard guard(propertyMutex_);
    return colorSpace_;
}

void GVImageAccumulator::setColorSpace(const cg::ColorSpaceRef &colorSpace) {
    std::lock_guard guard(propertyMutex_);
    colorSpace_ = colorSpace;
}

QString GVImageAccumulator::name() const {
    std::lock_guard guard(propertyMutex_);
    return name_;
}

void GVImageAccumulator::setName(const QString &name) {
    std::lock_guard guard(propertyMutex_);
    name_ = name;
}

QVariantMap GVImageAccumulator::imageOptions() const {
    std::lock_guard guard(propertyMutex_);
    return imageOptions_;
}

void GVImageAccumulator::setImageOptions(const QVariantMap &options) {
    std::lock_guard guard(propertyMutex_);
    imageOptions_ = options;
}

QVariantMap GVImageAccumulator::contextOptions() const {
    std::lock_guard guard(propertyMutex_);
    return contextOptions_;
}

// An existing cicontext_ keeps its old options; updateContextOptions() is the call that replaces
// it.
void GVImageAccumulator::setContextOptions(const QVariantMap &options) {
    std::lock_guard guard(propertyMutex_);
    contextOptions_ = options;
}

std::weak_ptr<GVImageAccumulatorContextProvider> GVImageAccumulator::contextProvider() const {
    std::lock_guard guard(propertyMutex_);
    return contextProvider_;
}

void GVImageAccumulator::setContextProvider(
    const std::weak_ptr<GVImageAccumulatorContextProvider> &provider) {
    std::lock_guard guard(propertyMutex_);
    contextProvider_ = provider;
}

QString GVImageAccumulator::description() const {
    return QStringLiteral("<GVImageAccumulator '%1' %2 (%3)>")
        .arg(name(), GVRectText(extent()), GVAddressText(this));
}

QString GVImageAccumulator::queueLabel() const {
    return QStringLiteral("com.kestrelloom.Orvia.ImageAccumulator.%1").arg(GVAddressText(this));
}

// ---- context

ci::CIContextPtr GVImageAccumulator::cachedContext() {
    // Made on first use and kept until updateContextOptions(). contextOptions_ is read directly,
    // since contextOptions() would lock propertyMutex_ a second time.
    std::lock_guard guard(propertyMutex_);
    if (!cicontext_)
        cicontext_ = useSurface_ ? ci::CIContext::context(contextOptions_)
                                 : ci::CIContext::contextWithCGContext(main_.context, contextOptions_);
    return cicontext_;
}

// With a surface, a provider may supply a shared context; an expired provider or a null answer
// falls back to the accumulator's own. Without a surface the context is tied to main_.context, so
// the provider is not asked.
ci::CIContextPtr GVImageAccumulator::context() {
    if (useSurface_) {
        if (auto provider = contextProvider().lock())
            if (ci::CIContextPtr shared = provider->contextForAccumulator(this)) return shared;
    }
    return cachedContext();
}

// Clears the old context, so the next cachedContext() call builds one with the new options. The
// inner scope frees propertyMutex_ before discardCaches() waits for the queue, because blocks
// there may call getters that need that mutex; holding it could deadlock.
void GVImageAccumulator::updateContextOptions(const QVariantMap &options) {
    {
        std::lock_guard guard(propertyMutex_);
        cicontext_.reset();
        contextOptions_ = options;
    }
    discardCaches();
}

// ---- queue

void GVImageAccumulator::q(const std::function<void()> &block) {
    // There are three ways to run block, each finished before q() returns: on the caller's thread
    // under syncMutex_, inline when this thread is already inside a queued block, or through the
    // queue.
    if (threadSync_) {
        // A nested q() call locks syncMutex_ again on the same thread, as image() does through
        // CGImage(), so the mutex has to allow that.
        std::lock_guard guard(syncMutex_);
        block();
        return;
    }
    // The count is shared by the queues of all accumulators, so a block on one that calls q() on
    // another runs inline, and two queues do not end up waiting for each other.
    if (onAccumulatorQueue > 0) {
        block();
        return;
    }
    queue_->sync([&] {
        // Counted while the block runs, also when it throws: the queue may run it on the caller's
        // thread, which goes on afterwards.
        struct OnQueue {
            OnQueue() { ++onAccumulatorQueue; }
            ~OnQueue() { --onAccumulatorQueue; }
        } onQueue;
        // Blocks of threadSync callers run under the same lock; the queue keeps out of their way.
        std::lock_guard guard(syncMutex_);
        block();
    });
}

// Raises the generation and clears the caches under one mutex. If image() noted generation 4 and
// this makes it 5, image() sees the difference and does not store its outdated result.
void GVImageAccumulator::dropCaches() {
    std::lock_guard guard(cacheMutex_);
    ++cacheGeneration_;
    cachedCGImage_.reset();
    lastImage_.reset();
    trimExtent_.reset();
}

// Goes to the serial queue directly, so the caches are dropped between blocks and not in the
// middle of one. Unlike q(), it takes neither the inline path nor syncMutex_.
void GVImageAccumulator::discardCaches() {
    queue_->sync([this] { dropCaches(); });
}

// ---- locks

bool GVImageAccumulator::lock() {
    // Takes the write lock, which a thread may nest; each success must be paired with unlock().
    // Surface memory needs two locks, first the read-write lock between threads and then the
    // surface's own, and the outermost call alone takes them.
    if (!useSurface_) return true;
    const int n = GVGetLockCount(GVWriteLockCountsKey, this);
    if (n > 0) {
        GVSetLockCount(GVWriteLockCountsKey, this, n + 1);
        return true;
    }
    // Waiting for the write lock while this thread holds the read lock would never end, so the
    // request is refused.
    if (GVGetLockCount(GVReadLockCountsKey, this) > 0) {
        ns::log(QStringLiteral("lock called while holding the read lock of %1").arg(description()));
        return false;
    }
    if (!hasSetupReadWriteLocks_) return false;
    if (int code = pthread_rwlock_wrlock(&surfaceLockCoordinator_)) {
        ns::log(QStringLiteral("Accumulator write lock failed: %1 for %2").arg(code).arg(description()));
        return false;
    }
    if (int code = main_.surface->lock()) {
        // Gives back the first lock, so a failed call holds nothing.
        pthread_rwlock_unlock(&surfaceLockCoordinator_);
        ns::log(QStringLiteral("IOSurfaceLock (write) failed: %1 for %2").arg(code).arg(description()));
        return false;
    }
    GVSetLockCount(GVWriteLockCountsKey, this, 1);
    return true;
}

void GVImageAccumulator::unlock() {
    if (!useSurface_) return;
    const int n = GVGetLockCount(GVWriteLockCountsKey, this);
    // Inner levels lower the count alone: after two lock() calls the first unlock() goes from 2 to
    // 1 and the memory stays locked.
    if (n > 1) {
        GVSetLockCount(GVWriteLockCountsKey, this, n - 1);
    } else if (n == 1) {
        // Reverses the order of lock(): the surface is released while the read-write lock still
        // keeps other threads out.
        main_.surface->unlock();
        GVSetLockCount(GVWriteLockCountsKey, this, 0);
        pthread_rwlock_unlock(&surfaceLockCoordinator_);
    } else {
        ns::log(QStringLiteral("unlock called without matching lock for %1").arg(description()));
    }
}

bool GVImageAccumulator::readOnlyLock() {
    if (!useSurface_) return true;
    // The writer may read what it holds.
    if (GVGetLockCount(GVWriteLockCountsKey, this) > 0) return true;
    const int n = GVGetLockCount(GVReadLockCountsKey, this);
    // A nested read raises the count and does not call pthread_rwlock_rdlock() again, which could
    // block behind a waiting writer that itself waits for this thread.
    if (n > 0) {
        GVSetLockCount(GVReadLockCountsKey, this, n + 1);
        return true;
    }
    if (!hasSetupReadWriteLocks_) return false;
    if (int code = pthread_rwlock_rdlock(&surfaceLockCoordinator_)) {
        ns::log(QStringLiteral("Accumulator read lock failed: %1 for %2").arg(code).arg(description()));
        return false;
    }
    if (int code = main_.surface->lock(kGVIOSurfaceLockReadOnly)) {
        pthread_rwlock_unlock(&surfaceLockCoordinator_);
        ns::log(QStringLiteral("IOSurfaceLock (read) failed: %1 for %2").arg(code).arg(description()));
        return false;
    }
    GVSetLockCount(GVReadLockCountsKey, this, 1);
    return true;
}

// Mirrors unlock(): the last level frees both locks in reverse order. The write count is looked at
// to tell an uncounted read from a call without a partner.
void GVImageAccumulator::readOnlyUnlock() {
    if (!useSurface_) return;
    const int n = GVGetLockCount(GVReadLockCountsKey, this);
    if (n > 1) {
        GVSetLockCount(GVReadLockCountsKey, this, n - 1);
    } else if (n == 1) {
        main_.surface->unlock(kGVIOSurfaceLockReadOnly);
        GVSetLockCount(GVReadLockCountsKey, this, 0);
        pthread_rwlock_unlock(&surfaceLockCoordinator_);
    } else if (GVGetLockCount(GVWriteLockCountsKey, this) == 0) {
        // A read taken under the thread's own write lock counted nothing and releases nothing.
        ns::log(
            QStringLiteral("readOnlyUnlock called without matching readOnlyLock for %1").arg(description()));
    }
}

// False means that block did not run. block must return normally, as unlock() is a plain call
// after it.
bool GVImageAccumulator::readWriteLock(const std::function<void()> &block) {
    if (!lock()) return false;
    block();
    unlock();
    return true;
}

// When this returns false, block did not run and whatever it was to set keeps its earlier value,
// so callers start from a null or empty result. Without a surface, block runs with no lock held.
bool GVImageAccumulator::readLock(const std::function<void()> &block) {
    if (!readOnlyLock()) return false;
    block();
    readOnlyUnlock();
    return true;
}
