// The buffers of the self-tests are made in the 8-bit RGBA format at the origin, in sRGB unless a
// case says otherwise; "surface" buffers are on the shared pixel memory whose locks are under test,
// "CG memory" ones are plain bitmap memory without locking.

#include "diagnostics/GVImageAccumulatorTests.h"

#include "ci/CIColor.h"
#include "ci/CIImage.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVDebug.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Log.h"

#include <QRandomGenerator>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using BufferPtr = std::shared_ptr<GVImageAccumulator>;

const ci::CIColor kRed(1, 0, 0, 1);
const ci::CIColor kGreen(0, 1, 0, 1);
const ci::CIColor kBlue(0, 0, 1, 1);
// No colour channel sits at 0 or 1, so a wrong colour conversion is less likely to be hidden by
// clamping than with the primaries above.
const ci::CIColor kPurple(0.5, 0.2, 0.8, 1);

// Pads to eight digits so that all four bytes of a pixel show: 255 gives 0x000000ff.
QString hex(uint32_t value) {
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

// A null space selects the shared sRGB one. The result can be null, so callers test it before use.
BufferPtr makeBuffer(double width, double height, bool surface, cg::ColorSpaceRef space = {}) {
    return GVImageAccumulator::initWithExtent(QRectF(0, 0, width, height), ci::CIFormat::RGBA8,
                                              space ? space : GVSharedSRGBColorSpace(), {}, surface);
}

// A plain colour image has no bounds of its own; the buffer's extent passed with it is what limits
// the write.
void fill(GVImageAccumulator &buffer, const ci::CIColor &color) {
    buffer.setImage(ci::CIImage::imageWithColor(color), buffer.extent());
}

// A counting semaphore: at most `count` holders at once.
class Gate {
public:
    explicit Gate(size_t count) : free_(count) {}
    // Tests and lowers the count under one mutex, so two waiters cannot take the same place. The
    // predicate also covers wake-ups without a signal and a signal that came before the wait.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return free_ > 0; });
        --free_;
    }
    // One call frees one place, so waking a single waiter is enough. The mutex is released before
    // the notification so that the woken thread does not run straight into it.
    void signal() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        changed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t free_;
};

// The summary line of a test that counts its failures: "<name>: passed", or "<name>: FAILED - <n>
// <unit>"; answers whether it passed.
bool summarise(const char *name, size_t failures, const char *unit) {
    if (failures == 0) {
        ns::log(QStringLiteral("%1: passed").arg(QLatin1String(name)));
        return true;
    }
    ns::log(
        QStringLiteral("%1: FAILED - %2 %3").arg(QLatin1String(name)).arg(failures).arg(QLatin1String(unit)));
    return false;
}

} // namespace

uint32_t GVImageAccumulatorTestPixelAtOrigin(GVImageAccumulator &buffer) {
    return GVImageAccumulatorTestPixelAt(buffer, 0, 0);
}

// Answers 0 for a missing context or a position out of range, which cannot be told from a pixel
// whose bytes are all zero. The row step is bytesPerRow because rows may be padded: with 64-byte
// rows and 4-byte pixels, column 3 of row 3 starts at 3 * 64 + 3 * 4 = 204. Four bytes are copied
// whatever the pixel size, so the format must have at least 32 bits per pixel.
uint32_t GVImageAccumulatorTestPixelAt(GVImageAccumulator &buffer, size_t column, size_t row) {
    uint32_t value = 0;
    buffer.readCGContextWithBlock([&](const cg::BitmapContextRef &context) {
        if (!context || column >= context->width() || row >= context->height()) return;
        std::memcpy(&value,
                    context->constData() + row * context->bytesPerRow() +
                        column * (context->bitsPerPixel() / 8),
                    sizeof value);
    });
    return value;
}

