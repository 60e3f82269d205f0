#include "tools/GVSeedFillCPU.h"

#include "FillTestSupport.h"

#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// The chosen pixels of a seed fill over its layer.
std::vector<bool> run(GVSeedFillCPU &fill, const FillDocument &doc) {
    return chosen(renderPixels(fill.outputImage(), doc.layer->frame()));
}

std::unique_ptr<GVSeedFillCPU> seedFill(const FillDocument &doc, QPointF start, int tolerance) {
    auto fill = std::make_unique<GVSeedFillCPU>();
    fill->setSourceLayer(doc.layer);
    fill->setStartLocationInSourceLayer(start);
    fill->setTolerance(tolerance);
    return fill;
}

// The map's pixels that are `mark`, y up.
std::vector<bool> expected(const std::vector<const char *> &rows, char mark) {
    const int height = int(rows.size()), width = int(std::strlen(rows[0]));
    std::vector<bool> result(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result[size_t(y) * size_t(width) + size_t(x)] = rows[size_t(height - 1 - y)][x] == mark;
    return result;
}

// Restores the worker settings after a test that forces the parallel phase.
struct ParallelSettings {
    ParallelSettings(int workers, int threshold) {
        GVSeedFillCPU::setWorkerCountForTesting(workers);
        GVSeedFillCPU::setParallelThresholdForTesting(threshold);
    }
    ~ParallelSettings() {
        GVSeedFillCPU::setWorkerCountForTesting(0);
        GVSeedFillCPU::setParallelThresholdForTesting(0);
    }
};

} // namespace

TEST(GVSeedFillCPU, ToleranceZeroChoosesEqualPixelsJoinedSideBySideOnly) {
    // The start region is the 'r' pixels joined to the bottom-left one; the diagonal 'r' and the red
    // one level off ('g' stands for it below) stay out.
    const std::vector<const char *> map = {
        "rr..r",
        ".r.r.",
        ".rr..",
        "r.r#r",
    };
    Pixels pixels = Pixels::fromMap(map);
    pixels.set(4, 0, QColor(254, 0, 0)); // joined to the region but one level off
    FillDocument doc(pixels);
    auto fill = seedFill(doc, QPointF(2.9, 1.2), 0);
    const std::vector<const char *> region = {
        "xx...",
        ".x...",
        ".xx..",
        "..x..",
    };
    EXPECT_EQ(run(*fill, doc), expected(region, 'x'));
    // The change bounds hold the chosen pixels (columns 0 to 2 of all four rows), not the whole layer.
    EXPECT_EQ(fill->changeBounds(), QRectF(0, 0, 3, 4));
}

TEST(GVSeedFillCPU, TransparentStartFillsItsConnectedTransparentArea) {
    const std::vector<const char *> map = {
        "  #  ",
        "  #  ",
        "#####",
        " #   ",
    };
    FillDocument doc(Pixels::fromMap(map));
    auto fill = seedFill(doc, QPointF(0, 3), 0);
    const std::vector<const char *> region = {
        "xx...",
        "xx...",
        ".....",
        ".....",
    };
    EXPECT_EQ(run(*fill, doc), expected(region, 'x'));
    EXPECT_EQ(fill->changeBounds(), QRectF(0, 2, 2, 2));
    // A run from another start clears what the last one chose (inside its bounds) and bounds its own.
    fill->setStartLocationInSourceLayer(QPointF(4, 3));
    const std::vector<const char *> other = {
        "...xx",
        "...xx",
        ".....",
        ".....",
    };
    EXPECT_EQ(run(*fill, doc), expected(other, 'x'));
    EXPECT_EQ(fill->changeBounds(), QRectF(3, 2, 2, 2));
}

