#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

class GVImageAccumulator;

// Self-tests of the pixel buffer (GVImageAccumulator) that a developer runs from a script inside the
// program: the read/write lock, the double buffer, asynchronous rendering and the fast copy path.
// Each builds its own small buffers, writes one summary line to the log (plus one line per problem)
// and answers whether it passed; none changes a document or a preference. Each returns only when its
// work is done. Any thread but the main one for testLocks and testMultiLocks when the buffers' queues
// must stay free; the others on any thread.
class GVImageAccumulatorTests {
public:
    // n operations, every third a writer, at most 8 in flight, each holding its lock 1 to 20 ms.
    static bool testLocks(size_t operations);
    // n runs of testLocks(n) at once, at most 4 at a time; true when every run passed.
    static bool testMultiLocks(size_t runs);
    static bool testDuo();
    static bool testAsyncRenderingOnCGMemory();
    static bool testFastCopyImageDirtyRect();
    static bool testStopAsyncRenderingWaits();
    // Logs the times of 10000 entries of the queue, the write lock and the read lock.
    static void testQvsQL();
};

// Pixel readers of the tests, under the buffer's read lock. The four bytes of a pixel as one 32-bit
// number in the processor's byte order. Rows count from the start of the memory (the top row).
uint32_t GVImageAccumulatorTestPixelAtOrigin(GVImageAccumulator &buffer);
uint32_t GVImageAccumulatorTestPixelAt(GVImageAccumulator &buffer, size_t column, size_t row);
// Equal width, height and bits per pixel, and equal bytes of each row's pixels (row padding ignored).
bool GVImageAccumulatorTestPixelsEqual(GVImageAccumulator &a, GVImageAccumulator &b);