// Nests the two read blocks so that both contexts are available during the whole comparison. A
// return inside leaves only the inner block; the result stays false unless every row has been
// compared, so a missing context also counts as unequal.
bool GVImageAccumulatorTestPixelsEqual(GVImageAccumulator &a, GVImageAccumulator &b) {
    bool equal = false;
    b.readCGContextWithBlock([&](const cg::BitmapContextRef &cb) {
        a.readCGContextWithBlock([&](const cg::BitmapContextRef &ca) {
            if (!ca || !cb || ca->width() != cb->width() || ca->height() != cb->height() ||
                ca->bitsPerPixel() != cb->bitsPerPixel())
                return;
            const size_t rowLength = ca->width() * (ca->bitsPerPixel() / 8);
            for (size_t row = 0; row < ca->height(); ++row)
                if (std::memcmp(ca->constData() + row * ca->bytesPerRow(),
                                cb->constData() + row * cb->bytesPerRow(), rowLength) != 0)
                    return;
            equal = true;
        });
    });
    return equal;
}

// Checks the lock from inside: each block counts itself in and then looks for holders that must
// not be there. Violations are added up instead of ending the run, so the log shows all that were
// seen. Zero operations pass.
bool GVImageAccumulatorTests::testLocks(size_t n) {
    const BufferPtr buffer = makeBuffer(1000, 1000, true);
    if (!buffer || !buffer->surface()) {
        ns::log(
            QStringLiteral("testLocks FAILURE: no IOSurface backing the accumulator, locks would be no-ops"));
        return false;
    }
    std::atomic<int64_t> readersInside{0}, writersInside{0}, peakReaders{0}, violations{0};
    Gate gate(8);
    std::vector<std::thread> threads;
    threads.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Scales a 32-bit random number to 0...1 and then to seconds: the half-way value gives 0.5
        // * 0.019 + 0.001 = 0.0105 s. Varying times make the operations overlap differently.
        const double hold = double(QRandomGenerator::global()->generate()) / 4294967295.0 * 0.019 + 0.001;
        // Taken here, before the thread exists, so that the loop itself pauses when eight
        // operations are running. The worker gives the place back after it has left the lock.
        gate.wait();
        // A thread per operation (at most eight alive at once): operations that sleep while holding a
        // lock must not occupy the shared pool the buffers' own queues run on.
        threads.emplace_back([&, i, hold] {
            const auto sleep = [hold] { std::this_thread::sleep_for(std::chrono::duration<double>(hold)); };
            // With ten operations, 0, 3, 6 and 9 write and the other six read.
            if (i % 3 == 0) {
                buffer->readWriteLock([&] {
                    // Counting in comes before looking at the other side, here and in the reader.
                    // Of two overlapping blocks, the one that counts itself in second therefore
                    // sees the first. fetch_add answers the value before the addition, so anything
                    // but 0 is another writer; the log line adds 1 for this one.
                    const int64_t writers = writersInside.fetch_add(1);
                    const int64_t readers = readersInside.load();
                    if (writers != 0) {
                        ns::log(
                            QStringLiteral("testLocks FAILURE (%1:%2): %3: %4 writers inside the write lock")
                                .arg(QLatin1String(__func__))
                                .arg(__LINE__)
                                .arg(i)
                                .arg(writers + 1));
                        ++violations;
                    }
                    if (readers != 0) {
                        ns::log(
                            QStringLiteral("testLocks FAILURE (%1:%2): %3: %4 readers inside the write lock")
                                .arg(QLatin1String(__func__))
                                .arg(__LINE__)
                                .arg(i)
                                .arg(readers));
                        ++violations;
                    }
                    sleep();
                    // Counted out while the lock is still held. Done after the release, the next
                    // holder could see a writer that had already left and report a false
                    // violation; the reader's decrement below follows the same rule.
                    writersInside.fetch_sub(1);
                });
            } else {
                buffer->readLock([&] {
                    const int64_t readers = readersInside.fetch_add(1) + 1;
                    const int64_t writers = writersInside.load();
                    int64_t peak = peakReaders.load();
                    // Raises the peak without a mutex. A failed exchange reloads peak: with 5
                    // readers and a peak of 3 that another thread moves to 4, the loop tries again
                    // and stores 5; had the other thread stored 6, the loop would end.
                    while (readers > peak && !peakReaders.compare_exchange_weak(peak, readers)) {
                    }
                    if (writers != 0) {
                        ns::log(
                            QStringLiteral("testLocks FAILURE (%1:%2): %3: %4 writers inside the read lock")
                                .arg(QLatin1String(__func__))
                                .arg(__LINE__)
                                .arg(i)
                                .arg(writers));
                        ++violations;
                    }
                    sleep();
                    readersInside.fetch_sub(1);
                });
            }
            gate.signal();
        });
    }
    // The workers use the buffer, the gate and the counters by reference, so all must end before
    // the totals are read and these locals go away.
    for (std::thread &thread : threads)
        thread.join();
    if (violations.load() == 0) {
        // The peak is information only: a run in which readers never overlapped still passes.
        ns::log(QStringLiteral("testLocks: passed %1 operations, peak concurrent readers: %2")
                    .arg(n)
                    .arg(peakReaders.load()));
        return true;
    }
    ns::log(QStringLiteral("testLocks: FAILED - %1 lock violation(s) over %2 operations")
                .arg(violations.load())
                .arg(n));
    return false;
}