TEST(GVSeedFillCPU, Tolerance255ChoosesTheWholeLayerWithoutRunning) {
    FillDocument doc(Pixels::make(7, 5, [](int x, int) { return QColor(x * 30, 0, 0, x * 20); }));
    auto fill = seedFill(doc, QPointF(1, 1), 255);
    const std::vector<bool> all = run(*fill, doc);
    EXPECT_EQ(std::count(all.begin(), all.end(), true), 35);
    EXPECT_EQ(fill->changeBounds(), QRectF(0, 0, 7, 5));
    EXPECT_EQ(fill->writeMask(), nullptr) << "no fill ran";
}

TEST(GVSeedFillCPU, ToleranceScalesWithTheDepthOfTheLayer) {
    // A grey field with a right half 3 levels brighter: tolerance t admits it when the depth's step
    // (t levels at 8 bits, t × 256 of the 16-bit copy of half floats, t ÷ 256 of floats) reaches it.
    struct Case {
        const char *name;
        int depth;
        int tolerance;
        bool admitsBrighterHalf;
    };
    const Case cases[] = {
        {"8-bit below", 0, 2, false}, {"8-bit at", 0, 3, true},     {"half below", 1, 1, false},
        {"half above", 1, 5, true},   {"float below", 2, 1, false}, {"float above", 2, 5, true},
        {"half exact", 1, 0, false},  {"float exact", 2, 0, false},
    };
    const Pixels pixels =
        Pixels::make(8, 4, [](int x, int) { return x < 4 ? QColor(128, 128, 128) : QColor(131, 131, 131); });
    for (const Case &c : cases) {
        FillDocument doc(pixels, c.depth);
        auto fill = seedFill(doc, QPointF(0, 0), c.tolerance);
        const std::vector<bool> mask = run(*fill, doc);
        EXPECT_EQ(std::count(mask.begin(), mask.end(), true), c.admitsBrighterHalf ? 32 : 16) << c.name;
    }
}

TEST(GVSeedFillCPU, FrontWiderThanTheFirstCapacityIsStillFilledWhole) {
    // A comb: one open top row and one-pixel corridors down every other column. The top row's scan
    // leaves 200 seeds at once, more than the first capacity max(100, 400 × 6 / 16) = 150.
    const int width = 400, height = 6;
    FillDocument doc(Pixels::make(width, height, [&](int x, int y) {
        return y == height - 1 || x % 2 == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0);
    }));
    auto fill = seedFill(doc, QPointF(0, height - 1), 0);
    const std::vector<bool> mask = run(*fill, doc);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), true), width + (height - 1) * width / 2);
    EXPECT_GT(fill->listGrowthsOfLastRun(), 0);
}

TEST(GVSeedFillCPU, SmoothEdgesGrowTheChangeBoundsByOnePixel) {
    FillDocument doc(
        Pixels::make(9, 6, [](int x, int) { return x < 3 ? QColor(0, 0, 0) : QColor(255, 255, 255); }));
    auto fill = seedFill(doc, QPointF(0, 0), 0);
    fill->setSmoothEdges(true);
    const Pixels mask = renderPixels(fill->outputImage(), QRectF(-1, -1, 11, 8));
    // The three black columns, grown by one pixel.
    EXPECT_EQ(fill->changeBounds(), QRectF(-1, -1, 5, 8));
    // (The rendering starts at -1.) Inside stays chosen, the edge is softened, far pixels stay out.
    auto alphaAt = [&](int x, int y) { return int(mask.at(x + 1, y + 1)[3]); };
    EXPECT_EQ(alphaAt(1, 2), 255);
    EXPECT_GT(alphaAt(3, 2), 0);
    EXPECT_LT(alphaAt(2, 2), 255);
    EXPECT_EQ(alphaAt(8, 2), 0);
}

