// The search for a target file size, against a stub encoding whose size follows the quality, so that
// the qualities tried and the one chosen can be told exactly.

#include "EncoderTestSupport.h"
#include "encoder/KLImageEncoder.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

using namespace encodertest;

namespace {

// Each attempt gives `sizeAt(quality)` bytes; the qualities tried are recorded in whole percent.
class StubEncoder : public KLImageEncoder {
public:
    StubEncoder(const QString &type, std::function<int(int)> size) : sizeAt(std::move(size)) {
        setValueForEncodingOption(type, KLImageEncodeUTI);
    }
    QByteArray encodePreparedImageOnce(const cg::ImageRef &image, const QVariantMap &properties) override {
        const int quality = int(
            std::lround(properties.value(io::kDestinationLossyCompressionQuality, -1.0).toDouble() * 100));
        tried.push_back(quality);
        images.push_back(image);
        if (afterAttempt) afterAttempt(*this);
        const int size = image->width() < pictureWidth && partSizeAt ? partSizeAt(quality) : sizeAt(quality);
        return size < 0 ? QByteArray() : QByteArray(size, char(quality));
    }
    std::function<int(int)> sizeAt;
    // The size of an encoding of a part of the picture (a probe), when set.
    std::function<int(int)> partSizeAt;
    size_t pictureWidth = 0;
    std::function<void(StubEncoder &)> afterAttempt;
    std::vector<int> tried;
    std::vector<cg::ImageRef> images;
};

// 100 bytes per percent of quality, plus one.
int linear(int quality) {
    return quality * 100 + 1;
}

const cg::ImageRef &picture() {
    static const cg::ImageRef image = solidContext(4, 4, 0.5, 0.5, 0.5)->createImage();
    return image;
}

QVariantMap ceiling(double quality) {
    return {{io::kDestinationLossyCompressionQuality, quality}};
}

} // namespace

TEST(KLImageEncoderSearch, ACeilingThatAlreadyFitsIsEncodedOnce) {
    StubEncoder encoder(io::kTypeJPEG, linear);
    const QByteArray data = encoder.encodePreparedImage(picture(), ceiling(0.8), 8001);
    EXPECT_EQ(encoder.tried, std::vector<int>{80});
    EXPECT_EQ(data.size(), 8001);
    EXPECT_TRUE(encoder.lastEncodingError().isNull());
}

TEST(KLImageEncoderSearch, AnUnreachableTargetHalvesDownToZeroAndFails) {
    StubEncoder encoder(io::kTypeJPEG, [](int quality) { return quality * 100 + 10; });
    EXPECT_TRUE(encoder.encodePreparedImage(picture(), ceiling(1.0), 5).isEmpty());
    EXPECT_EQ(encoder.tried, (std::vector<int>{100, 49, 24, 11, 5, 2, 0}));
    EXPECT_EQ(encoder.lastEncodingError().code(), 2);
    EXPECT_EQ(encoder.lastEncodingError().description(),
              "No encoding within the quality range met the target file size.");
}

TEST(KLImageEncoderSearch, FindsTheHighestFittingQualityAndAnEqualLengthFits) {
    StubEncoder encoder(io::kTypeWebP, linear);
    // Exactly the 37 % file's length: 37 fits (equal counts), 38 does not.
    const QByteArray data = encoder.encodePreparedImage(picture(), {}, quint64(linear(37)));
    EXPECT_EQ(encoder.tried, (std::vector<int>{100, 49, 24, 36, 42, 39, 37, 38}));
    ASSERT_EQ(data.size(), linear(37));
    EXPECT_EQ(data.at(0), char(37)) << "the 37 % file itself";
    EXPECT_TRUE(encoder.lastEncodingError().isNull());
}

TEST(KLImageEncoderSearch, EveryTargetGivesTheExhaustiveBestWithinEightEncodings) {
    for (int target = 1; target <= linear(100) + 5; target += 37) {
        StubEncoder encoder(io::kTypeJPEG, linear);
        const QByteArray data = encoder.encodePreparedImage(picture(), {}, quint64(target));
        int best = -1;
        for (int q = 0; q <= 100; ++q)
            if (linear(q) <= target) best = q;
        EXPECT_LE(encoder.tried.size(), 8u) << target;
        if (best < 0) {
            EXPECT_TRUE(data.isEmpty());
        } else {
            ASSERT_FALSE(data.isEmpty()) << target;
            EXPECT_EQ(int(data.at(0)), best) << target;
        }
    }
}