// The one argument is both the number of runs and the operations in each, so the work grows with
// its square: 10 gives 10 runs of 10 operations. Every run makes its own buffer, so runs do not
// compete for one lock. With 4 runs of 8 operations at a time, up to 32 operations are in flight.
bool GVImageAccumulatorTests::testMultiLocks(size_t runs) {
    Gate gate(4);
    std::atomic<bool> passed{true};
    std::vector<std::thread> threads;
    for (size_t run = 0; run < runs; ++run) {
        gate.wait();
        threads.emplace_back([&, runs] {
            // The flag only goes from true to false, so the order in which runs finish does not
            // matter.
            if (!testLocks(runs)) passed = false;
            gate.signal();
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return passed.load();
}

// Replays short sequences of reads and writes with double buffering on, then compares the pixel at
// the origin with that of a plain buffer filled with the expected colour.
bool GVImageAccumulatorTests::testDuo() {
    enum Step { Read, Write };
    struct Case {
        const char *label;
        bool displayP3;
        // A read ignores its colour, so the table leaves it empty there.
        std::vector<std::pair<Step, ci::CIColor>> steps;
        ci::CIColor expected;
    };
    // The expected colour is that of the last write in each case, whether or not a read follows
    // it. A new case must keep to this.
    const std::vector<Case> cases = {
        {"setImage last, index 0", false, {{Read, {}}, {Write, kBlue}}, kBlue},
        {"setImage last, index 1", false, {{Read, {}}, {Write, kBlue}, {Read, {}}, {Write, kGreen}}, kGreen},
        {"image last, index 1", false, {{Read, {}}, {Write, kBlue}, {Read, {}}}, kBlue},
        {"image last, index 0",
         false,
         {{Read, {}}, {Write, kBlue}, {Read, {}}, {Write, kGreen}, {Read, {}}},
         kGreen},
        {"image last, index 1, Display P3", true, {{Read, {}}, {Write, kPurple}, {Read, {}}}, kPurple},
        {"setImage last, index 1, Display P3",
         true,
         {{Read, {}}, {Write, kBlue}, {Read, {}}, {Write, kPurple}},
         kPurple},
    };
    const cg::ColorSpaceRef p3 = cg::ColorSpace::displayP3();
    size_t failed = 0;
    for (const Case &c : cases) {
        const cg::ColorSpaceRef space = c.displayP3 ? p3 : GVSharedSRGBColorSpace();
        const BufferPtr buffer = makeBuffer(8, 8, true, space);
        const BufferPtr reference = makeBuffer(8, 8, true, space);
        if (!buffer || !reference) {
            ns::log(QStringLiteral("testDuo FAILURE: %1: no buffer").arg(QLatin1String(c.label)));
            ++failed;
            continue;
        }
        // Red is no case's expected colour, so a buffer whose writes were all lost cannot pass.
        fill(*buffer, kRed);
        buffer->enableDuo();
        for (const auto &[step, color] : c.steps) {
            if (step == Read)
                (void)buffer->image();
            else
                fill(*buffer, color);
        }
        // Switched off before the pixel is read, so the check covers what is left in the buffer
        // after leaving this mode.
        buffer->disableDuo();
        // The reference has the same format and colour space, so both colours are converted alike
        // and no byte values need to be written into the test.
        fill(*reference, c.expected);
        const uint32_t expected = GVImageAccumulatorTestPixelAtOrigin(*reference);
        const uint32_t got = GVImageAccumulatorTestPixelAtOrigin(*buffer);
        if (expected != got) {
            ns::log(QStringLiteral("testDuo FAILURE: %1: expected %2, got %3")
                        .arg(QLatin1String(c.label), hex(expected), hex(got)));
            ++failed;
        }
    }
    return summarise("testDuo", failed, "case(s)");
}

// Makes the same blue fill directly and between the begin and stop calls, on buffers without a
// surface, and expects equal pixels. The stop must come before the read, as it ends the
// asynchronous phase.
bool GVImageAccumulatorTests::testAsyncRenderingOnCGMemory() {
    const BufferPtr plain = makeBuffer(8, 8, false);
    const BufferPtr async = makeBuffer(8, 8, false);
    if (!plain || !async) {
        ns::log(QStringLiteral("testAsyncRenderingOnCGMemory FAILURE: no buffer"));
        return false;
    }
    fill(*plain, kBlue);
    const uint32_t expected = GVImageAccumulatorTestPixelAtOrigin(*plain);
    async->beginAsyncRendering();
    fill(*async, kBlue);
    async->stopAsyncRendering();
    const uint32_t got = GVImageAccumulatorTestPixelAtOrigin(*async);
    if (expected == got) {
        ns::log(QStringLiteral("testAsyncRenderingOnCGMemory: passed"));
        return true;
    }
    ns::log(QStringLiteral("testAsyncRenderingOnCGMemory FAILURE: expected %1, got %2")
                .arg(hex(expected), hex(got)));
    return false;
}

bool GVImageAccumulatorTests::testFastCopyImageDirtyRect() {
    size_t problems = 0;
    // Placed off the vertical centre on purpose of the check: a copy that missed the flip would
    // cover memory rows 3 to 5 instead of 2 to 4. Row 3 lies in both, so the single-pixel checks
    // would still pass and only the comparison of all pixels would notice.
    const QRectF dirty(2, 3, 4, 3);
    for (const auto &[label, surface] : {std::pair{"CG memory", false}, std::pair{"IOSurface", true}}) {
        const QString pass = QLatin1String(label);
        const BufferPtr a = makeBuffer(8, 8, surface);
        const BufferPtr b = makeBuffer(8, 8, surface);
        if (!a || !b) {
            ns::log(QStringLiteral("testFastCopyImageDirtyRect FAILURE (%1): no buffer").arg(pass));
            ++problems;
            continue;
        }
        fill(*a, kRed);
        // Buffer a is the reference, drawn through setImage; b gets the same red ground and blue
        // rectangle, but through fastCopyImage.
        a->setImage(ci::CIImage::imageWithColor(kBlue), dirty);
        fill(*b, kRed);
        b->fastCopyImage(ci::CIImage::imageWithColor(kBlue), dirty);
        // Memory row 3 lies inside the rectangle: memory rows count from the top, the rectangle's y
        // from the bottom (it covers memory rows 2 to 4).
        const uint32_t outsideA = GVImageAccumulatorTestPixelAt(*a, 0, 0);
        const uint32_t insideA = GVImageAccumulatorTestPixelAt(*a, 3, 3);
        // If red and blue read the same here, the checks below could not tell a written pixel from
        // an untouched one, so this pass ends as a problem.
        if (outsideA == insideA) {
            ns::log(
                QStringLiteral("testFastCopyImageDirtyRect FAILURE (%1): reference setup is broken, red and "
                               "blue read the same")
                    .arg(pass));
            ++problems;
            continue;
        }
        if (GVImageAccumulatorTestPixelAt(*b, 0, 0) != outsideA) {
            ns::log(QStringLiteral(
                        "testFastCopyImageDirtyRect FAILURE (%1): pixel outside of dirtyRect was touched")
                        .arg(pass));
            ++problems;
        }
        if (GVImageAccumulatorTestPixelAt(*b, 3, 3) != insideA) {
            ns::log(QStringLiteral(
                        "testFastCopyImageDirtyRect FAILURE (%1): pixel inside of dirtyRect wasn't written")
                        .arg(pass));
            ++problems;
        }
        if (!GVImageAccumulatorTestPixelsEqual(*a, *b)) {
            ns::log(QStringLiteral(
                        "testFastCopyImageDirtyRect FAILURE (%1): result differs from setImage:dirtyRect:")
                        .arg(pass));
            ++problems;
        }
    }
    return summarise("testFastCopyImageDirtyRect", problems, "problem(s)");
}

// Depends on timing: large buffers (2048 * 2048 * 4 bytes, 16 MiB of pixels) give the queued
// writes time to be unfinished if the stop returns early, and five runs give such a case more
// chances to show.
bool GVImageAccumulatorTests::testStopAsyncRenderingWaits() {
    const BufferPtr reference = makeBuffer(2048, 2048, true);
    if (!reference) {
        ns::log(QStringLiteral("testStopAsyncRenderingWaits FAILURE: no buffer"));
        return false;
    }
    fill(*reference, kBlue);
    const uint32_t expected = GVImageAccumulatorTestPixelAt(*reference, 0, 0);
    size_t failed = 0;
    for (int run = 0; run < 5; ++run) {
        const BufferPtr buffer = makeBuffer(2048, 2048, true);
        if (!buffer) {
            ++failed;
            continue;
        }
        fill(*buffer, kRed);
        buffer->beginAsyncRendering();
        // Even writes are red and odd ones blue, so the last one, number 19, leaves the expected
        // blue. Changing the count to an odd number would end on red and fail every run.
        for (int write = 0; write < 20; ++write)
            fill(*buffer, write % 2 ? kBlue : kRed);
        buffer->stopAsyncRendering();
        const uint32_t got = GVImageAccumulatorTestPixelAt(*buffer, 0, 0);
        if (got != expected) {
            ns::log(QStringLiteral(
                        "testStopAsyncRenderingWaits FAILURE: run %1 read %2 from the surface, expected %3")
                        .arg(run)
                        .arg(hex(got), hex(expected)));
            ++failed;
        }
    }
    return summarise("testStopAsyncRenderingWaits", failed, "run(s)");
}

// A measurement without a pass or fail; if no buffer can be made it returns without a log line.
// The buffer is made before the first timer starts, so its creation is not counted. Divide a
// logged time by 10000 for one entry: 25 ms means 2.5 microseconds.
void GVImageAccumulatorTests::testQvsQL() {
    const BufferPtr buffer = makeBuffer(1000, 1000, true);
    if (!buffer) return;
    int counter = 0;
    constexpr int kRepetitions = 10000;
    GVTimeStart();
    for (int i = 0; i < kRepetitions; ++i)
        buffer->qd([&counter] { ++counter; });
    GVTimeEnd(QStringLiteral("Done with qd"));
    GVTimeStart();
    for (int i = 0; i < kRepetitions; ++i)
        buffer->ql([&counter] { ++counter; });
    GVTimeEnd(QStringLiteral("Done with ql"));
    GVTimeStart();
    for (int i = 0; i < kRepetitions; ++i)
        buffer->readLock([&counter] { ++counter; });
    GVTimeEnd(QStringLiteral("Done with readLock"));
}