TEST(GVSeedFillCPU, ParallelFillEqualsAPlainFloodOnNoise) {
    ParallelSettings settings(4, 1);
    std::mt19937 random(7);
    for (int round = 0; round < 3; ++round) {
        // Few levels, so that regions are large and irregular.
        const Pixels pixels = Pixels::make(
            160, 120, [&](int, int) { return QColor(int(random() % 3) * 40, int(random() % 2) * 40, 0); });
        FillDocument doc(pixels);
        for (int tolerance : {0, 40}) {
            const int sx = int(random() % 160), sy = int(random() % 120);
            auto fill = seedFill(doc, QPointF(sx, sy), tolerance);
            EXPECT_EQ(run(*fill, doc), referenceFlood(pixels, sx, sy, tolerance))
                << "round " << round << " tolerance " << tolerance;
        }
    }
}

// The sequential phase, which reads a row four pixels at a time: on noise of few levels, widths that
// are no multiple of four (spans ending in the last pixels of a row) and the depths, it chooses what a
// plain flood chooses.
TEST(GVSeedFillCPU, SequentialFillEqualsAPlainFloodOnNoise) {
    ParallelSettings settings(4, 1 << 30);
    std::mt19937 random(11);
    for (int depth : {0, 1}) {
        for (int width : {1, 3, 5, 97, 130}) {
            const int height = 41;
            const Pixels pixels = Pixels::make(width, height, [&](int, int) {
                return QColor(int(random() % 3) * 40, int(random() % 2) * 40, random() % 9 == 0 ? 55 : 0);
            });
            FillDocument doc(pixels, depth);
            // Level steps of 40 and 55 fall on either side of each tolerance at both depths.
            for (int tolerance : {0, 39, 41, 60}) {
                const int sx = int(random() % unsigned(width)), sy = int(random() % unsigned(height));
                auto fill = seedFill(doc, QPointF(sx, sy), tolerance);
                EXPECT_EQ(run(*fill, doc), referenceFlood(pixels, sx, sy, tolerance))
                    << "depth " << depth << " width " << width << " tolerance " << tolerance;
            }
        }
    }
}

TEST(GVSeedFillCPU, StartOutsideTheBitmapGivesAnEmptyMask) {
    FillDocument doc(Pixels::make(6, 4, [](int, int) { return QColor(255, 255, 255); }));
    for (QPointF start :
         {QPointF(-1, 0), QPointF(6, 0), QPointF(0, 4), QPointF(2, -0.5 - 1), QPointF(qQNaN(), 1)}) {
        auto fill = seedFill(doc, start, 10);
        const std::vector<bool> mask = run(*fill, doc);
        EXPECT_EQ(std::count(mask.begin(), mask.end(), true), 0) << start.x() << "," << start.y();
    }
}

TEST(GVSeedFillCPU, ANewToleranceOnTheSameObjectForgetsThePreviousRegion) {
    const Pixels pixels = Pixels::make(12, 8, [](int x, int) { return QColor(x * 10, 0, 0); });
    FillDocument doc(pixels);
    auto fill = seedFill(doc, QPointF(0, 0), 0);
    const std::vector<bool> narrow = run(*fill, doc);
    EXPECT_EQ(narrow, referenceFlood(pixels, 0, 0, 0));
    fill->setTolerance(35);
    EXPECT_EQ(run(*fill, doc), referenceFlood(pixels, 0, 0, 35));
    fill->setTolerance(0);
    EXPECT_EQ(run(*fill, doc), narrow);
}

TEST(GVSeedFillCPU, NonContiguousChoosesMatchingPixelsAnywhere) {
    const std::vector<const char *> map = {
        "r#r",
        "###",
        "r#r",
    };
    FillDocument doc(Pixels::fromMap(map));
    auto fill = seedFill(doc, QPointF(0, 0), 0);
    fill->setNonContiguous(true);
    EXPECT_EQ(run(*fill, doc), expected(map, 'r'));
    EXPECT_EQ(fill->changeBounds(), QRectF(0, 0, 3, 3));
}

