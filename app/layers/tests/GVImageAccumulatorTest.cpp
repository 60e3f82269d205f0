/*
 * Exercises the accumulator itself: creation and its refusals, the choice between a shared surface
 * and CG memory, read/write locking, queues, contexts, and taking over an image's memory. Creation
 * rounds the extent outwards, checks it and the format, and falls back to CG memory when a surface
 * can't be used. Surface accumulators keep lock counts per thread and lock the buffer only for the
 * outermost call; CG memory accumulators skip locking altogether. Several tests install a
 * LogCapture first, since the exact log lines, or their absence, are part of the expected
 * behaviour.
 */
#include "AccumulatorTestSupport.h"

#include "layers/GVIOSurfaceHelpers.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace accumulator_test;

namespace {

// Seven formats in two storages give 14 cases. RGBA16 with a surface is included on purpose, to
// exercise the fallback to CG memory.
std::vector<FormatCase> allFormatCases() {
    std::vector<FormatCase> cases;
    for (ci::CIFormat f : {ci::CIFormat::RGBA8, ci::CIFormat::BGRA8, ci::CIFormat::ARGB8, ci::CIFormat::ABGR8,
                           ci::CIFormat::RGBA16, ci::CIFormat::RGBAh, ci::CIFormat::RGBAf})
        for (bool surface : {true, false})
            cases.push_back({f, surface});
    return cases;
}

} // namespace