TEST(KLImageEncoderSearch, MozJPEGNeverTriesZero) {
    StubEncoder encoder(kUTTypeKLMozJPEG, linear);
    EXPECT_TRUE(encoder.encodePreparedImage(picture(), ceiling(1.0), 1).isEmpty());
    EXPECT_EQ(encoder.tried, (std::vector<int>{100, 50, 25, 12, 6, 3, 1}));
    EXPECT_EQ(encoder.lastEncodingError().code(), 2);

    StubEncoder tiny(kUTTypeKLMozJPEG, linear);
    EXPECT_TRUE(tiny.encodePreparedImage(picture(), ceiling(0.005), 1000000).isEmpty());
    EXPECT_TRUE(tiny.tried.empty());
    EXPECT_EQ(tiny.lastEncodingError().code(), 2);
    tiny.setCancelEncoding(true);
    EXPECT_TRUE(tiny.encodePreparedImage(picture(), ceiling(0.005), 1000000).isEmpty());
    EXPECT_EQ(tiny.lastEncodingError().code(), 4);
}

// cjxl 0.7's sizes of the drawn screenshot-like picture of the encoder bench (1000 × 750), at the
// qualities 5 … 100: they grow again below 6 (and the lossless 100 is small), so the halving alone
// ends at 7 and 5 and misses the only fitting quality, 6.
int screenshotJPEGXLSize(int quality) {
    static const int sizes[] = {
        12027, 5887,  6122,  6687,  6717,  7247,  7618,  8011,  8253,  8951,  9136,  9622,  9873,  10286,
        10480, 10741, 11003, 11148, 11172, 11323, 11405, 11623, 11505, 11526, 11543, 11799, 11969, 12054,
        12053, 12178, 12328, 12363, 12568, 12710, 12767, 12895, 13172, 13276, 13480, 13557, 13653, 13909,
        13896, 14080, 14394, 14540, 14644, 14885, 15211, 15234, 15166, 15923, 15991, 16156, 16518, 16571,
        16635, 16755, 16813, 17256, 17087, 17429, 17518, 17733, 18091, 18022, 18379, 19233, 19373, 19956,
        20396, 21142, 21675, 21874, 22820, 22864, 23505, 23770, 24161, 24759, 25312, 25467, 26797, 28027,
        29376, 29730, 30975, 32369, 33934, 36332, 37856, 40239, 42944, 48072, 54538, 10220};
    static_assert(std::size(sizes) == 96);
    // The tool writes nothing below its lowest quality.
    return quality < KLImageEncoderLowestJPEGXLQuality ? -1
                                                       : sizes[quality - KLImageEncoderLowestJPEGXLQuality];
}

TEST(KLImageEncoderSearch, JPEGXLSizesThatGrowAgainAtTheLowestQualitiesStillGiveTheBest) {
    struct Case {
        int target;
        int best; // the exhaustive answer: the highest quality whose file fits, -1 for none
    } const cases[] = {
        {5946, 6},   // 20 % of the quality-90 size: only 6 fits, below 7 and above 5, both too large
        {5887, 6},   // equal length
        {2378, -1},  // 8 %: nothing fits; error 2 (before, cjxl's refusal below 5 gave error 3)
        {6200, 7},   // between 6 and 8
        {6700, 8},   // 9 (6717) is just too large
        {14865, 100} // the lossless file fits at once
    };
    for (const Case &c : cases) {
        StubEncoder encoder(kUTTypeKLJPEGXL, screenshotJPEGXLSize);
        const QByteArray data = encoder.encodePreparedImage(picture(), {}, quint64(c.target));
        int exhaustive = -1;
        for (int q = 100; q >= 0 && exhaustive < 0; --q)
            if (screenshotJPEGXLSize(q) >= 0 && screenshotJPEGXLSize(q) <= c.target) exhaustive = q;
        ASSERT_EQ(exhaustive, c.best) << c.target;
        EXPECT_LE(encoder.tried.size(), 8u) << c.target;
        for (const int quality : encoder.tried)
            EXPECT_GE(quality, KLImageEncoderLowestJPEGXLQuality)
                << c.target << ": never below cjxl's lowest";
        if (c.best < 0) {
            EXPECT_TRUE(data.isEmpty()) << c.target;
            EXPECT_EQ(encoder.lastEncodingError().code(), 2) << c.target;
            EXPECT_EQ(encoder.lastSearchQuality(), -1);
        } else {
            ASSERT_FALSE(data.isEmpty()) << c.target;
            EXPECT_EQ(int(data.at(0)), c.best) << c.target;
            EXPECT_EQ(encoder.lastSearchQuality(), c.best) << c.target;
            EXPECT_TRUE(encoder.lastEncodingError().isNull()) << c.target;
        }
    }
    StubEncoder only6(kUTTypeKLJPEGXL, screenshotJPEGXLSize);
    only6.encodePreparedImage(picture(), {}, 5946);
    EXPECT_EQ(only6.tried, (std::vector<int>{100, 52, 28, 16, 10, 7, 5, 6}));
}