TEST(GVSeedFillCPU, NonContiguousMatchesExactlyInADocumentWithTheProgramsDefaultProfile) {
    // The program registers its own sRGB profile file as the default RGB profile, so its documents
    // are in that profile's space rather than the built-in sRGB. The start colour must be compared in
    // that space: read through sRGB numbers it drifts by more than tolerance 0 allows.
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("DefaultRGBProfilePath");
    const QVariant saved = defaults.persistentDomain().value(key);
    defaults.setObject(GVRegisteredDefaultsTable().value(key), key);
    struct Restore {
        ns::UserDefaults &defaults;
        QString key;
        QVariant saved;
        ~Restore() {
            saved.isValid() ? void(defaults.setObject(saved, key)) : defaults.removeObjectForKey(key);
        }
    } restore{defaults, key, saved};

    const std::vector<const char *> map = {
        "r#gb",
        "#r.g",
        "bd#r",
    };
    FillDocument doc(Pixels::fromMap(map));
    ASSERT_TRUE(doc.layer->colorSpace());
    ASSERT_FALSE(cg::ColorSpace::equal(doc.layer->colorSpace(), cg::ColorSpace::sRGB()))
        << "the document should be in the profile's space";
    const struct {
        QPointF start;
        char mark;
    } cases[] = {{{0, 2}, 'r'}, {{2, 2}, 'g'}, {{3, 2}, 'b'}, {{1, 2}, '#'}, {{2, 1}, '.'}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.mark));
        auto fill = seedFill(doc, c.start, 0);
        fill->setNonContiguous(true);
        EXPECT_EQ(run(*fill, doc), expected(map, c.mark));
    }
}

TEST(GVSeedFillCPU, OutputFollowsTheLayersPlaceOnTheCanvas) {
    FillDocument doc(Pixels::make(4, 4, [](int, int) { return QColor(255, 255, 255); }), 0, QSizeF(20, 20));
    doc.layer->setDrawDelta(QPointF(10, 5));
    auto fill = seedFill(doc, QPointF(0, 0), 0);
    EXPECT_EQ(fill->outputImage()->extent(), QRectF(10, 5, 4, 4));
}

TEST(GVSeedFillCPU, NonContiguousComparesInTheLayersOwnLevelsLikeTheContiguousFill) {
    // Greys, not only black, white and primaries: the layer's levels are compared with the start
    // colour's levels, channel by channel, within the tolerance, as the contiguous fill does.
    const int levels[] = {0, 1, 60, 118, 120, 128, 136, 138, 200, 254, 255};
    const int n = int(std::size(levels));
    FillDocument doc(Pixels::make(n, 2, [&](int x, int y) {
        const int v = levels[x];
        return y == 0 ? QColor(v, v, v) : QColor(v, 255 - v, v);
    }));
    const struct {
        int start, tolerance;
        std::vector<int> chosen; // the columns of row 0 chosen
    } cases[] = {
        {1, 0, {1}},    {5, 0, {5}}, {8, 0, {8}},       {9, 0, {9}},
        {10, 0, {10}},  {0, 0, {0}}, {5, 8, {4, 5, 6}}, {5, 10, {3, 4, 5, 6, 7}},
        {1, 1, {0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << levels[c.start] << " tolerance " << c.tolerance);
        auto fill = seedFill(doc, QPointF(c.start + 0.5, 0.5), c.tolerance);
        fill->setNonContiguous(true);
        const std::vector<bool> all = run(*fill, doc);
        std::vector<int> chosen;
        for (int x = 0; x < n; ++x)
            if (all[size_t(x)]) chosen.push_back(x);
        EXPECT_EQ(chosen, c.chosen);
        for (int x = 0; x < n; ++x) { // row 1: (v, 255 − v, v), chosen when both differences are within
            const int s = levels[c.start], v = levels[x];
            EXPECT_EQ(all[size_t(n + x)], std::max(std::abs(v - s), std::abs(255 - v - s)) <= c.tolerance)
                << x;
        }
    }
}