// Every format in both storages at sizes from one pixel to 10000 × 10000: the corners take writes and
// read back. One buffer lives at a time, so the big ones never pile up.
TEST(GVImageAccumulator, EveryFormatAndSizeHoldsPixels) {
    LogCapture log;
    for (const FormatCase &c : allFormatCases()) {
        for (QSize size : {QSize(1, 1), QSize(3, 7), QSize(257, 129), QSize(10000, 10000)}) {
            SCOPED_TRACE(formatName(c) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            auto acc = make(c, size.width(), size.height());
            ASSERT_TRUE(acc);
            EXPECT_EQ(acc->extent(), QRectF(0, 0, size.width(), size.height()));
            EXPECT_EQ(acc->format(), c.format);
            // 16-bit integer pixels never live in a shared buffer.
            EXPECT_EQ(acc->useSurface(), c.surface && c.format != ci::CIFormat::RGBA16);
            // Just one of the two storages exists at a time, so surface() and bitmapData() are
            // never both set or both empty.
            EXPECT_EQ(bool(acc->surface()), acc->useSurface());
            EXPECT_EQ(bool(acc->bitmapData()), !acc->useSurface());
            const int right = size.width() - 1, top = size.height() - 1;
            EXPECT_TRUE(near(pixelAt(*acc, right, top), kClear)) << "new pixels are transparent";
            acc->setImage(solid(1, 0, 0, 1), QRectF(right, top, 1, 1));
            acc->setImage(solid(0, 0, 1, 1), QRectF(0, 0, 1, 1));
            // At 1 × 1 both rectangles are the same pixel and the later blue write covers the red
            // one; at the larger sizes the corners are distinct.
            EXPECT_TRUE(near(pixelAt(*acc, right, top), size == QSize(1, 1) ? kBlue : kRed));
            EXPECT_TRUE(near(pixelAt(*acc, 0, 0), kBlue));
            // A one-pixel-wide accumulator has no pixel at x = 1 to sample.
            if (size.width() > 2) {
                EXPECT_TRUE(near(pixelAt(*acc, 1, 0), kClear));
            }
        }
    }
    // The 16-bit surface requests fell back with their log line, nothing else was logged.
    EXPECT_EQ(log.count(QStringLiteral("Trying to create a 16 bit image accumulator")), 4);
    EXPECT_EQ(log.lines().size(), 4) << log.lines().join('\n').toStdString();
}

TEST(GVImageAccumulator, ExtentIsMadeWholeAndCheckedBeforeAllocating) {
    LogCapture log;
    auto thin = GVImageAccumulator::initWithExtent(QRectF(0, 0, 0.4, 10), ci::CIFormat::RGBA8,
                                                   cg::ColorSpace::sRGB());
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->extent(), QRectF(0, 0, 1, 10));
    // Edges move outwards to whole pixels: x 10.5 to 14.5 becomes 10 to 15, and y -3.2 to 0.8
    // becomes -4 to 1. A 4 × 4 request therefore grows to 5 × 5.
    auto moved = GVImageAccumulator::initWithExtent(QRectF(10.5, -3.2, 4, 4), ci::CIFormat::RGBA8,
                                                    cg::ColorSpace::sRGB());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->extent(), QRectF(10, -4, 5, 5));
    EXPECT_TRUE(log.lines().isEmpty());

    // One rejected request with the error code it must report. The surface flag varies too,
    // because a refusal must not depend on the storage asked for.
    struct Refusal {
        QRectF extent;
        ci::CIFormat format;
        bool surface;
        GVImageAccumulator::ErrorCode code;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Refusal> refusals{
        {QRectF(0, 0, 0, 10), ci::CIFormat::RGBA8, false, GVImageAccumulator::InvalidExtent},
        {QRectF(0, 0, 10, -1), ci::CIFormat::RGBA8, true, GVImageAccumulator::InvalidExtent},
        {QRectF(0, 0, nan, 10), ci::CIFormat::RGBA8, false, GVImageAccumulator::InvalidExtent},
        {QRectF(0, 0, 1e300, 10), ci::CIFormat::RGBA8, false, GVImageAccumulator::InvalidExtent},
        {QRectF(0, 0, 8, 8), ci::CIFormat::L8, false, GVImageAccumulator::UnsupportedFormat},
        // 160 GB of float pixels: refused before any memory is asked for.
        {QRectF(0, 0, 100000, 100000), ci::CIFormat::RGBAf, true, GVImageAccumulator::NoMemory},
        {QRectF(0, 0, 200000, 1), ci::CIFormat::RGBA8, false, GVImageAccumulator::NoMemory},
    };
    // Each refusal returns null and fills the error, which is created afresh in every pass so that
    // no code carries over from the case before.
    for (const Refusal &r : refusals) {
        ns::Error error;
        EXPECT_FALSE(GVImageAccumulator::initWithExtent(r.extent, r.format, cg::ColorSpace::sRGB(), {},
                                                        r.surface, &error));
        EXPECT_EQ(error.domain(), GVImageAccumulator::ErrorDomain);
        EXPECT_EQ(error.code(), r.code);
    }
    // The zero, negative, NaN and 1e300 sizes are the four invalid extents. The last two would
    // also break any later conversion to whole pixel counts, so they have to be caught first.
    EXPECT_EQ(log.count(QStringLiteral("GVImageAccumulator invalid extent: ")), 4);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("GVImageAccumulator invalid extent: {{0, 0}, {0, 10}}")));
    // These are the two NoMemory cases. The 200000 × 1 one needs only 800,000 bytes at four bytes
    // a pixel, so its total size can't be the reason for refusing it.
    EXPECT_EQ(log.count(QStringLiteral("Could not create bitmap context: ")), 2);
}

TEST(GVImageAccumulator, SurfaceBeyondTheLimitsFallsBackQuietly) {
    LogCapture log;
    const GVIOSurfaceLimits limits = gviosurface_limits();
    // One pixel past the reported maximum width. The limit is queried and not written as a number,
    // so the test holds wherever it runs.
    auto wide = GVImageAccumulator::initWithExtent(QRectF(0, 0, double(limits.maxWidth) + 1, 2),
                                                   ci::CIFormat::RGBA8, cg::ColorSpace::sRGB(), {}, true);
    ASSERT_TRUE(wide);
    EXPECT_FALSE(wide->useSurface());
    EXPECT_EQ(wide->bitsPerComponent(), 8u);
    EXPECT_TRUE(log.lines().isEmpty());

    auto sixteen = GVImageAccumulator::initWithExtent(QRectF(0, 0, 4, 4), ci::CIFormat::RGBA16,
                                                      cg::ColorSpace::sRGB(), {}, true);
    ASSERT_TRUE(sixteen);
    EXPECT_FALSE(sixteen->useSurface());
    EXPECT_EQ(sixteen->bitsPerComponent(), 16u);
    // Unlike the oversized surface above, which falls back silently, a 16-bit request leaves
    // exactly this one line.
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("Trying to create a 16 bit image accumulator with the surface "
                                         "format for RGBA, which isn't supported. Falling back to CG "
                                         "memory")});
}

