#pragma once

#include <array>
#include <cstdint>

// A reproducible pseudo-random stream with a 48-bit state: two streams given the same seed words
// produce the same sequence. The state steps by the POSIX rand48 linear congruential recurrence
// (X ← (0x5DEECE66D·X + 0xB) mod 2^48). Word 0 holds bits 0–15 of X, word 1 bits 16–31, word 2 bits
// 32–47. A new stream is seeded from the clock so that unseeded use differs from run to run; setting
// the three words fixes the sequence completely. Not locked: one owner, one thread at a time.
class KLRandomNumberStream {
public:
    // Zeroed state, then seed().
    KLRandomNumberStream();

    // Reseeds word 0 from the clock (a strong random draw below the seconds since 2001-01-01 UTC);
    // words 1 and 2 keep their values.
    void seed();
    // Word 0, 1 or 2 = the low 16 bits of value.
    void setSeed(long long value);
    void setSeed1(long long value);
    void setSeed2(long long value);

    // One step; X ÷ 2^48, in [0, 1).
    double nextRandomFloat();
    // One step; bits 16–47 of X as a signed 32-bit integer.
    int32_t nextRandomInteger();
    // A value between the bounds, both included (either order); one step.
    int64_t nextRandomIntegerBetween(int64_t low, int64_t high);

    const std::array<uint16_t, 3> &xsubi() const { return xsubi_; }

private:
    uint64_t step();

    std::array<uint16_t, 3> xsubi_{0, 0, 0};
};
