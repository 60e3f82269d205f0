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
    QByteArray encodePreparedImageOnce(const cg::ImageRef &, const QVariantMap &properties) override {
        const int quality = int(
            std::lround(properties.value(io::kDestinationLossyCompressionQuality, -1.0).toDouble() * 100));
        tried.push_back(quality);
        if (afterAttempt) afterAttempt(*this);
        const int size = sizeAt(quality);
        return size < 0 ? QByteArray() : QByteArray(size, char(quality));
    }
    std::function<int(int)> sizeAt;
    std::function<void(StubEncoder &)> afterAttempt;
    std::vector<int> tried;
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