TEST(GVImageAccumulator, EightBitPixelsUseTheStandardRangeSpace) {
    // Extended sRGB allows component values outside 0 to 1, which unsigned 8-bit pixels can't
    // store, so the accumulator swaps in a space of standard range. Half floats can hold such
    // values and keep the space they were given.
    auto acc = GVImageAccumulator::initWithExtent(QRectF(0, 0, 2, 2), ci::CIFormat::RGBA8,
                                                  cg::ColorSpace::extendedSRGB());
    ASSERT_TRUE(acc);
    EXPECT_FALSE(acc->colorSpace()->isExtended());
    auto half = GVImageAccumulator::initWithExtent(QRectF(0, 0, 2, 2), ci::CIFormat::RGBAh,
                                                   cg::ColorSpace::extendedSRGB());
    EXPECT_TRUE(half->colorSpace()->isExtended());
}

TEST(GVImageAccumulator, DescriptionAndQueueLabelsNameTheObject) {
    auto a = make({ci::CIFormat::RGBA8, false}, 3, 2);
    auto b = make({ci::CIFormat::RGBA8, false}, 3, 2);
    a->setName(QStringLiteral("main"));
    // Lower-case hexadecimal without padding, the form that both description() and queueLabel()
    // must use for the address.
    const QString address = QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(a.get()), 0, 16);
    EXPECT_EQ(a->description(),
              QStringLiteral("<GVImageAccumulator 'main' {{0, 0}, {3, 2}} (%1)>").arg(address));
    EXPECT_TRUE(a->queueLabel().startsWith(QStringLiteral("com.kestrelloom.Orvia.ImageAccumulator.")));
    EXPECT_TRUE(a->queueLabel().endsWith(address));
    // Both accumulators are alive here, so their addresses, and with them the labels, must differ.
    EXPECT_NE(a->queueLabel(), b->queueLabel());
}

TEST(GVImageAccumulator, LockCountsPerThreadAndReportsUnbalancedUnlock) {
    LogCapture log;
    auto acc = make({ci::CIFormat::RGBA8, true}, 4, 4);
    ASSERT_TRUE(acc->hasSetupReadWriteLocks());
    EXPECT_TRUE(acc->lock());
    EXPECT_TRUE(acc->lock());
    // The nested lock() raises this thread's count to 2, but the surface below is locked just
    // once. Only the unlock that brings the count back to 0 releases the surface.
    EXPECT_EQ(GVGetLockCount(GVWriteLockCountsKey, acc.get()), 2);
    EXPECT_EQ(acc->surface()->lockCount(), 1) << "the buffer is locked once";
    acc->unlock();
    EXPECT_EQ(acc->surface()->lockCount(), 1);
    acc->unlock();
    EXPECT_EQ(acc->surface()->lockCount(), 0);
    EXPECT_EQ(GVGetLockCount(GVWriteLockCountsKey, acc.get()), 0);
    EXPECT_TRUE(log.lines().isEmpty());
    // A third unlock against two locks: it is logged and otherwise ignored, so the surface's count
    // can't go below 0.
    acc->unlock();
    EXPECT_EQ(
        log.lines(),
        QStringList{QStringLiteral("unlock called without matching lock for %1").arg(acc->description())});
    EXPECT_EQ(acc->surface()->lockCount(), 0) << "an unbalanced unlock changes nothing";

    // The read/write lock was released: another thread takes it at once.
    auto other = std::async(std::launch::async, [&] {
        // This has to run on a second thread. On the first one, a lock left behind would simply be
        // counted again and lock() would still succeed.
        const bool ok = acc->lock();
        acc->unlock();
        return ok;
    });
    EXPECT_TRUE(other.get());

    acc->readOnlyUnlock();
    EXPECT_EQ(log.count(QStringLiteral("readOnlyUnlock called without matching readOnlyLock for ")), 1);
}

