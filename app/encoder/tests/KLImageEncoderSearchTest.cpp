// The search for a target file size, against a stub encoding whose size follows the quality, so that
// the qualities tried and the one chosen can be told exactly.

#include "EncoderTestSupport.h"
#include "encoder/KLImageEncoder.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <gtest/gtest.h>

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
