// The pixel-buffer self-tests pass on our buffers and say so in their summary lines; the pixel
// readers read the memory as the tests expect it.

#include "diagnostics/GVImageAccumulatorTests.h"
#include "ci/CIColor.h"
#include "ci/CIImage.h"
#include "foundation/GVColorSpace.h"
#include "layers/GVImageAccumulator.h"
#include "ns/UserDefaults.h"
#include "ns/tests/LogTestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Runs the self-tests that take no argument through a table of function pointers, checking the
// verdict and the summary line of each.
TEST(GVImageAccumulatorTests, EachSelfTestPassesWithItsSummaryLine) {
    struct Case {
        const char *name;
        bool (*run)();
        const char *summary;
    } cases[] = {
        {"duo", &GVImageAccumulatorTests::testDuo, "testDuo: passed"},
        {"async on memory", &GVImageAccumulatorTests::testAsyncRenderingOnCGMemory,
         "testAsyncRenderingOnCGMemory: passed"},
        {"fast copy", &GVImageAccumulatorTests::testFastCopyImageDirtyRect,
         "testFastCopyImageDirtyRect: passed"},
        {"stop waits", &GVImageAccumulatorTests::testStopAsyncRenderingWaits,
         "testStopAsyncRenderingWaits: passed"},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case keeps the lines of one self-test out of the next one's
        // check, and lets a failing case print its own log.
        LogCapture log;
        EXPECT_TRUE(c.run()) << c.name << ": " << log.lines.join('\n').toStdString();
        // The summary has to be the last line; earlier lines are allowed. value() answers an empty
        // string for index -1, so a self-test that logs nothing fails the comparison instead of
        // reading out of range.
        EXPECT_EQ(log.lines.value(log.lines.size() - 1), QLatin1String(c.summary)) << c.name;
    }
}

// Switches the preference on around one run of testDuo. The check is an EXPECT, not an ASSERT, so
// the removal below is reached even when it fails and the shared defaults do not carry the setting
// into later tests.
TEST(GVImageAccumulatorTests, TheDoubleBufferCasesHoldWhenThePreferenceTurnsItOff) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("disableDuoSurface"));
    LogCapture log;
    EXPECT_TRUE(GVImageAccumulatorTests::testDuo()) << log.lines.join('\n').toStdString();
    defaults.removeObjectForKey(QStringLiteral("disableDuoSurface"));
}

// Zero operations must pass too, with a peak of 0. For three, the peak depends on how the threads
// happen to overlap, so the test accepts a range instead of one number. The larger runs at the end
// check the verdict only.
TEST(GVImageAccumulatorTests, TheLockTestCountsItsOperationsAndReaders) {
    {
        LogCapture log;
        EXPECT_TRUE(GVImageAccumulatorTests::testLocks(0));
        EXPECT_EQ(log.lines, QStringList{"testLocks: passed 0 operations, peak concurrent readers: 0"});
    }
    {
        LogCapture log;
        EXPECT_TRUE(GVImageAccumulatorTests::testLocks(3));
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(
            log.lines.first().startsWith("testLocks: passed 3 operations, peak concurrent readers: "));
        // The peak is the last word of the line: section(' ', -1) takes what follows the final
        // space. Text that is not a number would become 0 and fail the lower bound.
        const int peak = log.lines.first().section(' ', -1).toInt();
        EXPECT_GE(peak, 1);
        EXPECT_LE(peak, 2) << "operation 0 writes, 1 and 2 read";
    }
    EXPECT_TRUE(GVImageAccumulatorTests::testLocks(60));
    EXPECT_TRUE(GVImageAccumulatorTests::testMultiLocks(6));
}

// Paints a known picture, red with one blue pixel, into two buffers that differ only in the last
// creation argument, then reads single pixels and compares the buffers as a whole.
TEST(GVImageAccumulatorTests, ThePixelReadersReadTheMemoryFromItsTopRow) {
    auto buffer = GVImageAccumulator::initWithExtent(QRectF(0, 0, 4, 4), ci::CIFormat::RGBA8,
                                                     GVSharedSRGBColorSpace(), {}, false);
    ASSERT_TRUE(buffer);
    buffer->setImage(ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1)), buffer->extent());
    // The extent's y counts from the bottom: y 3 is memory row 0.
    buffer->setImage(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 1, 1)), QRectF(1, 3, 1, 1));
    // Bytes ff 00 00 ff read as one number in the processor's byte order.
    const uint32_t red = qFromBigEndian<uint32_t>(0xff0000ffu);
    // Blue is the value that tests the byte order: a little-endian processor reads 00 00 ff ff as
    // 0xffff0000. Red's bytes are the same in both directions, so red alone would hide a swap.
    const uint32_t blue = qFromBigEndian<uint32_t>(0x0000ffffu);
    EXPECT_EQ(GVImageAccumulatorTestPixelAtOrigin(*buffer), red);
    EXPECT_EQ(GVImageAccumulatorTestPixelAt(*buffer, 1, 0), blue);
    // Column 1 of the bottom row must still be red. If y were not turned over, the blue pixel
    // would have landed here.
    EXPECT_EQ(GVImageAccumulatorTestPixelAt(*buffer, 1, 3), red);
    auto same = GVImageAccumulator::initWithExtent(QRectF(0, 0, 4, 4), ci::CIFormat::RGBA8,
                                                   GVSharedSRGBColorSpace(), {}, true);
    ASSERT_TRUE(same);
    same->setImage(ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1)), same->extent());
    // The second buffer is all red at this point and one pixel differs, so the comparison must say
    // no. Without this step a comparison that answered true for everything would pass the check
    // below.
    EXPECT_FALSE(GVImageAccumulatorTestPixelsEqual(*buffer, *same));
    same->setImage(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 1, 1)), QRectF(1, 3, 1, 1));
    EXPECT_TRUE(GVImageAccumulatorTestPixelsEqual(*buffer, *same))
        << "a surface and memory, row padding aside";
}

} // namespace