TEST(GVImageAccumulator, ReadersShareAndWritersWait) {
    auto acc = make({ci::CIFormat::RGBA8, true}, 4, 4);
    std::promise<void> bothRead, release1, release2;
    std::shared_future<void> bothReadF = bothRead.get_future().share();
    std::atomic<int> readers{0};
    // Starts a reader that holds the read lock until its own promise is fulfilled, so the test
    // decides when each reader lets go. The future is moved into the task, while the accumulator,
    // counter and bothRead are captured by reference and must outlive it.
    auto reader = [&](std::promise<void> &release) {
        return std::async(std::launch::async, [&, f = release.get_future()]() mutable {
            EXPECT_TRUE(acc->readOnlyLock());
            // The atomic increment returns the new value, so only one reader sees 2 and set_value
            // runs once; a second call would throw.
            if (++readers == 2) bothRead.set_value();
            f.wait();
            acc->readOnlyUnlock();
        });
    };
    auto r1 = reader(release1);
    auto r2 = reader(release2);
    // Neither reader lets go before it is released further down. If readers excluded each other,
    // the test would hang here instead of failing.
    bothReadF.wait(); // both hold the read lock at once

    std::atomic<bool> written{false};
    auto writer = std::async(std::launch::async, [&] {
        EXPECT_TRUE(acc->lock());
        written = true;
        acc->unlock();
    });
    // Gives the writer time to get in wrongly. On a slow machine the writer may not even have
    // started, which can hide an error but never causes a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(written) << "the writer waits for the readers";
    release1.set_value();
    // Waits until the first reader has really unlocked, so that the next check is made with one
    // reader left.
    r1.get();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written) << "one reader still holds the lock";
    release2.set_value();
    r2.get();
    // Must come after both readers are released; waiting for the writer any earlier would
    // deadlock.
    writer.get();
    EXPECT_TRUE(written);
}

TEST(GVImageAccumulator, UpgradingIsRefusedInsteadOfDeadlocking) {
    LogCapture log;
    auto acc = make({ci::CIFormat::RGBA8, true}, 4, 4);
    ASSERT_TRUE(acc->readOnlyLock());
    // Waiting here would never end, because the writer would be waiting for a read lock held by
    // its own thread. lock() therefore returns false at once.
    EXPECT_FALSE(acc->lock()) << "the read lock cannot become a write lock";
    EXPECT_FALSE(acc->readWriteLock([] { ADD_FAILURE() << "the block must not run unlocked"; }));
    EXPECT_FALSE(acc->drawCGInContextWithBlock([](const cg::BitmapContextRef &) { ADD_FAILURE(); }));
    // lock(), readWriteLock() and drawCGInContextWithBlock() each report the refusal once, and the
    // last two skip their blocks.
    EXPECT_EQ(log.count(QStringLiteral("lock called while holding the read lock of ")), 3);
    acc->readOnlyUnlock();

    // The writer may read what it holds, and its read releases nothing.
    ASSERT_TRUE(acc->lock());
    bool read = false;
    EXPECT_TRUE(acc->readLock([&] { read = true; }));
    EXPECT_TRUE(read);
    // Still 1 after the nested read: it ran under the write lock without adding a surface lock or
    // giving up the one held.
    EXPECT_EQ(acc->surface()->lockCount(), 1);
    acc->unlock();
    EXPECT_EQ(acc->surface()->lockCount(), 0);
    // The same three lines as before, so reading under one's own write lock is not reported.
    EXPECT_EQ(log.lines().size(), 3);
}

