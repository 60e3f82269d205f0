// The colour kernels' vector rows against their per-pixel formulas, over rows that end in every
// remainder of a vector.

#include "CITestSupport.h"
#include "ci/CIFilter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

using namespace ci;

// The expected values are worked out one pixel at a time from the floats the image was built from,
// so a mismatch names its pixel and channel.
TEST(CIColorRows, ColorControlsMapsEveryPixelByItsFormulaWhereverItLiesInTheRow) {
    for (int width : {1, 3, 4, 5, 17, 23}) {
        std::vector<float> px;
        for (int i = 0; i < width; ++i) {
            // Every sixth pixel, the first included, is fully transparent; the others take quarter
            // steps of alpha, so i = 1 gets 0.5 and i = 3 gets 1.
            const float a = i % 6 == 0 ? 0.0f : float(i % 4 + 1) / 4;
            px.insert(px.end(),
                      {float(i % 7) / 6 * a, float((i * 3) % 5) / 4 * a, (float(i % 3) - 0.5f) * a, a});
        }
        QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * sizeof(float)));
        const CIImagePtr image =
            CIImage::imageWithData(data, size_t(width) * 16, width, 1, CIFormat::RGBAf, true, nullptr);
        // The first case is the identity: the formula then gives back the input.
        struct Case {
            float saturation, brightness, contrast;
        } cases[] = {{1, 0, 1}, {1.3f, 0, 1}, {0, 0.2f, 0.5f}, {2, -0.3f, 3}};
        for (const Case &c : cases) {
            SCOPED_TRACE(width);
            const std::vector<float> out =
                renderf(image->imageByApplyingFilter(QStringLiteral("CIColorControls"),
                                                     {{kCIInputSaturationKey, c.saturation},
                                                      {kCIInputBrightnessKey, c.brightness},
                                                      {kCIInputContrastKey, c.contrast}}),
                        QRectF(0, 0, width, 1));
            for (int i = 0; i < width; ++i) {
                const float *p = &px[size_t(i) * 4];
                const float a = p[3];
                // A transparent pixel has no colour to recover, so zero stands in for 1/0 and the
                // expected result stays 0 rather than NaN.
                const float inv = a > 0 ? 1.0f / a : 0.0f;
                const float r = p[0] * inv, g = p[1] * inv, b = p[2] * inv;
                const float l = 0.2125f * r + 0.7154f * g + 0.0721f * b;
                for (int k = 0; k < 3; ++k) {
                    const float v = l + (p[k] * inv - l) * c.saturation + c.brightness;
                    // Nothing is clamped: for i = 2 in the last case, straight blue 1.5 with
                    // luminance about 0.358 gives v of about 2.342, then 6.027 after contrast and
                    // 4.52 once multiplied by alpha 0.75.
                    EXPECT_NEAR(out[size_t(i) * 4 + size_t(k)], ((v - 0.5f) * c.contrast + 0.5f) * a, 1e-5)
                        << "pixel " << i << " channel " << k;
                }
                EXPECT_EQ(out[size_t(i) * 4 + 3], a);
            }
        }
    }
}
