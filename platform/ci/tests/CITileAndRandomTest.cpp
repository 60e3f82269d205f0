/*
 * Checks two images of infinite extent, a tiled row of pixels and generated noise, by rendering
 * small windows of them. The tests rely on pixel centres lying at half coordinates and on
 * renderf() returning the top row first while y grows upwards.
 */
#include "CITestSupport.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIRect.h"

#include <QTransform>
#include <gtest/gtest.h>
#include <vector>

using namespace ci;

namespace {

// A 3 × 1 image at (10, 0) whose red is 0.1, 0.2, 0.3.
CIImagePtr row() {
    // Three RGBA float pixels make a stride of 48 bytes. After the move they cover x from 10 to
    // 13, so a tile that ignored the extent's origin would show a shifted pattern.
    const std::vector<float> px{0.1f, 0, 0, 1, 0.2f, 0, 0, 1, 0.3f, 0, 0, 1};
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * 4));
    return CIImage::imageWithData(data, 48, 3, 1, CIFormat::RGBAf, true, nullptr)->imageByTranslating(10, 0);
}

} // namespace

TEST(CIAffineTile, RepeatsTheExtentOverThePlane) {
    const CIFilterPtr tile = CIFilter::filterWithName("CIAffineTile");
    ASSERT_TRUE(tile);
    tile->setValue(QVariant::fromValue(row()), kCIInputImageKey);
    const CIImagePtr out = tile->outputImage();
    ASSERT_TRUE(out);
    EXPECT_TRUE(CIRectIsInfinite(out->extent()));
    // The window lies left of the source and at y −5, outside its only row, so repetition is
    // tested along both axes. The remainder must be floored: x = −1 gives −11, which is 1 modulo
    // 3, hence 0.2.
    const std::vector<float> px = renderf(out, QRectF(-2, -5, 6, 1));
    const float expected[6] = {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f}; // x −2 … 3: (x − 10) mod 3
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(px[size_t(i) * 4], expected[i]) << "pixel " << i;

    // With the tiling moved right by 1, output pixel 11 shows source pixel 10.
    tile->setValue(QVariant::fromValue(QTransform::fromTranslate(1, 0)), kCIInputTransformKey);
    EXPECT_FLOAT_EQ(renderf(tile->outputImage(), QRectF(11, 0, 1, 1))[0], 0.1f);
    // A scale by 2: each source pixel covers two output pixels, sampled between neighbours.
    tile->setValue(QVariant::fromValue(QTransform::fromScale(2, 1)), kCIInputTransformKey);
    // The centre 21.5 maps back to 10.75, a quarter of the way from centre 10.5 (0.1) to 11.5
    // (0.2), which gives 0.125.
    EXPECT_NEAR(renderf(tile->outputImage(), QRectF(21, 0, 1, 1))[0], 0.125f, 1e-6);
}

TEST(CIRandomGenerator, UniformRepeatableNoise) {
    const CIFilterPtr random = CIFilter::filterWithName("CIRandomGenerator");
    ASSERT_TRUE(random);
    const CIImagePtr noise = random->outputImage();
    EXPECT_TRUE(CIRectIsInfinite(noise->extent()));
    const QRectF r(-50, 30, 64, 64);
    const std::vector<float> a = renderf(noise, r);
    // Asking the filter for its output again must give identical noise, so values may not depend
    // on how often it was called.
    EXPECT_EQ(a, renderf(random->outputImage(), r));
    double sum = 0;
    for (float v : a) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
        sum += v;
    }
    // The mean is taken over 64 × 64 × 4 = 16384 values, alpha included. For independent uniform
    // values its standard error is about 0.002, so 0.02 leaves ample room.
    EXPECT_NEAR(sum / double(a.size()), 0.5, 0.02);
    // A sub-region renders the same values as the larger one.
    EXPECT_EQ(renderf(noise, QRectF(-49, 31, 1, 1))[0], a[size_t((64 - 2) * 64 + 1) * 4]);
}