TEST(GVImageAccumulator, MemoryAccumulatorsNeverLock) {
    LogCapture log;
    auto acc = make({ci::CIFormat::RGBA8, false}, 4, 4);
    EXPECT_TRUE(acc->lock());
    acc->unlock();
    // One unlock too many, which a surface accumulator would log. Here nothing is counted, so
    // there is nothing to be out of balance.
    acc->unlock();
    EXPECT_TRUE(acc->readOnlyLock());
    acc->readOnlyUnlock();
    acc->readOnlyUnlock();
    EXPECT_EQ(GVGetLockCount(GVWriteLockCountsKey, acc.get()), 0);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(GVImageAccumulator, LockCountsKeepOnePerAccumulatorAndKind) {
    auto a = make({ci::CIFormat::RGBA8, true}, 2, 2);
    auto b = make({ci::CIFormat::RGBA8, true}, 2, 2);
    // Counts are set directly, without taking any lock, to check the bookkeeping alone: a count
    // belongs to one thread, one kind of lock and one accumulator.
    GVSetLockCount(GVReadLockCountsKey, a.get(), 3);
    GVSetLockCount(GVWriteLockCountsKey, b.get(), 1);
    EXPECT_EQ(GVGetLockCount(GVReadLockCountsKey, a.get()), 3);
    EXPECT_EQ(GVGetLockCount(GVWriteLockCountsKey, a.get()), 0);
    EXPECT_EQ(GVGetLockCount(GVReadLockCountsKey, b.get()), 0);
    // The calling thread holds a count of 3 for the same key and accumulator, yet another thread
    // reads 0. Calling get() at once keeps the two from overlapping.
    std::async(std::launch::async, [&] { EXPECT_EQ(GVGetLockCount(GVReadLockCountsKey, a.get()), 0); }).get();
    // A negative count reads back as 0, so an error in counting can't turn into a debt that
    // swallows later locks.
    GVSetLockCount(GVReadLockCountsKey, a.get(), -1);
    EXPECT_EQ(GVGetLockCount(GVReadLockCountsKey, a.get()), 0);
    // Put back to 0 so that this thread doesn't leave the test still counted as a holder of b.
    GVSetLockCount(GVWriteLockCountsKey, b.get(), 0);
}

TEST(GVImageAccumulator, QueueRunsInlineOnAnyAccumulatorQueue) {
    auto a = make({ci::CIFormat::RGBA8, true}, 2, 2);
    auto b = make({ci::CIFormat::RGBA8, false}, 2, 2);
    QThread *outer = nullptr, *inner = nullptr, *nested = nullptr;
    // Goes from a to b and back to a. A plain synchronous dispatch would deadlock on the innermost
    // call, because a's queue is still busy with the outer block, so nested blocks must run inline
    // on the thread already there.
    a->q([&] {
        outer = QThread::currentThread();
        b->q([&] {
            inner = QThread::currentThread();
            a->q([&] { nested = QThread::currentThread(); });
        });
    });
    // An idle queue runs the block on the caller (holding the queue meanwhile).
    EXPECT_EQ(outer, QThread::currentThread());
    EXPECT_EQ(inner, outer);
    EXPECT_EQ(nested, outer);

    // With threadSync the block runs on the calling thread.
    QThread *synced = nullptr;
    a->setThreadSync(true);
    // The check below reads synced straight away, so it relies on the block having finished before
    // qd() returns.
    a->qd([&] { synced = QThread::currentThread(); });
    EXPECT_EQ(synced, QThread::currentThread());
}

TEST(GVImageAccumulator, ContextOptionsAndProvider) {
    auto acc = make({ci::CIFormat::RGBA8, true}, 2, 2);
    ci::CIContextPtr own = acc->context();
    EXPECT_EQ(acc->context(), own) << "cached";

    // Hands out the same context each time, so the test can tell by pointer whether the
    // accumulator asked its provider.
    struct Provider : GVImageAccumulatorContextProvider {
        ci::CIContextPtr shared = ci::CIContext::context();
        ci::CIContextPtr contextForAccumulator(GVImageAccumulator *) override { return shared; }
    };
    auto provider = std::make_shared<Provider>();
    acc->setContextProvider(provider);
    EXPECT_EQ(acc->context(), provider->shared);
    // Drops the last strong reference. The accumulator doesn't keep its provider alive, and once
    // the provider is gone it returns to its own cached context.
    provider.reset();
    EXPECT_EQ(acc->context(), own);

    const QVariantMap options{
        {ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpace::displayP3())}};
    acc->updateContextOptions(options);
    // New options replace the cached context. Since own still holds the old one, its address can't
    // be reused and the comparison is reliable.
    EXPECT_NE(acc->context(), own);
    EXPECT_TRUE(cg::ColorSpace::equal(acc->context()->outputColorSpace(), cg::ColorSpace::displayP3()));
}

