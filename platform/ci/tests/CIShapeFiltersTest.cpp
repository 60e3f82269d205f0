/*
 * Renders small float images through the nearest-sampling marker and the rounded-rectangle
 * generators, then compares the pixels read back. Inputs go in by key, outputImage() gives an
 * image, and renderf() draws a chosen rectangle without colour matching, so the expected values
 * are plain numbers. The buffer starts at −7, so a pixel the render left unwritten fails the
 * equality checks.
 */
#include "CITestSupport.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QTransform>
#include <gtest/gtest.h>
#include <vector>

using namespace ci;

namespace {

// A 2 × 1 image: red 0 then red 1.
CIImagePtr twoPixels() {
    // Two RGBA pixels of four floats each. The row stride passed below is 2 × 4 × 4 = 32 bytes.
    const std::vector<float> px{0, 0, 0, 1, 1, 0, 0, 1};
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * 4));
    return CIImage::imageWithData(data, 32, 2, 1, CIFormat::RGBAf, true, nullptr);
}

} // namespace

// Marking the image must change neither its extent nor its unscaled pixels, only how a later
// transform samples it. At a scale of 4, output pixel 3 has its centre at 3.5 / 4 = 0.875 in the
// source. Nearest sampling gives pixel 0 there, while linear sampling mixes the centres 0.5 and
// 1.5 and gives about 0.375.
TEST(CISampleNearest, ATransformAfterItKeepsPixelsSharp) {
    const CIImagePtr image = twoPixels();
    const QTransform scale = QTransform::fromScale(4, 1);
    const auto linear = renderf(image->imageByApplyingTransform(scale), QRectF(0, 0, 8, 1));
    const CIImagePtr marked = image->imageByApplyingFilter(QStringLiteral("CISampleNearest"));
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->extent(), image->extent());
    EXPECT_EQ(renderf(marked, QRectF(0, 0, 2, 1)), renderf(image, QRectF(0, 0, 2, 1)));
    const auto nearest = renderf(marked->imageByApplyingTransform(scale), QRectF(0, 0, 8, 1));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(nearest[size_t(x * 4)], x < 4 ? 0.0f : 1.0f) << x;
    // The linear road blends across the pixel boundary.
    EXPECT_GT(linear[size_t(3 * 4)], 0.0f);
    EXPECT_LT(linear[size_t(3 * 4)], 1.0f);
}

TEST(CIRoundedRectangle, FilledAndStrokedCoverTheirExtentOnly) {
    auto filled = CIFilter::filterWithName(QStringLiteral("CIRoundedRectangleGenerator"));
    ASSERT_TRUE(filled);
    filled->setValue(QVariant::fromValue(CIVector::vectorWithRect(QRectF(2, 2, 10, 6))), kCIInputExtentKey);
    // Radius 0 keeps the corners square. With rounded ones the corner pixels would be partly
    // covered and the check for 1 in each channel would fail.
    filled->setValue(0.0, kCIInputRadiusKey);
    const CIImagePtr box = filled->outputImage();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->extent(), QRectF(2, 2, 10, 6));
    const auto px = renderf(box, QRectF(2, 2, 10, 6));
    for (size_t i = 0; i < px.size(); ++i)
        EXPECT_EQ(px[i], 1.0f);

    auto stroke = CIFilter::filterWithName(QStringLiteral("CIRoundedRectangleStrokeGenerator"));
    ASSERT_TRUE(stroke);
    stroke->setValue(QVariant::fromValue(CIVector::vectorWithRect(QRectF(0, 0, 10, 10))), kCIInputExtentKey);
    stroke->setValue(0.0, kCIInputRadiusKey);
    stroke->setValue(1.0, kCIInputWidthKey);
    const auto s = renderf(stroke->outputImage(), QRectF(0, 0, 10, 10));
    // Counts alpha values only: index 3 is the first pixel's alpha and each further pixel is four
    // floats on.
    int opaque = 0;
    for (size_t i = 3; i < s.size(); i += 4)
        opaque += s[i] == 1.0f ? 1 : 0;
    // A stroke 1 wide lying inside the 10 × 10 extent leaves an 8 × 8 hole: 100 − 64 = 36 opaque
    // pixels.
    EXPECT_EQ(opaque, 36);

    // An empty extent gives an empty image.
    filled->setValue(QVariant::fromValue(CIVector::vectorWithRect(QRectF(0, 0, 0, 5))), kCIInputExtentKey);
    // A width of 0 is enough to make the extent empty, although the height is 5.
    EXPECT_TRUE(CIRectIsEmpty(filled->outputImage()->extent()));
}