// A picture of several whole 256 × 256 groups: cjxl's lossless ceiling is probed on a block of them
// first. A probe larger than the target skips the ceiling; one that fits or fails decides nothing and
// the whole is encoded; either way the answer is that of the search without a probe.
TEST(KLImageEncoderSearch, TheJPEGXLLosslessCeilingIsFirstProbedOnABlockOfGroups) {
    const cg::ImageRef large = solidContext(1100, 600, 0.2, 0.4, 0.6)->createImage(); // 4 × 2 whole groups
    struct Case {
        const char *name;
        int target;
        int probe;       // the probe's size, -1: it fails
        bool wholeTried; // the lossless whole is encoded after the probe
        int best;
    } const cases[] = {
        {"the probe exceeds the target", 5946, 5947, false, 6},
        {"the probe fits, the whole fits", 14865, 3000, true, 100},
        {"the probe fits, the whole does not", 5946, 2000, true, 6},
        {"the probe fails", 5946, -1, true, 6},
        {"the probe exceeds a target below everything", 2378, 9000, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StubEncoder plain(kUTTypeKLJPEGXL, screenshotJPEGXLSize);
        const QByteArray unprobed = plain.encodePreparedImage(picture(), {}, quint64(c.target));
        ASSERT_EQ(plain.tried.front(), 100) << "a picture of one group is not probed";
        ASSERT_EQ(plain.lastSearchQuality(), c.best);

        StubEncoder encoder(kUTTypeKLJPEGXL, screenshotJPEGXLSize);
        encoder.pictureWidth = large->width();
        encoder.partSizeAt = [&](int) { return c.probe; };
        const QByteArray data = encoder.encodePreparedImage(large, {}, quint64(c.target));
        EXPECT_EQ(encoder.lastSearchQuality(), c.best);
        EXPECT_EQ(data, unprobed) << "the same file";
        EXPECT_EQ(encoder.lastEncodingError().code(), plain.lastEncodingError().code());
        ASSERT_GE(encoder.images.size(), 2u);
        EXPECT_EQ(encoder.tried.front(), 100);
        EXPECT_EQ(encoder.images.front()->width(), 256u) << "the probe: one group of the eight";
        EXPECT_EQ(encoder.images.front()->height(), 256u);
        // After a probe that decided: the same qualities as without a probe. After one that decided
        // nothing: the whole at 100, and the halving with the runs left of the eight.
        if (c.wholeTried) {
            EXPECT_EQ(encoder.tried.at(1), 100);
        } else {
            EXPECT_EQ(std::vector<int>(encoder.tried.begin() + 1, encoder.tried.end()),
                      std::vector<int>(plain.tried.begin() + 1, plain.tried.end()));
        }
        EXPECT_LE(encoder.tried.size(), 8u) << "the probe is one of the eight runs";
        for (size_t i = 1; i < encoder.images.size(); ++i)
            EXPECT_EQ(encoder.images[i], large) << "every other attempt encodes the whole picture";
    }

    // Below the lossless quality nothing is probed.
    StubEncoder lossy(kUTTypeKLJPEGXL, screenshotJPEGXLSize);
    lossy.pictureWidth = large->width();
    lossy.partSizeAt = [](int) { return 1 << 20; };
    lossy.encodePreparedImage(large, ceiling(0.9), 5946);
    for (const auto &image : lossy.images)
        EXPECT_EQ(image, large);
    // Nor for another type.
    StubEncoder webp(io::kTypeWebP, linear);
    webp.pictureWidth = large->width();
    webp.partSizeAt = [](int) { return 1 << 20; };
    webp.encodePreparedImage(large, {}, quint64(linear(37)));
    EXPECT_EQ(webp.tried, (std::vector<int>{100, 49, 24, 36, 42, 39, 37, 38}));
    for (const auto &image : webp.images)
        EXPECT_EQ(image, large);
}

// The probe counts as one of the eight runs of the tool. After a probe that decided nothing (it fits,
// or it failed) and the whole at 100, six runs are left for the 95 lossy qualities: the answer is the
// best or one below it, never a file above the target, for every target.
TEST(KLImageEncoderSearch, AJPEGXLSearchWithAProbeSpendsAtMostEightRunsOfTheTool) {
    const cg::ImageRef large = solidContext(1100, 600, 0.2, 0.4, 0.6)->createImage();
    // Unreachable: the probe fits, the whole does not, nor does any quality.
    StubEncoder unreachable(kUTTypeKLJPEGXL, screenshotJPEGXLSize);
    unreachable.pictureWidth = large->width();
    unreachable.partSizeAt = [](int) { return 2000; };
    EXPECT_TRUE(unreachable.encodePreparedImage(large, {}, 2378).isEmpty());
    EXPECT_EQ(unreachable.lastEncodingError().code(), 2);
    EXPECT_EQ(unreachable.tried, (std::vector<int>{100, 100, 52, 28, 16, 10, 6, 5}))
        << "the probe, the whole, and the quality above cjxl's lowest before the lowest";

    enum Probe { Fits, Fails, ExceedsWhereTheWholeCannotFit };
    for (const Probe probe : {Fits, Fails, ExceedsWhereTheWholeCannotFit}) {
        for (int target = 2000; target <= 60000; target += 41) {
            StubEncoder encoder(kUTTypeKLJPEGXL, screenshotJPEGXLSize);
            encoder.pictureWidth = large->width();
            encoder.partSizeAt = [&](int) {
                if (probe == Fails) return -1;
                return probe == Fits || target >= screenshotJPEGXLSize(100) ? 2000 : target + 1;
            };
            const QByteArray data = encoder.encodePreparedImage(large, {}, quint64(target));
            int best = -1;
            for (int q = 100; q >= KLImageEncoderLowestJPEGXLQuality && best < 0; --q)
                if (screenshotJPEGXLSize(q) <= target) best = q;
            SCOPED_TRACE(testing::Message() << "probe " << int(probe) << ", target " << target);
            EXPECT_LE(encoder.tried.size(), 8u);
            EXPECT_LE(data.size(), target);
            if (best < 0) {
                EXPECT_TRUE(data.isEmpty());
            } else {
                EXPECT_GE(encoder.lastSearchQuality(), best - 1);
                EXPECT_LE(encoder.lastSearchQuality(), best);
            }
        }
    }
}

// The probe is the busiest block of whole groups, about an eighth of them; it shares the picture's
// pixels.
TEST(KLImageEncoderSearch, TheJPEGXLProbeIsTheBusiestBlockOfWholeGroups) {
    // Flat but for a striped square inside the given rectangle.
    const auto picture = [](int width, int height, QRect stripes) {
        auto c = solidContext(size_t(width), size_t(height), 0.3, 0.6, 0.9);
        c->setBlendMode(cg::BlendMode::Copy);
        for (int x = stripes.left(); x <= stripes.right(); x += 2) {
            c->setFillColor(cg::Color::rgb(x % 7 / 7.0, 0.1, 0.8));
            c->fillRect(QRectF(x, height - 1 - stripes.bottom(), 1, stripes.height()));
        }
        return c->createImage();
    };
    struct Case {
        int width, height;
        QRect stripes;
        QRect expected;
    } const cases[] = {
        {1300, 600, {800, 300, 150, 150}, {768, 256, 256, 256}}, // 5 × 2 whole groups: one
        {1300, 600, {0, 0, 100, 100}, {0, 0, 256, 256}},
        {300, 2000, {10, 1500, 50, 50}, {0, 1280, 256, 256}}, // 1 × 7
        // 10 × 8: ten wanted, a block of 4 × 3, holding the stripes at its far corner.
        {2600, 2100, {2200, 1900, 100, 100}, {1280, 1280, 1024, 768}},
        {500, 300, {0, 0, 100, 100}, {}},  // one whole group: no probe
        {255, 5000, {0, 0, 100, 100}, {}}, // no whole group across
    };
    for (const Case &c : cases) {
        const cg::ImageRef image = picture(c.width, c.height, c.stripes);
        EXPECT_EQ(KLImageEncoderJPEGXLProbeRect(image), c.expected)
            << c.width << " × " << c.height << " " << c.stripes.x() << "," << c.stripes.y();
    }

    const cg::ImageRef image = picture(1300, 600, {800, 300, 150, 150});
    StubEncoder encoder(kUTTypeKLJPEGXL, screenshotJPEGXLSize);
    encoder.pictureWidth = image->width();
    encoder.partSizeAt = [](int) { return 1 << 20; };
    encoder.encodePreparedImage(image, {}, 5946);
    EXPECT_EQ(encoder.images.front()->constData(),
              image->constScanLine(256) + 768 * image->bitsPerPixel() / 8)
        << "the probe is the block of the picture itself";
}

// A lower quality giving a larger file only over a long stretch is left to the halving: the brackets
// tried afterwards hold at most three untried qualities.
TEST(KLImageEncoderSearch, OnlyShortBracketsWhereTheSizesRoseAreTriedAfterTheHalving) {
    // Steady, except that 0 … 20 give large files and 21 a small one.
    auto size = [](int quality) { return quality <= 20 ? 90000 : quality * 100; };
    StubEncoder wide(io::kTypeJPEG, size);
    EXPECT_TRUE(wide.encodePreparedImage(picture(), {}, 2000).isEmpty());
    EXPECT_EQ(wide.tried, (std::vector<int>{100, 49, 24, 11, 5, 2, 0})) << "the bracket 12 … 23 is long";
    StubEncoder narrow(io::kTypeJPEG, [](int quality) {
        return quality == 3 ? 50 : quality <= 4 ? 90000 : 100 * quality;
    });
    const QByteArray data = narrow.encodePreparedImage(picture(), {}, 400);
    EXPECT_EQ(narrow.tried, (std::vector<int>{100, 49, 24, 11, 5, 2, 0, 4, 3}));
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(int(data.at(0)), 3);
}

// avifenc is given 64 quantizers for 101 qualities: a quality whose quantizer was already encoded is
// answered from that file, and the answer is the highest quality of the fitting quantizer.
TEST(KLImageEncoderSearch, AVIFQualitiesSharingAQuantizerAreEncodedOnce) {
    auto size = [](int quality) { return 64 - KLImageEncoderAVIFQuantizer(quality) + 1000; };
    for (int target = 990; target <= 1066; ++target) {
        std::vector<int> quantizers;
        StubEncoder encoder(kUTTypeKLAVIF, [&](int quality) {
            quantizers.push_back(KLImageEncoderAVIFQuantizer(quality));
            return size(quality);
        });
        const QByteArray data = encoder.encodePreparedImage(picture(), {}, quint64(target));
        int best = -1;
        for (int q = 100; q >= 0 && best < 0; --q)
            if (size(q) <= target) best = q;
        std::vector<int> distinct = quantizers;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(distinct.size(), quantizers.size()) << target << ": no quantizer encoded twice";
        EXPECT_LE(quantizers.size(), 8u) << target;
        EXPECT_EQ(encoder.lastSearchQuality(), best) << target;
        if (best >= 0) {
            ASSERT_FALSE(data.isEmpty()) << target;
            EXPECT_EQ(KLImageEncoderAVIFQuantizer(int(data.at(0))), KLImageEncoderAVIFQuantizer(best))
                << target << ": the file of the best quality's quantizer";
        }
    }
}

TEST(KLImageEncoderSearch, ACeilingOutsideZeroToOneFailsUnencoded) {
    for (const double bad : {1.5, -0.1, std::nan("")}) {
        StubEncoder encoder(io::kTypeJPEG, linear);
        EXPECT_TRUE(encoder.encodePreparedImage(picture(), ceiling(bad), 500).isEmpty());
        EXPECT_TRUE(encoder.tried.empty());
        EXPECT_EQ(encoder.lastEncodingError().code(), 1);
        EXPECT_EQ(encoder.lastEncodingError().description(),
                  "The quality ceiling must be between zero and one.");
    }
    StubEncoder absent(io::kTypeJPEG, linear);
    absent.encodePreparedImage(picture(), {}, quint64(linear(100)));
    EXPECT_EQ(absent.tried, std::vector<int>{100}) << "no quality entry searches from 100 %";
}

TEST(KLImageEncoderSearch, ACancelBetweenAttemptsFailsEvenAfterAFit) {
    StubEncoder encoder(io::kTypeJPEG, linear);
    encoder.afterAttempt = [](StubEncoder &self) {
        if (self.tried.size() == 3) self.setCancelEncoding(true); // after the fitting 24 %
    };
    EXPECT_TRUE(encoder.encodePreparedImage(picture(), {}, quint64(linear(37))).isEmpty());
    EXPECT_EQ(encoder.tried, (std::vector<int>{100, 49, 24}));
    EXPECT_EQ(encoder.lastEncodingError().code(), 4);
    EXPECT_EQ(encoder.lastEncodingError().description(), "Image encoding was cancelled.");
}

// A cancel while the tool runs terminates it and empties the attempt: the search fails as cancelled,
// not as a failed attempt.
TEST(KLImageEncoderSearch, ACancelDuringAnAttemptFailsAsCancelled) {
    StubEncoder encoder(io::kTypeJPEG, linear);
    encoder.sizeAt = [&](int quality) { return encoder.tried.size() == 2 ? -1 : linear(quality); };
    encoder.afterAttempt = [](StubEncoder &self) {
        if (self.tried.size() == 2) self.setCancelEncoding(true);
    };
    EXPECT_TRUE(encoder.encodePreparedImage(picture(), {}, quint64(linear(37))).isEmpty());
    EXPECT_EQ(encoder.tried, (std::vector<int>{100, 49}));
    EXPECT_EQ(encoder.lastEncodingError().code(), 4);
}

TEST(KLImageEncoderSearch, AFailedAttemptEndsTheSearch) {
    StubEncoder encoder(io::kTypeJPEG, [](int quality) { return quality == 49 ? -1 : linear(quality); });
    EXPECT_TRUE(encoder.encodePreparedImage(picture(), {}, 3000).isEmpty());
    EXPECT_EQ(encoder.tried, (std::vector<int>{100, 49}));
    EXPECT_EQ(encoder.lastEncodingError().code(), 3);
}

TEST(KLImageEncoderSearch, TargetZeroEncodesOnceWithThePropertiesAsTheyAre) {
    StubEncoder encoder(io::kTypeJPEG, [](int) { return -1; });
    EXPECT_TRUE(encoder.encodePreparedImage(picture(), ceiling(0.42), 0).isEmpty());
    EXPECT_EQ(encoder.tried, std::vector<int>{42});
    EXPECT_TRUE(encoder.lastEncodingError().isNull());
}

TEST(KLImageEncoderSearch, RealJPEGFitsItsTargetThroughEncodeContext) {
    const auto picture = gradientContext(300, 200, 8, false);
    auto encoder = KLImageEncoder::encoderWithUTI(io::kTypeJPEG);
    encoder->setValueForEncodingOption(3000, KLImageEncodeTargetFileSize);
    const QByteArray data = encoder->encodeContext(picture);
    ASSERT_FALSE(data.isEmpty());
    EXPECT_LE(data.size(), 3000);
    auto above = KLImageEncoder::encoderWithUTI(io::kTypeJPEG);
    const QByteArray full = above->encodeContext(picture);
    EXPECT_GT(full.size(), 3000) << "the target makes the search work";
}