// A freshly decoded picture in the accumulator's own layout becomes its memory without a copy; anything
// that would need a conversion, or whose memory someone else still holds, is left to the caller.
TEST(GVImageAccumulator, TakesTheMemoryOfAnImageOnlyWhenItIsExactlyItsOwnLayout) {
    constexpr size_t W = 48, H = 6; // 192 bytes a row: a multiple of 64
    // Builds a test image whose width, row length, start offset, alpha kind and colour space can
    // each be varied, so that every refusal below can be provoked separately.
    const auto picture = [](size_t width, size_t bytesPerRow, size_t offset, cg::AlphaInfo alpha,
                            const cg::ColorSpaceRef &space) {
        cg::BitmapFormat format =
            cg::BitmapFormat::make(width, H, 8, alpha | cg::kBitmapByteOrder32Big, space);
        format.bytesPerRow = bytesPerRow;
        // aligned_alloc takes only sizes that are a multiple of the alignment.
        const size_t size = (bytesPerRow * H + 64 + 63) / 64 * 64;
        // The storage must be freed with free() to match aligned_alloc. The extra 64 bytes leave
        // room for a start offset: 192 × 6 + 64 gives 1216, already a multiple of 64, while rows
        // of 188 bytes need 1192 and are rounded up to 1216.
        cg::PixelStorage memory(static_cast<uint8_t *>(std::aligned_alloc(64, size)),
                                [](uint8_t *p) { std::free(p); });
        // Premultiplied red at half coverage in the top row, opaque green below.
        for (size_t y = 0; y < H; ++y)
            for (size_t x = 0; x < width; ++x) {
                uint8_t *p = memory.get() + offset + y * bytesPerRow + 4 * x;
                const bool top = y == 0;
                p[0] = top ? 128 : 0, p[1] = top ? 0 : 255, p[2] = 0, p[3] = top ? 128 : 255;
            }
        return cg::Image::createWithStorage(format, memory, offset);
    };
    const cg::ColorSpaceRef srgb = cg::ColorSpace::sRGB();
    for (bool surface : {false, true}) {
        SCOPED_TRACE(surface ? "surface" : "CG memory");
        cg::ImageRef image = picture(W, 4 * W, 0, cg::AlphaInfo::PremultipliedLast, srgb);
        // Noted before the move, because a successful call empties image. It is only compared
        // afterwards, to show that the pixels stayed where they were.
        const uint8_t *memory = image->constData();
        auto acc = GVImageAccumulator::initTakingPixelsOfImage(std::move(image), QRectF(0, 0, W, H),
                                                               ci::CIFormat::RGBA8, srgb, {}, surface);
        ASSERT_TRUE(acc);
        EXPECT_FALSE(image) << "the caller's reference is taken";
        EXPECT_EQ(acc->useSurface(), surface);
        if (surface)
            EXPECT_EQ(acc->surface()->baseAddress(), memory) << "the same memory, not a copy";
        else
            EXPECT_EQ(acc->bitmapData().get(), memory) << "the same memory, not a copy";
        EXPECT_EQ(acc->extent(), QRectF(0, 0, W, H));
        // Rows are stored top first: the accumulator's top row (y = H - 1) is the image's first.
        EXPECT_TRUE(near(pixelAt(*acc, 3, H - 1), Pixel{128 / 255.f, 0, 0, 128 / 255.f}));
        EXPECT_TRUE(near(pixelAt(*acc, 3, 0), kGreen));
        // It draws as any accumulator.
        acc->setImage(solid(0, 0, 1, 1), QRectF(0, 0, 1, 1));
        // Blue lands in one pixel and its neighbour stays green, so the adopted memory can be
        // written without disturbing the rest of the row.
        EXPECT_TRUE(near(pixelAt(*acc, 0, 0), kBlue));
        EXPECT_TRUE(near(pixelAt(*acc, 1, 0), kGreen));
    }
    // One combination that must be refused: the first fields describe the image, the last two the
    // accumulator asked for.
    struct Case {
        const char *name;
        size_t width, bytesPerRow, offset;
        cg::AlphaInfo alpha;
        cg::ColorSpaceRef space;
        ci::CIFormat format;
        QRectF extent;
    };
    const cg::ColorSpaceRef other = cg::ColorSpace::displayP3();
    // Each entry departs from the accepted picture in one respect, so a wrong acceptance points to
    // the missing check. Width 47, for instance, gives rows of 188 bytes, which is not a multiple
    // of 64, and offset 16 starts the pixels off the 64-byte boundary.
    const Case refused[] = {
        {"not premultiplied", W, 4 * W, 0, cg::AlphaInfo::Last, srgb, ci::CIFormat::RGBA8,
         QRectF(0, 0, W, H)},
        {"another colour space", W, 4 * W, 0, cg::AlphaInfo::PremultipliedLast, other, ci::CIFormat::RGBA8,
         QRectF(0, 0, W, H)},
        {"rows not 64-byte multiples", 47, 4 * 47, 0, cg::AlphaInfo::PremultipliedLast, srgb,
         ci::CIFormat::RGBA8, QRectF(0, 0, 47, H)},
        {"memory not aligned", W, 4 * W, 16, cg::AlphaInfo::PremultipliedLast, srgb, ci::CIFormat::RGBA8,
         QRectF(0, 0, W, H)},
        {"another size", W, 4 * W, 0, cg::AlphaInfo::PremultipliedLast, srgb, ci::CIFormat::RGBA8,
         QRectF(0, 0, W, H - 1)},
        {"half-float accumulator", W, 4 * W, 0, cg::AlphaInfo::PremultipliedLast, srgb, ci::CIFormat::RGBAh,
         QRectF(0, 0, W, H)},
    };
    for (const Case &c : refused) {
        cg::ImageRef image = picture(c.width, c.bytesPerRow, c.offset, c.alpha, c.space);
        ASSERT_TRUE(image) << c.name;
        // std::move only offers the reference; it is emptied when the pixels are really taken.
        // That lets a caller try this first and still draw the image the ordinary way after a
        // refusal.
        EXPECT_FALSE(GVImageAccumulator::initTakingPixelsOfImage(std::move(image), c.extent, c.format, srgb))
            << c.name;
        EXPECT_TRUE(image) << c.name << ": the caller keeps its image";
    }
    // Memory someone else still holds is never taken: drawing into it would change their pixels.
    cg::ImageRef image = picture(W, 4 * W, 0, cg::AlphaInfo::PremultipliedLast, srgb);
    // A second reference to the same image object is enough to block the takeover.
    const cg::ImageRef sharedImage = image;
    EXPECT_FALSE(GVImageAccumulator::initTakingPixelsOfImage(std::move(image), QRectF(0, 0, W, H),
                                                             ci::CIFormat::RGBA8, srgb));
    EXPECT_TRUE(image);
    // A separate image object over the same storage. Nobody else refers to this object, so looking
    // at the image's own references isn't enough: the storage has to be unshared too, and
    // sharedImage still uses it.
    cg::ImageRef sharingMemory = cg::Image::createCopyWithColorSpace(sharedImage, srgb);
    // Removes the first reference, leaving sharedImage as the only other holder of the memory.
    image = nullptr;
    EXPECT_FALSE(GVImageAccumulator::initTakingPixelsOfImage(std::move(sharingMemory), QRectF(0, 0, W, H),
                                                             ci::CIFormat::RGBA8, srgb))
        << "another image over the same memory";
}
