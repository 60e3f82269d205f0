// Hole maps and the pyramid plan: growing at the edges, bounds, halving of odd sizes, the level flags
// and the three planning failures.

#include "ml/KLInpaintHoleMap.h"
#include "ml/KLInpaintError.h"
#include "ml/KLInpaintPyramid.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include "InpaintTestSupport.h"

namespace {

// Builds a row-major map of w * h bytes that is zero except for a 1 at each listed hole. The pairs
// are not range-checked, so they must lie inside the map: with w = 12 the hole (6, 5) lands at
// index 5 * 12 + 6 = 66.
QByteArray mapOf(int64_t w, int64_t h, const std::vector<std::pair<int64_t, int64_t>> &holes) {
    QByteArray map(qsizetype(w * h), '\0');
    for (auto [x, y] : holes)
        map[qsizetype(y * w + x)] = 1;
    return map;
}

using inpaint_test::holeMapOfRect;

// The dilation the growing must give, computed the slow way.
QByteArray grownSlowly(const QByteArray &map, int64_t w, int64_t h, int64_t r) {
    // The result goes to a second map. Writing into the input would let a pixel that was just
    // marked spread again, and the holes would grow further than r.
    QByteArray out(map.size(), '\0');
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            for (int64_t dy = -r; dy <= r; ++dy)
                for (int64_t dx = -r; dx <= r; ++dx) {
                    const int64_t sx = x + dx, sy = y + dy;
                    // The range test has to come before the index. In a map 9 wide, x = -1 in row
                    // 1 would otherwise read index 8, the last pixel of row 0, and holes would
                    // wrap around the edges.
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h && map[qsizetype(sy * w + sx)])
                        out[qsizetype(y * w + x)] = 1;
                }
    return out;
}

} // namespace

// Checks the real growing against the brute-force version above, so no expected map has to be
// written by hand.
TEST(KLInpaintHoleMap, GrowingEqualsASquareDilationWithTheEdgesClipped) {
    struct Case {
        const char *name;
        int64_t w, h, r;
        std::vector<std::pair<int64_t, int64_t>> holes;
    };
    // The middle pixel grows to columns 2 to 6 and rows 1 to 5 without touching an edge. The
    // corner pixels are cut to blocks of 4 by 4, and radius 10 turns all 20 pixels of the 5 by 4
    // map into holes. The single row and single column leave one direction with no room to grow.
    const Case cases[] = {
        {"empty map", 9, 7, 2, {}},
        {"middle pixel", 9, 7, 2, {{4, 3}}},
        {"corner pixels", 9, 7, 3, {{0, 0}, {8, 6}}},
        {"radius past the map", 5, 4, 10, {{2, 1}}},
        {"one row", 12, 1, 2, {{5, 0}}},
        {"one column", 1, 12, 2, {{0, 11}}},
        {"radius zero is a copy", 6, 6, 0, {{1, 1}, {4, 5}}},
    };
    for (const Case &c : cases) {
        const QByteArray map = mapOf(c.w, c.h, c.holes);
        // Comparing whole arrays also checks the size of the result and that a hole is marked by
        // exactly 1, not by some other non-zero byte.
        EXPECT_EQ(KLGrowHoleMap(map, c.w, c.h, c.r), grownSlowly(map, c.w, c.h, c.r)) << c.name;
    }
}

// Bounds are half-open: x1 and y1 lie one past the last hole pixel, so a width is simply x1 - x0.
TEST(KLInpaintHoleMap, BoundsOfNoneSomeAndAllPixels) {
    EXPECT_TRUE(KLHoleBounds(mapOf(8, 5, {}), 8, 5).isEmpty());
    EXPECT_EQ(KLHoleBounds(mapOf(8, 5, {}), 8, 5), KLInpaintRect());
    // Neither hole sits in the top left corner. The minimum x comes from (0, 4) and the minimum y
    // from (7, 0), while the far edges are 7 + 1 = 8 and 4 + 1 = 5.
    EXPECT_EQ(KLHoleBounds(mapOf(8, 5, {{0, 4}, {7, 0}}), 8, 5), KLInpaintRect::make(0, 0, 8, 5));
    EXPECT_EQ(KLHoleBounds(mapOf(8, 5, {{3, 2}}), 8, 5), KLInpaintRect::make(3, 2, 4, 3));
    EXPECT_EQ(KLInpaintRect::make(4, 0, 4, 9), KLInpaintRect()); // empty rectangles are zeros
}

