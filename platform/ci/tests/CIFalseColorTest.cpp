/*
 * Checks the two-colour luminance mapping on single pixels, each passed through a fresh filter and
 * read back as premultiplied floats.
 */
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"

#include <QByteArray>
#include <array>
#include <cstring>
#include <gtest/gtest.h>

using namespace ci;

namespace {

using Pixel = std::array<float, 4>;

// One premultiplied float pixel, rendered back with colour management off.
CIImagePtr onePixel(const Pixel &p) {
    // QByteArray copies the 16 bytes, so the image does not depend on the lifetime of the caller's
    // pixel.
    QByteArray bytes(reinterpret_cast<const char *>(p.data()), 16);
    return CIImage::imageWithData(bytes, 16, 1, 1, CIFormat::RGBAf, true, nullptr);
}

Pixel render(const CIImagePtr &image) {
    Pixel out{-1, -1, -1, -1};
    CIContext::context({{kCIContextWorkingColorSpace, QVariant()}, {kCIContextOutputColorSpace, QVariant()}})
        ->render(image, out.data(), 16, QRectF(0, 0, 1, 1), CIFormat::RGBAf, nullptr);
    return out;
}

} // namespace

// The luminance of each pixel picks a colour between the two; the pixel's coverage is kept.
TEST(CIFalseColor, MapsLuminanceBetweenTwoColoursKeepingCoverage) {
    // Both sides are premultiplied. In the second case 0.25 at alpha 0.5 is a straight grey of
    // 0.5, halfway from red to blue: (0.5, 0, 0.5), stored as (0.25, 0, 0.25) at that alpha. The
    // transparent case must give zeros, and a NaN from dividing by alpha would fail it.
    struct Case {
        Pixel in, out;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0, 0.5f, 1}},
        {{0.25f, 0.25f, 0.25f, 0.5f}, {0.25f, 0, 0.25f, 0.5f}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 1, 1, 1}, {0, 0, 1, 1}},
    };
    for (const auto &c : cases) {
        auto filter = CIFilter::filterWithName(QStringLiteral("CIFalseColor"));
        ASSERT_TRUE(filter);
        filter->setValue(QVariant::fromValue(onePixel(c.in)), kCIInputImageKey);
        // Luminance 0 maps to this red and luminance 1 to the blue below, so swapping them would
        // break the white case.
        filter->setValue(QVariant::fromValue(CIColor(1, 0, 0, 1)), QStringLiteral("inputColor0"));
        filter->setValue(QVariant::fromValue(CIColor(0, 0, 1, 1)), QStringLiteral("inputColor1"));
        const CIImagePtr output = filter->outputImage();
        ASSERT_TRUE(output);
        EXPECT_EQ(output->extent(), QRectF(0, 0, 1, 1));
        const Pixel got = render(output);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[size_t(i)], c.out[size_t(i)], 1e-5)
                << "channel " << i << " of input alpha " << c.in[3];
    }
}
