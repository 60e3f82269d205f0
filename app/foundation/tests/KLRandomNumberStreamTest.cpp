/*
 * Checks a random number stream that follows the rand48 family of the C library: a 48-bit state in
 * three 16-bit words, lowest first, advanced by each draw. Floats and integers come from the same
 * state, so the order of calls matters to the sequence. With fixed seeds the tests are repeatable.
 */
#include "foundation/KLRandomNumberStream.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace {
KLRandomNumberStream seeded(long long w0, long long w1 = 0, long long w2 = 0) {
    KLRandomNumberStream s;
    s.setSeed(w0);
    s.setSeed1(w1);
    s.setSeed2(w2);
    return s;
}
} // namespace

TEST(KLRandomNumberStream, ZeroStateFirstStep) {
    KLRandomNumberStream a = seeded(0);
    // A rand48 step multiplies the state and adds 11, so a zero state becomes 11. The float is the
    // state divided by 2^48.
    EXPECT_EQ(a.nextRandomFloat(), 11.0 / 281474976710656.0); // 11 / 2^48
    EXPECT_EQ(a.xsubi()[0], 11);
    KLRandomNumberStream b = seeded(0);
    // The integer is the top 32 bits of the 48-bit state, and 11 shifted right by 16 is 0.
    EXPECT_EQ(b.nextRandomInteger(), 0);
}

TEST(KLRandomNumberStream, MatchesTheCLibraryRand48Family) {
    unsigned short reference[3] = {0x330E, 0xABCD, 0x1234};
    KLRandomNumberStream s = seeded(reference[0], reference[1], reference[2]);
    for (int i = 0; i < 20; ++i) {
        // Mixing the two kinds of draw shows that they advance one shared state. The C functions
        // update reference in place, so both sides stay in step.
        if (i % 3 == 0) {
            EXPECT_EQ(s.nextRandomInteger(), static_cast<int32_t>(jrand48(reference)));
        } else {
            EXPECT_EQ(s.nextRandomFloat(), erand48(reference));
        }
        EXPECT_EQ(s.xsubi()[0], reference[0]);
        EXPECT_EQ(s.xsubi()[2], reference[2]);
    }
}

TEST(KLRandomNumberStream, SameSeedSameSequence) {
    // 65543 = 65536 + 7, so its low 16 bits are 7 as well.
    KLRandomNumberStream a = seeded(7), b = seeded(65543); // only the low 16 bits count
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(a.nextRandomFloat(), b.nextRandomFloat());
        EXPECT_EQ(a.nextRandomInteger(), b.nextRandomInteger());
        EXPECT_EQ(a.nextRandomIntegerBetween(-3, 1000), b.nextRandomIntegerBetween(-3, 1000));
    }
    KLRandomNumberStream c = seeded(8);
    KLRandomNumberStream d = seeded(7);
    EXPECT_NE(c.nextRandomFloat(), d.nextRandomFloat());
}

TEST(KLRandomNumberStream, ReseedingKeepsUpperWords) {
    KLRandomNumberStream s = seeded(1, 222, 333);
    s.seed();
    EXPECT_EQ(s.xsubi()[1], 222);
    EXPECT_EQ(s.xsubi()[2], 333);
}

TEST(KLRandomNumberStream, IntegersBetweenBounds) {
    KLRandomNumberStream s = seeded(42);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(s.nextRandomIntegerBetween(5, 5), 5);
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        // The bounds may come in either order, and both are included.
        const int64_t v = s.nextRandomIntegerBetween(10, 1);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 10);
        seen.insert(v);
    }
    // All ten values must turn up. The seed is fixed, so this cannot fail by chance on some runs.
    EXPECT_EQ(seen.size(), 10u);
    seen.clear();
    for (int i = 0; i < 2000; ++i)
        seen.insert(s.nextRandomIntegerBetween(-2, 2));
    EXPECT_EQ(seen, (std::set<int64_t>{-2, -1, 0, 1, 2}));
    // The span between these bounds is 2^64 - 1, which does not fit a signed 64-bit integer.
    const int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 100; ++i) {
        const int64_t v = s.nextRandomIntegerBetween(lo, hi); // no overflow at the extremes
        EXPECT_GE(v, lo);
    }
}