// Coarse pixel (x, y) covers the fine columns 2x and 2x + 1 and the same pair of rows. Rounding up
// keeps the last odd column and row: 5 by 3 becomes (5 + 1) / 2 = 3 by (3 + 1) / 2 = 2.
TEST(KLInpaintHoleMap, HalvingRoundsUpAndACoarsePixelIsAHoleWhenAnyFinePixelIs) {
    // Each call overwrites both sizes, so they have to be checked before the next halving.
    int64_t w = 0, h = 0;
    const QByteArray coarse = KLDownsampleHoleMap(mapOf(5, 3, {{4, 2}}), 5, 3, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The hole (4, 2) falls into coarse pixel (2, 1), whose block has just this one fine pixel
    // inside the picture.
    EXPECT_EQ(coarse, mapOf(3, 2, {{2, 1}}));
    // A single pixel halves to itself, as (1 + 1) / 2 = 1, so repeated halving cannot reach a size
    // of zero.
    const QByteArray one = KLDownsampleHoleMap(mapOf(1, 1, {{0, 0}}), 1, 1, &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(one, mapOf(1, 1, {{0, 0}}));
    // The two holes touch diagonally but lie in different blocks, so the other two coarse pixels
    // must stay known.
    EXPECT_EQ(KLDownsampleHoleMap(mapOf(4, 4, {{1, 1}, {2, 2}}), 4, 4, &w, &h),
              mapOf(2, 2, {{0, 0}, {1, 1}}));
}

// The expected values are bit sums: 4 for a pixel near the hole, 2 for a usable source, 5 for the
// hole itself, which is also near, and 0 for a known pixel too close to the picture's edge.
TEST(KLInpaintHoleMap, FlagsTellHolesNearHolePixelsSourcesAndEdgePixelsApart) {
    const int64_t w = 12, h = 10, r = 2;
    const QByteArray map = mapOf(w, h, {{6, 5}});
    QByteArray flags(qsizetype(w * h), '\0');
    // The function gets raw pointers and no buffer sizes, so the flags must already hold w * h
    // bytes.
    KLComputeLevelFlags(reinterpret_cast<const uint8_t *>(map.constData()), w, h, r,
                        reinterpret_cast<uint8_t *>(flags.data()));
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // Near means that a patch of radius r centred here would touch the hole: columns 4 to
            // 8 and rows 3 to 7.
            const bool near = std::abs(x - 6) <= r && std::abs(y - 5) <= r;
            // Inside means that the whole patch fits into the picture: columns 2 to 9 and rows 2
            // to 7 here.
            const bool inside = x >= r && y >= r && x + r < w && y + r < h;
            // Near is asked first, because a pixel whose patch touches the hole must not become a
            // source even when the patch fits into the picture.
            int expected = near ? 4 : (inside ? 2 : 0);
            if (x == 6 && y == 5) expected = 5;
            EXPECT_EQ(int(uint8_t(flags[qsizetype(y * w + x)])), expected) << x << "," << y;
        }
}

// Follows one pixel through the plan: growing by 2 turns column 500 into 498 up to 503, and a
// padding of 64 on each side gives 434 up to 567, which is 133 pixels.
TEST(KLInpaintPyramid, OnePixelInTheMiddleOfALargePictureGivesOneLevelOf133Pixels) {
    const int64_t w = 1000, h = 1000;
    KLInpaintPyramid pyramid;
    ns::Error error;
    ASSERT_TRUE(KLInpaintPyramid::pyramidWithHoleMap(
        mapOf(w, h, {{500, 500}}), w, h, KLInpaintOptions::defaultOptions(), 16384, &pyramid, &error))
        << error.localizedDescription().toStdString();
    EXPECT_FALSE(pyramid.isEmpty);
    EXPECT_EQ(pyramid.cropRect, KLInpaintRect::make(498 - 64, 498 - 64, 503 + 64, 503 + 64));
    EXPECT_EQ(pyramid.cropRect.width(), 133);
    // An assertion that stops the test, since the lines below read the first level. The grown hole
    // is 5 pixels long and fits into two patches of 7, so no coarser level is made.
    ASSERT_EQ(pyramid.levels.size(), 1u);
    // Rectangles of a level count from the crop's corner, not the picture's: 498 - 434 = 64 and
    // 503 - 434 = 69.
    EXPECT_EQ(pyramid.levels[0].holeRect, KLInpaintRect::make(64, 64, 69, 69));
    // The target reaches 3 pixels further than the hole on each side, the radius of a 7-pixel
    // patch: 64 - 3 = 61 and 69 + 3 = 72.
    EXPECT_EQ(pyramid.levels[0].targetRect, KLInpaintRect::make(61, 61, 72, 72));
}

TEST(KLInpaintPyramid, TheFinestLevelHoldsTheWholePicturesGrownHoleAtEveryEdge) {
    struct Case {
        const char *name;
        std::vector<std::pair<int64_t, int64_t>> holes;
    };
    const int64_t w = 300, h = 220;
    const Case cases[] = {
        {"middle", {{150, 100}, {160, 104}}},
        {"left and top edges", {{0, 0}, {1, 5}}},
        {"right and bottom edges", {{299, 219}, {297, 210}}},
        {"far apart", {{10, 200}, {290, 15}}},
    };
    for (const Case &c : cases) {
        const QByteArray map = mapOf(w, h, c.holes);
        KLInpaintOptions options;
        options.minPadding = 8;
        KLInpaintPyramid pyramid;
        ASSERT_TRUE(KLInpaintPyramid::pyramidWithHoleMap(map, w, h, options, 16384, &pyramid, nullptr))
            << c.name;
        // The expected map is grown over the whole picture and then cut to the pyramid's own crop,
        // so that its rows are as long as those of the level it is compared with.
        const QByteArray expected =
            KLCropHoleMap(KLGrowHoleMap(map, w, h, options.maskGrow), w, pyramid.cropRect);
        const KLInpaintLevel &level = pyramid.levels[0];
        // The comparison stops the test at the first wrong pixel, which keeps one shifted map from
        // printing thousands of failures.
        for (int64_t y = 0; y < level.height; ++y)
            for (int64_t x = 0; x < level.width; ++x)
                ASSERT_EQ(bool(level.flag(x, y) & KLInpaintFlagHole),
                          expected[qsizetype(y * level.width + x)] != 0)
                    << c.name << " at " << x << "," << y;
    }
}

TEST(KLInpaintPyramid, LevelSizesHalveRoundingUpForOddSizes) {
    const int64_t w = 301, h = 203;
    KLInpaintOptions options;
    options.minPadding = 0;
    KLInpaintPyramid pyramid;
    ASSERT_TRUE(
        KLInpaintPyramid::pyramidWithHoleMap(holeMapOfRect(w, h, KLInpaintRect::make(120, 80, 181, 121)), w,
                                             h, options, 16384, &pyramid, nullptr));
    // Without a second level the loop below would not run and the test would pass without checking
    // a single halving. The hole of 61 by 41 pixels is far longer than two patches, so one is
    // expected.
    ASSERT_GE(pyramid.levels.size(), 2u);
    EXPECT_EQ(pyramid.levels[0].width, pyramid.cropRect.width());
    EXPECT_EQ(pyramid.levels[0].height, pyramid.cropRect.height());
    for (size_t i = 1; i < pyramid.levels.size(); ++i) {
        // Integer division rounds up here: 65 gives 66 / 2 = 33, and 64 gives 65 / 2 = 32.
        EXPECT_EQ(pyramid.levels[i].width, (pyramid.levels[i - 1].width + 1) / 2) << i;
        EXPECT_EQ(pyramid.levels[i].height, (pyramid.levels[i - 1].height + 1) / 2) << i;
    }
    // The halving stopped at the first level whose hole fits in two patches or which became small.
    const KLInpaintLevel &last = pyramid.levels.back();
    // With patches of 7, the hole must be at most 14 pixels long or the level's shorter side at
    // most 28. Either one may end the halving, hence the or.
    EXPECT_TRUE(2 * 7 >= std::max(last.holeRect.width(), last.holeRect.height()) ||
                4 * 7 >= std::min(last.width, last.height));
}

TEST(KLInpaintPyramid, AHoleTouchingTheLeftEdgeStartsTheCropThereAndEdgePixelsAreNoSources) {
    const int64_t w = 200, h = 200;
    KLInpaintPyramid pyramid;
    ASSERT_TRUE(KLInpaintPyramid::pyramidWithHoleMap(holeMapOfRect(w, h, KLInpaintRect::make(0, 90, 4, 100)),
                                                     w, h, KLInpaintOptions::defaultOptions(), 16384,
                                                     &pyramid, nullptr));
    // The hole already starts at column 0, so growing and padding to the left are both cut off at
    // the edge.
    EXPECT_EQ(pyramid.cropRect.x0, 0);
    const KLInpaintLevel &level = pyramid.levels[0];
    // A 7-pixel patch reaches 3 pixels to each side. Centred on column 2 it would need column -1,
    // so columns 0 to 2 cannot be sources.
    for (int64_t y = 0; y < level.height; ++y)
        for (int64_t x = 0; x < 3; ++x)
            EXPECT_FALSE(level.flag(x, y) & KLInpaintFlagSource) << x << "," << y;
    // The valid list holds x and y in turn, so entry i has its x at i * 2. The list has to obey
    // the same edge rule as the flags.
    for (uint64_t i = 0; i < level.validCount; ++i)
        EXPECT_GE(level.validList[i * 2], 3);
}

TEST(KLInpaintPyramid, EmptyHoleGivesAnEmptyPyramidAndAWholeHoleOrACrampedLevelFails) {
    KLInpaintPyramid pyramid;
    // A map without holes is a success with nothing to do, not an error, so a caller has to look
    // at isEmpty before using a level.
    ASSERT_TRUE(KLInpaintPyramid::pyramidWithHoleMap(
        mapOf(50, 40, {}), 50, 40, KLInpaintOptions::defaultOptions(), 16384, &pyramid, nullptr));
    EXPECT_TRUE(pyramid.isEmpty);
    EXPECT_TRUE(pyramid.levels.empty());
    EXPECT_TRUE(pyramid.cropRect.isEmpty());

    struct Case {
        const char *name;
        int64_t w, h;
        KLInpaintRect hole;
        int64_t maxDimension;
        long long code;
    };
    // In the 14 by 14 picture the hole covers 5 up to 9. Growing by 2 makes that 3 up to 11, and
    // the patch radius of 3 reaches 0 up to 14, so no pixel is left as a source. The last case
    // lowers the limit to 256 so that a small picture can exceed it.
    const Case cases[] = {
        {"whole picture", 40, 30, KLInpaintRect::make(0, 0, 40, 30), 16384, KLInpaintErrorNoSources},
        {"every pixel near the hole or the edge", 14, 14, KLInpaintRect::make(5, 5, 9, 9), 16384,
         KLInpaintErrorNoSources},
        {"working area above the limit", 300, 300, KLInpaintRect::make(100, 100, 200, 200), 256,
         KLInpaintErrorTooLarge},
    };
    for (const Case &c : cases) {
        // A fresh error for each case, so that a code left by the case before cannot satisfy the
        // checks.
        ns::Error error;
        EXPECT_FALSE(KLInpaintPyramid::pyramidWithHoleMap(holeMapOfRect(c.w, c.h, c.hole), c.w, c.h,
                                                          KLInpaintOptions::defaultOptions(), c.maxDimension,
                                                          &pyramid, &error))
            << c.name;
        EXPECT_EQ(error.domain(), KLInpaintErrorDomain) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
    }
}

TEST(KLInpaintOptions, ValidationReportsOnlyTheFirstFailure) {
    KLInpaintOptions options;
    EXPECT_TRUE(options.validate());
    // Nine is an allowed patch size, so only the iterations and the growing are wrong, and the
    // message must name the iterations alone.
    options.patchSize = 9;
    options.emIterations = 0;
    options.maskGrow = -1;
    ns::Error error;
    EXPECT_FALSE(options.validate(&error));
    EXPECT_EQ(error.code(), KLInpaintErrorInvalidOptions);
    EXPECT_EQ(error.localizedDescription(),
              QStringLiteral("Invalid options: EM iterations must be at least 1"));
    // One is odd but too small, 2 and 8 are even, and 17 is odd but too large. The other options
    // keep their defaults, so the patch size is the only thing that can fail.
    for (int64_t size : {1, 2, 8, 17}) {
        KLInpaintOptions bad;
        bad.patchSize = size;
        EXPECT_FALSE(bad.validate(&error)) << size;
        EXPECT_EQ(error.localizedDescription(),
                  QStringLiteral("Invalid options: patch size must be an odd number from 3 to 15"));
    }
}
