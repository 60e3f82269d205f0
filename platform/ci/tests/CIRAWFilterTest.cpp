#include "RAWTestFiles.h"

#include "ci/CIRAWFilter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The mean of each channel over the centre of a 16-bit image, 0..1.
std::array<double, 3> centreMean(const cg::ImageRef &image) {
    const QImage pixels = image->toQImage(QImage::Format_RGBA64);
    std::array<double, 3> sum{};
    int count = 0;
    for (int y = pixels.height() / 4; y < pixels.height() * 3 / 4; ++y) {
        const auto *row = reinterpret_cast<const QRgba64 *>(pixels.constScanLine(y));
        for (int x = pixels.width() / 4; x < pixels.width() * 3 / 4; ++x, ++count) {
            sum[0] += row[x].red() / 65535.0;
            sum[1] += row[x].green() / 65535.0;
            sum[2] += row[x].blue() / 65535.0;
        }
    }
    for (double &channel : sum)
        channel /= std::max(1, count);
    return sum;
}

} // namespace

TEST(CIRAWFilter, ReadsTheFileAndItsCamera) {
    QTemporaryDir folder;
    const QString path = folder.filePath("raw.dng");
    RAWTestFile file;
    ASSERT_TRUE(file.write(path));
    ns::Error error;
    auto filter = ci::CIRAWFilter::filterWithImageURL(path, &error);
    ASSERT_TRUE(filter) << error.description().toStdString();
    EXPECT_EQ(filter->nativeSize(), QSize(64, 48));
    EXPECT_EQ(filter->bitsPerSample(), 14);
    EXPECT_EQ(filter->cameraMake(), "Kestrel");
    EXPECT_EQ(filter->cameraModel(), "Test Camera");
    EXPECT_FALSE(filter->isDetailSupported());
    EXPECT_FALSE(filter->isLocalToneMapSupported());
    EXPECT_FALSE(filter->isMoireReductionSupported());
    EXPECT_FALSE(filter->isLensCorrectionSupported());
    EXPECT_FALSE(ci::CIRAWFilter::decoderVersion().isEmpty());

    const cg::ImageRef image = filter->outputImage(16, &error);
    ASSERT_TRUE(image) << error.description().toStdString();
    EXPECT_EQ(image->width(), 64u);
    EXPECT_EQ(image->height(), 48u);
    EXPECT_EQ(image->bitsPerComponent(), 16u);
    // A neutral grey stays neutral at the as-shot white balance.
    const auto grey = centreMean(image);
    const double mean = (grey[0] + grey[1] + grey[2]) / 3;
    ASSERT_GT(mean, 0.01);
    for (double channel : grey)
        EXPECT_NEAR(channel, mean, mean * 0.01);

    // One stop more doubles the linear value.
    filter->setExposure(1);
    const auto brighter = centreMean(filter->outputImage(16));
    EXPECT_NEAR((brighter[0] + brighter[1] + brighter[2]) / 3, 2 * mean, 2 * mean * 0.03);

    // Bit depths and the scale factor after decoding.
    EXPECT_EQ(filter->outputImage(8)->bitsPerComponent(), 8u);
    EXPECT_EQ(filter->outputImage(32)->bitsPerComponent(), 32u);
    filter->setScaleFactor(0.5);
    EXPECT_EQ(filter->outputImage(16)->width(), 32u);
}

TEST(CIRAWFilter, BaselineExposureIsAGain) {
    QTemporaryDir folder;
    RAWTestFile plain, lifted;
    lifted.baselineExposure = 1;
    ASSERT_TRUE(plain.write(folder.filePath("plain.dng")));
    ASSERT_TRUE(lifted.write(folder.filePath("lifted.dng")));
    auto a = ci::CIRAWFilter::filterWithImageURL(folder.filePath("plain.dng"));
    auto b = ci::CIRAWFilter::filterWithImageURL(folder.filePath("lifted.dng"));
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(b->baselineExposure(), 1);
    const double meanA = centreMean(a->outputImage(16))[1];
    const double meanB = centreMean(b->outputImage(16))[1];
    EXPECT_NEAR(meanB, 2 * meanA, 2 * meanA * 0.03);
}

TEST(CIRAWFilter, AFileTheDecoderCannotReadGivesAnError) {
    QTemporaryDir folder;
    const QString path = folder.filePath("x.dng");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no camera file");
    file.close();
    ns::Error error;
    EXPECT_FALSE(ci::CIRAWFilter::filterWithImageURL(path, &error));
    EXPECT_EQ(error.description(), "The file “x.dng” could not be opened.");
}
